#pragma once

#include <functional>

#include <QAbstractListModel>
#include <QIcon>
#include <QList>
#include <QVariantMap>

// The rows of a list page for a view and its delegate. It holds the rows as
// the controller handed them (a shared copy: nothing is made per row), and a
// row's texts are made only when the view paints it. While a load runs it
// shows placeholder rows; a load with no rows shows one note row.
// UI thread only.
class RowListModel : public QAbstractListModel {
public:
    enum Role {
        RowRole = Qt::UserRole + 1, // the row itself, a QVariantMap
        PlaceholderRole,            // true for a grey row shown while loading
    };
    using DisplayText = std::function<QString(const QVariantMap &)>;

    explicit RowListModel(DisplayText display, QObject *parent = nullptr);

    void setRows(const QList<QVariantMap> &rows);
    void showPlaceholders(int count);
    void setEmptyNote(const QIcon &icon, const QString &text);

    const QList<QVariantMap> &rows() const { return m_rows; }
    // The first row whose `key` holds `value`, or -1.
    int find(const QString &key, const QVariant &value) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    DisplayText m_display;
    QList<QVariantMap> m_rows;
    int m_placeholders = 0;
    QIcon m_noteIcon;
    QString m_note;
};
