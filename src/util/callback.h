#pragma once

#include <QString>

#include <functional>

/** A callback taking one text: build progress lines, install output. May be unset. */
using TextCallback = std::function<void(const QString &)>;
