/*
 * Collects a class, a symbol and three numbers as plain text and leaves their checking to the
 * controller. submit() sends them off and waits for a text in reply: an empty one closes the
 * dialog, any other is shown in the error label above the fields. The Save button is off while a
 * reply is pending.
 */
#include "features/academic/screens/GradeRangeDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/IconFont.h"
#include "component/TextLimits.h"
#include "core/utils/WhileAlive.h"
#include "features/academic/controllers/GradingSystemController.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
const QColor kGrey(0x9a, 0xa5, 0xb1);
constexpr auto kCloseIcon = static_cast<IconFont::Icon>(0xf00d);

// The pattern limits which characters can be typed, not whether they form a number: an empty field
// and "1.2.3" both pass it. The caller therefore has to expect text that does not parse. The
// validator belongs to the given owner rather than to the field.
QLineEdit *numberField(const QString &objectName, const QString &hint, QObject *owner)
{
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9.]*"_s), owner));
    return field;
}
} // namespace

GradeRangeDialog::GradeRangeDialog(GradingSystemController *controller, QWidget *parent)
    : QDialog(parent), m_controller(controller)
{
    setObjectName(u"gradeRangeDialog"_s);
    setWindowTitle(u"New Grade Range"_s);
    setStyleSheet(StudentScreenStyle::pageStyle()
                  + u"QLabel#rangeError { background: #fdecea; color: #b42318; border-radius: 6px; padding: 8px; }"_s);
    setMinimumWidth(420);
    auto *column = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    auto *title = new QLabel(u"New Grade Range"_s);
    title->setObjectName(u"pageTitle"_s);
    head->addWidget(title, 1);
    auto *close = StudentScreenStyle::iconButton(u"closeRangeDialog"_s, kCloseIcon, kGrey, u"Close"_s);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    head->addWidget(close);
    column->addLayout(head);

    // Hidden until the first refusal, so it takes no room in the layout before then.
    m_error = new QLabel;
    m_error->setObjectName(u"rangeError"_s);
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);

    m_class = new QComboBox;
    m_class->setObjectName(u"rangeClass"_s);
    m_class->addItems(controller->classList());
    const QString filter = controller->classFilter();
    // Preselects the class the grading screen is filtered to. "All" is no class of its own, so the
    // first in the list is taken, or -1 when the list is empty; findText likewise gives -1,
    // meaning no selection, for a filter that is not listed.
    m_class->setCurrentIndex(filter == u"All"_s ? (m_class->count() > 0 ? 0 : -1) : m_class->findText(filter));
    column->addWidget(StudentScreenStyle::labelled(u"Select Class"_s, m_class));

    auto *grid = new QGridLayout;
    m_symbol = new QLineEdit;
    m_symbol->setObjectName(u"rangeSymbol"_s);
    TextLimits::limitLine(m_symbol, u"Grade Symbol"_s);
    m_symbol->setPlaceholderText(u"e.g. A+"_s);
    m_minimum = numberField(u"rangeMinimum"_s, u"0"_s, this);
    m_maximum = numberField(u"rangeMaximum"_s, u"100"_s, this);
    m_gradePoint = numberField(u"rangeGradePoint"_s, u"0.00"_s, this);
    grid->addWidget(StudentScreenStyle::labelled(u"Grade Symbol"_s, m_symbol), 0, 0);
    grid->addWidget(StudentScreenStyle::labelled(u"Min %"_s, m_minimum), 0, 1);
    grid->addWidget(StudentScreenStyle::labelled(u"Max %"_s, m_maximum), 0, 2);
    // Placed on the second row across all three columns, below symbol, minimum and maximum.
    grid->addWidget(StudentScreenStyle::labelled(u"GPA Point"_s, m_gradePoint), 1, 0, 1, 3);
    column->addLayout(grid);

    m_save = new QPushButton(u"Save Grading Rule"_s);
    m_save->setObjectName(u"saveRangeButton"_s);
    m_save->setProperty("primary", true);
    // A range needs a class; with none to choose there is nothing to save.
    m_save->setEnabled(m_class->count() > 0);
    connect(m_save, &QPushButton::clicked, this, &GradeRangeDialog::submit);
    column->addWidget(m_save);
}

// The fields are read at the moment of the click and passed unconverted, so a number the
// controller cannot read can come back as a refusal instead of being turned into 0 here.
void GradeRangeDialog::submit()
{
    m_save->setEnabled(false);
    onUi(m_controller
        ->enterRange(m_symbol->text(), m_class->currentText(), m_minimum->text(), m_maximum->text(),
                     m_gradePoint->text()))
        .then(whileAlive(this, [this](const QString &refusal) {
            // Enabled again before the reply is examined, so that after a refusal the user can
            // correct the fields, which keep their contents, and save once more.
            m_save->setEnabled(true);
            if (refusal.isEmpty()) {
                accept();
                return;
            }
            m_error->setText(refusal);
            m_error->show();
        }));
}
