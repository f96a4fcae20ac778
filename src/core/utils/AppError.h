#pragma once

#include <exception>

#include <QByteArray>
#include <QException>
#include <QString>

// The one exception type of the program: its text is what the user reads in a
// page's message bar, so it is written for people, not for logs.
class AppError : public std::exception {
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The text to show for any exception caught at a page's edge.
inline QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppError &e) {
        return e.message();
    } catch (const QUnhandledException &e) {
        // A pool thread's exception comes back wrapped, its own text inside.
        if (e.exception())
            return errorText(e.exception());
        return QStringLiteral("Unknown error");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
