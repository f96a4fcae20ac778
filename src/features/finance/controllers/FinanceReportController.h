#pragma once

#include <QDateTime>
#include <QObject>
#include <QVariantMap>

class DatabaseHelper;

// The statement page's period and its last summary. A load is one job on the
// database worker; the figures of a range replaced before its load ended are
// dropped, so the page always ends on the latest range. UI thread only.
class FinanceReportController : public QObject {
    Q_OBJECT
public:
    // The period runs from day 1 of the current Bikram Sambat month to now;
    // nothing is loaded yet.
    explicit FinanceReportController(DatabaseHelper &db, QObject *parent = nullptr);

    QDateTime startDate() const { return m_start; }
    QDateTime endDate() const { return m_end; }
    const QVariantMap &reportData() const { return m_report; }
    bool isLoading() const { return m_loading; }

    void loadReport();
    void updateRange(const QDateTime &start, const QDateTime &end);

signals:
    // The period, the figures or the busy state changed.
    void changed();
    // A load failed; the previous figures stay.
    void failed(const QString &message);

private:
    DatabaseHelper &m_db;
    QDateTime m_start;
    QDateTime m_end;
    QVariantMap m_report;
    bool m_loading = false;
    quint64 m_generation = 0;
};
