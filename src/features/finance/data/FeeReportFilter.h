#pragma once

#include <optional>

#include <QDate>
#include <QString>
#include <QVariantList>

// The filters the receipt centre's fee and wallet reports share: a search
// over the student's names and the row's id, a class and a section (none or
// "All" filter nothing) and a range of calendar days that applies only when
// both ends are given. Plain value; any thread.
struct FeeReportFilter {
    std::optional<QDate> from;
    std::optional<QString> grade;
    QString search;
    std::optional<QString> section;
    std::optional<QDate> to;

    bool hasRange() const { return from && to; }
    // No search and no range: the whole history, which the running payment
    // figures answer.
    bool coversEveryDay() const { return search.isEmpty() && !hasRange(); }
    // The class and section that filter, none for none or "All".
    std::optional<QString> chosenGrade() const;
    std::optional<QString> chosenSection() const;

    // The conditions after a base WHERE, for the given columns, with their
    // values appended to `params`; every value is bound, never spliced.
    // `withRange` false leaves the date condition out (the wallet's opening).
    QString conditions(const QString &idColumn, const QString &gradeColumn, const QString &sectionColumn,
                       const QString &dateColumn, QVariantList &params, bool withRange = true) const;

    // The whole filter over fee payments aliased `t`, the class read from the
    // given columns. The search is one condition on the payment's rowid: the
    // payments of the students whose names match and those whose id does,
    // found through the students and the payments' student index rather than
    // by walking every payment with its student.
    QString paymentConditions(const QString &gradeColumn, const QString &sectionColumn, QVariantList &params) const;
};
