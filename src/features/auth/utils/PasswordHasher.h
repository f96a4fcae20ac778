#pragma once

#include <QString>

// bcrypt through libxcrypt: "$2b$" hashes of cost 10 with a 16-byte salt from
// the system's secure random source. Safe on any thread; each call takes tens
// of milliseconds by design, so keep it off the UI thread.
namespace PasswordHasher {

inline constexpr int kCost = 10;

// A new hash of the password; throws AppError when hashing fails.
QString hash(const QString &password);

// Whether the password matches the stored hash, compared in constant time.
// Throws AppError when the stored text is not a bcrypt hash.
bool verify(const QString &password, const QString &storedHash);

} // namespace PasswordHasher
