/*
 * Runs the document pages' reads on the database worker and brings the results back to the UI
 * thread. Each request goes through m_db.run, whose job builds a short-lived DocumentRepository on
 * the connection it is given. The configuration load and the certificate list are stored in
 * members and announced with changed(), while the final results and the classes without a scale go
 * straight to the caller and touch no member. The two storing loads share one loading flag, and
 * they finish their promise after the members are set, so code waiting on the future reads the new
 * values.
 */
#include "features/reports/controllers/DocumentController.h"

#include <QPromise>

#include "core/database/DatabaseHelper.h"
#include "core/utils/Await.h"
#include "features/reports/data/DocumentRepository.h"

using namespace Qt::StringLiterals;

namespace {
// Carries the three reads back as one value, so the members change together on success and not at
// all on failure.
struct Config {
    QVariantMap school;
    QList<QVariantMap> overrides;
    QList<QVariantMap> settings;
};

QString textOf(const QVariant &value) { return value.isNull() ? QString() : value.toString(); }
} // namespace

DocumentController::DocumentController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

void DocumentController::setLoading(bool loading)
{
    // An unchanged flag emits nothing, so changed() from here marks a real flip.
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit changed();
}

QFuture<void> DocumentController::loadDocumentConfig()
{
    setLoading(true);
    // QPromise can be moved but not copied, so the success and error handlers share one through a
    // pointer that also keeps it alive until one of them finishes it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    await(
        m_db.run([](SqlConnection &c) {
            DocumentRepository repo(c);
            Config config;
            config.school = repo.schoolRow();
            config.overrides = repo.featureOverrides();
            config.settings = repo.documentSettings();
            return config;
        }),
        [this, promise](const Config &config) {
            // Without a school row the earlier school data and colour stay. A row whose
            // report_color is NULL puts the default colour back.
            if (!config.school.isEmpty()) {
                m_schoolData = config.school;
                const QVariant colour = config.school.value(u"report_color"_s);
                m_reportColor = colour.isNull() ? kDefaultReportColor : colour.toString();
            }
            // Cleared first so that rows deleted since the last load disappear. If a key occurs
            // twice the later row wins, because insert replaces and the repository reads in rowid
            // order.
            m_featureOverrides.clear();
            for (const QVariantMap &row : config.overrides)
                m_featureOverrides.insert(textOf(row.value(u"feature_key"_s)), textOf(row.value(u"feature_value"_s)));
            m_activeTemplates.clear();
            m_displayFormats.clear();
            for (const QVariantMap &row : config.settings) {
                const QString type = textOf(row.value(u"doc_type"_s));
                m_activeTemplates.insert(type, textOf(row.value(u"template_id"_s)));
                const QVariant format = row.value(u"display_format"_s);
                m_displayFormats.insert(type, format.isNull() ? u"both"_s : format.toString());
            }
            setLoading(false);
            // setLoading is silent when another load has already lowered the flag, so the new
            // values need a signal of their own.
            emit changed();
            promise->finish();
        },
        [this, promise](const std::exception_ptr &error) {
            setLoading(false);
            promise->setException(error);
            promise->finish();
        },
        this);
    return promise->future();
}

QFuture<QList<QVariantMap>> DocumentController::fetchFinalResults(const QString &examId, const QString &grade) const
{
    // The arguments are captured by value, since the job runs on another thread and may outlive
    // the caller's strings.
    return m_db.run([examId, grade](SqlConnection &c) { return DocumentRepository(c).finalResults(examId, grade); });
}

QFuture<QStringList> DocumentController::fetchClassesWithoutScale(const QString &examId) const
{
    return m_db.run([examId](SqlConnection &c) { return DocumentRepository(c).classesWithoutScale(examId); });
}

QFuture<void> DocumentController::fetchStudentsForCertificates(const QString &batch, const QString &grade,
                                                              const QString &search, const QString &section,
                                                              const QString &status)
{
    setLoading(true);
    // Filled by position: the order must stay that of the fields in CertificateFilter, because all
    // five are strings and a swap would still compile.
    const DocumentRepository::CertificateFilter filter{batch, grade, search, section, status};
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    await(
        m_db.run([filter](SqlConnection &c) { return DocumentRepository(c).certificateStudents(filter); }),
        [this, promise](const QList<QVariantMap> &rows) {
            m_certificateStudents = rows;
            setLoading(false);
            emit changed();
            promise->finish();
        },
        [this, promise](const std::exception_ptr &error) {
            setLoading(false);
            promise->setException(error);
            promise->finish();
        },
        this);
    return promise->future();
}

QColor DocumentController::accentColorOf(const QString &reportColor)
{
    QString hex = reportColor;
    // "#1B4332" becomes "FF1B4332", eight hex digits read as the opaque 0xFF1B4332. "1B4332"
    // without the sign stays six digits long and falls back to the default.
    hex.replace(u"#"_s, u"FF"_s);
    bool ok = false;
    const uint argb = hex.toUInt(&ok, 16);
    // Only a full ARGB value reads as the colour; a short or garbled text
    // falls back like the settings screen's reader.
    if (!ok || hex.size() != 8)
        return QColor::fromRgba(0xFF1B4332);
    return QColor::fromRgba(argb);
}
