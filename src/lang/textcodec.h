#pragma once

#include <QByteArray>
#include <QString>

/**
 * Decodes text by its byte-order mark: UTF-16 little-endian (FF FE), UTF-16
 * big-endian (FE FF) or UTF-8 (EF BB BF), the mark itself dropped; without
 * one, in the locale's encoding (UTF-8 on this platform).
 */
QString decodeText(const QByteArray &bytes);
