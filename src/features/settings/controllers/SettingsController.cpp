/*
 * Holds the editable draft of the school's settings, loads it from the database and writes it back
 * together with the user permissions. The update methods change only the draft and set m_dirty;
 * saveAllToDatabase() gathers the draft into one request, stores it and loads everything again.
 * Database work is asynchronous: the steps are chained with await(), and each public operation
 * returns a future that its last step or its failure handler completes. A load must have found a
 * school before a save can include school values or document choices, and views follow the state
 * through the changed signal.
 */
#include "features/settings/controllers/SettingsController.h"

#include <QDebug>
#include <QPromise>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/media/StudentMediaService.h"
#include "core/utils/AccessRules.h"
#include "core/utils/Await.h"
#include "features/settings/data/SettingsRepository.h"

namespace {

const QString kMediaRoot = QStringLiteral("media_root_path");

using Promise = std::shared_ptr<QPromise<void>>;

// Shared because a QPromise cannot be copied, while the success and failure handlers of one
// operation must complete the same one.
Promise startedPromise()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

} // namespace

// The user controller is a child of this object and is deleted with it. Its changed signal is only
// passed on, while edited also marks the settings as unsaved.
SettingsController::SettingsController(DatabaseHelper &db, UserAccessController::CurrentUser currentUser,
                                       QObject *parent)
    : QObject(parent), m_db(db), m_currentUser(currentUser), m_users(new UserAccessController(db, currentUser, this))
{
    connect(m_users, &UserAccessController::changed, this, &SettingsController::changed);
    connect(m_users, &UserAccessController::edited, this, [this] {
        m_dirty = true;
        emit changed();
    });
}

void SettingsController::setLoading(bool loading)
{
    m_loading = loading;
    emit changed();
}

QFuture<void> SettingsController::initialise()
{
    qInfo().noquote() << QStringLiteral("SettingsScreen: Initializing State...");
    Promise promise = startedPromise();
    // Serves both the user lookup and the settings load. The exception must be set before
    // finish(), because a finished promise takes no more.
    auto fail = [promise](std::exception_ptr error) {
        qWarning().noquote() << QStringLiteral("SettingsScreen ERROR: ") + errorText(error);
        promise->setException(error);
        promise->finish();
    };
    // Without a user source the chain goes on with no user, and AccessRules::pageRole() decides
    // the role for that case.
    auto currentUser = m_currentUser ? m_currentUser() : QtFuture::makeReadyFuture(std::optional<QVariantMap>());
    await(
        currentUser,
        [this, promise, fail](const std::optional<QVariantMap> &user) {
            const QString role = AccessRules::pageRole(user);
            // Set before loadUsers() is called, so that the load starts with the viewer's role
            // already in place.
            m_users->setViewerRole(role);
            // Both start now and run side by side; the users load never fails.
            QFuture<void> settingsLoad = loadSettings();
            QFuture<void> usersLoad = m_users->loadUsers();
            // Waiting for one after the other costs no extra time, as both are already running:
            // loads of 300 ms and 200 ms are done after about 300 ms. The settings come first
            // because the folder below is read from the draft they fill.
            await(
                settingsLoad,
                [this, promise, role, usersLoad] {
                    await(
                        usersLoad,
                        [this, promise, role] {
                            const QVariant folder = m_edit.value(kMediaRoot);
                            if (folder.isValid() && !folder.isNull())
                                StudentMediaService::setBaseFolder(folder.toString());
                            else
                                qInfo().noquote() << QStringLiteral(
                                    "SettingsScreen: media_root_path is null in DB, using system default.");
                            // Published only after both loads, so after a failed settings load the
                            // role keeps its earlier value.
                            m_viewerRole = role;
                            emit changed();
                            promise->finish();
                        },
                        [](std::exception_ptr) {}, this);
                },
                fail, this);
        },
        fail, this);
    return promise->future();
}

QFuture<void> SettingsController::loadSettings()
{
    setLoading(true);
    Promise promise = startedPromise();
    // The id of the school already held, or an invalid value on the first load. It is captured by
    // value so that the database job does not read this object's members.
    const QVariant heldId = m_school ? m_school->value(QStringLiteral("id")) : QVariant();
    await(
        m_db.run([heldId](SqlConnection &c) { return SettingsRepository::load(c, heldId); }),
        [this, promise](const SettingsRepository::Loaded &loaded) {
            // If no school is found, the held school and its draft stay as they were, while the
            // overrides, templates and formats are still replaced.
            if (loaded.school) {
                m_school = loaded.school;
                // Replaces the whole draft, so edits not yet stored are lost; saveAllToDatabase()
                // therefore loads only after writing.
                m_edit = *loaded.school;
            }
            m_overrides = loaded.overrides;
            m_templates = loaded.templates;
            m_formats = loaded.formats;
            // Cleared before setLoading(), whose changed signal then shows listeners the new
            // values and the clean state together.
            m_dirty = false;
            setLoading(false);
            promise->finish();
        },
        [this, promise](std::exception_ptr error) {
            // A failed load touches neither the draft nor m_dirty, so pending edits survive it.
            setLoading(false);
            promise->setException(error);
            promise->finish();
        },
        this);
    return promise->future();
}

// Runs four steps in order: store the settings, store the user permissions, load the settings,
// load the users. A failure in one of the first three skips the rest and reaches the caller
// through the future, so permissions are written only after the settings were stored.
QFuture<void> SettingsController::saveAllToDatabase()
{
    m_saving = true;
    setLoading(true);
    qInfo().noquote() << QStringLiteral("SettingsController: Committing all changes to DB...");
    Promise promise = startedPromise();
    // Both flags are reset before the future reports the error. m_dirty is left alone, so a draft
    // that could not be stored still counts as unsaved.
    auto fail = [this, promise](std::exception_ptr error) {
        m_saving = false;
        setLoading(false);
        promise->setException(error);
        promise->finish();
    };

    SettingsRepository::SaveRequest request;
    request.timestamp = RecordConventions::nowTimestamp();
    // Without a loaded school the request carries only the timestamp, yet it still goes to the
    // repository and the later steps still run.
    if (m_school) {
        request.schoolId = m_school->value(QStringLiteral("id")).toString();
        // Only listed columns that the draft contains are sent. A key outside the list, such as
        // one passed to updateSchoolFieldLocally() by mistake, is not written.
        for (const QString &column : SettingsRepository::editableSchoolColumns()) {
            if (m_edit.contains(column))
                request.schoolValues.append({column, m_edit.value(column)});
        }
        // A template chosen for a document without a stored row is kept too.
        QStringList types = m_formats.keys();
        for (const QString &type : m_templates.keys()) {
            if (!types.contains(type))
                types << type;
        }
        // The list joins the types of both maps without duplicates, and defaults fill the gaps: a
        // type found only in m_templates is stored with the format "both", one found only in
        // m_formats with the template "modern".
        for (const QString &type : types) {
            request.documents.append({type, m_templates.value(type, QStringLiteral("modern")),
                                      m_formats.value(type, QStringLiteral("both"))});
        }
    }

    // The request is copied into the job, which works on that snapshot and not on the live draft.
    await(
        m_db.run([request](SqlConnection &c) { SettingsRepository::saveSettings(c, request); }),
        [this, promise, fail] {
            await(
                m_users->saveUserPermissionsToDb(),
                [this, promise, fail] {
                    // Loading again makes the held school and the draft match what is stored, and
                    // it clears m_dirty.
                    await(
                        loadSettings(),
                        [this, promise] {
                            await(
                                m_users->loadUsers(),
                                [this, promise] {
                                    // loadSettings() has already turned the loading flag off, so
                                    // m_saving is the flag that spans the whole save. It is
                                    // cleared before setLoading(), whose signal announces the end.
                                    m_saving = false;
                                    setLoading(false);
                                    promise->finish();
                                },
                                [](std::exception_ptr) {}, this);
                        },
                        fail, this);
                },
                fail, this);
        },
        fail, this);
    return promise->future();
}

// Stores everything first and switches the media folder only once that has succeeded, so after a
// failed save the media service keeps the folder it had.
QFuture<void> SettingsController::saveAndApply()
{
    qInfo().noquote() << QStringLiteral("SettingsScreen: Starting Save Process...");
    Promise promise = startedPromise();
    await(
        saveAllToDatabase(),
        [this, promise] {
            // An override wins over the school's own value: with D:/media in m_overrides and
            // E:/photos in m_edit, D:/media is used. If both are missing or null, the folder stays
            // unchanged.
            QVariant folder = m_overrides.value(kMediaRoot);
            if (!folder.isValid() || folder.isNull())
                folder = m_edit.value(kMediaRoot);
            if (folder.isValid() && !folder.isNull()) {
                StudentMediaService::setBaseFolder(folder.toString());
                qInfo().noquote() << QStringLiteral("SettingsScreen: Media Service updated to ") + folder.toString();
            }
            qInfo().noquote() << QStringLiteral("SettingsScreen: All changes saved.");
            promise->finish();
        },
        [promise](std::exception_ptr error) {
            promise->setException(error);
            promise->finish();
        },
        this);
    return promise->future();
}

// Changes the draft only; m_school keeps the stored value until the next load. The draft counts as
// unsaved even when the new value equals the old one.
void SettingsController::updateSchoolFieldLocally(const QString &key, const QString &value)
{
    m_edit.insert(key, value);
    qInfo().noquote() << QStringLiteral("Draft Update: ") + key + QStringLiteral(" -> ") + value;
    m_dirty = true;
    emit changed();
}

// The type need not be known yet: a new one is added to the map and becomes part of the next save.
void SettingsController::updateTemplateLocally(const QString &docType, const QString &templateId)
{
    m_templates.insert(docType, templateId);
    m_dirty = true;
    emit changed();
}

// Works like updateTemplateLocally(); the format is not checked here, so the caller must pass one
// that the documents support.
void SettingsController::updateFormatLocally(const QString &docType, const QString &format)
{
    m_formats.insert(docType, format);
    m_dirty = true;
    emit changed();
}
