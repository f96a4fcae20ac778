/*
 * Edits the media root and the school logo as draft values in the controller. Typed text goes to
 * the controller and out through mediaRootEdited. A chosen image is first processed by
 * StudentMediaService, and the name that comes back becomes the draft logo. The controller's
 * changed signal runs refreshLogo, which decrypts the named logo for the preview; m_shownLogo and
 * m_logoShown record which logo the preview stands for, so unrelated changes do not decrypt it
 * again.
 */
#include "features/settings/screens/dev/PathConfigurationCard.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "component/FileDialogs.h"
#include "component/MessageBar.h"
#include "component/TextLimits.h"
#include "core/media/StudentMediaService.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "core/utils/WhileAlive.h"
#include "features/settings/controllers/SettingsController.h"
#include "features/settings/screens/dev/DevCard.h"

namespace {
const QString kLogoPath = QStringLiteral("logo_path");
const QColor kSlate(0x47, 0x55, 0x69);
} // namespace

PathConfigurationCard::PathConfigurationCard(SettingsController &controller, const QString &mediaRoot, QWidget *parent)
    : QFrame(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("pathConfigurationCard"));
    setStyleSheet(QStringLiteral("#pathConfigurationCard { background: white; border: 1px solid #E2E8F0; "
                                 "border-radius: 12px; }"));
    setFixedWidth(550);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(10);

    DevCard::heading(layout, 0xf07b, QColor(0x25, 0x63, 0xEB), QStringLiteral("Media Storage Root"));
    layout->addWidget(DevCard::note(QStringLiteral("This is where encrypted student photos (.dat) are saved.")));
    m_path = new QLineEdit(mediaRoot);
    m_path->setObjectName(QStringLiteral("mediaRootField"));
    TextLimits::limitLine(m_path, QStringLiteral("Media Storage Root"));
    m_path->setPlaceholderText(QStringLiteral("e.g., D:\\Data"));
    m_path->addAction(IconFont::icon(static_cast<IconFont::Icon>(0xf07b), 16, kSlate), QLineEdit::LeadingPosition);
    m_path->setMinimumHeight(36);
    layout->addWidget(m_path);
    // textEdited fires for the user's typing but not for setText, so filling the field from code
    // neither writes a draft nor moves the other cards.
    connect(m_path, &QLineEdit::textEdited, this, [this](const QString &text) {
        // The folder itself follows only when the page is saved.
        m_controller.updateSchoolFieldLocally(QStringLiteral("media_root_path"), text);
        emit mediaRootEdited(text);
    });

    layout->addWidget(DevCard::rule());
    DevCard::heading(layout, 0xf19d, QColor(0x1B, 0x43, 0x32), QStringLiteral("School Identity"));
    layout->addWidget(DevCard::note(QStringLiteral("Choose a logo. Change is applied only after syncing.")));
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    m_preview = new QLabel;
    m_preview->setObjectName(QStringLiteral("logoPreview"));
    m_preview->setFixedSize(80, 80);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setStyleSheet(QStringLiteral("border: 1px solid #E2E8F0; border-radius: 8px; background: #F8FAFC;"));
    row->addWidget(m_preview);
    auto *side = new QVBoxLayout;
    auto *select = new QPushButton(QStringLiteral("SELECT LOGO"));
    select->setObjectName(QStringLiteral("selectLogoButton"));
    select->setMinimumHeight(36);
    select->setStyleSheet(QStringLiteral("QPushButton { background: #1B4332; color: white; border-radius: 6px; "
                                         "font-weight: bold; padding: 0 18px; }"));
    side->addWidget(select, 0, Qt::AlignLeft);
    m_draft = new QLabel;
    m_draft->setObjectName(QStringLiteral("logoDraft"));
    m_draft->setStyleSheet(QStringLiteral("color: #64748B; font-size: 11px;"));
    side->addWidget(m_draft);
    side->addStretch(1);
    row->addLayout(side, 1);
    layout->addLayout(row);

    connect(select, &QPushButton::clicked, this, &PathConfigurationCard::handleLogoUpload);
    connect(&m_controller, &SettingsController::changed, this, &PathConfigurationCard::refreshLogo);
    // Shows the values already in the edit copy without waiting for the first changed signal.
    refreshLogo();
}

void PathConfigurationCard::refreshLogo()
{
    const QString logo = m_controller.editCopy().value(kLogoPath).toString();
    m_draft->setText(logo.isEmpty() ? QString() : QStringLiteral("Draft: ") + logo);
    m_draft->setVisible(!logo.isEmpty());
    // The flag is needed because m_shownLogo starts empty: without it, a school with no logo would
    // match on the first call and the placeholder would not be drawn.
    if (m_logoShown && logo == m_shownLogo)
        return;
    m_logoShown = true;
    m_shownLogo = logo;
    // The placeholder goes in first. It replaces the old picture while the new one loads, and it
    // stays when there is no logo, no decrypted bytes or no readable image.
    m_preview->setPixmap(IconFont::pixmap(static_cast<IconFont::Icon>(0xf19d), 36, kSlate));
    if (logo.isEmpty())
        return;
    onUi(StudentMediaService::decryptImage(logo))
        .then(whileAlive(this, [this, logo](const std::optional<QByteArray> &bytes) {
        QPixmap image;
        // Decrypting takes time and the logo may change meanwhile. If A is still loading when B is
        // chosen, A's result finds m_shownLogo set to B and is dropped. The test for bytes must
        // come before they are dereferenced.
        if (logo != m_shownLogo || !bytes || !image.loadFromData(*bytes))
            return;
        // 76 leaves room for the border inside the 80-pixel label; a 400 by 200 logo becomes 76 by
        // 38.
        m_preview->setPixmap(image.scaled(76, 76, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }));
}

void PathConfigurationCard::handleLogoUpload()
{
    const QString file = FileDialogs::getOpenFileName(this, QStringLiteral("Select School Logo"), {},
                                                      QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
    if (file.isEmpty())
        return;
    // The school code names the stored image, with a fixed name when there is no code. Choosing a
    // second logo can therefore give the same name again.
    QString name = m_controller.editCopy().value(QStringLiteral("school_code")).toString();
    if (name.isEmpty())
        name = QStringLiteral("school_logo");
    await(
        StudentMediaService::processAndSaveImage(file, name, QStringLiteral("school")),
        [this](const std::optional<QString> &stored) {
            // There are three outcomes: no value leaves the draft as it was, the kTooLarge marker
            // is reported as an error, and anything else is the stored name.
            if (!stored)
                return;
            if (*stored == StudentMediaService::kTooLarge) {
                MessageBar::forWidget(this)->showError(QStringLiteral("The logo is larger than 5 MB."));
                return;
            }
            m_logoShown = false; // the same name may now hold a new picture
            // The flag above has to be cleared before this call: if changed is emitted during it,
            // refreshLogo would compare equal names and keep the old picture.
            m_controller.updateSchoolFieldLocally(kLogoPath, *stored);
            MessageBar::forWidget(this)->showSuccess(
                QStringLiteral("Logo prepared. Click 'SAVE & SYNC' to apply permanently."), 4000);
        },
        [](std::exception_ptr error) {
            qWarning().noquote() << QStringLiteral("Logo Selection Error: ") + errorText(error);
        },
        this);
}
