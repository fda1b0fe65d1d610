#pragma once

#include <QString>
#include <exception>

/**
 * The one exception type of the program. Build steps and the process runner
 * raise it with a text meant for the user; whoever runs a command catches it
 * and shows that text.
 */
class QuilloraError : public std::exception
{
public:
    explicit QuilloraError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) { }

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
