#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "core/pdf/PdfTable.h"
#include "features/finance/data/OtherIncomeRepository.h"

class DatabaseHelper;

// The other-revenue ledger's save and its export. Its rows are read by the
// page as they come into view (OtherIncomeRepository::getLedgerRows); none
// is held here. changed() fires when a save starts and when it ends.
// UI thread only.
class OtherIncomeController : public QObject {
    Q_OBJECT
public:
    explicit OtherIncomeController(DatabaseHelper &db, QObject *parent = nullptr);

    bool isLoading() const { return m_loading; }
    // The six default categories, in their order, without duplicates.
    QStringList allCategorySuggestions() const;

    // Fails with the write's error, so the dialog can keep the user's entries.
    QFuture<void> saveIncome(const QString &category, const QDateTime &date, const QString &paymentMethod,
                             const QString &receivedFrom, const QString &referenceNo, double amount,
                             const QString &remarks);

    using Filter = OtherIncomeRepository::LedgerFilter;
    // The export bar's rows under `filter`, or every live income (`all`),
    // in the ledger's order, read a slice at a time as the file is written.
    static PdfTableRows exportFeed(DatabaseHelper &db, const Filter &filter, bool all);

signals:
    void changed();

private:
    void setLoading(bool loading);

    DatabaseHelper &m_db;
    bool m_loading = false;
};
