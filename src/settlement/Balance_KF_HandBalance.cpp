/*
 * Settles picked invoices against picked receipts by hand. The filter dialog feeds
 * BuildManualSettleConditions, whose two conditions narrow what the invoice and receipt pickers
 * list; what is ticked there goes to pickedInvoices and pickedReceiptLines, and
 * LoadSettlementLines rebuilds both grids from them. Goods and receipt lines stand in the upper
 * grid, where wastes are typed, charge lines in the lower one, where their target warehouse and
 * material are chosen. settlement() turns the grids back into a HandSettlement, and SettleByHand
 * hands it to the store. Ids and codes travel in grid columns addressed by position, so filling
 * and reading must agree.
 */
#include "settlement/Balance_KF_HandBalance.h"

#include "core/OperatorReads.h"

#include "core/CodeLookup.h"
#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "core/SetUpRows.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "print/PageSetupWindow.h"
#include "settlement/SettlementBillList.h"
#include "templates/DocumentEntryGrid.h"
#include "templates/GridWindowParts.h"
#include "templates/QueryRanges.h"
#include "widgets/ActionGuard.h"
#include "widgets/ComboLists.h"
#include "widgets/Help.h"
#include "widgets/Twips.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QShowEvent>
#include <QMap>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <set>
#include <tuple>

namespace ly {

namespace {

Connection &conn() { return Session::current().DataConnect(); }

const QColor kTotalsColour(236, 243, 247);
const QString kTotalsCaption = QStringLiteral("合计");
const QString kTotalsTitle = QStringLiteral("合 计");
// The upper grid's columns that are totalled: the quantities 007 and 008, the amounts 011 and 012,
// and the three waste columns. The prices in 009 and 010 are left out, since a sum of prices means
// nothing.
const char16_t *const kTotalledCodes[] = {u"007", u"008", u"011", u"012", u"013", u"014", u"015"};
// The charge lines' own columns keeping the codes of their targets, whose
// names "009" and "010" show.
constexpr int kChargeWarehouseColumn = 4;
constexpr int kChargeMaterialColumn = 5;

// A number as the lists show it: empty when it is 0 or Null.
QString numberText(const RecordSet &rs, int row, int col)
{
    const Decimal v = rs.dec(row, col);
    return v.isZero() ? QString() : v.toString();
}

Decimal cellDecimal(const QString &text) { return Decimal::fromString(text.trimmed()); }

// column LIKE '%value%' OR another LIKE '%value%', as the condition builder writes each.
QueryCondition containsEither(const Dialect &d, const QString &a, const QString &b, const QString &value)
{
    // The brackets keep the OR together once andConditions joins it with other terms, and the
    // arguments follow in the order of their placeholders, those of a before those of b. A
    // supplier typed as 12 finds a code such as S120 as well as a name holding 12.
    const QueryCondition x = QueryConditionBuilder(d, {a}).add(a, QueryCompare::Contains, value).condition();
    const QueryCondition y = QueryConditionBuilder(d, {b}).add(b, QueryCompare::Contains, value).condition();
    return {QStringLiteral("(%1 OR %2)").arg(x.sql, y.sql), x.args + y.args};
}

} // namespace

QueryDialogDesign handBalanceQueryDesign()
{
    // Fields 0 to 4 are read back by index in BuildManualSettleConditions. The supplier has no tag
    // source because its typed text is searched in code and name alike, while the class is matched
    // by the code in its tag.
    QueryDialogDesign d;
    d.name = QStringLiteral("Balance_KF_Query");
    d.fieldGroup = QStringLiteral("KF_HandBalanceQuery");
    d.caption = QStringLiteral("过滤条件");
    d.enterLimit = 30;
    const QueryRange dates{.from = 0, .to = 1, .label = QStringLiteral("日期:"), .toLabel = QStringLiteral("—"),
                           .kind = QueryValueKind::Date, .preset = QueryPreset::BusinessDate,
                           .message = QStringLiteral("查询日期范围应由小到大!")};
    d.fields = dates.fields();
    d.fields += {
        {.index = 2, .label = QStringLiteral("供应商:"), .lookupButtonInDesign = true},
        {.index = 3, .label = QStringLiteral("物料分类:"), .lookupButtonInDesign = true, .source = QueryValueSource::Tag},
        {.index = 4, .label = QStringLiteral("物料编码:"), .lookupButtonInDesign = true},
    };
    d.ranges = {dates.check()};
    return d;
}

namespace {

// A picker of open lines to settle, each shown with its material first
// (002 to 005) and then `more`.
TickPickerDesign settlementPicker(const QString &name, const QString &caption, const QString &gridCode,
                                  const QString &view, const QString &headerField, const QString &lineField,
                                  const QVector<TickColumn> &more)
{
    TickPickerDesign d;
    d.name = name;
    d.caption = caption;
    d.gridCode = gridCode;
    d.view = view;
    d.headerField = headerField;
    d.lineField = lineField;
    d.columns = {{"002", "MNumber"}, {"003", "MName"}, {"004", "Model"}, {"005", "PrimaryUnitName"}};
    d.columns += more;
    return d;
}

} // namespace

TickPickerDesign invoicePickerDesign()
{
    using K = TickColumnKind;
    // The window keeps only the header id of a ticked line, so a tick on one line takes the whole
    // invoice; the group column 007 is the invoice number.
    TickPickerDesign d = settlementPicker(
        QStringLiteral("Balance_KF_Invoice"), QStringLiteral("结算发票"), QStringLiteral("Kf_InvoiceBalance"),
        QStringLiteral("KF_V_BalanceInvoice"), QStringLiteral("InvoiceMainID"), QStringLiteral("InvoiceSubID"),
        {{"006", "SupplierName"}, {"007", "InvoiceNum"}, {"008", "InvoiceDate", K::Date}, {"009", "Quantity", K::Number},
         {"010", "PriceBb", K::Number}, {"011", "TotalMoneyBb", K::Number}, {"012", "IsCharge"}});
    d.groupCode = QStringLiteral("007");
    return d;
}

TickPickerDesign receiptPickerDesign()
{
    using K = TickColumnKind;
    TickPickerDesign d = settlementPicker(
        QStringLiteral("Balance_KF_InOut"), QStringLiteral("结算入库单"), QStringLiteral("Kf_InOutBalance"),
        QStringLiteral("KF_V_BalanceInOut"), QStringLiteral("InOutMainId"), QStringLiteral("InOutSubId"),
        {{"006", "WhName"}, {"007", "SupplierName"}, {"008", "BillNum"}, {"009", "BillDate", K::Date},
         {"010", "FactReceiptQuan", K::Number}, {"011", "Price", K::Number}, {"012", "EMoney", K::Number}});
    d.cancelCaption = QStringLiteral("取消(C)");
    return d;
}

// Builds the widgets, wires the events and sets the starting conditions; the grid layouts and the
// type list wait for showEvent, as reading them can fail and then the window has to be left blank.
// The session must already have its connection, because the last call asks it for the dialect.
Balance_KF_HandBalance::Balance_KF_HandBalance(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Balance_KF_HandBalance"));
    setWindowTitle(QStringLiteral("手工结算"));
    resize(twipsToPixels(10080), twipsToPixels(6315));
    setHelpContext(this, 1215002);

    SzToolbar1 = new QToolBar(this);
    SzToolbar1->setObjectName(QStringLiteral("SzToolbar1"));
    const struct {
        const char *key;
        const char *caption;
        const char *tip;
    } buttons[] = {{"ymsz", "设置", "打印页面设置"}, {"dy", "打印", ""}, {"yl", "预览", ""},
                   {"gl", "过滤", ""},            {"rkd", "入库单", "选择入库单"}, {"fp", "发票", "选择发票"},
                   {"js", "结算", ""},            {"bz", "帮助", ""}, {"fh", "退出", ""}};
    for (const auto &b : buttons) {
        QAction *a = SzToolbar1->addAction(QString::fromUtf8(b.caption));
        a->setObjectName(QString::fromLatin1(b.key));
        if (*b.tip)
            a->setToolTip(QString::fromUtf8(b.tip));
        const QString key = QString::fromLatin1(b.key);
        connect(a, &QAction::triggered, this, [this, key] { toolbarAction(key); });
    }
    SzToolbar1->move(0, 0);
    SzToolbar1->adjustSize();

    Label1 = new QLabel(QStringLiteral("结算汇总:"), this);
    Label1->move(twipsToPixels(120), twipsToPixels(500));
    Label2 = new QLabel(QStringLiteral("结算类型:"), this);
    Label2->move(twipsToPixels(6400), twipsToPixels(500));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(twipsToPixels(7400), twipsToPixels(450), twipsToPixels(2500), twipsToPixels(300));
    BanlGrid1 = new Grid(this);
    BanlGrid1->setObjectName(QStringLiteral("BanlGrid1"));
    BanlGrid1->Move(120, 800, 9840, 2900);
    Label3 = new QLabel(QStringLiteral("结算费用汇总:"), this);
    Label3->move(twipsToPixels(120), twipsToPixels(3800));
    Label4 = new QLabel(QStringLiteral("费用分摊方式:"), this);
    Label4->move(twipsToPixels(5600), twipsToPixels(3800));
    Option1 = new QRadioButton(QStringLiteral("按数量分摊"), this);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option1->move(twipsToPixels(6900), twipsToPixels(3780));
    Option2 = new QRadioButton(QStringLiteral("按金额分摊"), this);
    Option2->setObjectName(QStringLiteral("Option2"));
    Option2->move(twipsToPixels(8400), twipsToPixels(3780));
    BanlGrid2 = new Grid(this);
    BanlGrid2->setObjectName(QStringLiteral("BanlGrid2"));
    BanlGrid2->Move(120, 4100, 9840, 1800);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(twipsToPixels(120), twipsToPixels(6000), twipsToPixels(9840), twipsToPixels(250));
    ProgressBar1->setValue(0);
    ProgressBar1->hide(); // shown while a settle runs
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, &Balance_KF_HandBalance::BuildManualSettleConditions);
    Timer2 = new QTimer(this);
    Timer2->setSingleShot(true);
    Timer2->setInterval(1);
    connect(Timer2, &QTimer::timeout, this, &Balance_KF_HandBalance::LoadSettlementLines);

    charges = new EntryGrid(BanlGrid2, this);
    charges->fixedRows = true;
    charges->checkCell = [this](int row, int col) { return checkChargeCell(row, col); };
    // The targets show their names; the codes kept beside them start F2.
    charges->keepCodeIn(QStringLiteral("009"), kChargeWarehouseColumn);
    charges->keepCodeIn(QStringLiteral("010"), kChargeMaterialColumn);
    // 结算 confirms the targets the cells' checks confirmed.
    charges->confirmKeptIn(QStringLiteral("009"),
                           [] { return chargeWarehouseRule(Session::current().ctx.Str_OperatorCode); });
    charges->confirmKeptIn(QStringLiteral("010"), &chargeMaterialRule);
    // The charge targets' lookups list what the operator may use, as every
    // lookup but the calendar does (his warehouses, say).
    charges->lookupQuery = [this](int col) {
        const GridColumn &c = charges->layout.col(col);
        if (lookupKindOf(c.Specs.Help_Type) == LookupKind::Calendar)
            return StoredQuery{};
        return GetHelpFilter(conn(), c.Texts.Help_Code, QStringLiteral("czybm"), Session::current().ctx.Str_OperatorCode);
    };

    // Wastes are typed into the goods lines' cells themselves.
    connect(BanlGrid1, &Grid::KeyPress, this, &Balance_KF_HandBalance::onTopKey);
    connect(BanlGrid1, &Grid::EnterCell, this, [this] { editStarted_ = false; });
    // Row and Col must still point to the cell being left when this runs, because afterTopEdit
    // finds the edited cell through them.
    connect(BanlGrid1, &Grid::LeaveCell, this, &Balance_KF_HandBalance::afterTopEdit);
    connect(BanlGrid1, &Grid::LostFocus, this, &Balance_KF_HandBalance::UpdateMaterialTotals);

    // No filter dialog exists yet, so both conditions start empty and the pickers list without a
    // filter until 过滤 is confirmed.
    BuildManualSettleConditions();
}

Balance_KF_HandBalance::~Balance_KF_HandBalance() = default;

void Balance_KF_HandBalance::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The set-up is read at the first showing and not again while it is marked as tried;
    // closeEvent forgets one that was not read whole, which makes the next showing try again. The
    // second function is for a failed reading and empties the window.
    if (!setUp_.tried())
        setUp_.run(objectName(), [this] { readSetUp(); }, [this] { leaveWithoutSetUp(); });
}

// Loads both grid layouts and the settlement types. topLayout must be filled before lines are
// loaded, since LoadSettlementLines finds its columns there by code; each grid is then cut back to
// its fixed rows, so the lists start empty.
void Balance_KF_HandBalance::readSetUp()
{
    const QString top = QStringLiteral("KF_HandBalanceTop"), bottom = QStringLiteral("KF_HandBalanceBottom");
    requireSetUpRows(LoadGridFormat(*BanlGrid1, top, topLayout), QStringLiteral("Xt_Grid"), top);
    BanlGrid1->setRows(BanlGrid1->FixedRows());
    requireSetUpRows(charges->load(bottom), QStringLiteral("Xt_Grid"), bottom);
    charges->clearRows();
    FillComboList(conn(), *Combo1, QStringLiteral("KF_BalanceType"), QString(), false);
}

void Balance_KF_HandBalance::leaveWithoutSetUp()
{
    charges->HideCellEditors();
    BanlGrid1->setRows(BanlGrid1->FixedRows());
    charges->clearRows();
    Combo1->clear();
    pickedInvoices.clear();
    pickedReceiptLines.clear();
}

// Made at first use and kept while the window is open, so the filter's entries last from one use
// to the next. query_ must read null once closeEvent has deleted the dialog, or a dead pointer
// would be returned; the two pickers below follow the same pattern.
QueryDialog *Balance_KF_HandBalance::queryDialog()
{
    if (!query_)
        query_ = new QueryDialog(handBalanceQueryDesign(), this);
    return query_;
}

TickPicker *Balance_KF_HandBalance::invoicePicker()
{
    if (!invoices_)
        invoices_ = new TickPicker(invoicePickerDesign(), this);
    return invoices_;
}

TickPicker *Balance_KF_HandBalance::receiptPicker()
{
    if (!receipts_)
        receipts_ = new TickPicker(receiptPickerDesign(), this);
    return receipts_;
}

void Balance_KF_HandBalance::closeEvent(QCloseEvent *event)
{
    // The dialog and the pickers go with the window: the next opening lists afresh.
    for (QDialog *d : {static_cast<QDialog *>(query_.data()), static_cast<QDialog *>(invoices_.data()),
                       static_cast<QDialog *>(receipts_.data())})
        delete d;
    // A set-up that could not be read whole is read again at the next opening.
    if (!setUp_.whole())
        setUp_.forget();
    QWidget::closeEvent(event);
}

void Balance_KF_HandBalance::toolbarAction(const QString &key)
{
    // Nothing is filtered, picked, settled or printed from a window left blank.
    if (!setUp_.allows(key))
        return;
    // An editor left open with nothing in it is closed before the action; one holding text stays,
    // and 结算 has to finish it through FinishCellEdit, which stops the settlement when the entry is
    // not accepted.
    if (charges->Ydtext->isVisible() && charges->Ydtext->text().trimmed().isEmpty())
        charges->HideCellEditors();
    try {
        if (key == u"gl") {
            // Accepting the filter rebuilds the conditions but leaves the grids alone: the new
            // conditions take effect when a picker loads next.
            if (execModal(*queryDialog()) == QDialog::Accepted)
                BuildManualSettleConditions();
        } else if (key == u"rkd") {
            TickPicker *p = receiptPicker();
            // The condition is set before LoadLines so that the list matches the latest filter.
            // Cancelling returns before the old picks are cleared, so picks and grids stay as they
            // were.
            p->Now_FilterCondition = Str_ReceiptCondi;
            p->LoadLines();
            if (execModal(*p) != QDialog::Accepted)
                return;
            pickedReceiptLines.clear();
            for (const TickedLine &t : p->ticked())
                pickedReceiptLines.append({t.header, int(t.line)});
            LoadSettlementLines();
        } else if (key == u"fp") {
            TickPicker *p = invoicePicker();
            p->Now_FilterCondition = Str_InvoiceCondi;
            p->LoadLines();
            if (execModal(*p) != QDialog::Accepted)
                return;
            pickedInvoices.clear();
            for (const TickedLine &t : p->ticked())
                if (!pickedInvoices.contains(t.header))
                    pickedInvoices.append(t.header);
            LoadSettlementLines();
        } else if (key == u"js") {
            if (charges->FinishCellEdit())
                SettleByHand();
        } else if (key == u"ymsz" || key == u"dy" || key == u"yl") {
            auto *setup = findChild<DY_Dyymsz *>();
            if (!setup)
                setup = new DY_Dyymsz(QStringLiteral("KF_HandBalance"), this);
            // Settings that could not be read print nothing (the operator
            // was told); the next use reads them again.
            if (!setup->setUpWhole()) {
                delete setup;
                return;
            }
            if (key == u"ymsz")
                execModal(*setup);
            else
                printGridWindow(*BanlGrid1, *setup, QStringLiteral("手工结算列表"), key == u"yl", this,
                                {ReportLine{QString(), 0}}); // one blank line under the title, as the lists print
        } else if (key == u"bz") {
            ShowHelp();
        } else if (key == u"fh") {
            close();
        }
    } catch (const SettlementRefused &e) {
        ShowMsg(e.message(), MsgOk, IconStop);
    } catch (const std::exception &e) {
        ShowMsg(caughtFailureMessage(QStringLiteral("manual settlement: ") + key, e), MsgOk, IconStop);
    }
}

// Turns the filter entries into two conditions, one in the invoice view's column names and one in
// the receipt view's, so both pickers are narrowed alike: a first date bounds InvoiceDate on one
// side and BillDate on the other. Empty entries add nothing, and without a filter dialog both
// conditions come out empty.
void Balance_KF_HandBalance::BuildManualSettleConditions()
{
    Timer1->stop();
    const Dialect &d = conn().dialect();
    QueryCondition invoices, receipts;
    if (query_) {
        const QString from = query_->text(0), to = query_->text(1), supplier = query_->text(2),
                      sort = query_->tag(3), material = query_->text(4);
        const auto both = [&](const QString &invoiceColumn, const QString &receiptColumn, QueryCompare compare,
                              const QString &value, QueryValueKind kind = QueryValueKind::Text) {
            invoices = andConditions(
                invoices, QueryConditionBuilder(d, {invoiceColumn}).add(invoiceColumn, compare, value, kind).condition());
            receipts = andConditions(
                receipts, QueryConditionBuilder(d, {receiptColumn}).add(receiptColumn, compare, value, kind).condition());
        };
        if (!from.isEmpty())
            both(QStringLiteral("InvoiceDate"), QStringLiteral("BillDate"), QueryCompare::AtLeast, from, QueryValueKind::Date);
        if (!to.isEmpty())
            both(QStringLiteral("InvoiceDate"), QStringLiteral("BillDate"), QueryCompare::AtMost, to, QueryValueKind::Date);
        if (!supplier.isEmpty()) {
            const QueryCondition c = containsEither(d, QStringLiteral("SupplierCode"), QStringLiteral("SupplierName"), supplier);
            invoices = andConditions(invoices, c);
            receipts = andConditions(receipts, c);
        }
        // The shown text decides whether the class counts and the tag supplies the code; the
        // prefix match takes longer codes too, so 01 also finds 0102.
        if (!query_->text(3).isEmpty())
            both(QStringLiteral("InvSortcode"), QStringLiteral("InvSortcode"), QueryCompare::Prefix, sort);
        if (!material.isEmpty())
            both(QStringLiteral("MNumber"), QStringLiteral("MNumber"), QueryCompare::Contains, material);
    }
    Str_InvoiceCondi = invoices;
    Str_ReceiptCondi = receipts;
}

// Rebuilds both grids from the picks, whichever of the two kinds was just changed. Wastes and
// charge targets entered before are not carried over, as the rows are made anew. Lines are
// gathered first and put into the grids after sorting, because the two queries deliver receipts
// and invoices apart.
void Balance_KF_HandBalance::LoadSettlementLines()
{
    Timer2->stop();
    if (!setUp_.whole())
        return;
    charges->HideCellEditors();
    BanlGrid1->setRows(BanlGrid1->FixedRows());
    charges->clearRows();

    struct Line {
        QString material;
        int isInvoice = 0;
        long long mainId = 0;
        long long subId = 0;
        int charge = 0;
        QMap<QString, QString> cells; // by column code
    };
    QVector<Line> lines;
    Connection &c = conn();
    std::set<long long> receiptIds;
    std::set<std::pair<long long, long long>> receiptLines;
    for (const ReceiptLineId &id : pickedReceiptLines) {
        receiptIds.insert(id.receipt);
        receiptLines.insert({id.receipt, id.line});
    }
    // Reads whole receipts by header id and then keeps the picked lines by their pair of ids, as
    // the line id alone does not say which receipt is meant.
    queryByIds(c,
               QStringLiteral("SELECT InOutMainId, InOutSubId, MNumber, MName, Model, PrimaryUnitName, BillNum, "
                              "FactReceiptQuan, Price, EMoney FROM KF_V_BalanceInOut WHERE InOutMainId IN %1"),
               receiptIds, [&](const RecordSet &rs, int i) {
                   const long long mainId = rs.toInt64(i, 0), subId = rs.toInt64(i, 1);
                   if (!receiptLines.count({mainId, subId}))
                       return;
                   Line l{rs.text(i, 2).trimmed(), 0, mainId, subId, 0, {}};
                   // Receipts fill 005, 007, 009 and 011, goods lines of invoices 006, 008, 010
                   // and 012, so number, quantity, price and amount of the two kinds have columns
                   // of their own and are totalled apart.
                   l.cells = {{"001", l.material},         {"002", rs.text(i, 3).trimmed()},
                              {"003", rs.text(i, 4).trimmed()}, {"004", rs.text(i, 5).trimmed()},
                              {"005", rs.text(i, 6).trimmed()}, {"007", numberText(rs, i, 7)},
                              {"009", numberText(rs, i, 8)},    {"011", numberText(rs, i, 9)}};
                   lines.append(l);
               });
    const std::set<long long> invoiceIds(pickedInvoices.begin(), pickedInvoices.end());
    queryByIds(c,
               QStringLiteral("SELECT InvoiceMainID, InvoiceSubID, MNumber, MName, Model, PrimaryUnitName, InvoiceNum, "
                              "Quantity, PriceBb, TotalMoneyBb, IsCharge, SupplierName FROM KF_V_BalanceInvoice "
                              "WHERE InvoiceMainID IN %1"),
               invoiceIds, [&](const RecordSet &rs, int i) {
                   // Whether a line is goods or a charge decides which grid it enters, so one
                   // whose IsCharge is Null or neither 0 nor 1 is left out.
                   if (rs.isNull(i, 10))
                       return;
                   const int charge = int(rs.toInt64(i, 10));
                   if (charge != 0 && charge != 1)
                       return;
                   Line l{rs.text(i, 2).trimmed(), 1, rs.toInt64(i, 0), rs.toInt64(i, 1), charge, {}};
                   const QString name = rs.text(i, 3).trimmed(), model = rs.text(i, 4).trimmed(),
                                 unit = rs.text(i, 5).trimmed(), number = rs.text(i, 6).trimmed();
                   if (charge == 0)
                       l.cells = {{"001", l.material}, {"002", name},   {"003", model},
                                  {"004", unit},       {"006", number}, {"008", numberText(rs, i, 7)},
                                  {"010", numberText(rs, i, 8)}, {"012", numberText(rs, i, 9)}};
                   else
                       l.cells = {{"001", l.material}, {"002", name},   {"003", model},
                                  {"004", unit},       {"005", number}, {"006", numberText(rs, i, 7)},
                                  {"007", numberText(rs, i, 9)}, {"008", rs.text(i, 11).trimmed()}};
                   lines.append(l);
               });
    // By material, its receipt lines above its invoice lines, each kind in id order.
    std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) {
        // The tie compares from left to right: receipt line (A, 0, 9, 1) comes before invoice line
        // (A, 1, 3, 1) although 3 is less than 9.
        return std::tie(a.material, a.isInvoice, a.mainId, a.subId) < std::tie(b.material, b.isInvoice, b.mainId, b.subId);
    });

    GridRedrawOff off(*BanlGrid1);
    const int topHeight = topLayout.Settings.DataRowHeight;
    for (const Line &l : lines) {
        // Receipt lines pass here too, as their charge is 0. Columns 0 to 3 are written by
        // position, for goodsLine and settlement() to read; the others are looked up by code and
        // skipped where the layout has no such column.
        if (l.charge == 0) {
            const int row = BanlGrid1->AddItem();
            BanlGrid1->setTextMatrix(row, 0, l.material);
            BanlGrid1->setTextMatrix(row, 1, QString::number(l.isInvoice));
            BanlGrid1->setTextMatrix(row, 2, QString::number(l.mainId));
            BanlGrid1->setTextMatrix(row, 3, QString::number(l.subId));
            for (auto it = l.cells.begin(); it != l.cells.end(); ++it) {
                const int col = topLayout.ColOf(it.key());
                if (col >= 0)
                    BanlGrid1->setTextMatrix(row, col, it.value());
            }
            if (topHeight > 0)
                BanlGrid1->setRowHeight(row, topHeight);
        } else {
            const int row = charges->appendLine();
            BanlGrid2->setTextMatrix(row, 1, QStringLiteral("1"));
            BanlGrid2->setTextMatrix(row, 2, QString::number(l.mainId));
            BanlGrid2->setTextMatrix(row, 3, QString::number(l.subId));
            for (auto it = l.cells.begin(); it != l.cells.end(); ++it)
                charges->setCell(row, it.key(), it.value());
        }
    }
    charges->Bl_CellChecked = true;
    charges->Bl_RowChecked = true;
    UpdateMaterialTotals();
}

// Runs after loading, after an accepted waste entry and when the grid loses focus, so the totals
// follow what was typed. Total rows stand among the lines, which is why code walking the grid has
// to test IsSubtotal.
void Balance_KF_HandBalance::UpdateMaterialTotals()
{
    Grid &g = *BanlGrid1;
    if (g.Rows() <= g.FixedRows())
        return;
    GridRedrawOff off(g);
    for (const char16_t *code : kTotalledCodes) {
        const int col = topLayout.ColOf(code);
        if (col >= 0)
            g.Subtotal(0, col, kTotalsCaption, kTotalsColour);
    }
    // A second pass is needed because the total rows are there once Subtotal has run; it blanks
    // zero totals, as numberText does for lines, and writes the title into column 001.
    for (int r = g.FixedRows(); r < g.Rows(); ++r) {
        if (!g.IsSubtotal(r))
            continue;
        for (const char16_t *code : kTotalledCodes) {
            const int col = topLayout.ColOf(code);
            if (col >= 0 && cellDecimal(g.TextMatrix(r, col)).isZero())
                g.setTextMatrix(r, col, QString());
        }
        const int title = topLayout.ColOf(u"001");
        if (title >= 0)
            g.setTextMatrix(r, title, kTotalsTitle);
    }
}

// Wastes belong to the goods lines of invoices, marked 1 in column 1; receipts are marked 0. The
// earlier tests shut out headings and total rows and keep the row in range before its text is
// read.
bool Balance_KF_HandBalance::goodsLine(int row) const
{
    return row >= BanlGrid1->FixedRows() && row < BanlGrid1->Rows() && !BanlGrid1->IsSubtotal(row) &&
           BanlGrid1->TextMatrix(row, 1).trimmed() == u"1";
}

// ColOf can answer a negative number for a code the layout lacks; without the first test a
// negative col could match it and pass as a waste column.
bool Balance_KF_HandBalance::wasteCol(int col) const
{
    return col >= 0 && (col == topLayout.ColOf(u"013") || col == topLayout.ColOf(u"014") || col == topLayout.ColOf(u"015"));
}

// Edits the cell's text key by key, without an editor control, and sets key to 0 on every path,
// leaving the grid no key to handle. With 12 in the cell, the keys 5, point and 3 give 5, then 5.
// and then 5.3; Backspace as the first key gives 1 instead, as it works on the old text. A minus
// is taken as the first character, though not in 014.
void Balance_KF_HandBalance::onTopKey(KeyCode &key)
{
    Grid &g = *BanlGrid1;
    const int row = g.Row(), col = g.Col();
    if (key == 13) {
        afterTopEdit();
        key = 0;
        return;
    }
    if (!goodsLine(row) || !wasteCol(col)) {
        key = 0;
        return;
    }
    // A first key replaces the cell's text, as the grid's own editor does.
    QString text = editStarted_ ? g.TextMatrix(row, col) : QString();
    const bool signedCol = col != topLayout.ColOf(u"014");
    if (key == KeyBackspace) {
        text = g.TextMatrix(row, col);
        text.chop(1);
    } else if (key >= U'0' && key <= U'9') {
        text += QChar(char16_t(key));
    } else if (key == U'.' && !text.contains(u'.')) {
        text += u'.';
    } else if (key == U'-' && signedCol && text.isEmpty()) {
        text += u'-';
    } else {
        key = 0;
        return;
    }
    key = 0;
    editStarted_ = true;
    g.setTextMatrix(row, col, text);
}

// Called by Enter and on leaving a cell; away from a goods line's waste columns it changes no
// text. A figure beyond the column's type or length stays in the cell after its message and the
// totals are not renewed, while a zero is blanked, so an entered 0 and an empty cell look alike.
void Balance_KF_HandBalance::afterTopEdit()
{
    Grid &g = *BanlGrid1;
    const int row = g.Row(), col = g.Col();
    editStarted_ = false;
    if (!goodsLine(row) || !wasteCol(col))
        return;
    // Beyond its column it is told here, and the settlement refuses it too.
    const ColSpecs &spec = topLayout.col(col).Specs;
    if (figureBeyondColumn(g.TextMatrix(row, col), spec.Text_Data_Type, spec.Text_Int_Length)) {
        ShowMsg(outOfRangeMessage(), MsgOk, IconStop);
        return;
    }
    if (cellDecimal(g.TextMatrix(row, col)).isZero())
        g.setTextMatrix(row, col, QString());
    UpdateMaterialTotals();
}

// Resolves a target given as code or name, then writes the code to its kept column and the name to
// the shown one; settlement() reads the code. Clearing the cell clears both, so no old code stays
// behind an empty cell. Columns other than 009 and 010 pass without a check.
CellCheck Balance_KF_HandBalance::checkChargeCell(int row, int col)
{
    Grid &g = *BanlGrid2;
    // A cell filled by its lookup is checked by the code of the row picked.
    const QString text = charges->keptCode(row, col).value_or(g.TextMatrix(row, col).trimmed());
    const bool warehouse = col == charges->colOf(u"009");
    if (!warehouse && col != charges->colOf(u"010"))
        return CellCheck::passed();
    const int keyPos = warehouse ? kChargeWarehouseColumn : kChargeMaterialColumn;
    if (text.isEmpty()) {
        g.setTextMatrix(row, keyPos, QString());
        g.setTextMatrix(row, col, QString());
        return CellCheck::passed();
    }
    // The CASE puts an exact code match first: if 01 is the code of one warehouse and the name of
    // another, row 0 is the one with that code. Warehouses are read within the session's range; a
    // target material must not itself be a charge, hence IsCharge = 0.
    const RecordSet rs =
        warehouse ? readWithinRange(conn(),
                                    {QStringLiteral("SELECT WhCode, WhName FROM Gy_V_Warehouse WHERE WhCode = ? OR WhName = ? "
                                                    "ORDER BY CASE WHEN WhCode = ? THEN 0 ELSE 1 END, WhCode"),
                                     {text, text, text}},
                                    sessionRange(ReadPurpose::Take))
                  : conn().query(QStringLiteral("SELECT MNumber, MName FROM Gy_Material WHERE IsCharge = 0 "
                                                "AND (MNumber = ? OR MName = ?) "
                                                "ORDER BY CASE WHEN MNumber = ? THEN 0 ELSE 1 END, MNumber"),
                                 {text, text, text});
    if (rs.recordCount() == 0)
        return CellCheck::refused(warehouse ? kChargeWarehouseMissing : kChargeMaterialMissing);
    g.setTextMatrix(row, keyPos, rs.text(0, 0).trimmed());
    g.setTextMatrix(row, col, rs.text(0, 1).trimmed());
    return CellCheck::passed();
}

HandSettlement Balance_KF_HandBalance::settlement() const
{
    HandSettlement s;
    s.type = Combo1->currentText().trimmed();
    // Neither button is checked when the window is built, so None means that the operator has not
    // chosen a way to share out the charges.
    s.allocation = Option1->isChecked()   ? ChargeAllocation::ByQuantity
                   : Option2->isChecked() ? ChargeAllocation::ByAmount
                                          : ChargeAllocation::None;
    const Grid &g = *BanlGrid1;
    const auto at = [&](int row, const char16_t *code) {
        return cellDecimal(g.TextMatrix(row, topLayout.ColOf(code)));
    };
    // What the operator typed goes to the store as typed, which reads it exactly.
    const auto typed = [&](int row, const char16_t *code) { return g.TextMatrix(row, topLayout.ColOf(code)).trimmed(); };
    for (int r = g.FixedRows(); r < g.Rows(); ++r) {
        if (g.IsSubtotal(r))
            continue;
        // Column 1 sorts the rows: 1 is a goods line of an invoice, 0 a receipt line. Goods take
        // their quantity from 008, receipts theirs from 007.
        const QString kind = g.TextMatrix(r, 1).trimmed();
        const long long mainId = g.TextMatrix(r, 2).toLongLong();
        const int subId = g.TextMatrix(r, 3).toInt();
        const QString material = g.TextMatrix(r, 0).trimmed();
        if (kind == u"1")
            s.goods.append({mainId, subId, material, at(r, u"008"), typed(r, u"013"), typed(r, u"014"), typed(r, u"015")});
        else if (kind == u"0")
            s.receipts.append({{mainId, subId}, material, at(r, u"007")});
    }
    const Grid &c = *BanlGrid2;
    for (int r = c.FixedRows(); r < c.Rows(); ++r) {
        if (c.TextMatrix(r, 1).trimmed() != u"1")
            continue;
        s.charges.append({c.TextMatrix(r, 2).toLongLong(), c.TextMatrix(r, 3).toInt(),
                          c.TextMatrix(r, kChargeWarehouseColumn).trimmed(), c.TextMatrix(r, kChargeMaterialColumn).trimmed()});
    }
    // Only a charge settled by itself books to its targets: a general
    // charge's lone warehouse or material goes nowhere, and is not asked for.
    for (KeptColumnRows &column : charges->keptRows()) {
        // cell.first is a line number, which rowOfLine turns into a grid row. A charge with
        // warehouse W1 and no material loses W1 from the cells to confirm but still goes to the
        // store among the charges.
        column.cells.removeIf([&](const std::pair<int, QString> &cell) {
            const int row = charges->rowOfLine(cell.first);
            return c.TextMatrix(row, kChargeWarehouseColumn).trimmed().isEmpty() ||
                   c.TextMatrix(row, kChargeMaterialColumn).trimmed().isEmpty();
        });
        if (!column.cells.isEmpty())
            s.kept.columns << std::move(column);
    }
    return s;
}

void Balance_KF_HandBalance::SettleByHand()
{
    const HandSettlement s = settlement();
    HandSettlementStore store(conn(), settlementSessionContext());
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    // The outcome tests as true on success and may carry a message either way, so the message is
    // shown before the result is looked at.
    const BillOutcome o = store.settle(s);
    ProgressBar1->setValue(o ? 100 : 0);
    ProgressBar1->hide();
    if (!o.message.isEmpty())
        ShowMsg(o.message, MsgOk, o.icon);
    if (!o) {
        // A target gone: the cursor on its cell, for the operator to mend.
        if (o.focus == BillOutcome::LineCell) {
            // o.line is a line number of the charge grid and o.column a column code; both are
            // mapped to grid positions first, and a code the layout lacks leaves the cursor where
            // it is.
            const int col = charges->colOf(o.column);
            if (col >= 0) {
                charges->selectQuietly(charges->rowOfLine(o.line), col);
                BanlGrid2->setFocus(Qt::OtherFocusReason);
            }
        }
        return;
    }
    // Reached on success: after a failure the lines stay for correction, while here the settled
    // ones are cleared from both grids.
    charges->HideCellEditors();
    BanlGrid1->setRows(BanlGrid1->FixedRows());
    charges->clearRows();
}

} // namespace ly
