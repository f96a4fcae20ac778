/*
 * Lets the user pick a backup archive and swaps the local database for its contents. Control runs
 * through a chain: file choice, confirmation, a check of which school the archive belongs to, a
 * second question if it is a different one, then the replacement itself. The check and the
 * replacement are asynchronous, and a veil with a spinner covers the card while they run. Failures
 * of either step meet in restoreFailed(), which frees the card for another try, while success
 * leads to a dialog that offers nothing but the exit.
 */
#include "features/settings/screens/dev/DatabaseRestoreCard.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "component/FileDialogs.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "core/backup/BackupService.h"
#include "core/database/DatabaseHelper.h"
#include "core/utils/Await.h"
#include "features/dashboard/screens/BusySpinner.h"
#include "features/settings/screens/dev/DevCard.h"

namespace {
const QColor kRed(0xB7, 0x1C, 0x1C);
}

// An empty keys or exit function is replaced by its default here, so both members can be called
// later without a check. The DatabaseHelper is held by reference and must outlive the card.
DatabaseRestoreCard::DatabaseRestoreCard(DatabaseHelper &db, KeysSource keys, Exit exit, QWidget *parent)
    : QFrame(parent), m_db(db), m_keys(keys ? std::move(keys) : KeysSource([] { return BackupKeys::packaged(); })),
      m_exit(exit ? std::move(exit) : Exit([] { QCoreApplication::exit(0); }))
{
    setObjectName(QStringLiteral("databaseRestoreCard"));
    setStyleSheet(QStringLiteral("#databaseRestoreCard { background: white; border: 1px solid #E2E8F0; "
                                 "border-radius: 12px; }"));
    setFixedSize(450, 380);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(10);
    QHBoxLayout *head = DevCard::heading(layout, 0xf0e2, QColor(0x25, 0x63, 0xEB), QStringLiteral("Database Recovery"));
    // The file is looked up once, while the card is built; the ACTIVE or MISSING label is not
    // updated afterwards.
    const bool present = QFileInfo::exists(m_db.getDatabasePath());
    auto *status = new QLabel(present ? QStringLiteral("ACTIVE") : QStringLiteral("MISSING"));
    status->setObjectName(QStringLiteral("databaseStatus"));
    status->setStyleSheet(present ? QStringLiteral("color: #4CAF50; font-weight: bold;")
                                  : QStringLiteral("color: #F44336; font-weight: bold;"));
    head->addWidget(status);
    layout->addWidget(DevCard::rule());
    layout->addStretch(1);
    layout->addWidget(DevCard::icon(0xf093, 36, QColor(0x94, 0xA3, 0xB8)), 0, Qt::AlignCenter);
    auto *title = new QLabel(QStringLiteral("Replace System Database"));
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
    layout->addWidget(title, 0, Qt::AlignCenter);
    auto *line = DevCard::note(QStringLiteral("Select a Kolvane .zip backup file to restore your school records."));
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);
    layout->addStretch(1);
    m_select = new QPushButton(QStringLiteral("SELECT BACKUP ZIP"));
    m_select->setObjectName(QStringLiteral("selectBackupButton"));
    m_select->setMinimumHeight(42);
    m_select->setStyleSheet(QStringLiteral("QPushButton { background: #0F172A; color: white; border-radius: 6px; "
                                           "font-weight: bold; } QPushButton:disabled { background: #94A3B8; }"));
    layout->addWidget(m_select);

    // The veil is a child of the card but not part of its layout, so that it can lie over the
    // other widgets. Its geometry repeats the card's fixed size of 450 by 380, and the two must be
    // changed together.
    m_veil = new QWidget(this);
    m_veil->setObjectName(QStringLiteral("restoreVeil"));
    m_veil->setAttribute(Qt::WA_StyledBackground, true);
    m_veil->setStyleSheet(QStringLiteral("#restoreVeil { background: rgba(255, 255, 255, 230); border-radius: 12px; }"));
    auto *veilLayout = new QVBoxLayout(m_veil);
    veilLayout->addStretch(1);
    veilLayout->addWidget(new BusySpinner(36, kRed, 4.0), 0, Qt::AlignCenter);
    auto *busyTitle = new QLabel(QStringLiteral("REPLACING DATABASE..."));
    busyTitle->setStyleSheet(QStringLiteral("color: #B71C1C; font-weight: bold;"));
    veilLayout->addWidget(busyTitle, 0, Qt::AlignCenter);
    veilLayout->addWidget(new QLabel(QStringLiteral("Please wait, do not close the app")), 0, Qt::AlignCenter);
    veilLayout->addStretch(1);
    m_veil->setGeometry(0, 0, 450, 380);
    m_veil->hide();

    connect(m_select, &QPushButton::clicked, this, &DatabaseRestoreCard::pickAndRestore);
}

// Nothing is touched until both dialogs are through: an empty path means the file dialog was
// cancelled, and an answer other than Yes ends the method with the database as it was.
void DatabaseRestoreCard::pickAndRestore()
{
    const QString file = FileDialogs::getOpenFileName(this, QStringLiteral("Select Kolvane Backup Archive"), {},
                                                      QStringLiteral("Kolvane backup (*.zip)"));
    if (file.isEmpty())
        return;
    const auto answer = MessageBoxes::confirm(
        this, QStringLiteral("Replace Database?"),
        QStringLiteral("Selected File:\n") + QFileInfo(file).fileName()
            + QStringLiteral("\n\nThis will delete all current data and replace it with this backup. "
                             "This cannot be undone."),
        QStringLiteral("YES, REPLACE EVERYTHING"), QStringLiteral("CANCEL"));
    if (answer == QMessageBox::Yes)
        executeRestore(file);
}

// Keeps the flag, the button and the veil in step, so the state should be changed through here
// alone. The disabled button prevents a second restore from starting while one runs.
void DatabaseRestoreCard::setRestoring(bool restoring)
{
    m_restoring = restoring;
    m_select->setEnabled(!restoring);
    m_veil->setVisible(restoring);
    if (restoring)
        m_veil->raise();
}

// Runs the check first and reaches replaceDatabase() from its callback. The file name and keys are
// captured by value because this method has returned by the time the callback needs them.
void DatabaseRestoreCard::executeRestore(const QString &file)
{
    setRestoring(true);
    BackupKeys keys;
    try {
        keys = m_keys();
    } catch (...) {
        // An unreadable configuration leaves the pair empty; the restore says what is missing.
    }
    // Handles an error of the check; nothing has been replaced by this card at that point.
    const auto failed = [this](std::exception_ptr error) { restoreFailed(error); };
    // Another school's backup would put its records in place of this
    // school's: the archive's school is read first and a stranger asked about.
    await(
        BackupService::checkRestore(m_db, file, keys),
        [this, file, keys](const BackupService::RestoreCheck &check) {
            if (!check.sameSchool) {
                // The veil says the database is being replaced, which is not so while the question
                // is open, so it comes off first. A refusal ends with restoreFinished(false) and
                // the card usable again; a yes puts the veil back before the replacement starts.
                setRestoring(false);
                if (!confirmOtherSchool(check.current, check.archived)) {
                    MessageBar::forWidget(this)->showInfo(
                        QStringLiteral("Restore cancelled: the current database was kept."), 4000);
                    emit restoreFinished(false);
                    return;
                }
                setRestoring(true);
            }
            replaceDatabase(file, keys);
        },
        failed, this);
}

// Ends the busy state before the message and the signal, so a listener of restoreFinished(false)
// finds isRestoring() false and the button enabled.
void DatabaseRestoreCard::restoreFailed(std::exception_ptr error)
{
    setRestoring(false);
    MessageBar::forWidget(this)->showError(QStringLiteral("Restoration Failed: ") + errorText(error), 8000);
    emit restoreFinished(false);
}

bool DatabaseRestoreCard::confirmOtherSchool(const BackupService::School &current, const BackupService::School &archived)
{
    // Comparing with Yes makes every other result, such as a dismissed dialog, count as keeping
    // the current database.
    return MessageBoxes::confirm(this, QStringLiteral("Backup of Another School"),
                                 BackupService::otherSchoolQuestion(current, archived),
                                 QStringLiteral("REPLACE WITH THIS BACKUP"), QStringLiteral("KEEP CURRENT DATABASE"))
        == QMessageBox::Yes;
}

// The last step, reached with the veil up and the school either matching or confirmed by the user.
void DatabaseRestoreCard::replaceDatabase(const QString &file, const BackupKeys &keys)
{
    await(
        BackupService::restoreFromBackup(m_db, file, keys),
        [this] {
            // The order matters: setRestoring(false) enables the select button and showSuccess()
            // disables it again. The other way round, a further restore could be started behind
            // the success dialog.
            setRestoring(false);
            showSuccess();
            emit restoreFinished(true);
        },
        [this](std::exception_ptr error) { restoreFailed(error); }, this);
}

// Disables the select button for good, as nothing in the card enables it again on this path, and
// leaves CLOSE APP as the way on.
void DatabaseRestoreCard::showSuccess()
{
    m_select->setEnabled(false);
    // CustomizeWindowHint drops the default window decorations and WindowTitleHint brings back the
    // title bar alone, so no close button is asked for.
    m_success = new QDialog(window(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_success->setObjectName(QStringLiteral("restoreSuccessDialog"));
    m_success->setWindowTitle(QStringLiteral("Restore Successful"));
    m_success->setModal(true);
    auto *layout = new QVBoxLayout(m_success);
    auto *title = new QLabel(QStringLiteral("Restore Successful"));
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    layout->addWidget(title);
    // The two-argument arg() fills both places in one pass, so a file name that happened to
    // contain "%2" would not be filled in a second time.
    auto *text = new QLabel(
        QStringLiteral("The database has been replaced. The app will now exit. Please restart it manually.\n\n"
                       "The replaced database was kept in the same folder as \"%1%2…\".")
            .arg(QFileInfo(m_db.getDatabasePath()).fileName(), BackupService::keptAsidePrefix()));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *close = new QPushButton(QStringLiteral("CLOSE APP"));
    close->setObjectName(QStringLiteral("closeAppButton"));
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, [this] { m_exit(); });
    // Escape and the window's close do nothing: the database under the program is gone.
    connect(m_success, &QDialog::rejected, m_success, [this] { m_success->show(); });
    // open() returns at once, so restoreFinished(true) is emitted with the dialog already up and
    // available from successDialog().
    m_success->open();
}
