#pragma once

#include <QHash>
#include <QMap>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;

// The full and pass marks editor: one line per class and subject, grouped by
// class, with the host's two global fields that start new lines and can be
// pushed onto the lines shown. It keeps the texts as typed and saves nothing;
// the host reads them back and checks them. UI thread only.
class MarksConfigView : public QWidget {
    Q_OBJECT
public:
    MarksConfigView(QLineEdit *globalFull, QLineEdit *globalPass, QWidget *parent = nullptr);

    // Lines are made for keys that have none yet, from the row's stored marks
    // (the global text when missing or 0); a line once made keeps its text.
    void setRows(const QList<QVariantMap> &rows, bool loading);
    const QList<QVariantMap> &rows() const { return m_rows; }

    QMap<QString, QString> getFullMarksData() const;
    QMap<QString, QString> getPassMarksData() const;

    void setSearch(const QString &text);
    void setClassFilter(const QString &gradeLevel);
    // Global texts onto every line the filter and search let through.
    void applyToVisible();
    // The line's own texts, as the edit dialog changes them.
    void setLine(const QString &key, const QString &full, const QString &pass);

    static QString classOf(const QVariantMap &row);
    static QString keyOf(const QVariantMap &row);

private:
    void rebuild();
    void editLine(const QString &key, const QString &name);
    void onItemChanged(QTableWidgetItem *item);
    bool shown(const QVariantMap &row) const;

    QLineEdit *m_globalFull;
    QLineEdit *m_globalPass;
    QList<QVariantMap> m_rows;
    bool m_loading = false;
    QStringList m_keys;
    QHash<QString, QString> m_full;
    QHash<QString, QString> m_pass;
    QString m_search;
    QString m_class = QStringLiteral("All");
    bool m_filling = false;

    QLineEdit *m_searchField = nullptr;
    QComboBox *m_classFilter = nullptr;
    QStackedWidget *m_stack = nullptr;
    QTableWidget *m_table = nullptr;
};
