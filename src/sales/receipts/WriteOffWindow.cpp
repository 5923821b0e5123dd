/*
 * Shows one customer's open goods lines above the receipts that can pay them, lets the user mark
 * rows and type amounts, and hands both sides to the posting. The two WriteOffSide objects hold
 * the truth: a change goes through their methods, then showSide rewrites the grid from the rows,
 * and the grid text is not read back. Loading starts on the first show, or from setWindowParams
 * when the window is already visible. One line editor serves both grids; editGoods_ and editRow_
 * say which row it stands for, with -1 for no edit.
 */
#include "sales/receipts/WriteOffWindow.h"
#include "core/FieldChecks.h"
#include "core/InputFilters.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "core/SetUpRows.h"
#include "db/Connection.h"
#include "widgets/ActionGuard.h"
#include "widgets/Grid.h"
#include "widgets/Help.h"
#include "widgets/TypedField.h"
#include "widgets/Twips.h"
#include "widgets/WaitWindows.h"
#include "widgets/GridFormatToolbar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace ly {

namespace {

const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

// Zero becomes an empty text, so a row with nothing written off shows a blank cell and opens a
// blank editor.
QString amountText(const Decimal &d) { return d.isZero() ? QString() : d.toString(); }

} // namespace

// Builds and connects the widgets only. No data is read here, because the customer arrives later
// through setWindowParams.
Xs_M_Return::Xs_M_Return(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Xs_M_Return"));
    setWindowTitle(QStringLiteral("回款核销管理"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 640);

    SzToolbar = new QToolBar(this);
    SzToolbar->setObjectName(QStringLiteral("SzToolbar"));
    SzToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const auto &[key, caption] : {std::pair{"qbxz", "全选"}, std::pair{"qbqx", "全消"}, std::pair{"hx", "核销"},
                                       std::pair{"bz", "帮助"}, std::pair{"fh", "退出"}}) {
        QAction *a = SzToolbar->addAction(QString::fromUtf8(caption));
        const QString k = QString::fromLatin1(key);
        // The key doubles as the object name, which is how action() finds the button again.
        a->setObjectName(k);
        // k is captured by value, since the loop's local is gone by the time the action fires.
        connect(a, &QAction::triggered, this, guarded([this, k] { runAction(k); }));
    }
    Custom = new QLabel(this);
    Custom->setObjectName(QStringLiteral("Custom"));
    CxbbGrid = new Grid(this);
    CxbbGrid->setObjectName(QStringLiteral("CxbbGrid"));
    CxbbGrid1 = new Grid(this);
    CxbbGrid1->setObjectName(QStringLiteral("CxbbGrid1"));
    // The toolbars get the addresses of the layout members now; readSetUp fills those layouts
    // later.
    auto *goodsBar = makeGridFormatToolbar(CxbbGrid, QStringLiteral("Xs_M_ReturnConsign"), &goodsLayout_,
                                           GridFormatButtons::All, this);
    goodsBar->setObjectName(QStringLiteral("GsToolbar_0"));
    auto *receiptBar = makeGridFormatToolbar(CxbbGrid1, QStringLiteral("Xs_M_ReturnMoneyHX"), &receiptLayout_,
                                             GridFormatButtons::All, this);
    receiptBar->setObjectName(QStringLiteral("GsToolbar_1"));
    Ydtext = new QLineEdit(this);
    Ydtext->setObjectName(QStringLiteral("Ydtext"));
    // Digits, one point, a leading minus.
    Ydtext->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), Ydtext));
    Ydtext->hide();
    // The editor keeps the editing colour: an amount cell wears it while its
    // amount is out of the total.
    QPalette editing = Ydtext->palette();
    editing.setColor(QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
    Ydtext->setPalette(editing);
    // Enter emits both signals and a loss of focus only the second, so endAmountEdit must bear
    // being called twice for one edit.
    connect(Ydtext, &QLineEdit::returnPressed, this, guarded(this, &Xs_M_Return::endAmountEdit));
    connect(Ydtext, &QLineEdit::editingFinished, this, guarded(this, &Xs_M_Return::endAmountEdit));

    auto *top = new QHBoxLayout;
    top->addWidget(SzToolbar);
    top->addWidget(new QLabel(QStringLiteral("客户:"), this));
    top->addWidget(Custom, 1);
    auto *goodsHead = new QHBoxLayout;
    goodsHead->addStretch();
    goodsHead->addWidget(goodsBar);
    auto *receiptHead = new QHBoxLayout;
    receiptHead->addStretch();
    receiptHead->addWidget(receiptBar);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(goodsHead);
    main->addWidget(CxbbGrid, 3);
    main->addLayout(receiptHead);
    main->addWidget(CxbbGrid1, 2);

    connect(CxbbGrid, &Grid::DblClick, this, guarded([this] { doubleClicked(true); }));
    connect(CxbbGrid1, &Grid::DblClick, this, guarded([this] { doubleClicked(false); }));
}

// Gives null for a key that no button carries.
QAction *Xs_M_Return::action(const QString &key) const
{
    return SzToolbar->findChild<QAction *>(key, Qt::FindDirectChildrenOnly);
}

void Xs_M_Return::setWindowParams(const WriteOffOpen &params)
{
    // A second request while open only brings the window to the front.
    if (loaded_)
        return;
    loaded_ = true;
    customer_ = params.customer.trimmed();
    // A hidden window leaves the loading to showEvent. A visible one may get no further show
    // event, so the loading has to start here.
    if (isVisible())
        setUp_.run(objectName(), [this] { readSetUp(); }, [this] { leaveWithoutSetUp(); });
}

void Xs_M_Return::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events also come when a hidden window returns; the test keeps such a show from
    // rereading the rows and dropping the marks and amounts entered.
    if (!setUp_.tried())
        setUp_.run(objectName(), [this] { readSetUp(); }, [this] { leaveWithoutSetUp(); });
}

// Both layouts are loaded before any row is shown, because showSide looks up its columns in them
// by key.
void Xs_M_Return::readSetUp()
{
    const QString goods = QStringLiteral("Xs_M_ReturnConsign"), receipts = QStringLiteral("Xs_M_ReturnMoneyHX");
    Connection &c = Session::current().DataConnect();
    requireSetUpRows(LoadGridFormat(*CxbbGrid, goods, goodsLayout_), QStringLiteral("Xt_Grid"), goods);
    requireSetUpRows(LoadGridFormat(*CxbbGrid1, receipts, receiptLayout_), QStringLiteral("Xt_Grid"), receipts);
    const QString name =
        c.scalar(QStringLiteral("SELECT CusName FROM Gy_Customer WHERE CusCode = ?"), {customer_}).toString().trimmed();
    WaitScope wait(this);
    goods_.rows = openGoodsLines(c, customer_);
    receipts_.rows = openReceipts(c, customer_);
    Custom->setText(name);
    totalsMarked_[0] = totalsMarked_[1] = false;
    showSide(true);
    showSide(false);
}

// The counterpart of readSetUp: empties both sides and cuts the grids back to their fixed rows, so
// that not even a totals row remains.
void Xs_M_Return::leaveWithoutSetUp()
{
    // Nothing half read stays listed, and nothing is written off from it.
    goods_.rows.clear();
    receipts_.rows.clear();
    Custom->clear();
    Ydtext->hide();
    editRow_ = -1;
    for (Grid *g : {CxbbGrid, CxbbGrid1})
        g->setRows(g->FixedRows());
}

QColor Xs_M_Return::editingColour() const
{
    return Ydtext->palette().color(QPalette::Base);
}

// Rereads the goods side from the database, which drops the marks and amounts entered there; the
// receipts keep theirs.
void Xs_M_Return::FillGoodsGrid()
{
    totalsMarked_[0] = false;
    goods_.rows = openGoodsLines(Session::current().DataConnect(), customer_);
    showSide(true);
}

void Xs_M_Return::FillReceiptGrid()
{
    totalsMarked_[1] = false;
    receipts_.rows = openReceipts(Session::current().DataConnect(), customer_);
    showSide(false);
}

// Rewrites one grid from its side. Row i of the side sits at FixedRows() + i, and doubleClicked
// relies on the same offset to get back to it.
void Xs_M_Return::showSide(bool goodsGrid)
{
    Grid &g = *gridOf(goodsGrid);
    const GridLayout &layout = goodsGrid ? goodsLayout_ : receiptLayout_;
    const WriteOffSide &side = goodsGrid ? goods_ : receipts_;
    // The goods grid has whName in 005, which moves its money columns one key up: the amount is
    // 008 there and 007 for receipts.
    const QString amountKey = goodsGrid ? QStringLiteral("008") : QStringLiteral("007");
    GridRedrawOff off(g);
    // One more row for the totals: with 1 fixed row and 5 lines the grid has 7 rows, the lines at
    // 1 to 5 and the totals at 6.
    g.setRows(g.FixedRows() + int(side.rows.size()) + 1);
    // A key the layout does not have is skipped, so a layout may leave columns out.
    const auto set = [&](int row, const char *key, const QString &text) {
        if (const int c = layout.ColOf(QString::fromLatin1(key)); c >= 0)
            g.setTextMatrix(row, c, text);
    };
    const int height = layout.Settings.DataRowHeight;
    for (int i = 0; i < side.rows.size(); ++i) {
        const WriteOffRow &r = side.rows.at(i);
        const int row = g.FixedRows() + i;
        if (height > 0)
            g.setRowHeight(row, height);
        // Columns 0 and 1 are filled by position, not through the layout's keys.
        g.setTextMatrix(row, 0, QString::number(r.id));
        g.setTextMatrix(row, 1, r.wareCode);
        set(row, "001", QString::number(i + 1));
        set(row, "002", r.chosen ? kTrue : kFalse);
        set(row, "003", r.date.toString(Qt::ISODate));
        set(row, "004", r.number);
        if (goodsGrid) {
            set(row, "005", r.whName);
            set(row, "006", r.whole.toString());
            set(row, "007", r.limit.toString());
            set(row, "008", amountText(r.amount));
            set(row, "009", r.settleAll ? kTrue : kFalse);
        } else {
            set(row, "005", r.whole.toString());
            set(row, "006", r.limit.toString());
            set(row, "007", amountText(r.amount));
        }
    }
    const int total = g.Rows() - 1;
    if (height > 0)
        g.setRowHeight(total, height);
    // Emptied first because only some cells are written below; marks from an earlier ClearAllRows
    // could otherwise stay after totalsMarked_ is reset.
    for (int c = 0; c < g.Cols(); ++c)
        g.setTextMatrix(total, c, QString());
    set(total, "001", QStringLiteral("合计"));
    // Index 0 is goods, 1 receipts. ClearAllRows sets the flags, and they hold until that side's
    // rows are read again.
    if (totalsMarked_[goodsGrid ? 0 : 1]) {
        set(total, "002", kFalse);
        if (goodsGrid)
            set(total, "009", kFalse);
    }
    // The amount under edit is out of the total until the edit ends.
    Decimal sum = side.total();
    // With 100 and 40 chosen and the 40 under edit, the total shows 100. A row not chosen is not
    // in total(), so it must not be subtracted.
    if (editRow_ >= 0 && editGoods_ == goodsGrid && side.isChosen(editRow_))
        sum -= side.rows.at(editRow_).amount;
    if (const int c = layout.ColOf(amountKey); c >= 0)
        g.setTextMatrix(total, c, amountText(sum));
}

void Xs_M_Return::doubleClicked(bool goodsGrid)
{
    if (!setUp_.whole())
        return;
    Grid &g = *gridOf(goodsGrid);
    // From grid row to side row: with 1 fixed row, grid row 3 is index 2. Fixed rows come out
    // negative and the totals row equals rows.size(), so the test below drops both.
    const int row = g.Row() - g.FixedRows();
    const WriteOffSide &side = goodsGrid ? goods_ : receipts_;
    if (row < 0 || row >= side.rows.size())
        return; // a fixed row or the totals row
    const GridLayout &layout = goodsGrid ? goodsLayout_ : receiptLayout_;
    chooseRow(goodsGrid, row, layout.col(g.Col()).Texts.ColIndex.trimmed());
}

// The column key decides: settle-all flips its mark, the amount column opens the editor, and any
// other column toggles the row. startAmountEdit redraws by itself, hence the early return.
void Xs_M_Return::chooseRow(bool goodsGrid, int row, const QString &key)
{
    WriteOffSide &side = goodsGrid ? goods_ : receipts_;
    if (row < 0 || row >= side.rows.size())
        return;
    if (goodsGrid && key == u"009")
        side.flipSettleAll(row);
    else if (key == (goodsGrid ? u"008" : u"007"))
        return startAmountEdit(goodsGrid, row);
    else
        side.toggle(row);
    showSide(goodsGrid);
}

// Negative when the layout has no amount column; callers test for that before touching a cell.
int Xs_M_Return::amountColumn(bool goodsGrid) const
{
    return (goodsGrid ? goodsLayout_ : receiptLayout_).ColOf(goodsGrid ? u"008" : u"007");
}

void Xs_M_Return::startAmountEdit(bool goodsGrid, int row)
{
    const WriteOffSide &side = goodsGrid ? goods_ : receipts_;
    if (row < 0 || row >= side.rows.size())
        return;
    // An edit still open is finished first, while editRow_ and the editor's text still belong to
    // it.
    if (editRow_ >= 0)
        endAmountEdit();
    editGoods_ = goodsGrid;
    editRow_ = row;
    // The amount columns take the account set's amount digits: a figure
    // with more is refused, never cut.
    const AccountSetParams &p = Session::current().params;
    // Integer digits, then decimals: a width of 12 with 2 decimals passes 9 and 2.
    attachDataType(Ydtext, TypeSignedDecimal, p.Int_AmountWidth - p.Int_AmountDecimals - 1, p.Int_AmountDecimals);
    Ydtext->setText(amountText(side.rows.at(row).amount));
    Grid &g = *gridOf(goodsGrid);
    const int col = amountColumn(goodsGrid);
    // Runs after editRow_ is set, so the total already leaves this row out.
    showSide(goodsGrid);
    if (col >= 0) {
        g.setCellBackColor(g.FixedRows() + row, col, editingColour());
        // The editor is a child of the window, not of the grid, so the cell's corner is converted
        // from twips to pixels and then to window coordinates. A column narrower than 60 pixels
        // still gets a 60 pixel editor.
        const QRect cell(g.mapTo(this, QPoint(twipsToPixels(g.CellLeftOf(g.FixedRows() + row, col)),
                                              twipsToPixels(g.CellTopOf(g.FixedRows() + row, col)))),
                         QSize(std::max(60, twipsToPixels(g.ColWidth(col))), 22));
        Ydtext->setGeometry(cell);
    }
    Ydtext->show();
    Ydtext->raise();
    Ydtext->setFocus();
    Ydtext->end(false);
}

void Xs_M_Return::endAmountEdit()
{
    if (editRow_ < 0)
        return;
    // Must come before hide(): hiding the focused editor can emit editingFinished and enter this
    // method again, and the -1 makes that call return at once. It also puts the row back into the
    // total that showSide computes.
    const int row = std::exchange(editRow_, -1);
    Ydtext->hide();
    Grid &g = *gridOf(editGoods_);
    if (const int col = amountColumn(editGoods_); col >= 0)
        g.setCellBackColor(g.FixedRows() + row, col, QColor());
    WriteOffSide &side = editGoods_ ? goods_ : receipts_;
    // A figure its column cannot hold is told, the row left as it was.
    if (figureBeyondColumn(Ydtext->text(), TypeSignedAmount, 0)) {
        // Redrawn although the row is unchanged, because the total still lacks its amount.
        showSide(editGoods_);
        ShowMsg(outOfRangeMessage(), MsgOk, IconStop);
        return;
    }
    // The side may store something other than the typed text: by its declared rules a limit of -50
    // with 20 typed gives -20, and a limit of 100 with 150 gives 100. The redraw shows the stored
    // figure, and comes before the message so the grid is right while that is open.
    const bool ok = side.enterAmount(row, Ydtext->text());
    showSide(editGoods_);
    if (!ok)
        ShowMsg(kWriteOffBadNumber, MsgOk, IconInformation);
}

// Each side is chosen without regard to the other, so the totals may differ, say 300 of goods
// against 200 of receipts; post refuses that until the amounts agree.
void Xs_M_Return::SelectAllRows()
{
    goods_.selectAll();
    receipts_.selectAll();
    showSide(true);
    showSide(false);
}

void Xs_M_Return::ClearAllRows()
{
    // Set before the redraws, since showSide reads the flags to write the marks in the totals row.
    totalsMarked_[0] = totalsMarked_[1] = true;
    goods_.clearAll();
    receipts_.clearAll();
    showSide(true);
    showSide(false);
}

void Xs_M_Return::PostWriteOff()
{
    Session &s = Session::current();
    // The context is filled by position and its year, period and decimals are all int, so a
    // changed field order would still compile. It is built anew for each posting from the
    // session's current values.
    const BillOutcome o = WriteOffPosting(s.DataConnect(), {s.ctx.Str_OperatorName, s.ctx.Dat_BusinessDate, s.ctx.Int_AccYear,
                                                            s.ctx.Int_AccPeriod, s.params.Int_AmountDecimals,
                                                            s.ctx.Str_OperatorCode})
                              .post(customer_, goods_, receipts_);
    // The posted rows stay listed with their marks, so choosing and posting are switched off to
    // keep them from being posted again. After a refusal the buttons stay on and the user can
    // correct the rows.
    if (o) {
        for (const char *key : {"qbxz", "qbqx", "hx"})
            action(QString::fromLatin1(key))->setEnabled(false);
    }
    if (!o.message.isEmpty())
        ShowMsg(o.message, MsgOk, o.icon);
}

void Xs_M_Return::runAction(const QString &key)
{
    // Every toolbar action passes this check first, so what may run before or without a complete
    // setup is decided in one place.
    if (!setUp_.allows(key))
        return;
    if (key == u"qbxz")
        SelectAllRows();
    else if (key == u"qbqx")
        ClearAllRows();
    else if (key == u"hx")
        PostWriteOff();
    else if (key == u"bz")
        ShowHelp();
    else if (key == u"fh")
        close();
}

// Registers a factory, so a window is built only on request; having no parent at first, it relies
// on WA_DeleteOnClose to be freed when closed.
void registerWriteOffWindow(WindowRegistry &registry)
{
    registry.registerKind(Xs_M_ReturnKind, [] { return new Xs_M_Return; }, Placement::Workspace);
}

} // namespace ly
