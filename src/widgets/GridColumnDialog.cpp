/*
 * Lets the operator tick which columns of a layout code show and stores the choice in Xt_Grid. The
 * constructor builds the window, then runs the set-up step, which looks up the list's column
 * positions before FillColumnList() writes through them. From then on the texts in tickCol_ hold
 * the choice, and each row's data holds the ColIndex by which confirm() finds the record again.
 * The calling grid is changed only after the dialog is gone, from what is stored.
 */
#include "widgets/GridColumnDialog.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "core/SetUpRows.h"
#include "db/Connection.h"

#include <QBoxLayout>
#include <QPushButton>

namespace ly {

namespace {
// The tick is plain cell text, written and compared as this exact string; a cell with any other
// text counts as unticked.
const QString kTick = QStringLiteral("√");
} // namespace

void ShowGridColumnDialog(Grid &grid, const QString &gridCode, const GridLayout &layout)
{
    {
        XT_BgxsxmszFrm dialog(gridCode, grid.window());
        execModal(dialog);
    }
    ApplyGridColumnSettings(grid, gridCode, layout);
}

XT_BgxsxmszFrm::XT_BgxsxmszFrm(const QString &gridCode, QWidget *parent) : QDialog(parent), gridCode_(gridCode)
{
    setObjectName(QStringLiteral("XT_BgxsxmszFrm"));
    setWindowTitle(QStringLiteral("表格显示项目设置"));
    XmxzGrid = new Grid(this);
    XmxzGrid->setObjectName(QStringLiteral("XmxzGrid"));
    QdCommand = new QPushButton(QStringLiteral("确定(&O)"), this);
    QdCommand->setObjectName(QStringLiteral("QdCommand"));
    QxCommand = new QPushButton(QStringLiteral("取消(&C)"), this);
    QxCommand->setObjectName(QStringLiteral("QxCommand"));
    // Push buttons in a dialog are auto-default unless told otherwise, so Enter could press one;
    // here Enter belongs to the list, where it ticks a row.
    QdCommand->setAutoDefault(false);
    QxCommand->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(QdCommand);
    buttons->addWidget(QxCommand);
    auto *box = new QVBoxLayout(this);
    box->addWidget(XmxzGrid);
    box->addLayout(buttons);
    resize(420, 380);

    connect(QdCommand, &QPushButton::clicked, this, [this] { confirm(); });
    connect(QxCommand, &QPushButton::clicked, this, &QDialog::reject);
    connect(XmxzGrid, &Grid::DblClick, this, [this] { flipTick(XmxzGrid->Row()); });
    connect(XmxzGrid, &Grid::KeyPress, this, [this](KeyCode &key) {
        // Enter only sets the tick and leaves a ticked row as it is, while the space bar flips it.
        if (key == 13) {
            if (XmxzGrid->Row() >= XmxzGrid->FixedRows())
                XmxzGrid->setTextMatrix(XmxzGrid->Row(), tickCol_, kTick);
            key = 0;
        } else if (key == u' ') {
            flipTick(XmxzGrid->Row());
            key = 0;
        }
    });
    setUp_.run(
        objectName(),
        [this] {
            const QString list = QStringLiteral("Gy_Wgxsxm");
            requireSetUpRows(LoadGridFormat(*XmxzGrid, list, layout_), QStringLiteral("Xt_Grid"), list);
            titleCol1_ = layout_.ColOf(u"001");
            titleCol2_ = layout_.ColOf(u"002");
            tickCol_ = layout_.ColOf(u"003");
            FillColumnList();
        },
        [this] { XmxzGrid->setRows(XmxzGrid->FixedRows()); });
}

void XT_BgxsxmszFrm::FillColumnList()
{
    RecordSet rs = Session::current().DataConnect().query(
        QStringLiteral("SELECT ColIndex, ColId, ColTitle1, ColTitle2, ColHidden FROM Xt_Grid "
                       "WHERE Grid_Code = ? ORDER BY ColId, ColIndex"),
        {gridCode_});
    // A column left off the list would keep whatever it was, and the grid
    // row is the one the choice is made beside.
    if (!installedSetUpKeys(QStringLiteral("Xt_Grid"), {gridCode_}).isEmpty())
        requireWholeSetUp(QStringLiteral("Xt_Grid"), gridCode_, rs);
    Grid &g = *XmxzGrid;
    g.setRedraw(false);
    g.setRows(g.FixedRows());
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        // Records with a ColId below 1 get no list row, so confirm() never writes to them.
        if (rs.toInt(u"ColId") < 1)
            continue;
        const int r = g.AddItem();
        g.setTextMatrix(r, titleCol1_, rs.trimmed(u"ColTitle1"));
        g.setTextMatrix(r, titleCol2_, rs.trimmed(u"ColTitle2"));
        // A null ColHidden shows unticked, like 1; if it stays so, confirm() stores 1 in its
        // place.
        g.setTextMatrix(r, tickCol_, !rs.isNull(u"ColHidden") && rs.toInt(u"ColHidden") == 0 ? kTick : QString());
        g.setRowData(r, rs.trimmed(u"ColIndex"));
        if (layout_.Settings.DataRowHeight > 0)
            g.setRowHeight(r, layout_.Settings.DataRowHeight);
    }
    // Starts on the first data row, so that Enter and the space bar have a row to act on. The
    // column is raised to 0 because Select refuses an index of -1.
    if (g.Rows() > g.FixedRows())
        g.Select(g.FixedRows(), std::max(titleCol1_, 0));
    g.setRedraw(true);
}

void XT_BgxsxmszFrm::flipTick(int row)
{
    if (!setUp_.whole())
        return;
    Grid &g = *XmxzGrid;
    if (row < g.FixedRows() || row >= g.Rows())
        return;
    g.setTextMatrix(row, tickCol_, g.TextMatrix(row, tickCol_) == kTick ? QString() : kTick);
}

int XT_BgxsxmszFrm::tickedCount() const
{
    int n = 0;
    for (int r = XmxzGrid->FixedRows(); r < XmxzGrid->Rows(); ++r)
        n += XmxzGrid->TextMatrix(r, tickCol_) == kTick;
    return n;
}

bool XT_BgxsxmszFrm::confirm()
{
    if (!setUp_.whole())
        return false;
    if (tickedCount() == 0) {
        ShowMsg(QStringLiteral("网格显示项目个数不能为0!"), MsgOk, IconInformation);
        return false;
    }
    Connection &conn = Session::current().DataConnect();
    const QString code = gridCode_.trimmed();
    try {
        Transaction t(conn);
        // ColHidden is the reverse of the tick: rows ticked, unticked, ticked store 0, 1, 0. All
        // rows share one transaction, and a throw on any of them skips the commit.
        for (int r = XmxzGrid->FixedRows(); r < XmxzGrid->Rows(); ++r)
            conn.updateRow(QStringLiteral("Xt_Grid"), gridLayoutRowKey(code, XmxzGrid->RowData(r).toString()),
                           {{QStringLiteral("ColHidden"), XmxzGrid->TextMatrix(r, tickCol_) == kTick ? 0 : 1}});
        t.commit();
    } catch (const std::exception &) {
        // The dialog stays open with its ticks as they were, so the operator can press OK again.
        ShowMsg(gridLayoutSaveFailed(), MsgOk, IconStop);
        return false;
    }
    accept();
    return true;
}

} // namespace ly
