/*
 * Turns a later start's hand-over into bytes and back. encodeHandOverRequest writes a greeting of
 * version 1 or 2 and then zero-ended fields. readHandOverRequest checks the greeting, waits until
 * the closing zero bytes have come, and then has decode pick out the absolute paths and
 * well-formed tokens. Token values from the environment and from the wire pass the same
 * isWellFormed test, and startupIdTime reads the time from an X11 start-up id.
 */
#include "shell/handover/handoverrequest.h"

namespace {

const QByteArray kGreeting1 = QByteArrayLiteral("quillora-open 1\n");
const QByteArray kGreeting2 = QByteArrayLiteral("quillora-open 2\n");

const QByteArray kFileField = QByteArrayLiteral("file");
const QByteArray kWaylandField = QByteArrayLiteral("activation-token");
const QByteArray kX11Field = QByteArrayLiteral("startup-id");

// The request in body (after a greeting of version), whole.
HandOverRequest decode(const QByteArray &body, int version)
{
    HandOverRequest request;
    // Each field ends in a zero byte, so splitting leaves empty pieces at those ends, and these
    // are skipped.
    for (const QByteArray &piece : body.split('\0')) {
        if (piece.isEmpty())
            continue;
        QByteArray name = kFileField;
        QByteArray value = piece;
        // Version 1 sends bare paths; version 2 needs name=value, and a piece without '=' is
        // skipped.
        if (version > 1) {
            const qsizetype equals = piece.indexOf('=');
            if (equals < 0)
                continue;
            name = piece.left(equals);
            value = piece.mid(equals + 1);
        }
        if (name == kFileField) {
            // Paths as the later start saw them: one relative to another
            // folder means nothing here.
            const QString path = QString::fromUtf8(value);
            if (path.startsWith(QLatin1Char('/')))
                request.paths << path;
        } else if (name == kWaylandField && ActivationToken::isWellFormed(value)) {
            request.activation.wayland = value;
        } else if (name == kX11Field && ActivationToken::isWellFormed(value)) {
            request.activation.x11 = value;
        }
    }
    return request;
}

} // namespace

ActivationToken ActivationToken::fromEnvironment()
{
    ActivationToken token;
    const QByteArray wayland = qgetenv(kWaylandVariable);
    const QByteArray x11 = qgetenv(kX11Variable);
    if (isWellFormed(wayland))
        token.wayland = wayland;
    if (isWellFormed(x11))
        token.x11 = x11;
    return token;
}

bool ActivationToken::isWellFormed(const QByteArray &value)
{
    if (value.isEmpty() || value.size() > kMaxBytes)
        return false;
    for (const char c : value) {
        // Only bytes from 0x21 to 0x7e pass, so a single space or control byte fails the whole
        // value.
        if (c < 0x21 || c > 0x7e)
            return false;
    }
    return true;
}

quint32 startupIdTime(const QByteArray &startupId)
{
    const qsizetype at = startupId.lastIndexOf("_TIME");
    if (at < 0)
        return 0;
    const QByteArray digits = startupId.mid(at + 5);
    bool ok = false;
    const qulonglong time = digits.toULongLong(&ok);
    // Digits only, as many as a 32-bit time has.
    if (!ok || digits.isEmpty() || digits.front() < '0' || digits.front() > '9' || time > 0xffffffffULL)
        return 0;
    return quint32(time);
}

QByteArray encodeHandOverRequest(const HandOverRequest &request, int version)
{
    QByteArray data = version == 1 ? kGreeting1 : kGreeting2;
    const auto add = [&data](const QByteArray &piece) {
        data += piece;
        data += '\0';
    };
    for (const QString &path : request.paths)
        add(version == 1 ? path.toUtf8() : QByteArray(kFileField + '=' + path.toUtf8()));
    if (version > 1 && !request.activation.wayland.isEmpty())
        add(QByteArray(kWaylandField + '=' + request.activation.wayland));
    if (version > 1 && !request.activation.x11.isEmpty())
        add(QByteArray(kX11Field + '=' + request.activation.x11));
    // This is the closing zero byte, so a request with no fields is the greeting and one zero
    // byte.
    data += '\0';
    return data;
}

HandOverRead readHandOverRequest(const QByteArray &received, HandOverRequest *request)
{
    const int version = received.startsWith(kGreeting2) ? 2 : received.startsWith(kGreeting1) ? 1 : 0;
    if (version == 0)
        return kGreeting1.startsWith(received) || kGreeting2.startsWith(received) ? HandOverRead::Incomplete
                                                                                  : HandOverRead::Refused;
    // Both greetings are equally long, so the first one's size cuts off either.
    const QByteArray body = received.mid(kGreeting1.size());
    // Example: version 1 with the one path "/a" has the body "/a\0\0", and a request with no
    // fields has the body "\0".
    const bool whole = body == QByteArray(1, '\0') || body.endsWith(QByteArray(2, '\0'));
    if (!whole)
        return HandOverRead::Incomplete;
    *request = decode(body, version);
    return HandOverRead::Whole;
}
