/*
 * Builds three warehouse dialogs, for the account set's options, the accounting calendar and the
 * rebuild of stock on hand, and registers a factory for each. The first two read their data at
 * every showing through setUp_.run, whose second callback puts the window back to an empty state.
 * In the options dialog a click, a load and a refused save all go through showStates, which draws
 * the boxes from view_ and the dependency rule. The rebuild runs one stored procedure in a
 * transaction.
 */
#include "warehouse/settings/StockPeriodWindows.h"

#include "core/AccountOptions.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "core/SetUpRows.h"
#include "widgets/ActionGuard.h"
#include "widgets/Grid.h"
#include "widgets/Help.h"
#include "widgets/WindowRegistry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace ly {

// --- 系统帐套参数设置 --------------------------------------------------------

KF_FrmAccInfo::KF_FrmAccInfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KF_FrmAccInfo"));
    setWindowTitle(QStringLiteral("系统帐套参数设置"));
    setHelpContext(this, 1211001);
    auto *layout = new QVBoxLayout(this);
    auto *frame = new QGroupBox(QStringLiteral("参数设置"), this);
    auto *boxes = new QGridLayout(frame);
    // Boxes fill two columns row by row, so box 5 lands in row 2, column 1. The position in
    // ChkArea is the option's StockOptionBoxIndex, which load, showStates and save all share.
    for (int i = 0; i < kStockOptionBoxes; ++i) {
        ChkArea[size_t(i)] = new QCheckBox(stockOptionBoxes()[size_t(i)].caption, frame);
        ChkArea[size_t(i)]->setObjectName(QStringLiteral("ChkArea_%1").arg(i));
        boxes->addWidget(ChkArea[size_t(i)], i / 2, i % 2);
        connect(ChkArea[size_t(i)], &QCheckBox::toggled, this, [this, i] { ChkArea_Click(i); });
    }
    layout->addWidget(frame);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    const QString captions[2] = {QStringLiteral("确定(&O)"), QStringLiteral("取消(&C)")};
    for (int i = 0; i < 2; ++i) {
        cmdOK[size_t(i)] = new QPushButton(captions[i], this);
        cmdOK[size_t(i)]->setObjectName(QStringLiteral("cmdOK_%1").arg(i));
        buttons->addWidget(cmdOK[size_t(i)]);
    }
    layout->addLayout(buttons);
    connect(cmdOK[0], &QPushButton::clicked, this, guarded([this] { SaveAccOptions(); }));
    connect(cmdOK[1], &QPushButton::clicked, this, &QDialog::reject);
}

void KF_FrmAccInfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A failed load leaves every box disabled: nothing unknown is saved.
    view_ = {};
    // view_ has to be emptied first: with present all false, showStates disables every box
    // whatever the ticks are.
    showStates({});
    setUp_.run(objectName(), [this] { LoadAccOptions(); }, [this] {
        view_ = {};
        showStates({});
    });
}

StockOptionFlags KF_FrmAccInfo::ticked() const
{
    StockOptionFlags t{};
    for (int i = 0; i < kStockOptionBoxes; ++i)
        t[size_t(i)] = ChkArea[size_t(i)]->isChecked();
    return t;
}

// Draws the ticks after the dependency rule. A box is enabled only if the rule allows it and the
// account set has its row, so view_ must be up to date before the call.
void KF_FrmAccInfo::showStates(const StockOptionFlags &ticked)
{
    const StockOptionBoxStates s = applyStockOptionDependencies(ticked, view_.readOnly);
    // setChecked emits toggled at once when the value changes, which lands in ChkArea_Click.
    // Without this flag that call would read the boxes while only some are set and start a nested
    // showStates.
    applying_ = true;
    for (int i = 0; i < kStockOptionBoxes; ++i) {
        ChkArea[size_t(i)]->setChecked(s.ticked[size_t(i)]);
        ChkArea[size_t(i)]->setEnabled(s.enabled[size_t(i)] && view_.present[size_t(i)]);
    }
    applying_ = false;
}

void KF_FrmAccInfo::LoadAccOptions()
{
    // Called by itself (a failure is then its caller's) or as the set-up.
    setUp_.begin();
    view_ = StockOptionsStore(Session::current().DataConnect()).load();
    // The values show first, so that locked boxes still show what is stored.
    showStates(view_.ticked);
    // Set both ways, since an earlier showing or a refused save may have turned the button off.
    cmdOK[0]->setEnabled(!view_.readOnly);
    // This comes last, so an exception from the load leaves the set-up not whole and
    // SaveAccOptions does nothing.
    setUp_.markWhole();
}

// The rule is worked out afresh from all eight boxes, so which one was clicked does not matter.
// Toggles caused by showStates itself are passed over.
void KF_FrmAccInfo::ChkArea_Click(int)
{
    if (!applying_)
        showStates(ticked());
}

void KF_FrmAccInfo::SaveAccOptions()
{
    if (!setUp_.whole())
        return;
    StockOptionsStore::SaveOutcome outcome;
    try {
        outcome = StockOptionsStore(Session::current().DataConnect()).save(ticked());
    } catch (const StockOptionsLocked &e) {
        ShowMsg(e.message(), MsgOk, IconExclamation);
        // readOnly must be set before showStates, which takes the lock from view_.
        view_.readOnly = true;
        showStates(ticked());
        cmdOK[0]->setEnabled(false);
        return;
    }
    ShowMsg(StockOptionsStore::savedMessage(outcome), MsgOk, IconInformation);
    // Reached only after a save that went through; accept comes last, so an exception from a
    // reload leaves the dialog open.
    LoadSessionParams();
    LoadStockOptions();
    accept();
}

// --- 会计日历表 --------------------------------------------------------------

KF_FrmKjrlb::KF_FrmKjrlb(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KF_FrmKjrlb"));
    setWindowTitle(QStringLiteral("会计日历表"));
    setHelpContext(this, 1220001);
    // This local box layout hides the member layout, the GridLayout that showEvent fills and
    // FillKjrlbGrid reads.
    auto *layout = new QVBoxLayout(this);
    auto *title = new QHBoxLayout;
    Lbl_labTitle = new QLabel(QStringLiteral("当前会计年度:"), this);
    Lbl_labText = new QLabel(this);
    Lbl_labText->setObjectName(QStringLiteral("Lbl_labText"));
    title->addWidget(Lbl_labTitle);
    title->addWidget(Lbl_labText);
    title->addStretch();
    layout->addLayout(title);
    vsFlx_Grid = new Grid(this);
    vsFlx_Grid->setObjectName(QStringLiteral("vsFlx_Grid"));
    layout->addWidget(vsFlx_Grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    Com_Qx = new QPushButton(QStringLiteral("关闭(&C)"), this);
    Com_Qx->setObjectName(QStringLiteral("Com_Qx"));
    buttons->addWidget(Com_Qx);
    layout->addLayout(buttons);
    connect(Com_Qx, &QPushButton::clicked, this, &QDialog::reject);
}

void KF_FrmKjrlb::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    setUp_.run(
        objectName(),
        [this] {
            // The grid layout has to be loaded first, because FillKjrlbGrid finds its columns and
            // row height in it.
            requireSetUpRows(LoadGridFormat(*vsFlx_Grid, QStringLiteral("kf_KJRLB"), layout), QStringLiteral("Xt_Grid"),
                             QStringLiteral("kf_KJRLB"));
            FillKjrlbGrid();
        },
        [this] { vsFlx_Grid->setRows(vsFlx_Grid->FixedRows()); });
}

void KF_FrmKjrlb::FillKjrlbGrid()
{
    Session &s = Session::current();
    const int year = s.ctx.Int_AccYear;
    Lbl_labText->setText(QStringLiteral("%1年").arg(year));
    Grid &g = *vsFlx_Grid;
    GridRedrawOff off(g);
    // Drops the periods of an earlier showing, as the loop below appends. With one fixed row the
    // first period goes to row 1, the next to row 2.
    g.setRows(g.FixedRows());
    const int cPeriod = layout.ColOf(u"001"), cFirst = layout.ColOf(u"002"), cLast = layout.ColOf(u"003"),
              cClosed = layout.ColOf(u"004");
    // A column the layout lacks has a negative position; its text is skipped and the other columns
    // are still filled.
    const auto put = [&g](int row, int col, const QString &text) {
        if (col >= 0)
            g.setTextMatrix(row, col, text);
    };
    for (const CalendarPeriod &p : warehouseCalendar(s.DataConnect(), year)) {
        const int row = g.Rows();
        g.setRows(row + 1);
        if (layout.Settings.DataRowHeight > 0)
            g.setRowHeight(row, layout.Settings.DataRowHeight);
        put(row, cPeriod, QStringLiteral("  %1").arg(p.period));
        put(row, cFirst, p.first.toString(QStringLiteral("yyyy-MM-dd")));
        put(row, cLast, p.last.toString(QStringLiteral("yyyy-MM-dd")));
        put(row, cClosed, p.warehouseClosed ? QStringLiteral("√") : QString());
    }
}

// --- 整理现存量 --------------------------------------------------------------

KF_FrmModiNowQuan::KF_FrmModiNowQuan(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KF_FrmModiNowQuan"));
    setWindowTitle(QStringLiteral("整理现存量"));
    auto *layout = new QVBoxLayout(this);
    auto *frame = new QGroupBox(this);
    auto *row = new QHBoxLayout(frame);
    auto *icon = new QLabel(frame);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    row->addWidget(icon);
    Label1 = new QLabel(QStringLiteral("请确认要进行整理现存量操作？"), frame);
    row->addWidget(Label1);
    layout->addWidget(frame);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    const QString captions[2] = {QStringLiteral("确定(&O)"), QStringLiteral("取消(&C)")};
    for (int i = 0; i < 2; ++i) {
        QdCommand[size_t(i)] = new QPushButton(captions[i], this);
        QdCommand[size_t(i)]->setObjectName(QStringLiteral("QdCommand_%1").arg(i));
        buttons->addWidget(QdCommand[size_t(i)]);
        connect(QdCommand[size_t(i)], &QPushButton::clicked, this, [this, i] { QdCommand_Click(i); });
    }
    layout->addLayout(buttons);
}

bool KF_FrmModiNowQuan::RunModiNowQuan()
{
    // commit is reached only if the procedure returns without an exception, and the message only
    // if the whole guarded block succeeded, so the operator is not told of a rebuild that was not
    // stored.
    const bool done = runGuarded([] {
        Connection &conn = Session::current().DataConnect();
        Transaction t(conn);
        conn.callProc(QStringLiteral("KF_SP_ModiNowQuan"));
        t.commit();
    });
    if (done)
        ShowMsg(QStringLiteral("现存量整理完毕!"), MsgOk, IconInformation);
    return done;
}

void KF_FrmModiNowQuan::QdCommand_Click(int index)
{
    // A failed rebuild neither accepts nor rejects, so the operator can try again or cancel.
    if (index == 0 && !RunModiNowQuan())
        return;
    if (index == 0)
        accept();
    else
        reject();
}

void registerStockPeriodWindows(WindowRegistry &registry)
{
    registry.registerKind(QStringLiteral("KF_FrmAccInfo"), [] { return new KF_FrmAccInfo; });
    registry.registerKind(QStringLiteral("KF_FrmKjrlb"), [] { return new KF_FrmKjrlb; });
    registry.registerKind(QStringLiteral("KF_FrmModiNowQuan"), [] { return new KF_FrmModiNowQuan; });
}

} // namespace ly
