#pragma once

#include <optional>

#include <QString>
#include <QVariantMap>

class SqlConnection;

// A class's pass rule as saved.
struct PassRule {
    QString grade;
    double minPercentage = 35.0;
    int maxMainFails = 0;
    int maxOptionalFails = 1;
    QString passRemark;
    QString failRemark;
    bool showSymbol = true;
    bool showFailCounts = true;
};

// Statements on `result_promotion_settings`. Runs on the database worker;
// construct it inside a DatabaseHelper job.
class PromotionSettingsRepository {
public:
    explicit PromotionSettingsRepository(SqlConnection &connection) : m_db(connection) {}

    // The first live rule of the class, or none (whatever the school key).
    std::optional<QVariantMap> fetch(const QString &grade);
    // Replaces the class's rule with a new row whose id is the save time in
    // milliseconds. Returns the id.
    QString save(const PassRule &rule);

private:
    SqlConnection &m_db;
};
