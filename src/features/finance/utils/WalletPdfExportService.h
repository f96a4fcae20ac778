#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

// Wallet statements as one PDF: per student a page (continued on the next
// when the movements do not fit) from the opening balance through every
// deposit and use to the closing balance. An entry is a student id with that
// student's movements, newest first. Touches no database; any thread.
// Throws AppError for an entry without movements.
class WalletPdfExportService {
public:
    using Entry = QPair<QString, QList<QVariantMap>>;

    static QByteArray generateWalletReport(const QVariantMap &schoolHeader, const QList<Entry> &entries);
};
