#pragma once

#include <QByteArray>
#include <QList>
#include <QVariantMap>

#include "features/finance/data/WalletStory.h"

// Wallet statements as one PDF: per student a page (continued on the next
// when the movements do not fit) from the opening balance through every
// deposit and use to the closing balance, as the wallet's story reads them.
// Touches no database; any thread. Throws AppError for a statement without
// movements.
class WalletPdfExportService {
public:
    static QByteArray generateWalletReport(const QVariantMap &schoolHeader,
                                           const QList<WalletStory::Statement> &statements);
};
