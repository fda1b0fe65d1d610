#pragma once

#include "shell/handover/handoverrequest.h"

class QWidget;

/**
 * Brings window to the front, out of the minimised state, and asks for the
 * focus with token: on Wayland Qt's window system reads the token from the
 * environment as the window asks to be activated (and it is gone from the
 * environment afterwards either way, so no program started later inherits
 * it); on X11 the window is marked with the start-up id, asks to be
 * activated at its time, and the start-up notification of the later start
 * (the busy pointer) is ended. Without a token the window asks as it would
 * anyway.
 */
void activateWindow(QWidget *window, const ActivationToken &token);
