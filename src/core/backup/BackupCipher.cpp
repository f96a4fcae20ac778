/*
 * Encrypts and decrypts whole byte arrays in memory through the OpenSSL functions that
 * CryptoLibrary provides. encrypt pads first and then calls ctrTransform; decrypt calls the same
 * transform, then checks and strips the padding. Each call builds its own cipher context, so calls
 * share no cipher state, and failures surface as AppError.
 */
#include "core/backup/BackupCipher.h"

#include <memory>

#include "core/utils/AppError.h"
#include "core/utils/CryptoLibrary.h"

namespace BackupCipher {

namespace {
constexpr int kBlock = 16;

// Lets unique_ptr free the context on every way out of ctrTransform, including the throws.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { CryptoLibrary::instance().EVP_CIPHER_CTX_free(ctx); }
};
} // namespace

QByteArray ctrTransform(const QByteArray &data, const QByteArray &key, const QByteArray &iv)
{
    if (key.size() != 32)
        throw AppError(QStringLiteral("The backup key must be 32 bytes."));
    if (iv.size() != kBlock)
        throw AppError(QStringLiteral("The backup initialisation vector must be 16 bytes."));

    const CryptoLibrary &crypto = CryptoLibrary::instance();
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(crypto.EVP_CIPHER_CTX_new());
    if (!ctx)
        throw AppError(QStringLiteral("The cipher could not be set up."));
    const auto *keyBytes = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *ivBytes = reinterpret_cast<const unsigned char *>(iv.constData());
    // The encrypt functions serve decryption too: counter mode XORs the data with a key stream,
    // and doing that twice restores the input.
    if (crypto.EVP_EncryptInit_ex(ctx.get(), crypto.EVP_aes_256_ctr(), nullptr, keyBytes, ivBytes) != 1)
        throw AppError(QStringLiteral("The cipher could not be set up."));

    // Left uninitialised because the loop fills every byte: a slice that writes fewer than len
    // bytes throws.
    QByteArray out(data.size(), Qt::Uninitialized);
    auto *outBytes = reinterpret_cast<unsigned char *>(out.data());
    const auto *inBytes = reinterpret_cast<const unsigned char *>(data.constData());
    // EVP takes int lengths; feed large files in slices.
    constexpr qsizetype kSlice = 1 << 30;
    qsizetype done = 0;
    // The context carries the counter from slice to slice, so the result equals one long pass. For
    // 2.5 GiB the slices are 1, 1 and 0.5 GiB; empty data skips the loop.
    while (done < data.size()) {
        const int len = static_cast<int>(std::min(kSlice, data.size() - done));
        int written = 0;
        if (crypto.EVP_EncryptUpdate(ctx.get(), outBytes + done, &written, inBytes + done, len) != 1 || written != len)
            throw AppError(QStringLiteral("The cipher failed."));
        done += len;
    }
    int tail = 0;
    // Counter mode holds no partial block back, so this adds no bytes and tail is not added to the
    // length.
    if (crypto.EVP_EncryptFinal_ex(ctx.get(), outBytes + done, &tail) != 1)
        throw AppError(QStringLiteral("The cipher failed."));
    return out;
}

QByteArray encrypt(const QByteArray &plain, const QByteArray &key, const QByteArray &iv)
{
    // The pad is 1 to 16 bytes, each holding the pad length. 20 bytes leave 4 over, so 12 bytes of
    // value 12 bring them to 32; 32 bytes gain a full 16 and become 48.
    const int pad = kBlock - static_cast<int>(plain.size() % kBlock);
    QByteArray padded = plain;
    padded.append(pad, static_cast<char>(pad));
    return ctrTransform(padded, key, iv);
}

QByteArray decrypt(const QByteArray &cipher, const QByteArray &key, const QByteArray &iv)
{
    // Even empty input encrypts to 16 bytes, so an empty cipher is never valid; refusing it also
    // keeps back() below off an empty array.
    if (cipher.isEmpty() || cipher.size() % kBlock != 0)
        throw AppError(QStringLiteral("Encrypted data has an invalid length."));
    QByteArray plain = ctrTransform(cipher, key, iv);
    // Read as unsigned because char may be signed, which would turn bytes above 127 negative.
    const int pad = static_cast<unsigned char>(plain.back());
    if (pad < 1 || pad > kBlock)
        throw AppError(QStringLiteral("Invalid padding: the backup key does not match or the data is damaged."));
    // Every pad byte must repeat the length: a last byte of 12 requires the final 12 bytes all to
    // be 12.
    for (qsizetype i = plain.size() - pad; i < plain.size(); ++i) {
        if (static_cast<unsigned char>(plain.at(i)) != pad)
            throw AppError(QStringLiteral("Invalid padding: the backup key does not match or the data is damaged."));
    }
    plain.chop(pad);
    return plain;
}

} // namespace BackupCipher
