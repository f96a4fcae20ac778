/*
 * Keeps which subjects each class takes, as links between a grade level and a library subject.
 * loadInitialData() fills three member lists from the database; the const getters filter and join
 * those lists in memory, without a query. Each write checks m_busy, marks the controller busy,
 * runs its SQL through m_db.run() on values captured by copy, and after a change clears the flag
 * and reloads rather than patching the lists. Outcomes are told through changed(), succeeded() and
 * failed(), except that saveOverride() reports failure through its future.
 */
#include "features/exams/controllers/ClassSubjectSetupController.h"

#include <algorithm>

#include <QDebug>
#include <QPromise>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/Await.h"
#include "features/exams/data/SubjectRepository.h"
#include "features/exams/utils/SubjectExport.h"
#include "features/students/data/StudentRepository.h"

using namespace Qt::StringLiterals;

namespace {
// Carries the three query results from the worker in one value, so the members are replaced
// together.
struct Loaded {
    QStringList classes;
    QList<QVariantMap> library;
    QList<QVariantMap> links;
};

bool hasLink(const QList<QVariantMap> &links, const QString &grade, const QString &subject)
{
    return std::any_of(links.cbegin(), links.cend(), [&](const QVariantMap &l) {
        return l.value(u"grade_level"_s).toString() == grade && l.value(u"subject_id"_s).toString() == subject;
    });
}

// Covers both a missing key and an SQL NULL. A stored 0 is a value and is kept, so credit hours of
// 0 do not turn into the fallback of 4.0.
QVariant orDefault(const QVariantMap &row, const QString &key, const QVariant &fallback)
{
    const QVariant v = row.value(key);
    return v.isValid() && !v.isNull() ? v : fallback;
}
} // namespace

ClassSubjectSetupController::ClassSubjectSetupController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

void ClassSubjectSetupController::setBusy(bool busy)
{
    // After construction m_busy is written only here, so each change of it is announced.
    m_busy = busy;
    emit changed();
}

void ClassSubjectSetupController::loadInitialData()
{
    m_loading = true;
    emit changed();
    await(
        m_db.run([](SqlConnection &c) {
            SubjectRepository subjects(c, RecordConventions::kSchoolKey);
            return Loaded{StudentRepository(c, RecordConventions::kSchoolKey).getDistinctClasses(),
                          subjects.getGlobalSubjects(), subjects.getAllClassSubjectLinks()};
        }),
        [this](const Loaded &loaded) {
            // Replaced only on success. After a failed load the previous lists stay, and the error
            // is logged without emitting failed().
            m_classes = loaded.classes;
            m_library = loaded.library;
            m_links = loaded.links;
            m_loading = false;
            emit changed();
        },
        [this](const std::exception_ptr &error) {
            qWarning().noquote() << u"Error loading setup data: "_s + errorText(error);
            m_loading = false;
            emit changed();
        },
        this);
}

void ClassSubjectSetupController::linkSubjectsToClass(const QString &gradeLevel, const QStringList &subjectIds)
{
    if (m_busy || subjectIds.isEmpty())
        return;
    setBusy(true);
    // The worker gets its own copy, since m_library belongs to the UI thread and may be replaced
    // there.
    const QList<QVariantMap> library = m_library;
    await(
        m_db.run([gradeLevel, subjectIds, library](SqlConnection &c) {
            SubjectRepository repository(c, RecordConventions::kSchoolKey);
            // Read afresh, so a link made elsewhere since the last load is not doubled.
            QList<QVariantMap> links = repository.getAllClassSubjectLinks();
            for (const QString &subjectId : subjectIds) {
                if (hasLink(links, gradeLevel, subjectId))
                    continue;
                const auto it = std::find_if(library.cbegin(), library.cend(), [&](const QVariantMap &s) {
                    return s.value(u"id"_s).toString() == subjectId;
                });
                // Checked before the iterator is read for the credit hours below. The throw ends
                // the loop, so later subjects are not tried.
                if (it == library.cend())
                    throw AppError(u"The subject is no longer in the library."_s);
                const QVariantMap link{{u"id"_s, RecordConventions::newUuid()},
                                       {u"grade_level"_s, gradeLevel},
                                       {u"subject_id"_s, subjectId},
                                       {u"credit_hours"_s, orDefault(*it, u"credit_hours"_s, 4.0)},
                                       {u"updated_at"_s, RecordConventions::nowTimestamp()},
                                       {u"is_synced"_s, 0}};
                repository.linkSubjectToClass(link);
                // Makes the new link visible to hasLink() in later rounds: with the ids {A, A},
                // the first A is inserted and the second skipped.
                links << link;
            }
        }),
        [this] {
            setBusy(false);
            loadInitialData();
        },
        [this](const std::exception_ptr &error) {
            setBusy(false);
            emit failed(u"Failed to link subject: "_s + errorText(error));
            // Subjects ahead of the failing one may already be linked, so the lists are read again
            // here too.
            loadInitialData();
        },
        this);
}

void ClassSubjectSetupController::unlinkSubjectFromClass(const QString &gradeLevel, const QString &subjectId)
{
    if (m_busy)
        return;
    setBusy(true);
    await(
        m_db.run([gradeLevel, subjectId](SqlConnection &c) {
            SubjectRepository(c, RecordConventions::kSchoolKey).deleteClassSubjectLink(gradeLevel, subjectId);
        }),
        [this] {
            setBusy(false);
            loadInitialData();
        },
        [this](const std::exception_ptr &error) {
            setBusy(false);
            emit failed(u"Failed to remove link: "_s + errorText(error));
        },
        this);
}

QFuture<void> ClassSubjectSetupController::saveOverride(const QString &linkId, double creditHours, const QString &subjectType)
{
    // Shared because both callbacks need it and a QPromise cannot be copied.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // The other actions return silently when busy. This one owes its caller an answer, so it gives
    // back a future already finished with an error.
    if (m_busy) {
        promise->setException(std::make_exception_ptr(AppError(u"Another change is still being saved."_s)));
        promise->finish();
        return promise->future();
    }
    setBusy(true);
    await(
        m_db.run([linkId, creditHours, subjectType](SqlConnection &c) {
            SubjectRepository(c, RecordConventions::kSchoolKey)
                .updateClassSubjectOverride(linkId, {{u"credit_hours"_s, creditHours}, {u"subject_type"_s, subjectType}});
        }),
        [this, promise] {
            setBusy(false);
            // Starts the reload without waiting for it: the future can finish while the lists
            // still hold the old values, and the new ones come with a later changed().
            loadInitialData();
            promise->finish();
        },
        [this, promise](const std::exception_ptr &error) {
            setBusy(false);
            promise->setException(error);
            promise->finish();
        },
        this);
    return promise->future();
}

int ClassSubjectSetupController::copyLinks(SqlConnection &connection, const QString &sourceClass,
                                           const QStringList &classes, const QList<QVariantMap> &links)
{
    QList<QVariantMap> source;
    for (const QVariantMap &l : links) {
        if (l.value(u"grade_level"_s).toString() == sourceClass)
            source << l;
    }
    // -1 tells "nothing to copy from" apart from 0, which means that no other class lacked a
    // subject. The caller reports success for 0 but not for -1.
    if (source.isEmpty())
        return -1;
    SubjectRepository repository(connection, RecordConventions::kSchoolKey);
    int made = 0;
    for (const QString &target : classes) {
        if (target == sourceClass)
            continue;
        for (const QVariantMap &l : source) {
            const QString subject = l.value(u"subject_id"_s).toString();
            // A link the target already has is left as it is, its own credit hours included. If
            // the source has A and B and the target has A, only B is inserted and made grows by 1.
            if (hasLink(links, target, subject))
                continue;
            // A fresh id with the source link's values, so its overrides travel along; the
            // fallbacks fill in what the source holds as null.
            repository.linkSubjectToClass({{u"id"_s, RecordConventions::newUuid()},
                                           {u"grade_level"_s, target},
                                           {u"subject_id"_s, subject},
                                           {u"credit_hours"_s, orDefault(l, u"credit_hours"_s, 4.0)},
                                           {u"subject_type"_s, orDefault(l, u"subject_type"_s, u"Main"_s)},
                                           {u"evaluation_type"_s, orDefault(l, u"evaluation_type"_s, u"Marks"_s)},
                                           {u"updated_at"_s, RecordConventions::nowTimestamp()},
                                           {u"is_synced"_s, 0}});
            ++made;
        }
    }
    return made;
}

void ClassSubjectSetupController::copySetupToAllClasses(const QString &sourceClass)
{
    if (m_busy)
        return;
    setBusy(true);
    m_loading = true;
    emit changed();
    const QStringList classes = m_classes;
    const QList<QVariantMap> links = m_links;
    await(
        m_db.run([sourceClass, classes, links](SqlConnection &c) { return copyLinks(c, sourceClass, classes, links); }),
        [this](int made) {
            // Cleared before setBusy(), whose changed() then announces both flags at once. It has
            // to happen here because the -1 case does not reload, and m_loading would otherwise
            // stay true.
            m_loading = false;
            setBusy(false);
            // A source class without links copies nothing and says nothing.
            if (made >= 0) {
                loadInitialData();
                emit succeeded(u"Successfully copied setup to all classes!"_s);
            }
        },
        [this](const std::exception_ptr &error) {
            const QString text = errorText(error);
            qWarning().noquote() << u"Copy Error: "_s + text;
            m_loading = false;
            setBusy(false);
            emit failed(u"Error copying setup: "_s + text);
            loadInitialData();
        },
        this);
}

QStringList ClassSubjectSetupController::visibleClasses(const QString &search) const
{
    QStringList out;
    for (const QString &c : m_classes) {
        if (search.isEmpty() || c.toLower().contains(search.toLower()))
            out << c;
    }
    return out;
}

QList<QVariantMap> ClassSubjectSetupController::getSubjectsForClass(const QString &gradeLevel) const
{
    QList<QVariantMap> out;
    for (const QVariantMap &link : m_links) {
        if (link.value(u"grade_level"_s).toString() != gradeLevel)
            continue;
        const QString subject = link.value(u"subject_id"_s).toString();
        const auto it = std::find_if(m_library.cbegin(), m_library.cend(),
                                     [&](const QVariantMap &s) { return s.value(u"id"_s).toString() == subject; });
        // The library row comes first so that the link's values overwrite it: with 4.0 credit
        // hours in the library and 3.0 on the link, the row ends with 3.0. A null held by the link
        // overwrites as well.
        QVariantMap row = it != m_library.cend() ? *it : QVariantMap{{u"name"_s, u"Unknown"_s}, {u"code"_s, u"?"_s}};
        for (auto k = link.cbegin(); k != link.cend(); ++k)
            row.insert(k.key(), k.value());
        out << row;
    }
    return out;
}

QList<QStringList> ClassSubjectSetupController::exportRows(const QString &search) const
{
    // The getter is passed as a callback, so the exported rows carry the same overlay of link
    // values over library values.
    return SubjectExport::classRows(visibleClasses(search), [this](const QString &c) { return getSubjectsForClass(c); });
}
