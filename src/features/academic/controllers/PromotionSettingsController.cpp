/*
 * Turns stored pass rules into editable text forms and the forms back into rules.
 * loadAllGradesData() fills m_grades and m_forms from the database, the page puts typed text back
 * through setForm(), and handleSave() reads a class's form with readForm() before storing it. A
 * form that can't be read ends in refused() and never reaches the database.
 * fetchPromotionSettings() and savePromotionSettings() work on the stored rules directly and leave
 * the forms alone.
 */
#include "features/academic/controllers/PromotionSettingsController.h"

#include <cmath>
#include <limits>

#include "core/database/DatabaseHelper.h"
#include "core/utils/MoneyText.h"
#include "core/utils/WhileAlive.h"
#include "features/academic/data/GradeSubjectRepository.h"

using namespace Qt::StringLiterals;

namespace {
// Numbers are not range-checked here, so a typed minus sign is kept.
std::optional<double> signedNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.startsWith(u'-')) {
        // The sign is cut off and put back after parsing: "-5" is parsed as "5" and becomes -5.
        // Text that can't be parsed stays without a value.
        const std::optional<double> v = MoneyText::parse(t.mid(1));
        return v ? std::optional<double>(-*v) : std::nullopt;
    }
    return MoneyText::parse(t);
}

std::optional<int> wholeNumber(const QString &text)
{
    const std::optional<double> v = signedNumber(text);
    // The range check has to come before the cast, because converting a double outside the int
    // range is undefined. 2.5 is refused since its floor is 2, and 3000000000 since it is above
    // 2147483647.
    if (!v || std::floor(*v) != *v || std::abs(*v) > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*v);
}

QString textOr(const QVariant &value, const QString &fallback)
{
    // A missing column and a database NULL both count as null here. A stored empty text is not
    // null and is kept, so a remark cleared on purpose doesn't turn back into the default.
    return value.isNull() ? fallback : value.toString();
}

bool flagOr(const QVariant &value)
{
    // Null means on, matching the form's defaults; otherwise 1 is on and any other number, such as
    // 0 or 2, is off.
    return value.isNull() || value.toInt() == 1;
}
} // namespace

// The values are listed in the member order of PassRuleForm, and most are strings, so a swapped
// pair would still compile. The bracketed words in the remarks are plain text at this point;
// nothing here fills them in.
PassRuleForm PassRuleForm::fromRow(const std::optional<QVariantMap> &row)
{
    const QString pass = u"Passed! Grade: [SCORE_SYMBOL]"_s;
    const QString failed = u"Failed in [MAIN_FAILED] subjects."_s;
    if (!row)
        return {u"35"_s, u"0"_s, u"1"_s, pass, failed, true, true};
    // In a saved row a null number leaves its field empty instead of showing 35, 0 or 1, while a
    // null remark does fall back to the standard text.
    const QVariant minimum = row->value(u"min_overall_percentage"_s);
    return {minimum.isNull() ? QString() : MoneyText::shortest(minimum.toDouble()),
            textOr(row->value(u"max_main_fails_allowed"_s), QString()),
            textOr(row->value(u"max_optional_fails_allowed"_s), QString()),
            textOr(row->value(u"pass_remark_default"_s), pass),
            textOr(row->value(u"fail_remark_default"_s), failed),
            flagOr(row->value(u"show_symbol"_s)),
            flagOr(row->value(u"show_fail_counts"_s))};
}

PromotionSettingsController::PromotionSettingsController(DatabaseHelper &db, QObject *parent)
    : QObject(parent), m_db(db)
{
}

// The future is handed on without onUi(), so a caller that updates the page with the result has to
// wrap it, as handleSave() does for the save.
QFuture<std::optional<QVariantMap>> PromotionSettingsController::fetchPromotionSettings(const QString &grade)
{
    return m_db.run([grade](SqlConnection &c) { return PromotionSettingsRepository(c).fetch(grade); });
}

QFuture<void> PromotionSettingsController::savePromotionSettings(const PassRule &rule)
{
    return m_db.run([rule](SqlConnection &c) { PromotionSettingsRepository(c).save(rule); });
}

void PromotionSettingsController::loadAllGradesData()
{
    m_loading = true;
    emit changed();
    using Loaded = QList<std::pair<QString, std::optional<QVariantMap>>>;
    onUi(m_db.run([](SqlConnection &c) {
            Loaded out;
            PromotionSettingsRepository rules(c);
            // A class without a rule is still added, with an empty optional, so it gets a card
            // with the default form.
            for (const QString &grade : GradeSubjectRepository(c).fetchDistinctGrades())
                out.append({grade, rules.fetch(grade)});
            return out;
        }))
        .then(whileAlive(this,
              [this](const Loaded &loaded) {
                  // Replaces all forms, so text typed but not yet saved is lost on a reload. A
                  // failed load leaves the lists and forms as they were.
                  m_grades.clear();
                  m_forms.clear();
                  for (const auto &[grade, row] : loaded) {
                      m_grades << grade;
                      m_forms.insert(grade, PassRuleForm::fromRow(row));
                  }
                  m_loading = false;
                  emit changed();
              }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            m_loading = false;
            emit changed();
            emit failed(QString::fromUtf8(e.what()));
        }));
}

void PromotionSettingsController::setSearchText(const QString &text)
{
    m_search = text;
    emit changed();
}

QStringList PromotionSettingsController::visibleGrades() const
{
    QStringList out;
    for (const QString &grade : m_grades) {
        // An empty search text is contained in every name, so it shows the whole list, in the
        // order of m_grades.
        if (grade.contains(m_search, Qt::CaseInsensitive))
            out << grade;
    }
    return out;
}

// Checks the fields in turn and stops at the first bad one, so the refusal names a single field.
// It must point to a string and is written only when nothing is returned. Ranges are not checked:
// -5 or 120 as the minimum percentage passes.
std::optional<PassRule> PromotionSettingsController::readForm(const QString &grade, const PassRuleForm &form,
                                                              QString *refusal)
{
    const std::optional<double> minimum = signedNumber(form.minPercentage);
    if (!minimum) {
        *refusal = u"\"Min %\" must be a number."_s;
        return std::nullopt;
    }
    const std::optional<int> mainFails = wholeNumber(form.maxMainFails);
    if (!mainFails) {
        *refusal = u"\"Main Fails\" must be a whole number."_s;
        return std::nullopt;
    }
    const std::optional<int> optionalFails = wholeNumber(form.maxOptionalFails);
    if (!optionalFails) {
        *refusal = u"\"Opt Fails\" must be a whole number."_s;
        return std::nullopt;
    }
    return PassRule{grade,           *minimum,        *mainFails,      *optionalFails,
                    form.passRemark, form.failRemark, form.showSymbol, form.showFailCounts};
}

void PromotionSettingsController::handleSave(const QString &grade)
{
    QString refusal;
    // A class with no stored form is read from the default one, so saving it stores the default
    // rule.
    const std::optional<PassRule> rule = readForm(grade, form(grade), &refusal);
    if (!rule) {
        emit refused(refusal);
        return;
    }
    onUi(savePromotionSettings(*rule))
        .then(whileAlive(this, [this, grade] { emit saved(grade); }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            emit failed(QString::fromUtf8(e.what()));
        }));
}
