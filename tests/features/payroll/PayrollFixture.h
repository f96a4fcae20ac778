/*
 * Seeds the payroll tables with plain SQL and fixes the time, so a test can lay out a month of
 * work in a few lines. Expense rows name their payee by text alone and carry no staff id, so the
 * name given to addExpense() has to match the one built from addStaff(). The clock set by
 * setNepalNow() is shared by the whole program and stays until it is replaced or cleared.
 */
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include "common/TestDatabase.h"
#include "core/utils/Clock.h"
#include "core/utils/NepaliDateTime.h"

// Staff, attendance and expense rows for the payroll tests, written straight
// into the tables.
class PayrollDb : public TestDatabase {
public:
    // A null last name is stored as NULL, while an empty one stays text. The last argument lets a
    // test decide which member was changed most recently.
    void addStaff(const QString &id, const QString &first, const QString &last, double basic,
                  const QString &type = QStringLiteral("Teaching"), const QString &updatedAt = QStringLiteral("2024-01-01"))
    {
        exec(QStringLiteral("INSERT INTO staff (id, school_id, first_name, last_name, staff_type, basic_salary, status, "
                            "updated_at) VALUES (?, ?, ?, ?, ?, ?, 'active', ?)"),
             {id, RecordConventions::kSchoolKey, first, last.isNull() ? QVariant() : QVariant(last), type, basic,
              updatedAt});
    }

    // The record of the day for the type and shift, holding these marks
    // besides any it holds already.
    void mark(const QString &bsDay, const QVariantMap &marks, const QString &type = QStringLiteral("All"),
              const QString &shift = QStringLiteral("All"))
    {
        // A second call for the same day, type and shift merges into the stored object: {"a":
        // "present"} followed by {"b": "absent"} keeps both, and a member named again takes the
        // later mark.
        exec(QStringLiteral("INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data) "
                            "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (school_id, staff_type, shift, date) DO UPDATE "
                            "SET attendance_data = json_patch(attendance_data, excluded.attendance_data)"),
             {RecordConventions::newUuid(), RecordConventions::kSchoolKey, type, shift, bsDay,
              QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(marks)).toJson(QJsonDocument::Compact))});
    }

    // The member present on `days` days of the BS month, from day 1.
    void markPresent(const QString &staffId, int year, int month, int days, const QString &type = QStringLiteral("All"))
    {
        for (int d = 1; d <= days; ++d)
            mark(NepaliDateTime(year, month, d).format(QStringLiteral("yyyy-MM-dd")),
                 {{staffId, QStringLiteral("present")}}, type);
    }

    // Looks the category up by name before creating it, so repeated calls give the same id.
    QString category(const QString &name)
    {
        const QVariant found = scalar(QStringLiteral("SELECT id FROM expense_categories WHERE name = ?"), {name});
        if (found.isValid())
            return found.toString();
        const QString id = RecordConventions::newUuid();
        exec(QStringLiteral("INSERT INTO expense_categories (id, school_id, name) VALUES (?, ?, ?)"),
             {id, RecordConventions::kSchoolKey, name});
        return id;
    }

    // An expense dated on the BS day (Gregorian midnight), as the entry form writes it.
    void addExpense(const QString &categoryName, const QString &paidTo, const QString &method, double amount,
                    const QString &bsDay, const QString &remarks = {})
    {
        const QString date = NepaliDateTime::parse(bsDay).toGregorianDate().toString(Qt::ISODate)
            + QStringLiteral("T00:00:00.000");
        // No period and no reference number are written, so the payroll has just the date to place
        // such a row by.
        exec(QStringLiteral("INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, "
                            "paid_to, remarks, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {RecordConventions::newUuid(), category(categoryName), RecordConventions::kSchoolKey, amount, method, date,
              paidTo, remarks, date});
    }
};

// Pins "now" to a wall-clock moment in Nepal.
inline void setNepalNow(const NepaliDateTime &wallClock)
{
    // The time is read at Nepal's fixed offset, not the machine's zone: 10:00 becomes 04:15 UTC
    // wherever the test runs. Seconds are dropped.
    const QDateTime instant(wallClock.toGregorianDate(),
                            QTime(static_cast<int>(wallClock.hour()), static_cast<int>(wallClock.minute())),
                            QTimeZone(static_cast<int>(NepaliDateTime::kNepalOffsetSeconds)));
    const qint64 micros = instant.toMSecsSinceEpoch() * 1000;
    // The moment is captured by value, so time stands still until the next override.
    Clock::setOverride([micros] { return Clock::TimePoint(std::chrono::microseconds(micros)); });
}
