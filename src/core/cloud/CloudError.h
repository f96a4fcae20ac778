#pragma once

#include "core/utils/AppError.h"

// A failed cloud call. Callers tell three situations apart: the service could
// not be reached at all, the auth service refused (its own message is kept
// unchanged, since sign-in shows it to the user), and everything else.
class CloudError : public AppError {
public:
    enum class Kind {
        NoConnection, // refused, unreachable, dropped or timed out
        Auth,         // the auth service answered with a refusal
        Other,        // any other failure, with the service's message when it gave one
    };

    CloudError(Kind kind, QString message, int httpStatus = 0, QString code = {})
        : AppError(std::move(message)), m_kind(kind), m_httpStatus(httpStatus), m_code(std::move(code))
    {
    }

    Kind kind() const noexcept { return m_kind; }
    // 0 when no HTTP answer came back.
    int httpStatus() const noexcept { return m_httpStatus; }
    // The service's machine-readable code ("PGRST301", "invalid_credentials", ...), when given.
    const QString &code() const noexcept { return m_code; }

private:
    Kind m_kind;
    int m_httpStatus;
    QString m_code;
};
