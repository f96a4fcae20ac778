/*
 * Builds a checkbox for each class except the source and keeps the ticked names in m_ticked, which
 * also decides whether Apply is enabled. Apply hands the source and that list to the controller
 * and accepts the dialog once the copy's future has finished; Cancel rejects it.
 */
#include "features/academic/screens/BulkCopyDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/utils/WhileAlive.h"
#include "features/academic/controllers/GradingSystemController.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

BulkCopyDialog::BulkCopyDialog(GradingSystemController *controller, const QString &source, QWidget *parent)
    : QDialog(parent), m_controller(controller), m_source(source)
{
    setObjectName(u"bulkCopyDialog"_s);
    setWindowTitle(u"Bulk Copy Rules"_s);
    setStyleSheet(StudentScreenStyle::pageStyle());
    setMinimumWidth(360);
    auto *column = new QVBoxLayout(this);
    auto *title = new QLabel(u"Bulk Copy Rules"_s);
    title->setObjectName(u"pageTitle"_s);
    column->addWidget(title);
    auto *line = new QLabel(u"Apply rules from "_s + source + u" to other classes."_s);
    line->setWordWrap(true);
    column->addWidget(line);

    auto *list = new QWidget;
    auto *boxes = new QVBoxLayout(list);
    for (const QString &grade : controller->classList()) {
        // The source is left out, so a scale cannot be copied onto itself.
        if (grade == source)
            continue;
        auto *box = new QCheckBox(grade);
        box->setObjectName(u"copyTarget_"_s + grade);
        connect(box, &QCheckBox::toggled, this, [this, grade](bool on) {
            // Removing before appending keeps a name from being listed twice and puts a class
            // ticked again last: ticking A, then B, then clearing and ticking A gives B, A.
            m_ticked.removeAll(grade);
            if (on)
                m_ticked << grade;
            // m_apply is created further down, which works because the boxes can only be toggled
            // after they are built and nothing toggles them in the constructor.
            m_apply->setEnabled(!m_ticked.isEmpty());
        });
        boxes->addWidget(box);
    }
    boxes->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    scroll->setMinimumHeight(160);
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s);
    cancel->setObjectName(u"cancelCopyButton"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    m_apply = new QPushButton(u"Apply Copy"_s);
    m_apply->setObjectName(u"applyCopyButton"_s);
    m_apply->setDefault(true);
    m_apply->setProperty("primary", true);
    // Nothing is ticked at the start, so this matches the empty m_ticked.
    m_apply->setEnabled(false);
    connect(m_apply, &QPushButton::clicked, this, [this] {
        // Disabled before the copy starts, so a second click cannot launch another one while the
        // first is running.
        m_apply->setEnabled(false);
        onUi(m_controller->bulkCopyGradingScales(m_source, m_ticked)).then(whileAlive(this, [this] { accept(); }));
    });
    buttons->addWidget(m_apply);
    column->addLayout(buttons);
}
