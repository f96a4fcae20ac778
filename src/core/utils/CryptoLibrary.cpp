/*
 * Fills a table of libcrypto function pointers at run time: one callback finds and loads the
 * library, the other resolves the symbols, and both are handed to loadedLibrary.
 */
#include "core/utils/CryptoLibrary.h"

#include "core/utils/LibrarySymbols.h"

const CryptoLibrary &CryptoLibrary::instance()
{
    return loadedLibrary<CryptoLibrary>(
        QStringLiteral("The cipher library (OpenSSL libcrypto)"),
        [](QLibrary &lib) {
            // On Linux this asks for libcrypto.so.3, which is present even where the unversioned
            // development link is not.
            lib.setFileNameAndVersion(QStringLiteral("crypto"), 3);
            if (lib.load())
                return true;
            // The names the OpenSSL 3 builds for Windows give it, then any version.
            for (const QString &name : {QStringLiteral("libcrypto-3-x64"), QStringLiteral("libcrypto-3"), QStringLiteral("crypto")}) {
                lib.setFileName(name);
                if (lib.load())
                    return true;
            }
            return false;
        },
        [](QLibrary &lib, CryptoLibrary &table) {
            // The chain stops at the first lookup that fails, so the callback reports success only
            // when the whole table has been resolved.
            return resolveSymbol(lib, table.EVP_CIPHER_CTX_new, "EVP_CIPHER_CTX_new")
                && resolveSymbol(lib, table.EVP_CIPHER_CTX_free, "EVP_CIPHER_CTX_free")
                && resolveSymbol(lib, table.EVP_aes_256_ctr, "EVP_aes_256_ctr")
                && resolveSymbol(lib, table.EVP_EncryptInit_ex, "EVP_EncryptInit_ex")
                && resolveSymbol(lib, table.EVP_EncryptUpdate, "EVP_EncryptUpdate")
                && resolveSymbol(lib, table.EVP_EncryptFinal_ex, "EVP_EncryptFinal_ex")
                && resolveSymbol(lib, table.RAND_bytes, "RAND_bytes")
                && resolveSymbol(lib, table.CRYPTO_memcmp, "CRYPTO_memcmp");
        });
}
