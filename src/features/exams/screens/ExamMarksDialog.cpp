/*
 * Lets the full and pass marks of one existing exam be edited and written back. The constructor
 * splits the given rows in two: those shown as lines go to the MarksConfigView, while the complete
 * list is kept unchanged for saving. save() reads both mark maps out of the view and passes them
 * to the controller with the complete list. The outcome arrives in callbacks, which either
 * announce the save and close the dialog or show the error and let the user try again.
 */
#include "features/exams/screens/ExamMarksDialog.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "core/utils/Await.h"
#include "core/theme/IconFont.h"
#include "features/exams/controllers/ExamListController.h"
#include "features/exams/screens/MarksConfigView.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

constexpr auto kCloseIcon = static_cast<IconFont::Icon>(0xf00d);

ExamMarksDialog::ExamMarksDialog(ExamListController *controller, const QVariantMap &exam, const QList<QVariantMap> &rows,
                                 QWidget *parent)
    : QDialog(parent), m_controller(controller), m_exam(exam), m_allRows(rows)
{
    setObjectName(u"examMarksDialog"_s);
    setWindowTitle(u"Configure Marks: "_s + exam.value(u"name"_s).toString());
    setStyleSheet(StudentScreenStyle::pageStyle());
    setMaximumSize(1000, 800);
    resize(900, 620);
    // Holiday markers are no papers: they keep what is stored and get no line.
    for (const QVariantMap &r : rows) {
        // A row without this key reads as 0 and so counts as a paper; only the value 1 keeps a row
        // out of the editor.
        if (r.value(u"is_no_exam"_s).toInt() != 1)
            m_rows << r;
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 14);
    auto *header = new QHBoxLayout;
    header->addLayout(StudentScreenStyle::pageHeading(u"Configure Marks: "_s + exam.value(u"name"_s).toString(),
                                                      u"Adjust full and pass marks for this exam instance"_s),
                      1);
    auto *close = new QPushButton(IconFont::icon(kCloseIcon, 16, QColor(0x64, 0x74, 0x8b)), QString());
    close->setObjectName(u"closeMarksDialog"_s);
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    // 100 and 35 are fixed starting values, not read from the exam. Both fields must exist before
    // the view, which takes them in its constructor.
    m_globalFull = new QLineEdit(u"100"_s);
    m_globalFull->setObjectName(u"globalFullField"_s);
    m_globalPass = new QLineEdit(u"35"_s);
    m_globalPass->setObjectName(u"globalPassField"_s);
    m_view = new MarksConfigView(m_globalFull, m_globalPass);
    m_view->setRows(m_rows, false);
    column->addWidget(m_view, 1);

    m_messages = new MessageBar;
    m_messages->setObjectName(u"marksMessageBar"_s);
    column->addWidget(m_messages);
    auto *footer = new QHBoxLayout;
    footer->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s);
    cancel->setObjectName(u"cancelMarksButton"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    m_save = new QPushButton(u"Save Changes"_s);
    m_save->setObjectName(u"saveMarksButton"_s);
    // As the default button, this is what Enter triggers in the dialog.
    m_save->setDefault(true);
    m_save->setProperty("primary", true);
    connect(m_save, &QPushButton::clicked, this, &ExamMarksDialog::save);
    footer->addWidget(m_save);
    column->addLayout(footer);
}

void ExamMarksDialog::save()
{
    // The button's enabled state doubles as the flag for a save in progress. save() is public and
    // can be called without a click, so the check has to be here too.
    if (!m_save->isEnabled())
        return;
    m_save->setEnabled(false);
    // Every row goes back, holiday markers as stored, so none loses its day.
    await(
        m_controller->saveMarks(m_exam.value(u"id"_s).toString(), m_allRows, m_view->getFullMarksData(), m_view->getPassMarksData()),
        [this] {
            // Emitted before accept(), so a directly connected listener runs while the dialog is
            // still open.
            emit saved();
            accept();
        },
        [this](const std::exception_ptr &error) {
            const QString text = errorText(error);
            qWarning().noquote() << u"Update Error: "_s + text;
            // Enabled again on failure only. After a success the button stays disabled while the
            // dialog closes, so the same marks are not sent twice.
            m_save->setEnabled(true);
            m_messages->showError(u"Failed to update marks: "_s + text);
        },
        this);
}
