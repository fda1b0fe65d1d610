#pragma once

#include <QByteArray>

/*
 * RC4, the stream cipher the template's class file is enciphered with. The
 * same call enciphers and deciphers: the keystream is combined with the data
 * by exclusive or, starting with the first keystream byte (none discarded).
 */

/** The program's class-file key: the template's class file is enciphered with it. */
inline constexpr char kClassFileKey[11] = { '\x51', '\x75', '\x69', '\x6c', '\x4c', '\xe7', '\x2a', '\x90', '\x3b',
    '\xd4', '\x6e' };

/** kClassFileKey as a byte array. */
inline QByteArray classFileKey()
{
    return QByteArray(kClassFileKey, sizeof kClassFileKey);
}

/**
 * Enciphers (or deciphers) data with key. Raises QuilloraError "RC4: Invalid
 * key length" for a key shorter than 1 or longer than 256 bytes.
 */
QByteArray rc4Crypt(const QByteArray &key, const QByteArray &data);
