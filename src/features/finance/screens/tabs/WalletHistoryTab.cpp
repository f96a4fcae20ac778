#include "features/finance/screens/tabs/WalletHistoryTab.h"

#include <algorithm>

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "component/TableSizing.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "core/utils/Clock.h"
#include "core/utils/FileNames.h"
#include "core/utils/MoneyText.h"
#include "features/finance/data/AdvanceRepository.h"
#include "features/finance/screens/FeePdfSaving.h"
#include "features/finance/screens/tabs/ReceiptTableParts.h"
#include "features/finance/utils/FeeDates.h"
#include "features/finance/utils/WalletPdfExportService.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;
namespace Parts = ReceiptTableParts;

namespace {
const QColor kRed(0xC6, 0x28, 0x28);
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kTint(0xE3, 0xF2, 0xFD);

QString str(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }
QString strOr(const QVariant &v, const QString &fallback)
{
    const QString s = str(v);
    return s.isEmpty() ? fallback : s;
}
double num(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

enum Column { Tick, Name, Class, Roll, Opening, Used, Remaining, View, ColumnCount };

// Newest first in, grouped by student in the order students first appear.
QList<WalletHistoryTab::Group> groupByStudent(const QList<QVariantMap> &moves)
{
    QList<WalletHistoryTab::Group> groups;
    QHash<QString, qsizetype> index;
    for (const QVariantMap &m : moves) {
        const QString id = str(m.value(u"student_id"_s));
        auto it = index.constFind(id);
        if (it == index.constEnd()) {
            index.insert(id, groups.size());
            groups.append({id, {m}});
        } else {
            groups[*it].second.append(m);
        }
    }
    return groups;
}

QString classOf(const QVariantMap &m)
{
    return strOr(m.value(u"student_grade"_s), u"N/A"_s) + u"-"_s + strOr(m.value(u"student_section"_s), u"N/A"_s);
}
} // namespace

WalletHistoryTab::WalletHistoryTab(DatabaseHelper &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName(u"walletHistoryTab"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    m_stack = new QStackedWidget;
    column->addWidget(m_stack);
    m_stack->addWidget(Parts::note(u"Loading..."_s, u"loadingLabel"_s));
    m_stack->addWidget(Parts::note(u"No wallet records found."_s, u"emptyLabel"_s));
    auto *content = new QWidget;
    m_stack->addWidget(content);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);

    auto *bar = new QHBoxLayout;
    auto *title = new QLabel(u"Wallet Summary"_s);
    title->setStyleSheet(u"font-size: 15px; font-weight: 700; color: #1B4332;"_s);
    bar->addWidget(title);
    bar->addStretch(1);
    m_export = new QPushButton;
    m_export->setObjectName(u"exportSelectedButton"_s);
    m_export->setProperty("primary", true);
    connect(m_export, &QPushButton::clicked, this, [this] {
        if (!m_selection.isEmpty())
            exportPdf(m_selection, u"Wallet_Bulk_Report"_s);
    });
    bar->addWidget(m_export);
    body->addLayout(bar);

    m_table = new QTableWidget(0, ColumnCount);
    m_table->setObjectName(u"walletTable"_s);
    Parts::styleTable(m_table);
    m_table->setHorizontalHeaderLabels({QString(), u"STUDENT NAME"_s, u"CLASS"_s, u"ROLL"_s, u"OPENING"_s, u"USED"_s,
                                        u"REMAINING"_s, u"VIEW"_s});
    auto *header = m_table->horizontalHeader();
    header->resizeSection(Tick, 44);
    header->resizeSection(Class, 80);
    header->resizeSection(Roll, 60);
    for (int c : {Opening, Used, Remaining}) {
        header->resizeSection(c, 110);
        m_table->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    header->setSectionResizeMode(View, QHeaderView::Fixed);
    header->resizeSection(View, 80);
    TableSizing::fitHeaders(header);
    TableSizing::stretchWithFloor(m_table, {Name}, 160);
    m_all = Parts::headerCheckBox(m_table, u"selectAllBox"_s);
    connect(m_all, &QCheckBox::clicked, this, [this](bool on) {
        m_selection = on ? m_groups : QList<Group>();
        render();
    });
    body->addWidget(m_table, 1);
}

QString WalletHistoryTab::toBS(const QVariant &stamp)
{
    const QString text = str(stamp);
    return text.isEmpty() ? u"-"_s : FeeDates::bsDate(text);
}

QString WalletHistoryTab::statementStem(const QVariantMap &newest)
{
    return u"Statement_"_s + FileNames::safePart(str(newest.value(u"student_name"_s)).replace(u' ', u'_'));
}

void WalletHistoryTab::setInputs(const QString &search, const std::optional<QString> &grade,
                                 const std::optional<QString> &section, const std::optional<QDate> &start,
                                 const std::optional<QDate> &end)
{
    m_search = search;
    m_grade = grade;
    m_section = section;
    m_start = start;
    m_end = end;
    reload();
}

void WalletHistoryTab::reload()
{
    const quint64 generation = ++m_generation;
    if (m_groups.isEmpty())
        m_stack->setCurrentIndex(0);
    const auto search = m_search;
    const auto grade = m_grade, section = m_section;
    const auto start = m_start, end = m_end;
    auto apply = [this, generation](const QList<Group> &groups) {
        if (generation != m_generation)
            return;
        m_groups = groups;
        render();
        emit groupsShown();
    };
    await(
        m_db.run([=](SqlConnection &c) {
            return groupByStudent(
                AdvanceRepository(c, RecordConventions::kSchoolKey).getAllCreditLogs(start, grade, search, section, end));
        }),
        apply,
        [apply](const std::exception_ptr &error) {
            qWarning().noquote() << u"Wallet history failed: "_s + errorText(error);
            apply({});
        },
        this);
}

bool WalletHistoryTab::isSelected(const QString &studentId) const
{
    return std::any_of(m_selection.begin(), m_selection.end(), [&](const Group &g) { return g.first == studentId; });
}

void WalletHistoryTab::render()
{
    m_export->setVisible(!m_selection.isEmpty());
    m_export->setText(u"Save && Open Selected (%1)"_s.arg(m_selection.size()));
    if (m_groups.isEmpty()) {
        m_stack->setCurrentIndex(1);
        return;
    }
    m_stack->setCurrentIndex(2);
    m_table->setRowCount(0);
    m_table->setRowCount(int(m_groups.size()));
    for (int r = 0; r < m_groups.size(); ++r) {
        const Group &group = m_groups.at(r);
        const QVariantMap &newest = group.second.first();
        const double opening = num(group.second.last().value(u"previous_balance"_s));
        double used = 0;
        for (const QVariantMap &m : group.second)
            if (str(m.value(u"type"_s)) == u"USAGE"_s)
                used += num(m.value(u"amount"_s));
        const double remaining = num(newest.value(u"new_balance"_s));
        const bool selected = isSelected(group.first);

        auto *tick = new QCheckBox;
        tick->setObjectName(u"rowCheck"_s);
        tick->setChecked(selected);
        connect(tick, &QCheckBox::clicked, this, [this, group](bool on) {
            if (on)
                m_selection.append(group);
            else
                m_selection.removeIf([&group](const Group &g) { return g.first == group.first; });
            render();
        });
        m_table->setCellWidget(r, Tick, Parts::centred(tick));
        m_table->setItem(r, Name, Parts::cell(str(newest.value(u"student_name"_s)).toUpper(), Qt::AlignLeft, {}, true));
        m_table->setItem(r, Class, Parts::cell(classOf(newest)));
        m_table->setItem(r, Roll, Parts::cell(strOr(newest.value(u"roll_no"_s), u"-"_s)));
        m_table->setItem(r, Opening, Parts::cell(MoneyText::fixed(opening, 0), Qt::AlignRight));
        m_table->setItem(r, Used, Parts::cell(MoneyText::fixed(used, 0), Qt::AlignRight, kRed));
        m_table->setItem(r, Remaining, Parts::cell(MoneyText::fixed(remaining, 0), Qt::AlignRight, kGreen, true));
        auto *view = StudentScreenStyle::iconButton(u"viewStatementButton"_s, IconFont::Icon::Eye, QColor(0x15, 0x65, 0xC0),
                                                    u"Wallet statement"_s);
        connect(view, &QToolButton::clicked, this, [this, group] { showStatement(group); });
        m_table->setCellWidget(r, View, StudentScreenStyle::actionCell({view}));
        if (selected)
            for (int c = 0; c < ColumnCount; ++c)
                if (auto *item = m_table->item(r, c))
                    item->setBackground(kTint);
    }
    const QSignalBlocker block(m_all);
    m_all->setChecked(m_selection.size() == m_groups.size());
}

void WalletHistoryTab::showStatement(const Group &group)
{
    QList<QVariantMap> moves = group.second;
    const QVariantMap newest = moves.first();
    std::reverse(moves.begin(), moves.end());
    const double opening = num(moves.first().value(u"previous_balance"_s));

    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"walletStatementDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(u"WALLET STATEMENT"_s);
    dialog->setMaximumWidth(800);
    dialog->resize(800, 520);
    auto *column = new QVBoxLayout(dialog);
    auto *head = new QHBoxLayout;
    auto *who = new QVBoxLayout;
    auto *name = new QLabel(strOr(newest.value(u"student_name"_s), u"Unknown Student"_s).toUpper());
    name->setObjectName(u"statementName"_s);
    name->setStyleSheet(u"font-size: 16px; font-weight: 700;"_s);
    who->addWidget(name);
    who->addWidget(new QLabel(u"Class: %1 | Roll: %2"_s.arg(classOf(newest), str(newest.value(u"roll_no"_s)))));
    head->addLayout(who, 1);
    auto *tag = new QVBoxLayout;
    auto *title = new QLabel(u"WALLET STATEMENT"_s);
    title->setStyleSheet(u"font-weight: 700; color: #1B4332;"_s);
    tag->addWidget(title, 0, Qt::AlignRight);
    auto *official = new QLabel(u"Official Record"_s);
    official->setStyleSheet(u"color: #757575;"_s);
    tag->addWidget(official, 0, Qt::AlignRight);
    head->addLayout(tag);
    column->addLayout(head);

    auto *table = new QTableWidget(int(moves.size()) + 1, 6);
    table->setObjectName(u"statementTable"_s);
    Parts::styleTable(table);
    table->setHorizontalHeaderLabels({u"DATE (BS)"_s, u"DESCRIPTION"_s, u"CLASS"_s, u"IN (+)"_s, u"OUT (-)"_s, u"BALANCE"_s});
    const double weights[] = {1.2, 3, 1, 1, 1.2, 1};
    for (int c = 0; c < 6; ++c)
        table->horizontalHeader()->resizeSection(c, int(weights[c] * 80));
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    for (int c = 3; c < 6; ++c)
        table->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table->setItem(0, 0, Parts::cell(m_start ? FeeDates::bsDate(*m_start) : u"-"_s));
    table->setItem(0, 1, Parts::cell(u"OPENING BALANCE"_s, Qt::AlignLeft, {}, true));
    table->setItem(0, 2, Parts::cell(u"-"_s));
    table->setItem(0, 3, Parts::cell(u"-"_s, Qt::AlignRight));
    table->setItem(0, 4, Parts::cell(u"-"_s, Qt::AlignRight));
    table->setItem(0, 5, Parts::cell(MoneyText::fixed(opening, 2), Qt::AlignRight, {}, true));
    for (int i = 0; i < moves.size(); ++i) {
        const QVariantMap &m = moves.at(i);
        const bool deposit = str(m.value(u"type"_s)) == u"DEPOSIT"_s;
        const QString amount = MoneyText::fixed(num(m.value(u"amount"_s)), 0);
        table->setItem(i + 1, 0, Parts::cell(toBS(m.value(u"updated_at"_s))));
        table->setItem(i + 1, 1, Parts::cell(strOr(m.value(u"remarks"_s), u"Wallet Transaction"_s)));
        table->setItem(i + 1, 2, Parts::cell(str(m.value(u"student_grade"_s)) + u"-"_s + str(m.value(u"student_section"_s))));
        table->setItem(i + 1, 3, Parts::cell(deposit ? amount : u"-"_s, Qt::AlignRight, kGreen));
        table->setItem(i + 1, 4, Parts::cell(deposit ? u"-"_s : amount, Qt::AlignRight, kRed));
        table->setItem(i + 1, 5, Parts::cell(MoneyText::fixed(num(m.value(u"new_balance"_s)), 2), Qt::AlignRight));
    }
    column->addWidget(table, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new QPushButton(u"CLOSE"_s);
    close->setObjectName(u"closeStatementButton"_s);
    close->setFlat(true);
    connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    auto *save = new QPushButton(u"SAVE && OPEN PDF"_s);
    save->setObjectName(u"saveStatementButton"_s);
    save->setProperty("primary", true);
    connect(save, &QPushButton::clicked, this, [this, dialog, group, newest] {
        dialog->close();
        exportPdf({group}, statementStem(newest));
    });
    buttons->addWidget(close);
    buttons->addWidget(save);
    column->addLayout(buttons);
    dialog->open();
}

void WalletHistoryTab::exportPdf(const QList<Group> &entries, const QString &stem)
{
    QPointer<QDialog> busy = FeePdfSaving::openBusy(this, u"Generating PDF Report..."_s, u"Please wait a moment"_s);
    auto closeBusy = [busy] {
        if (busy) {
            busy->hide();
            busy->deleteLater();
        }
    };
    await(
        m_db.run([entries](SqlConnection &c) {
            const QVariantMap header = AdvanceRepository(c, RecordConventions::kSchoolKey)
                                           .getSchoolInfo()
                                           .value_or(QVariantMap{{u"name"_s, u"Kolvane School"_s},
                                                                 {u"address"_s, QString()},
                                                                 {u"phone"_s, QString()}});
            return WalletPdfExportService::generateWalletReport(header, entries);
        }),
        [this, stem, closeBusy](const QByteArray &bytes) {
            closeBusy();
            try {
                const QString name = stem + u"_"_s + QString::number(Clock::nowDateTime().toMSecsSinceEpoch()) + u".pdf"_s;
                QString path;
                const auto outcome = FeePdfSaving::saveAndOpen(this, bytes, u"Select Save Location"_s, name, &path);
                if (outcome == FeePdfSaving::Outcome::Opened) {
                    MessageBar::forWidget(this)->showSuccess(u"File saved and opened successfully!"_s);
                } else if (outcome == FeePdfSaving::Outcome::SavedNotOpened) {
                    // Saved is not the same as opened: say where the file is.
                    qWarning().noquote() << u"Could not open file automatically: "_s + path;
                    MessageBar::forWidget(this)->showWarning(u"File saved to "_s + path + u", but it could not be opened."_s);
                }
            } catch (const std::exception &) {
                qWarning().noquote() << u"Export Error: "_s + errorText(std::current_exception());
            }
            emit exportFinished();
        },
        [this, closeBusy](const std::exception_ptr &error) {
            closeBusy();
            qWarning().noquote() << u"Export Error: "_s + errorText(error);
            emit exportFinished();
        },
        this);
}
