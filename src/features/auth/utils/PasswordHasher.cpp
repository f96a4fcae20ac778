/*
 * Makes and checks bcrypt hashes, with runCrypt doing the hashing for both. hash() feeds it a
 * setting built from a fresh random salt; verify() feeds it the stored hash, whose leading part is
 * such a setting. Both encode the password as UTF-8 and must go on agreeing, or stored hashes
 * would stop matching.
 */
#include "features/auth/utils/PasswordHasher.h"

#include <crypt.h>

#include <array>
#include <memory>

#include <QByteArray>
#include <QRegularExpression>

#include "core/utils/AppError.h"
#include "core/utils/CryptoLibrary.h"

namespace {

QByteArray runCrypt(const QByteArray &password, const QByteArray &setting)
{
    // crypt_data is large (tens of KiB): keep it off the stack.
    auto data = std::make_unique<crypt_data>();
    const char *out = crypt_r(password.constData(), setting.constData(), data.get());
    // libxcrypt reports failure with NULL or a text starting with '*'.
    if (!out || out[0] == '*')
        throw AppError(QStringLiteral("The password could not be checked."));
    // `out` points into `data`, which is freed on return, so the text is copied.
    return QByteArray(out);
}

} // namespace

namespace PasswordHasher {

QString hash(const QString &password)
{
    std::array<unsigned char, 16> salt{};
    if (CryptoLibrary::instance().RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw AppError(QStringLiteral("The password could not be stored."));

    std::array<char, CRYPT_GENSALT_OUTPUT_SIZE> setting{};
    if (!crypt_gensalt_rn("$2b$", kCost, reinterpret_cast<const char *>(salt.data()), static_cast<int>(salt.size()),
                          setting.data(), static_cast<int>(setting.size())))
        throw AppError(QStringLiteral("The password could not be stored."));

    return QString::fromLatin1(runCrypt(password.toUtf8(), QByteArray(setting.data())));
}

bool verify(const QString &password, const QString &storedHash)
{
    // Only bcrypt: libxcrypt would also accept weak legacy schemes.
    static const QRegularExpression bcrypt(QStringLiteral(R"(^\$2[aby]\$\d\d\$[./A-Za-z0-9]{53}$)"));
    // Seven characters of prefix and cost, such as "$2b$10$", plus 53 of salt and digest make 60.
    if (!bcrypt.match(storedHash).hasMatch())
        throw AppError(QStringLiteral("The stored password hash is not valid."));

    const QByteArray stored = storedHash.toLatin1();
    // The cost comes from the stored text, not from kCost, so hashes made at another cost still
    // verify.
    const QByteArray computed = runCrypt(password.toUtf8(), stored);
    // The size test comes first because the comparison reads stored.size() bytes from both
    // buffers.
    return computed.size() == stored.size() && CryptoLibrary::instance().CRYPTO_memcmp(computed.constData(), stored.constData(), stored.size()) == 0;
}

} // namespace PasswordHasher
