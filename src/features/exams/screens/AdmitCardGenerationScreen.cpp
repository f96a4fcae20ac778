/*
 * Lets the user choose students, an exam and card options, shows how many students and papers that
 * covers, and builds an admit card document to preview and print. Filter changes run reloadPickers
 * or updateStats, which read through database jobs and apply the results to the widgets.
 * handleGenerate copies the choices, reads the records, prepares the document on a long-job thread
 * and stores it in m_document. redraw turns the shared state (counts, school name, colour,
 * document, busy flag) into what the widgets show, so code that changes that state calls it
 * afterwards.
 */
#include "features/exams/screens/AdmitCardGenerationScreen.h"

#include <QButtonGroup>
#include <QDebug>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "component/LazyPagePreview.h"
#include "component/MessageBar.h"
#include "component/PdfPrintPreview.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "core/utils/LongJobs.h"
#include "features/exams/data/ExamRepository.h"
#include "features/exams/utils/AdmitCardHelper.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kPrintIcon = static_cast<IconFont::Icon>(0xf02f);

struct Pickers {
    QStringList grades;
    QStringList sections;
    QStringList sessions;
    QList<QVariantMap> exams;
};

struct Stats {
    int students = 0;
    int schedule = 0;
};

// Both reads of one generate run, carried together from the database job to the step that prepares
// the cards.
struct Inputs {
    QList<SqlRow> students;
    QList<QVariantMap> schedule;
};

QLabel *sectionHeader(const QString &text)
{
    auto *l = new QLabel(text);
    l->setStyleSheet(u"font-size: 11px; font-weight: bold; color: #64748b; letter-spacing: 1px; margin-top: 8px;"_s);
    return l;
}

// Null and invalid become "no value", but an empty text that is not null stays a value.
std::optional<QString> optionalText(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? std::nullopt : std::optional<QString>(v.toString());
}
} // namespace

AdmitCardGenerationScreen::~AdmitCardGenerationScreen() = default;

AdmitCardGenerationScreen::AdmitCardGenerationScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    StudentScreenStyle::stylePage(this, u"admitCardGenerationScreen"_s, u" QPushButton { min-height: 18px; min-width: 0px; }"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *top = new QFrame;
    top->setObjectName(u"admitTopBar"_s);
    top->setStyleSheet(u"QFrame#admitTopBar { background: white; border-bottom: 1px solid #e5e7eb; }"_s);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(18, 10, 18, 10);
    auto *badge = new QLabel;
    badge->setPixmap(IconFont::pixmap(IconFont::Icon::IdCard, 24, QColor(0x43, 0x38, 0xCA)));
    topRow->addWidget(badge);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *title = new QLabel(u"Admit Card Designer"_s);
    title->setStyleSheet(u"font-size: 17px; font-weight: bold; color: #1f2937;"_s);
    titles->addWidget(title);
    m_schoolLabel = new QLabel(m_schoolName);
    m_schoolLabel->setObjectName(u"admitSchoolName"_s);
    titles->addWidget(m_schoolLabel);
    topRow->addLayout(titles);
    topRow->addStretch();
    m_print = new QPushButton(IconFont::icon(kPrintIcon, 14, Qt::white), u"Print All"_s);
    m_print->setObjectName(u"printAllButton"_s);
    m_print->setProperty("primary", true);
    // Hidden until redraw finds a document to print.
    m_print->setVisible(false);
    connect(m_print, &QPushButton::clicked, this, &AdmitCardGenerationScreen::printAll);
    topRow->addWidget(m_print);
    column->addWidget(top);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto *leftScroll = new QScrollArea;
    leftScroll->setObjectName(u"admitLeftPanel"_s);
    leftScroll->setFixedWidth(350);
    leftScroll->setWidgetResizable(true);
    leftScroll->setFrameShape(QFrame::NoFrame);
    auto *left = new QWidget;
    left->setObjectName(u"admitLeftContent"_s);
    left->setStyleSheet(u"QWidget#admitLeftContent { background: white; }"_s);
    auto *panel = new QVBoxLayout(left);
    panel->setContentsMargins(16, 12, 16, 16);
    panel->setSpacing(8);
    // Keeps the panel at least as large as its contents need, so a short window scrolls the
    // filters instead of squeezing them.
    panel->setSizeConstraint(QLayout::SetMinimumSize);

    panel->addWidget(sectionHeader(u"1. TARGET STUDENTS"_s));
    m_search = new QLineEdit;
    m_search->setObjectName(u"admitSearchField"_s);
    m_search->setPlaceholderText(u"Search Name/Roll No"_s);
    m_search->setMinimumHeight(34);
    connect(m_search, &QLineEdit::textChanged, this, &AdmitCardGenerationScreen::updateStats);
    panel->addWidget(m_search);
    auto *pickers = new QHBoxLayout;
    m_classCombo = new QComboBox;
    m_classCombo->setObjectName(u"admitClassCombo"_s);
    // activated fires when the user picks an entry, not when code sets the index, so refilling the
    // combos in reloadPickers does not come back into these handlers.
    connect(m_classCombo, &QComboBox::activated, this, [this](int index) {
        const QVariant v = m_classCombo->itemData(index);
        // The "All Classes" entry carries a null value, which becomes an empty m_class, meaning no
        // class filter.
        m_class = v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
        // The section was chosen from the previous class's list. It is cleared before the two
        // calls below, so that neither the new list nor the count uses it.
        m_section.reset();
        reloadPickers();
        updateStats();
    });
    m_sectionCombo = new QComboBox;
    m_sectionCombo->setObjectName(u"admitSectionCombo"_s);
    connect(m_sectionCombo, &QComboBox::activated, this, [this](int index) {
        const QVariant v = m_sectionCombo->itemData(index);
        m_section = v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
        updateStats();
    });
    pickers->addWidget(StudentScreenStyle::labelled(u"Class"_s, m_classCombo), 1);
    pickers->addWidget(StudentScreenStyle::labelled(u"Section"_s, m_sectionCombo), 1);
    panel->addLayout(pickers);

    panel->addWidget(sectionHeader(u"2. EXAM EVENT"_s));
    m_sessionCombo = new QComboBox;
    m_sessionCombo->setObjectName(u"admitSessionCombo"_s);
    m_sessionCombo->setPlaceholderText(u"Choose Session First"_s);
    connect(m_sessionCombo, &QComboBox::activated, this, [this](int index) {
        m_session = m_sessionCombo->itemData(index).toString();
        // The chosen exam came from the old session's list, so its id and name go before the exams
        // of the new session are read.
        m_examId.reset();
        m_examName.reset();
        reloadPickers();
    });
    panel->addWidget(StudentScreenStyle::labelled(u"Academic Session"_s, m_sessionCombo));
    m_examCombo = new QComboBox;
    m_examCombo->setObjectName(u"admitExamCombo"_s);
    connect(m_examCombo, &QComboBox::activated, this, [this](int index) {
        m_examId = m_examCombo->itemData(index).toString();
        m_examName.reset();
        // The name is looked up by id in the rows kept from the last picker read. A null name
        // leaves m_examName empty, and handleGenerate then uses "Examination".
        for (const QVariantMap &exam : m_exams)
            if (exam.value(u"id"_s).toString() == *m_examId)
                m_examName = optionalText(exam.value(u"name"_s));
        updateStats();
    });
    panel->addWidget(StudentScreenStyle::labelled(u"Select Exam Event"_s, m_examCombo));

    panel->addWidget(sectionHeader(u"3. CARD PREFERENCES"_s));
    auto *toggles = new QFrame;
    toggles->setObjectName(u"admitToggles"_s);
    toggles->setStyleSheet(u"QFrame#admitToggles { border: 1px solid #e5e7eb; border-radius: 8px; }"_s);
    auto *toggleColumn = new QVBoxLayout(toggles);
    // Makes a switch that starts on, adds it to the frame and returns it for the member to keep.
    // The object name is the first argument, the visible text the second.
    auto toggle = [&](const QString &name, const QString &text) {
        auto *c = new QCheckBox(text);
        c->setObjectName(name);
        c->setChecked(true);
        toggleColumn->addWidget(c);
        return c;
    };
    m_photo = toggle(u"includePhotoSwitch"_s, u"Include Student Photo"_s);
    m_logo = toggle(u"includeLogoSwitch"_s, u"Include School Logo"_s);
    m_watermark = toggle(u"watermarkSwitch"_s, u"Show Watermark"_s);
    m_schedule = toggle(u"printScheduleSwitch"_s, u"Print Exam Schedule"_s);
    // Only this switch redraws at once, because the summary shows its state. The other three are
    // read when cards are generated, so changing them leaves a finished preview as it is.
    connect(m_schedule, &QCheckBox::toggled, this, &AdmitCardGenerationScreen::redraw);
    panel->addWidget(toggles);
    auto *layoutChoice = new QWidget;
    auto *layoutRow = new QHBoxLayout(layoutChoice);
    layoutRow->setContentsMargins(0, 0, 0, 0);
    layoutRow->setSpacing(0);
    m_layoutGroup = new QButtonGroup(this);
    // The second text of each pair has three uses: the value kept in m_layout, the end of the
    // button's object name, and the test for which button starts checked. The button group keeps
    // one choice checked at a time.
    for (const auto &[label, value] : {std::pair{u"Single"_s, u"1x1"_s}, std::pair{u"Grid"_s, u"2x2"_s},
                                       std::pair{u"Strip"_s, u"3x1"_s}}) {
        auto *b = new QPushButton(label);
        b->setObjectName(u"layout_"_s + value);
        b->setCheckable(true);
        b->setChecked(value == m_layout);
        b->setStyleSheet(u"QPushButton { border: 1px solid #cbd5e1; padding: 5px; background: white; }"
                         "QPushButton:checked { background: #e0e7ff; border-color: #6366f1; color: #3730a3; font-weight: bold; }"_s);
        m_layoutGroup->addButton(b);
        // The value is copied into the handler, since the loop variable is gone by the time of a
        // click.
        connect(b, &QPushButton::clicked, this, [this, v = value] { m_layout = v; });
        layoutRow->addWidget(b);
    }
    panel->addWidget(StudentScreenStyle::labelled(u"Page Layout"_s, layoutChoice));

    auto *summary = new QFrame;
    summary->setObjectName(u"admitSummary"_s);
    summary->setStyleSheet(u"QFrame#admitSummary { background: #f8fafc; border-radius: 8px; }"_s);
    auto *summaryColumn = new QVBoxLayout(summary);
    // The label pointer is taken by reference, so the helper creates the label and stores it in
    // the member passed in, where redraw later finds it.
    auto summaryRow = [&](const QString &label, QLabel *&value, const QString &name) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(label));
        row->addStretch();
        value = new QLabel(u"0"_s);
        value->setObjectName(name);
        value->setStyleSheet(u"font-weight: bold;"_s);
        row->addWidget(value);
        summaryColumn->addLayout(row);
    };
    summaryRow(u"Target Students"_s, m_studentsValue, u"targetStudentsValue"_s);
    summaryRow(u"Schedule Items"_s, m_scheduleValue, u"scheduleItemsValue"_s);
    panel->addWidget(summary);
    m_generate = new QPushButton(u"GENERATE ADMIT CARDS"_s);
    m_generate->setObjectName(u"generateAdmitCardsButton"_s);
    m_generate->setFixedHeight(50);
    m_generate->setProperty("primary", true);
    connect(m_generate, &QPushButton::clicked, this, &AdmitCardGenerationScreen::handleGenerate);
    panel->addWidget(m_generate);
    panel->addStretch();
    leftScroll->setWidget(left);
    body->addWidget(leftScroll);

    m_right = new QStackedWidget;
    auto *empty = new QWidget;
    empty->setObjectName(u"admitEmptyState"_s);
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    auto *bigBadge = new QLabel;
    bigBadge->setPixmap(IconFont::pixmap(IconFont::Icon::IdCard, 72, QColor(0xcb, 0xd5, 0xe1)));
    bigBadge->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(bigBadge);
    for (const auto &[text, style] : {std::pair{u"No Preview Generated"_s, u"font-size: 17px; font-weight: bold; color: #334155;"_s},
                                      std::pair{u"Configure filters and click Generate to preview."_s, u"color: #64748b;"_s}}) {
        auto *l = new QLabel(text);
        l->setAlignment(Qt::AlignCenter);
        // Wrapped beside the filters on a narrow window rather than widen the page.
        l->setWordWrap(true);
        l->setStyleSheet(style);
        emptyColumn->addWidget(l);
    }
    emptyColumn->addStretch();
    // Must be the first page added: redraw returns to it by index 0 when there is no document.
    m_right->addWidget(empty);
    body->addWidget(m_right, 1);
    column->addLayout(body, 1);
    m_messages = new MessageBar(this);
    column->addWidget(m_messages);

    // These come last because redraw, and the results of the two reads, write to widgets created
    // above. The final redraw gives the page a complete look before any read has finished.
    reloadPickers();
    loadSchool();
    redraw();
}

// Reads the school's name, logo and colour once, at construction. With no school row, or after a
// failed read, the starting values stay. Either way updateStats follows, so the student count does
// not depend on this read succeeding.
void AdmitCardGenerationScreen::loadSchool()
{
    await(
        m_db.run([](SqlConnection &c) { return ExamRepository(c, RecordConventions::kSchoolKey).getSchoolInfo(); }),
        [this](const std::optional<QVariantMap> &school) {
            if (school) {
                const QVariant name = school->value(u"name"_s);
                // A school row without a name shows "School Portal" in the header and on the
                // cards.
                m_schoolName = name.isNull() ? u"School Portal"_s : name.toString();
                m_logoPath = optionalText(school->value(u"logo_path"_s));
                m_colour = AdmitCardHelper::accentColor(school->value(u"report_color"_s));
            }
            redraw();
            updateStats();
        },
        [this](const std::exception_ptr &error) {
            qWarning().noquote() << u"Admit cards: school read failed: "_s + errorText(error);
            updateStats();
        },
        this);
}

// Refills all four combos from one database job and then selects the current choices again. The
// job works on copies of the class and session, so it does not touch members that the user may
// change meanwhile.
void AdmitCardGenerationScreen::reloadPickers()
{
    // Each call takes a new number and the reply is used only if that number is still the latest.
    // If class 5 and then class 6 are picked quickly, as calls 2 and 3, the reply to call 2 finds
    // the counter at 3 and is dropped, so it cannot put the old sections back.
    const quint64 generation = ++m_pickerGeneration;
    const auto grade = m_class;
    const auto session = m_session;
    await(
        m_db.run([grade, session](SqlConnection &c) {
            ExamRepository repository(c, RecordConventions::kSchoolKey);
            Pickers out;
            out.grades = repository.getUniqueGrades();
            out.sections = repository.getUniqueSections(grade);
            out.sessions = repository.getUniqueSessions();
            // Without a session the exam list stays empty, and its combo is disabled below with a
            // text asking for a session.
            if (session)
                out.exams = repository.getExams(*session);
            return out;
        }),
        [this, generation](const Pickers &p) {
            if (generation != m_pickerGeneration)
                return;
            // Clearing and filling move the current index several times; the blockers keep those
            // steps from sending signals until this function ends.
            const QSignalBlocker b1(m_classCombo), b2(m_sectionCombo), b3(m_sessionCombo), b4(m_examCombo);
            m_classCombo->clear();
            m_classCombo->addItem(u"All Classes"_s, QVariant());
            for (const QString &g : p.grades)
                m_classCombo->addItem(u"Class "_s + g, g);
            m_classCombo->setCurrentIndex(m_class ? qMax(0, m_classCombo->findData(*m_class)) : 0);
            m_sectionCombo->clear();
            m_sectionCombo->addItem(u"All"_s, QVariant());
            for (const QString &s : p.sections)
                m_sectionCombo->addItem(s, s);
            m_sectionCombo->setCurrentIndex(m_section ? qMax(0, m_sectionCombo->findData(*m_section)) : 0);
            m_sessionCombo->clear();
            for (const QString &s : p.sessions)
                m_sessionCombo->addItem(u"Session "_s + s, s);
            // Index -1 selects nothing, so the combo shows its placeholder. Class and section
            // start at 0 instead, because their first entry means "all".
            m_sessionCombo->setCurrentIndex(m_session ? m_sessionCombo->findData(*m_session) : -1);
            m_examCombo->clear();
            // Kept beside the combo because the exam handler looks up the name here by id, and
            // handleGenerate the dates and session. It has to be the same list that fills the
            // combo.
            m_exams = p.exams;
            m_examCombo->setEnabled(m_session.has_value());
            m_examCombo->setPlaceholderText(m_session ? u"Select Exam Event"_s : u"Select a session first"_s);
            for (const QVariantMap &exam : m_exams)
                m_examCombo->addItem(exam.value(u"name"_s).toString(), exam.value(u"id"_s));
            m_examCombo->setCurrentIndex(m_examId ? m_examCombo->findData(*m_examId) : -1);
        },
        [](const std::exception_ptr &error) {
            qWarning().noquote() << u"Admit cards: picker read failed: "_s + errorText(error);
        },
        this);
}

// Counts the records with the same filters and repository calls that handleGenerate uses, so the
// summary matches what a run with these choices would read. A failed read is ignored: the last
// counts stay on show and statsUpdated is not sent.
void AdmitCardGenerationScreen::updateStats()
{
    const auto grade = m_class;
    const auto section = m_section;
    const auto examId = m_examId;
    const QString search = m_search->text();
    await(
        m_db.run([=](SqlConnection &c) {
            ExamRepository repository(c, RecordConventions::kSchoolKey);
            Stats s;
            s.students = int(repository.getFilteredStudents(grade, search, section).size());
            // With no exam chosen the count is 0 and no schedule is read.
            s.schedule = examId ? int(repository.getScheduleForExam(*examId).size()) : 0;
            return s;
        }),
        [this](const Stats &s) {
            m_studentCount = s.students;
            m_scheduleCount = s.schedule;
            // The labels are updated before the signal, so a listener finds the new numbers
            // already on screen.
            redraw();
            emit statsUpdated();
        },
        [](const std::exception_ptr &) {},
        this);
}

// Brings the widgets in line with the members and can be called at any point after construction,
// as often as needed. It reads nothing from the database.
void AdmitCardGenerationScreen::redraw()
{
    m_schoolLabel->setText(m_schoolName);
    m_schoolLabel->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(m_colour.name()));
    m_studentsValue->setText(QString::number(m_studentCount));
    // Only the text changes when the switch is off. The count itself is kept, so switching it on
    // again shows the number without another read.
    m_scheduleValue->setText(m_schedule->isChecked() ? QString::number(m_scheduleCount) : u"Hidden"_s);
    m_generate->setEnabled(!m_generating);
    m_generate->setText(m_generating ? u"Generating..."_s : u"GENERATE ADMIT CARDS"_s);
    m_print->setVisible(m_document != nullptr);
    if (!m_document) {
        // Forgets the old address together with the document. A later document could be given the
        // same address and would then be taken for one already shown.
        m_previewed = nullptr;
        m_right->setCurrentIndex(0);
        return;
    }
    // The preview is created with the first document and reused for later ones.
    if (!m_preview) {
        m_preview = new LazyPagePreview;
        m_preview->setObjectName(u"admitCardPreview"_s);
        m_right->addWidget(m_preview);
    }
    // redraw also runs for new counts and switch changes. Comparing addresses loads the preview
    // only when the document is a different one, so those calls leave the pages alone.
    if (m_previewed != m_document.get()) {
        m_previewed = m_document.get();
        // Only the ratio of width to height is used, so the unit does not matter. An A4 portrait
        // page, for example, measures 595 by 842 points and gives about 0.71.
        const QSizeF page = QPageLayout(AdmitCardHelper::pageSetup().pageSize, AdmitCardHelper::pageSetup().orientation,
                                        QMarginsF())
                                .fullRect(QPageLayout::Point)
                                .size();
        // The drawing function holds its own share of the document. Pages can therefore still be
        // drawn after handleGenerate has reset m_document and before the next document replaces
        // this function.
        m_preview->setDocument(AdmitCardHelper::pageCount(*m_document), page.width() / page.height(),
                               [document = m_document](int index, int width) {
                                   return PdfRenderer::toImage(AdmitCardHelper::pageSetup(),
                                                               AdmitCardHelper::pageDrawing(document, index), width);
                               });
    }
    m_right->setCurrentWidget(m_preview);
}

// Runs in three steps: copy the choices from the widgets, read students and schedule in one
// database job, then prepare the cards on another thread. generated is sent once for each outcome:
// false without an exam or after an error, true when the document is ready.
void AdmitCardGenerationScreen::handleGenerate()
{
    if (!m_examId) {
        m_messages->showError(u"Please select an Exam Event."_s);
        emit generated(false);
        return;
    }
    // If the id is not in the list the map stays empty, which gives no dates and "N/A" as the
    // session.
    QVariantMap exam;
    for (const QVariantMap &e : m_exams)
        if (e.value(u"id"_s).toString() == *m_examId)
            exam = e;
    AdmitCardInput input;
    // Class 5 with section B gives "Class 5 B", class 5 alone gives "Class 5 All Sections", and no
    // class gives "All Classes".
    input.classLabel = m_class ? u"Class "_s + *m_class + u' ' + m_section.value_or(u"All Sections"_s) : u"All Classes"_s;
    input.endDate = optionalText(exam.value(u"end_date"_s));
    input.startDate = optionalText(exam.value(u"start_date"_s));
    input.examName = m_examName.value_or(u"Examination"_s);
    input.includePhoto = m_photo->isChecked();
    input.layout = m_layout;
    input.colour = m_colour;
    // With the switch off the path is not set, even when the school has a logo.
    if (m_logo->isChecked())
        input.logoPath = m_logoPath;
    input.schoolName = m_schoolName;
    input.sessionText = exam.value(u"session_id"_s).isNull() ? u"N/A"_s : exam.value(u"session_id"_s).toString();
    input.watermark = m_watermark->isChecked();
    // Read here because widgets belong to the UI thread; the steps below work with copied values
    // only.
    const bool withSchedule = m_schedule->isChecked();

    // The busy flag is set and the old document dropped before redraw. That one call disables the
    // button, hides Print and shows the empty page while the new cards are made.
    m_generating = true;
    m_document.reset();
    redraw();
    const auto grade = m_class;
    const auto section = m_section;
    const QString examId = *m_examId;
    const QString search = m_search->text();
    await(
        onUi(m_db.run([=](SqlConnection &c) {
            ExamRepository repository(c, RecordConventions::kSchoolKey);
            return Inputs{repository.getFilteredStudents(grade, search, section), repository.getScheduleForExam(examId)};
        }))
            .then(longJobThreads(),
                  [input, withSchedule](const Inputs &inputs) mutable {
                      // An empty selection ends the chain with an exception, which reaches the
                      // error handler below and is shown there like a failed read.
                      if (inputs.students.isEmpty())
                          throw AppError(u"No student records found for this selection."_s);
                      input.students = inputs.students;
                      // The schedule is read in either case, but enters the input only when the
                      // switch was on at the click.
                      if (withSchedule)
                          input.schedule = inputs.schedule;
                      // Shared and constant: the member, the preview and the print call use this
                      // one document without copying or changing it.
                      return std::make_shared<const AdmitCardDocument>(AdmitCardHelper::prepare(input));
                  }),
        [this](const std::shared_ptr<const AdmitCardDocument> &document) {
            // Cleared before redraw, which would otherwise leave the button disabled and reading
            // "Generating...".
            m_generating = false;
            m_document = document;
            redraw();
            emit generated(true);
        },
        [this](const std::exception_ptr &error) {
            // The old document was dropped at the start, so after a failure the empty page stays
            // and there is nothing to print.
            m_generating = false;
            m_messages->showError(u"Error: "_s + errorText(error));
            redraw();
            emit generated(false);
        },
        this);
}

// Prints the document last generated. Filters and switches changed since then have no effect until
// cards are generated again.
void AdmitCardGenerationScreen::printAll()
{
    // The button is hidden without a document, but the method still guards itself against being
    // called then.
    if (!m_document)
        return;
    // This runs as the handler of a click, and Qt does not support exceptions leaving a slot, so a
    // printing error is caught here and shown in the message bar.
    try {
        PdfPrintPreview::print(this, AdmitCardHelper::pageSetup(), AdmitCardHelper::drawing(m_document),
                               u"Admit Cards"_s);
    } catch (const std::exception &e) {
        m_messages->showError(u"Error: "_s + QString::fromUtf8(e.what()));
    }
}
