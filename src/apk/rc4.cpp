/*
 * Encrypts or decrypts with the RC4 stream cipher: each output byte is the input XORed with a
 * keystream from the key, so a second call with the same key restores the data.
 */
#include "rc4.h"

#include "util/error.h"

#include <array>
#include <utility>

QByteArray rc4Crypt(const QByteArray &key, const QByteArray &data)
{
    const qsizetype keyLength = key.size();
    // An empty key would make the modulo below divide by zero.
    if (keyLength < 1 || keyLength > 256)
        throw QuilloraError(QStringLiteral("RC4: Invalid key length"));

    std::array<quint8, 256> state;
    for (int i = 0; i < 256; ++i)
        state[i] = quint8(i);
    const auto *keyBytes = reinterpret_cast<const quint8 *>(key.constData());
    quint8 j = 0;
    // The key repeats across the 256 mixing steps; with a 5-byte key, step 7 uses key byte 2.
    for (int i = 0; i < 256; ++i) {
        j = quint8(j + state[i] + keyBytes[i % keyLength]);
        std::swap(state[i], state[j]);
    }

    QByteArray result(data.size(), Qt::Uninitialized);
    const auto *in = reinterpret_cast<const quint8 *>(data.constData());
    auto *out = reinterpret_cast<quint8 *>(result.data());
    quint8 i = 0;
    j = 0;
    // Empty data gives an empty result.
    for (qsizetype n = 0; n < data.size(); ++n) {
        i = quint8(i + 1);
        j = quint8(j + state[i]);
        std::swap(state[i], state[j]);
        out[n] = in[n] ^ state[quint8(state[i] + state[j])];
    }
    return result;
}
