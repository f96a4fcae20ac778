#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "features/students/models/StudentModel.h"

class DatabaseHelper;

// The fee collection page's data: the student search, the chosen student's
// pending invoices with the cashier's selection (in the order picked), the
// selected total and the payment. UI thread only.
class FeeCollectionController : public QObject {
    Q_OBJECT
public:
    // The most students a search lists: a cashier narrows by typing, and a
    // keystroke reads no more than the list can show.
    static constexpr int kSearchLimit = 200;

    explicit FeeCollectionController(DatabaseHelper &db, QObject *parent = nullptr);

    // The first kSearchLimit live students matching, searched in SQL on the
    // worker. A status given becomes the status filter. An answer that
    // arrives after a newer search started is dropped.
    void searchStudents(const QString &query, const std::optional<QString> &grade,
                        const std::optional<QString> &section, const std::optional<QString> &status = std::nullopt);
    // The student's Unpaid and Partial invoices, all selected; emits
    // studentLoaded when they are in.
    void loadStudentFees(const StudentModel &student);
    // Appends the id to the selection, or takes it out.
    void setInvoiceSelected(const QString &id, bool selected);
    void clearSelection();

    // One payment over the selection, in its order; paymentFinished follows,
    // after the invoices were reloaded on success. Ignored while one runs.
    void collectPayment(const QString &method, double wallet, double bank, double cash, double discount,
                        const QString &bankReference);

    const QList<StudentModel> &searchResults() const { return m_results; }
    const std::optional<StudentModel> &selectedStudent() const { return m_student; }
    const QList<QVariantMap> &pendingInvoices() const { return m_invoices; }
    const QStringList &selectedIds() const { return m_selected; }
    double total() const { return m_total; }
    QString statusFilter() const { return m_status; }
    bool isSaving() const { return m_saving; }

signals:
    void changed();
    void studentLoaded();
    void paymentFinished(bool ok, const QString &message);

private:
    void reloadInvoices(const StudentModel &student, std::function<void()> then,
                        std::function<void()> failed = {});
    void recalculate();

    DatabaseHelper &m_db;
    QString m_status = QStringLiteral("Active");
    QList<StudentModel> m_results;
    std::optional<StudentModel> m_student;
    QList<QVariantMap> m_invoices;
    QStringList m_selected;
    double m_total = 0.0;
    bool m_saving = false;
    quint64 m_searchGeneration = 0;
    quint64 m_loadGeneration = 0;
};
