#pragma once

#include <optional>

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "features/academic/data/PromotionSettingsRepository.h"

class DatabaseHelper;

// The form of one class's pass rule as typed on the "GRADE RULES" tab.
struct PassRuleForm {
    QString minPercentage;
    QString maxMainFails;
    QString maxOptionalFails;
    QString passRemark;
    QString failRemark;
    bool showSymbol = true;
    bool showFailCounts = true;

    // The saved rule's values, or the defaults for a class without one.
    static PassRuleForm fromRow(const std::optional<QVariantMap> &row);
};

// The class pass rules: the read the promotion and tabulation use, and the
// "GRADE RULES" tab's cards (class list, search, one form per class, save).
// Database failures come out through failed(). UI thread only.
class PromotionSettingsController : public QObject {
    Q_OBJECT
public:
    explicit PromotionSettingsController(DatabaseHelper &db, QObject *parent = nullptr);

    // The class's live rule, or none.
    QFuture<std::optional<QVariantMap>> fetchPromotionSettings(const QString &grade);
    QFuture<void> savePromotionSettings(const PassRule &rule);

    // The class list and every class's form.
    void loadAllGradesData();
    bool isLoading() const { return m_loading; }
    const QStringList &grades() const { return m_grades; }
    QString searchText() const { return m_search; }
    void setSearchText(const QString &text);
    QStringList visibleGrades() const;
    PassRuleForm form(const QString &grade) const { return m_forms.value(grade, PassRuleForm::fromRow(std::nullopt)); }
    // Keeps what the user typed; no signal, the card already shows it.
    void setForm(const QString &grade, const PassRuleForm &form) { m_forms.insert(grade, form); }

    // The rule a form stands for, or the refusal text naming the field.
    static std::optional<PassRule> readForm(const QString &grade, const PassRuleForm &form, QString *refusal);
    // Reads the class's form and saves it: refused(), then nothing is written;
    // saved() once stored; failed() with the error otherwise.
    void handleSave(const QString &grade);

signals:
    void changed();
    void failed(const QString &message);
    void refused(const QString &message);
    void saved(const QString &grade);

private:
    DatabaseHelper &m_db;
    QStringList m_grades;
    QHash<QString, PassRuleForm> m_forms;
    bool m_loading = false;
    QString m_search;
};
