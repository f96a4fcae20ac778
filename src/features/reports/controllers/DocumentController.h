#pragma once

#include <QColor>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QVariantMap>

class DatabaseHelper;

// The document configuration of one page (report colour, template and
// display format per document type, feature overrides) and the two queries
// of the document pages. Each page owns its own copy, read when it opens, so
// a change in the settings shows on the next opening. Errors are carried in
// the returned futures; the page decides what to show. UI thread only.
class DocumentController : public QObject {
    Q_OBJECT
public:
    static inline const QString kDefaultReportColor = QStringLiteral("#1B4332");

    explicit DocumentController(DatabaseHelper &db, QObject *parent = nullptr);

    DatabaseHelper &database() const { return m_db; }
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);
    QString reportColor() const { return m_reportColor; }
    const QVariantMap &schoolData() const { return m_schoolData; }
    const QHash<QString, QString> &featureOverrides() const { return m_featureOverrides; }
    const QHash<QString, QString> &activeTemplates() const { return m_activeTemplates; }
    const QHash<QString, QString> &displayFormats() const { return m_displayFormats; }
    const QList<QVariantMap> &certificateStudents() const { return m_certificateStudents; }

    QFuture<void> loadDocumentConfig();
    // `grade` empty or "All" for every grade.
    QFuture<QList<QVariantMap>> fetchFinalResults(const QString &examId, const QString &grade) const;
    // The exam's classes that have marks but no grading scale.
    QFuture<QStringList> fetchClassesWithoutScale(const QString &examId) const;
    // Each filter empty or "All" for none; the default status is every one but "active".
    QFuture<void> fetchStudentsForCertificates(const QString &batch, const QString &grade, const QString &search,
                                               const QString &section, const QString &status);

    QColor accentColor() const { return accentColorOf(m_reportColor); }
    // "#RRGGBB" as an opaque colour; anything else gives 0xFF1B4332.
    static QColor accentColorOf(const QString &reportColor);

signals:
    void changed();

private:
    DatabaseHelper &m_db;
    bool m_loading = false;
    QString m_reportColor = kDefaultReportColor;
    QVariantMap m_schoolData;
    QHash<QString, QString> m_featureOverrides;
    QHash<QString, QString> m_activeTemplates;
    QHash<QString, QString> m_displayFormats;
    QList<QVariantMap> m_certificateStudents;
};
