/*
 * Lets the user find a family by typing and hands the chosen one to a callback. Each change of the
 * text starts a search on the database side; its answer replaces m_results, and showResults draws
 * the list from that. List items carry only their index into m_results, so the two must be
 * replaced together. A generation counter drops answers to texts that have since changed.
 */
#include "features/students/screens/ParentSearchDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "core/database/DatabaseHelper.h"
#include "core/utils/WhileAlive.h"
#include "features/parents/data/ParentRepository.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

ParentSearchDialog::ParentSearchDialog(DatabaseHelper &db, std::function<void(const ParentModel &)> onSelected,
                                       QWidget *parent)
    : QDialog(parent), m_db(db), m_onSelected(std::move(onSelected))
{
    setObjectName(u"parentSearchDialog"_s);
    setWindowTitle(u"Search Guardian"_s);
    setStyleSheet(StudentScreenStyle::pageStyle() + u"QDialog { background: #ffffff; }"
                                                    "QListWidget { border: none; }"
                                                    "QListWidget::item { border: 1px solid #e3e8ee; border-radius: 8px; "
                                                    "padding: 8px; margin: 3px 0; }"
                                                    "QListWidget::item:hover { background: #f1f5f4; }"_s);
    resize(520, 460);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    auto *title = new QLabel(u"Search Guardian"_s);
    title->setObjectName(u"pageTitle"_s);
    title->setStyleSheet(u"font-size: 18px;"_s);
    layout->addWidget(title);
    m_query = new QLineEdit;
    m_query->setObjectName(u"guardianSearchField"_s);
    m_query->setPlaceholderText(u"Enter name or phone number..."_s);
    m_query->setClearButtonEnabled(true);
    connect(m_query, &QLineEdit::textChanged, this, &ParentSearchDialog::search);
    layout->addWidget(m_query);
    m_list = new QListWidget;
    m_list->setObjectName(u"guardianList"_s);
    m_list->setSpacing(2);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int index = item->data(Qt::UserRole).toInt();
        // The "No parents found." line carries -1 and stops here, as would an index beyond the
        // current results.
        if (index < 0 || index >= m_results.size())
            return;
        // Copied before the dialog closes, so the callback does not depend on m_results while
        // accept() and its listeners run.
        const ParentModel chosen = m_results.at(index);
        accept();
        if (m_onSelected)
            m_onSelected(chosen);
    });
    layout->addWidget(m_list, 1);
    // Runs the empty search at once, so the list is filled before anything is typed.
    search(QString());
}

ParentSearchDialog *ParentSearchDialog::present(QWidget *parent, DatabaseHelper &db,
                                             std::function<void(const ParentModel &)> onSelected)
{
    auto *dialog = new ParentSearchDialog(db, std::move(onSelected), parent);
    // The dialog deletes itself after closing, so a caller must not keep the returned pointer
    // beyond that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once and leaves the dialog modal to its parent window; the choice arrives
    // later through the callback.
    dialog->open();
    return dialog;
}

void ParentSearchDialog::search(const QString &text)
{
    // Only the answer for the latest text is shown, whatever order they come in.
    const int generation = ++m_generation;
    // The text is captured by value because the job runs after this call has returned.
    onUi(m_db.run([text](SqlConnection &c) { return ParentRepository(c).searchParents(text); }))
        .then(whileAlive(this,
              [this, generation](const QList<ParentModel> &found) {
                  // The constructor's search is generation 1; typing "r" and then "ra" starts 2
                  // and 3. If the answer to 2 comes last, 2 differs from 3 and it is dropped.
                  if (generation != m_generation)
                      return;
                  m_results = found;
                  showResults();
              }))
        .onFailed(whileAlive(this, [this, generation](const std::exception &) {
            if (generation != m_generation)
                return;
            // A failed search looks like one without matches; old results are cleared so that they
            // cannot be chosen under the new text.
            m_results.clear();
            showResults();
        }));
}

void ParentSearchDialog::showResults()
{
    m_list->clear();
    if (m_results.isEmpty()) {
        auto *item = new QListWidgetItem(u"No parents found."_s);
        item->setFlags(Qt::NoItemFlags);
        item->setData(Qt::UserRole, -1);
        m_list->addItem(item);
        return;
    }
    for (int i = 0; i < m_results.size(); ++i) {
        const ParentModel &p = m_results.at(i);
        // Only a null name becomes "Unknown"; an empty one is shown as it is.
        const QString father = p.fatherName.isNull() ? u"Unknown"_s : p.fatherName;
        auto *item = new QListWidgetItem(father + u"\nPhone: "_s + p.phone);
        item->setData(Qt::UserRole, i);
        m_list->addItem(item);
    }
}
