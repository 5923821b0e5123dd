#include "warehouse/closing/KF_FrmCheck.h"

#include "core/MessageSeam.h"
#include "db/Connection.h"
#include "widgets/Help.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace ly {

// What the two tabs share: the period found last and the labels showing it.
struct KF_FrmCheck::State {
    StockPeriod period;
    std::array<QLabel *, 2> labels{};
    void show(int tab) const
    {
        if (labels[tab])
            labels[tab]->setText(period.text());
    }
};

namespace {

WarehouseBatchActionDesign monthCloseDesign(const std::shared_ptr<KF_FrmCheck::State> &state)
{
    WarehouseBatchActionDesign d;
    d.name = QStringLiteral("KF_FrmCheck");
    d.caption = QStringLiteral("月末结帐");
    for (int tab = 0; tab < 2; ++tab) {
        const bool close = tab == 0;
        WarehouseBatchTab &t = d.tabs[std::size_t(tab)];
        t.caption = close ? QStringLiteral("月末结帐") : QStringLiteral("恢复月末结帐");
        t.runCaption = close ? QStringLiteral("结帐") : QStringLiteral("恢复结帐");
        t.doneMessage = close ? kMonthCloseDone : kMonthUndoDone;
        t.failedMessage = close ? kMonthCloseFailed : kMonthUndoFailed;
        // Listing a tab finds its period first; a period not found keeps
        // the one shown before.
        t.list = [state, close, tab](Connection &conn, const LoginContext &ctx) {
            if (const StockPeriod p = monthClosePeriod(conn, close); p.found())
                state->period = p;
            state->show(tab);
            QVector<WarehouseEntry> entries;
            for (const MonthCloseWarehouse &w : monthCloseWarehouses(conn, ctx.Str_OperatorCode, state->period, close))
                entries.append({w.code, w.name});
            return entries;
        };
        t.act = [state, close](Connection &conn, const LoginContext &ctx, const QString &warehouse) {
            if (close)
                closeWarehouseMonth(conn, ctx.Str_OperatorName, state->period, warehouse);
            else
                undoWarehouseMonth(conn, ctx.Str_OperatorName, state->period, warehouse);
        };
    }
    return d;
}

// The tab's frame "会计期间": the period's label above the tab's list and
// buttons.
QLabel *periodLabel(QTabWidget *tabs, int tab, const QString &name)
{
    QWidget *frame = tabs->widget(tab);
    auto *row = qobject_cast<QBoxLayout *>(frame->layout());
    auto *box = new QGroupBox(QStringLiteral("会计期间"), frame);
    auto *inner = new QVBoxLayout(box);
    auto *label = new QLabel(box);
    label->setObjectName(name);
    inner->addWidget(label);
    if (row)
        row->insertWidget(0, box);
    return label;
}

} // namespace

KF_FrmCheck::KF_FrmCheck(QWidget *parent) : KF_FrmCheck(std::make_shared<State>(), parent) {}

KF_FrmCheck::KF_FrmCheck(std::shared_ptr<State> state, QWidget *parent)
    : CloseTabsWindow(monthCloseDesign(state), parent), state_(std::move(state))
{
    setHelpContext(this, 1216001);
    lblCheckYear = periodLabel(SSTab1, 0, QStringLiteral("lblCheckYear"));
    lblUnYear = periodLabel(SSTab1, 1, QStringLiteral("lblUnYear"));
    state_->labels = {lblCheckYear, lblUnYear};
    state_->show(0);
    // Each run first checks what the template cannot know: a period to
    // close at all, and (for the undo) costing's close of it.
    disconnect(QdOk, &QPushButton::clicked, nullptr, nullptr);
    disconnect(QdOkU, &QPushButton::clicked, nullptr, nullptr);
    connect(QdOk, &QPushButton::clicked, this, &KF_FrmCheck::closeClicked);
    connect(QdOkU, &QPushButton::clicked, this, &KF_FrmCheck::undoClicked);
}

StockPeriod KF_FrmCheck::checkPeriod() const
{
    return state_->period;
}

void KF_FrmCheck::closeClicked()
{
    // Told before anything is written: no period is left to close. A period
    // closed since the tab was listed is refused by the run itself.
    bool none = false;
    try {
        none = !monthClosePeriod(Session::current().DataConnect(), true).found();
    } catch (const std::exception &) {
        // the run tells the failure
    }
    if (none) {
        ShowMsg(kNoOpenStockPeriod, MsgOk, IconStop);
        return;
    }
    run(0);
}

void KF_FrmCheck::undoClicked()
{
    if (anyChosen(1)) {
        bool costed = false;
        try {
            costed = periodClosedByCosting(Session::current().DataConnect(), state_->period);
        } catch (const std::exception &) {
            ShowMsg(kMonthUndoFailed, MsgOk, IconStop);
            return;
        }
        if (costed) {
            ShowMsg(kPeriodClosedByCosting, MsgOk, IconStop);
            return;
        }
    }
    run(1);
}

void registerMonthEndCloseWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmCheckKind, [] { return freshWindow<KF_FrmCheck>(); });
}

} // namespace ly
