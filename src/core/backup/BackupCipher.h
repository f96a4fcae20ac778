#pragma once

#include <QByteArray>

// AES-256 in counter mode with PKCS #7 padding, the cipher of the backup
// archives. Safe on any thread.
namespace BackupCipher {

// Raw counter-mode transform (encryption and decryption are the same): the
// counter block starts at iv and counts up as one 128-bit big-endian number.
// Throws AppError when the key is not 32 bytes or the iv not 16.
QByteArray ctrTransform(const QByteArray &data, const QByteArray &key, const QByteArray &iv);

// Pads to a whole number of blocks (a full block when already aligned), then encrypts.
QByteArray encrypt(const QByteArray &plain, const QByteArray &key, const QByteArray &iv);

// Decrypts and removes the padding; throws AppError when the length or the padding is wrong.
QByteArray decrypt(const QByteArray &cipher, const QByteArray &key, const QByteArray &iv);

} // namespace BackupCipher
