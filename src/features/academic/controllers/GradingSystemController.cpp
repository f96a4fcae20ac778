/*
 * Loads grading ranges into m_ranges and turns them into sorted groups per class or flat export
 * rows on request. The search and sort work on the loaded ranges alone, while a new class filter
 * also loads again. Entering, deleting and copying ranges write to the database first and then go
 * through fetchGradingScales(), so m_ranges is filled only from a load. m_loadGeneration lets the
 * latest load win when several overlap.
 */
#include "features/academic/controllers/GradingSystemController.h"

#include <algorithm>

#include <QFuture>

#include "core/database/DatabaseHelper.h"
#include "core/utils/MoneyText.h"
#include "core/utils/WhileAlive.h"
#include "features/academic/data/GradeSubjectRepository.h"

using namespace Qt::StringLiterals;

namespace {
// Brings a symbol to the form in which duplicates are compared: " a + " becomes "A+".
QString normalSymbol(const QString &text)
{
    QString symbol = text.trimmed();
    symbol.remove(u' ');
    return symbol.toUpper();
}

// An unreadable number counts as -1, which entry refuses.
double typedNumber(const QString &text)
{
    return MoneyText::parse(text).value_or(-1.0);
}

// Null and unreadable values count as 0, so sorting and formatting have a number to work with.
double numberOr0(const QVariant &value)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok ? v : 0.0;
}

QString textOrDash(const QVariant &value)
{
    return value.isNull() ? u"-"_s : value.toString();
}
} // namespace

GradingSystemController::GradingSystemController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

void GradingSystemController::fail(const QString &message)
{
    m_busy = false;
    emit changed();
    emit failed(message);
}

void GradingSystemController::load()
{
    onUi(m_db.run([](SqlConnection &c) { return GradeSubjectRepository(c).fetchDistinctGrades(); }))
        .then(whileAlive(this,
              [this](const QStringList &grades) {
                  m_classes = grades;
                  // The ranges follow the class list because groups() walks m_classes; ranges
                  // without their class in that list would not be shown.
                  fetchGradingScales(m_classFilter);
              }))
        .onFailed(whileAlive(this, [this](const std::exception &e) { fail(QString::fromUtf8(e.what())); }));
}

void GradingSystemController::fetchGradingScales(const QString &grade)
{
    m_busy = true;
    const quint64 generation = ++m_loadGeneration;
    emit changed();
    onUi(m_db.run([grade](SqlConnection &c) { return GradingSystemRepository(c).fetchGradingScales(grade); }))
        .then(whileAlive(this,
              [this, generation](const QList<QVariantMap> &rows) {
                  // An answer overtaken by a later call is dropped, otherwise a slow load of the
                  // previous class could replace the ranges of the current one.
                  if (generation != m_loadGeneration)
                      return;
                  m_ranges = rows;
                  m_busy = false;
                  emit changed();
              }))
        .onFailed(whileAlive(this, [this, generation](const std::exception &e) {
            // A stale failure stays silent, since the busy state now belongs to the newer load.
            if (generation == m_loadGeneration)
                fail(QString::fromUtf8(e.what()));
        }));
}

std::optional<GradeRange> GradingSystemController::readEntry(const QString &symbolText, const QString &grade,
                                                             const QString &minText, const QString &maxText,
                                                             const QString &gradePointText, QString *refusal)
{
    GradeRange range{normalSymbol(symbolText), grade, typedNumber(minText), typedNumber(maxText),
                     typedNumber(gradePointText)};
    // One test covers negative input and unreadable input, which typedNumber() turned into -1.
    // Zero is accepted for all three numbers.
    if (range.symbol.isEmpty() || range.grade.isEmpty() || range.minimum < 0 || range.maximum < 0
        || range.gradePoint < 0) {
        *refusal = u"All fields are required and must be valid."_s;
        return std::nullopt;
    }
    return range;
}

// Refusals come in three steps: unreadable fields before any database work, then a duplicate
// symbol, then the order of the limits. Both later checks run in the same transaction as the
// insert, and a refusal returns before insertRange(), so nothing is written.
QFuture<QString> GradingSystemController::enterRange(const QString &symbolText, const QString &grade,
                                                     const QString &minText, const QString &maxText,
                                                     const QString &gradePointText)
{
    QString refusal;
    const std::optional<GradeRange> range = readEntry(symbolText, grade, minText, maxText, gradePointText, &refusal);
    if (!range)
        return QtFuture::makeReadyFuture(refusal);
    // The duplicate check reads the table, not the loaded ranges, so a page
    // filtered to another class still refuses a symbol the class has.
    return onUi(m_db
        .transaction([r = *range](SqlConnection &c) -> QString {
            GradingSystemRepository repo(c);
            for (const QString &stored : repo.liveSymbols(r.grade)) {
                // The stored symbol is normalised too, so a stored "a +" blocks a typed "A+".
                if (normalSymbol(stored) == r.symbol)
                    return u"Symbol '%1' already exists for %2!"_s.arg(r.symbol, r.grade);
            }
            // Equal limits are refused as well, for example 90 and 90. A symbol that is also a
            // duplicate gets the duplicate text, as that check comes first.
            if (r.minimum >= r.maximum)
                return u"Min % cannot be higher or equal to Max."_s;
            repo.insertRange(r);
            return {};
        }))
        .then(whileAlive(this,
              [this](const QString &refused) {
                  // Reloads what the page is filtered to, not the class just entered; a refusal
                  // changed nothing and needs no reload.
                  if (refused.isEmpty())
                      fetchGradingScales(m_classFilter);
                  return refused;
              }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            // The error goes out through failed(), and the empty text keeps the caller from
            // showing it a second time as a refusal. An empty result therefore does not by itself
            // prove that the range was stored.
            fail(QString::fromUtf8(e.what()));
            return QString();
        }));
}

void GradingSystemController::deleteGradeRange(const QString &id, const QString &classFilter)
{
    // Loads the ranges of the class passed in but leaves m_classFilter as it is, and groups() goes
    // by m_classFilter.
    onUi(m_db.run([id](SqlConnection &c) { GradingSystemRepository(c).deleteRange(id); }))
        .then(whileAlive(this, [this, classFilter] { fetchGradingScales(classFilter); }))
        .onFailed(whileAlive(this, [this](const std::exception &e) { fail(QString::fromUtf8(e.what())); }));
}

QFuture<void> GradingSystemController::bulkCopyGradingScales(const QString &source, const QStringList &targets)
{
    m_busy = true;
    emit changed();
    return onUi(m_db
        .transaction([source, targets](SqlConnection &c) { return GradingSystemRepository(c).bulkCopy(source, targets); }))
        .then(whileAlive(this,
              [this](int copied) {
                  // Without a copy no reload follows, so the busy state must end here. Otherwise
                  // fetchGradingScales() takes it over and clears it when the ranges arrive, which
                  // may be after the returned future has finished.
                  if (copied == 0) {
                      m_busy = false;
                      emit changed();
                      return;
                  }
                  // Loads every class, as the targets may lie outside the filter; groups() still
                  // narrows the result to m_classFilter.
                  fetchGradingScales(u"All"_s);
              }))
        .onFailed(whileAlive(this, [this](const std::exception &e) { fail(QString::fromUtf8(e.what())); }));
}

void GradingSystemController::setClassFilter(const QString &grade)
{
    m_classFilter = grade;
    fetchGradingScales(grade);
}

void GradingSystemController::setSearchText(const QString &text)
{
    m_search = text;
    emit changed();
}

void GradingSystemController::toggleAscending()
{
    m_ascending = !m_ascending;
    emit changed();
}

// Built anew on each call from m_classes, m_ranges, the filter and the search. A class whose
// ranges are all missing or filtered out still gets a group, with an empty list.
QList<GradingSystemController::Group> GradingSystemController::groups() const
{
    QList<Group> out;
    const QString needle = m_search.toLower();
    for (const QString &grade : m_classes) {
        if (m_classFilter != u"All"_s && grade != m_classFilter)
            continue;
        Group group{grade, {}};
        for (const QVariantMap &r : m_ranges) {
            if (r.value(u"target_grade"_s).toString() != grade)
                continue;
            if (!needle.isEmpty() && !r.value(u"grade_name"_s).toString().toLower().contains(needle))
                continue;
            group.ranges << r;
        }
        // Both directions use a strict comparison, so ranges with the same minimum keep their
        // loaded order either way. A missing minimum sorts as 0, last in the descending order the
        // page starts with.
        std::stable_sort(group.ranges.begin(), group.ranges.end(), [this](const QVariantMap &a, const QVariantMap &b) {
            const double x = numberOr0(a.value(u"min_percentage"_s));
            const double y = numberOr0(b.value(u"min_percentage"_s));
            return m_ascending ? x < y : x > y;
        });
        out << group;
    }
    return out;
}

QStringList GradingSystemController::exportHeaders()
{
    return {u"Class"_s, u"Symbol"_s, u"Min %"_s, u"Max %"_s, u"GPA"_s};
}

// Rows keep the loaded order; the sort of groups() does not apply. With allLoaded, both the search
// and the class filter are skipped, yet only what the last load brought can be exported.
QList<QStringList> GradingSystemController::exportRows(bool allLoaded) const
{
    QList<QStringList> rows;
    const QString needle = m_search.toLower();
    for (const QVariantMap &r : m_ranges) {
        if (!allLoaded) {
            if (!r.value(u"grade_name"_s).toString().toLower().contains(needle))
                continue;
            if (m_classFilter != u"All"_s && r.value(u"target_grade"_s).toString() != m_classFilter)
                continue;
        }
        // A null class or symbol becomes a dash, whereas null percentages are written as 0.
        rows << QStringList{textOrDash(r.value(u"target_grade"_s)), textOrDash(r.value(u"grade_name"_s)),
                            MoneyText::shortest(numberOr0(r.value(u"min_percentage"_s))) + u'%',
                            MoneyText::shortest(numberOr0(r.value(u"max_percentage"_s))) + u'%',
                            gradePointText(r.value(u"gpa_point"_s))};
    }
    return rows;
}

QString GradingSystemController::rangeText(const QVariant &minimum, const QVariant &maximum)
{
    return MoneyText::shortest(numberOr0(minimum)) + u"% - "_s + MoneyText::shortest(numberOr0(maximum)) + u'%';
}

QString GradingSystemController::gradePointText(const QVariant &gradePoint)
{
    return gradePoint.isNull() ? u"0.00"_s : MoneyText::fixed(numberOr0(gradePoint), 2);
}
