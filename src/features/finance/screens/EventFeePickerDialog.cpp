/*
 * Offers event fees as check boxes in a modal dialog and keeps the ids of the ticked ones for the
 * caller to read. m_boxes is filled in the order of m_fees, so one index names the same fee in
 * both. A box's change goes through toggle into m_selected, and syncSelectAll then sets the Select
 * All box by comparing counts. Cancel does not clear m_selected, so the caller must look at the
 * dialog's result before using the ids.
 */
#include "features/finance/screens/EventFeePickerDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/theme/IconFont.h"
#include "core/utils/MoneyText.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

EventFeePickerDialog::EventFeePickerDialog(const QList<QVariantMap> &eventFees, QWidget *parent)
    : QDialog(parent), m_fees(eventFees)
{
    setObjectName(u"eventFeeDialog"_s);
    setWindowTitle(u"Select Events"_s);
    setModal(true);
    setStyleSheet(StudentScreenStyle::pageStyle() + u"QDialog#eventFeeDialog { background: #ffffff; }"_s);
    setMinimumWidth(400);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 18, 22, 18);
    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(IconFont::pixmap(IconFont::Icon::Calendar, 20, QColor(0x2D, 0x6A, 0x4F)));
    titleRow->addWidget(icon);
    auto *title = new QLabel(u"Select Events"_s);
    title->setObjectName(u"pageTitle"_s);
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);
    auto *hint = new QLabel(u"Choose event-based fees for this billing cycle."_s);
    hint->setProperty("muted", true);
    column->addWidget(hint);

    m_selectAll = new QCheckBox(u"Select All"_s);
    m_selectAll->setObjectName(u"selectAllEvents"_s);
    // Uses clicked, which a setChecked call does not emit; with toggled, syncSelectAll would set
    // the other boxes whenever it updated this one.
    connect(m_selectAll, &QCheckBox::clicked, this, [this](bool on) {
        for (int i = 0; i < m_boxes.size(); ++i) {
            // Silences the box's own toggled handler, which would repeat the toggle below and
            // recompute Select All after each box, while the list is half done.
            const QSignalBlocker blocker(m_boxes.at(i));
            m_boxes.at(i)->setChecked(on);
            toggle(m_fees.at(i).value(u"id"_s).toString(), on);
        }
        syncSelectAll();
    });
    column->addWidget(m_selectAll);

    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    for (const QVariantMap &fee : m_fees) {
        const QString id = fee.value(u"id"_s).toString();
        auto *box = new QCheckBox(fee.value(u"name"_s).toString() + u"\nAmount: Npr. "_s
                                  + MoneyText::shortest(fee.value(u"amount"_s).toDouble()));
        box->setObjectName(u"eventFee_"_s + id);
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
            toggle(id, on);
            syncSelectAll();
        });
        m_boxes << box;
        listLayout->addWidget(box);
    }
    listLayout->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    scroll->setMaximumHeight(320);
    column->addWidget(scroll);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s);
    cancel->setObjectName(u"eventCancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *generate = new QPushButton(u"Generate Invoices"_s);
    generate->setObjectName(u"generateInvoicesButton"_s);
    generate->setDefault(true);
    generate->setProperty("primary", true);
    connect(generate, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(generate);
    column->addLayout(buttons);
}

void EventFeePickerDialog::toggle(const QString &id, bool on)
{
    // Removing before appending keeps each id in the list once, and syncSelectAll relies on that
    // when it counts.
    m_selected.removeAll(id);
    if (on)
        m_selected.append(id);
}

void EventFeePickerDialog::syncSelectAll()
{
    // Counts stand in for comparing ids, which needs the fees' ids to be distinct: with three
    // fees, the third tick sets the box and one removal clears it. Without the first test an empty
    // list would show it ticked, as 0 equals 0.
    m_selectAll->setChecked(!m_fees.isEmpty() && m_selected.size() == m_fees.size());
}
