#include "features/finance/controllers/ScholarshipController.h"

#include <QDebug>
#include <QSet>
#include <QtConcurrent>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/AppError.h"
#include "core/utils/Clock.h"
#include "core/utils/InputRules.h"
#include "core/utils/MoneyText.h"
#include "core/utils/WhileAlive.h"
#include "features/finance/data/FeeRepository.h"
#include "features/finance/utils/ScholarshipExportHelper.h"
#include "features/students/data/StudentRepository.h"

using namespace Qt::StringLiterals;

namespace {

struct Metadata {
    QList<QVariantMap> categories;
    QList<StudentModel> students;
    QStringList classes;
    QStringList sections;
};

struct Loaded {
    QList<StudentModel> students;
    QHash<QString, ScholarshipController::Entry> entries;
};

QStringList choices(const QList<StudentModel> &students, StudentModel::Text StudentModel::*field)
{
    QSet<QString> seen;
    for (const StudentModel &s : students)
        seen.insert(orText(s.*field, u"N/A"_s));
    QStringList sorted(seen.begin(), seen.end());
    sorted.sort();
    sorted.prepend(u"All"_s);
    return sorted;
}

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

QString isoText(const QDateTime &date)
{
    return date.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
}

} // namespace

ScholarshipController::ScholarshipController(DatabaseHelper &db, QObject *parent)
    : QObject(parent), m_db(db), m_globalDate(Clock::nowDateTime())
{
}

void ScholarshipController::initMetadata()
{
    m_loading = true;
    emit loadingChanged(true);
    onUi(m_db.run([](SqlConnection &c) {
            Metadata m;
            m.categories = FeeRepository(c, RecordConventions::kSchoolKey).getAllFeeCategories();
            for (StudentModel &s : StudentRepository(c, RecordConventions::kSchoolKey).getAllStudents()) {
                if (s.schoolId.value_or(QString()) == RecordConventions::kSchoolKey)
                    m.students.append(std::move(s));
            }
            m.classes = choices(m.students, &StudentModel::grade);
            m.sections = choices(m.students, &StudentModel::section);
            return m;
        }))
        .then(whileAlive(this,
              [this](const Metadata &m) {
                  m_categories = m.categories;
                  m_students = m.students;
                  m_classes = m.classes;
                  m_sections = m.sections;
                  if (!m_categories.isEmpty())
                      m_category = m_categories.first().value(u"name"_s).toString();
                  m_loading = false;
                  emit metadataChanged();
                  emit loadingChanged(false);
              }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            qWarning().noquote() << u"Metadata Error: "_s + errorText(e);
            m_loading = false;
            emit loadingChanged(false);
            emit failed(errorText(e));
        }));
}

QStringList ScholarshipController::categoryNames() const
{
    QStringList names;
    for (const QVariantMap &c : m_categories)
        names << c.value(u"name"_s).toString();
    return names;
}

void ScholarshipController::setFeeCategory(const QString &value)
{
    m_category = value;
    emit pageChanged(); // the base fee column follows at once
}

QString ScholarshipController::baseFeeText() const
{
    if (m_category.isEmpty())
        return u"0"_s;
    for (const QVariantMap &c : m_categories) {
        if (c.value(u"name"_s).toString() == m_category)
            return MoneyText::shortest(c.value(u"amount"_s).toDouble());
    }
    return u"0"_s;
}

void ScholarshipController::load()
{
    m_loading = true;
    emit loadingChanged(true);
    const QString cls = m_class;
    const QString section = m_section;
    const QString category = m_category;
    const QDateTime global = m_globalDate;
    onUi(m_db.run([students = m_students, cls, section, category, global](SqlConnection &c) {
            Loaded out;
            for (const StudentModel &s : students) {
                if ((cls == u"All"_s || s.grade == cls) && (section == u"All"_s || s.section == section))
                    out.students.append(s);
            }
            const QList<QVariantMap> records =
                FeeRepository(c, RecordConventions::kSchoolKey).getLatestScholarshipsByFeeType(category);
            QHash<QString, QVariantMap> byStudent;
            for (const QVariantMap &r : records) {
                const QString id = r.value(u"student_id"_s).toString();
                if (!byStudent.contains(id))
                    byStudent.insert(id, r);
            }
            for (const StudentModel &s : std::as_const(out.students)) {
                Entry e;
                e.date = global;
                const auto found = byStudent.constFind(s.id);
                if (found != byStudent.constEnd()) {
                    const QVariantMap &r = *found;
                    e.value = r.value(u"discount_value"_s).isNull()
                                  ? QString()
                                  : MoneyText::shortest(r.value(u"discount_value"_s).toDouble());
                    const QString type = r.value(u"discount_type"_s).toString();
                    e.type = type.isEmpty() ? u"Percentage"_s : type;
                    const QDateTime date = QDateTime::fromString(r.value(u"effective_date"_s).toString(), Qt::ISODateWithMs);
                    if (date.isValid())
                        e.date = date;
                    e.ticked = r.value(u"is_active"_s).toInt() == 1;
                }
                out.entries.insert(s.id, e);
            }
            return out;
        }))
        .then(whileAlive(this,
              [this](const Loaded &l) {
                  m_loaded = true;
                  m_loadedStudents = l.students;
                  m_entries = l.entries;
                  m_pageIndex = 0;
                  m_loading = false;
                  // The shown rows were positions in the last load: the search
                  // picks them again from this one.
                  m_shown.clear();
                  applySearch();
                  emit loadingChanged(false);
                  emit dataChanged();
              }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            // The spinner ends and the previous table stays.
            m_loading = false;
            emit loadingChanged(false);
            emit failed(errorText(e));
        }));
}

void ScholarshipController::save()
{
    if (m_saving)
        return;
    if (m_category.isEmpty() || m_category == u"All"_s) {
        emit warned(u"Please select a valid Fee Category before saving."_s);
        return;
    }
    const double baseFee = InputRules::parseNumber(baseFeeText()).value_or(Decimal()).toDouble();
    m_saving = true;
    emit savingChanged(true);
    // Checked and built on the worker (a load can hold the whole school);
    // a refused value stops the save before anything is written.
    onUi(m_db.transaction([students = m_loadedStudents, entries = m_entries, category = m_category,
                      baseFee](SqlConnection &c) {
            QList<QVariantMap> records;
            records.reserve(students.size());
            for (const StudentModel &s : students) {
                const Entry e = entries.value(s.id);
                double value = 0;
                if (e.value.trimmed().isEmpty()) {
                    if (e.ticked)
                        throw AppError(u"Enter a scholarship value for %1."_s.arg(s.fullName().trimmed()));
                } else {
                    value = InputRules::money(u"Scholarship for %1"_s.arg(s.fullName().trimmed()), e.value).toDouble();
                }
                records.append({{u"id"_s, RecordConventions::newUuid()},
                                {u"student_id"_s, s.id},
                                {u"name"_s, category},
                                {u"discount_type"_s, e.type},
                                {u"discount_value"_s, value},
                                {u"effective_date"_s, isoText(e.date)},
                                {u"is_active"_s, e.ticked ? 1 : 0},
                                {u"is_deleted"_s, 0},
                                {u"base_fee_at_time"_s, baseFee}});
            }
            FeeRepository(c, RecordConventions::kSchoolKey).saveBulkScholarships(records);
        }))
        .then(whileAlive(this,
              [this, category = m_category] {
                  m_saving = false;
                  emit savingChanged(false);
                  // A bill keeps the amount it was raised with: say which bills the save reaches.
                  emit saved(u"Records updated with price snapshots. They apply to the %1 bills raised from the next "
                             "bill run on; bills already raised keep their amounts."_s.arg(category));
                  load();
              }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            qWarning().noquote() << u"Error saving bulk scholarships: "_s + errorText(e);
            m_saving = false;
            emit savingChanged(false);
            emit failed(errorText(e));
        }));
}

void ScholarshipController::setSearch(const QString &text)
{
    m_search = text;
    m_pageIndex = 0;
    applySearch();
}

void ScholarshipController::applySearch()
{
    const quint64 generation = ++m_searchGeneration;
    const QString needle = m_search.toLower();
    if (needle.isEmpty()) {
        m_shown.clear();
        for (int i = 0; i < m_loadedStudents.size(); ++i)
            m_shown.append(i);
        emit pageChanged();
        return;
    }
    onUi(QtConcurrent::run([students = m_loadedStudents, needle] {
        QList<int> shown;
        for (int i = 0; i < students.size(); ++i) {
            const StudentModel &s = students.at(i);
            const QString text = (s.firstName + u' ' + s.lastName + u' ' + orText(s.rollNo)).toLower();
            if (text.contains(needle))
                shown.append(i);
        }
        return shown;
    })).then(whileAlive(this, [this, generation](const QList<int> &shown) {
        if (generation != m_searchGeneration)
            return;
        m_shown = shown;
        emit pageChanged();
    }));
}

void ScholarshipController::setRowsPerPage(int rows)
{
    m_rowsPerPage = rows;
    m_pageIndex = 0;
    emit pageChanged();
}

void ScholarshipController::setPageIndex(int index)
{
    m_pageIndex = std::max(0, index);
    emit pageChanged();
}

QList<StudentModel> ScholarshipController::pageStudents() const
{
    const int from = m_rowsPerPage == 0 ? 0 : m_pageIndex * m_rowsPerPage;
    const int to = m_rowsPerPage == 0 ? shownCount() : std::min(from + m_rowsPerPage, shownCount());
    QList<StudentModel> out;
    for (int i = from; i < to; ++i)
        out.append(m_loadedStudents.at(m_shown.at(i)));
    return out;
}

int ScholarshipController::pageSize() const
{
    return shownCount() == 0 ? 0 : lastRow() - firstRow() + 1;
}

int ScholarshipController::firstRow() const
{
    return (m_rowsPerPage == 0 ? 0 : m_pageIndex * m_rowsPerPage) + 1;
}

int ScholarshipController::lastRow() const
{
    return m_rowsPerPage == 0 ? shownCount() : std::min((m_pageIndex + 1) * m_rowsPerPage, shownCount());
}

bool ScholarshipController::hasNextPage() const
{
    return m_rowsPerPage != 0 && lastRow() < shownCount();
}

namespace {
QList<QStringList> scholarshipRows(const QList<StudentModel> &students, const QList<int> *shown,
                                   const QHash<QString, ScholarshipController::Entry> &entries, const QString &category,
                                   const QString &base, const QDateTime &globalDate)
{
    QList<QStringList> rows;
    const auto add = [&](const StudentModel &s) {
        const auto found = entries.constFind(s.id);
        const bool has = found != entries.constEnd();
        rows.append(ScholarshipExportHelper::mapStudentToRow(
            s, category, base, has ? found->type : u"Percentage"_s,
            has && !found->value.isEmpty() ? found->value : u"0"_s, has ? found->date : globalDate,
            has && found->ticked));
    };
    if (!shown) {
        for (const StudentModel &s : students)
            add(s);
    } else {
        for (int i : *shown)
            add(students.at(i));
    }
    return rows;
}
} // namespace

QFuture<QList<QStringList>> ScholarshipController::exportRowsAsync(bool all) const
{
    // The lists are shared, not copied, until the page changes them.
    return QtConcurrent::run([students = m_loadedStudents, shown = m_shown, entries = m_entries, category = m_category,
                              base = baseFeeText(), date = m_globalDate, all] {
        return scholarshipRows(students, all ? nullptr : &shown, entries, category, base, date);
    });
}

QFuture<QList<QVariantMap>> ScholarshipController::history(const QString &studentId)
{
    return m_db.run([studentId](SqlConnection &c) {
        return FeeRepository(c, RecordConventions::kSchoolKey).getScholarshipHistory(studentId);
    });
}
