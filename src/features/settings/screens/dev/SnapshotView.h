#pragma once

#include <QDialog>
#include <QStringList>

#include "core/utils/IndexedRows.h"
#include "features/settings/utils/dev/BackupSnapshots.h"

class DataListComponent;

// The full-screen view of one decoded pre-import snapshot: its records a
// page at a time through the shared list, searchable, and its raw CSV for
// the clipboard. The records stay in the snapshot; a page turn builds only
// the page. UI thread only.
class SnapshotView : public QDialog {
    Q_OBJECT
public:
    SnapshotView(const QString &fileName, const QString &module, const BackupSnapshots::Snapshot &snapshot,
                 QWidget *parent = nullptr);

    static constexpr int kRowsPerPage = 50;

private:
    void filter(const QString &text);
    void showPage();

    QString m_csvText;
    QStringList m_columns;
    IndexedRows<QStringList> m_records{kRowsPerPage};
    DataListComponent *m_list = nullptr;
};
