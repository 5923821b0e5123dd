/*
 * Builds the receipt list, its query dialog and the purchase receipt chooser used for write-offs.
 * The dialog turns its fields into conditions on view alias `a`, queryRows runs them, and clicks
 * on the resulting rows select them for a write-off. ownAction takes the codes of the selected
 * rows through choiceParams to the chooser, gets back keys of purchase lines, and gives those to
 * PurchaseLineWriteOffStore to write off or undo. Selection in both grids goes through the same
 * helpers, which keep it in the row's data. Opening a document goes to the base list, and deleting
 * goes through MaterialReceiptStore.
 */
#include "warehouse/material-receipt/MaterialReceiptList.h"

#include "core/PeriodChecks.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "templates/QueryRanges.h"
#include "warehouse/material-receipt/MaterialReceipt.h"
#include "warehouse/posting/WarehouseDocumentState.h"
#include "warehouse/posting/WarehouseQueryFields.h"
#include "widgets/WindowRegistry.h"

#include <QCheckBox>
#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace ly {

namespace {

// The list's constructor puts these words in place of the store's kMaterialReceiptAuditedOrPosted:
// the store's text speaks of changing and deleting, while the list only deletes.
const QString kListAudited = QStringLiteral("材料入库单已审核或记帐,不能删除!");

// The colours of a row picked in a list-box-like grid.
const QColor kSelectedRow(0, 0, 128);
const QColor kSelectedText(255, 255, 255);

// The selection is read from the row's data, never from its colours, so the colours can change
// without altering what a write-off picks up.
bool rowSelected(const Grid &g, int row) { return g.RowData(row).toBool(); }

// Sets data and colours together; write a selection through here alone, or the two drift apart.
void selectRow(Grid &g, int row, bool selected)
{
    // Header rows and row numbers outside the grid are ignored, so callers may pass a number
    // unchecked.
    if (row < g.FixedRows() || row >= g.Rows())
        return;
    g.setRowData(row, selected);
    // Deselecting hands over a default QColor, which is an invalid colour and not black: the row
    // is left with no colour of its own.
    g.setRowBackColor(row, selected ? kSelectedRow : QColor());
    g.setRowForeColor(row, selected ? kSelectedText : QColor());
}

// A click on a data row selects or deselects it; the others stay as they are.
void selectByClicks(Grid *g, QObject *owner)
{
    // `owner` is the connection's context object, so the handler is dropped when the window goes
    // and the captured grid pointer is not used after it.
    QObject::connect(g, &Grid::Click, owner, [g] {
        const int row = g->MouseRow();
        // Tested here although selectRow tests it too: rowSelected is evaluated first and would
        // read the data of a row that is not there when the click lands on a heading or below the
        // last row.
        if (row >= g->FixedRows() && row < g->Rows())
            selectRow(*g, row, !rowSelected(*g, row));
    });
}

} // namespace

// --- the query dialog ------------------------------------------------------------

QueryDialogDesign KF_FrmMateInCxtj::queryDesign()
{
    // The columns are written with the prefix `a.` because queryRows names the view `KF_V_MateIn
    // a`; the alias must change in both places or in neither.
    QueryDialogDesign d = listQueryDesign(
        QStringLiteral("KF_FrmMateInCxtj"), QStringLiteral("KF_MateIncxtj"), QStringLiteral("材料入库单列表查询条件"),
        {QStringLiteral("a.BillDate"), QStringLiteral("a.BillNum"), QStringLiteral("a.WhCode"),
         QStringLiteral("a.InvoiceNum"), QStringLiteral("a.DeptCode"), QStringLiteral("a.InvSortCode"),
         QStringLiteral("a.MNumber"), QStringLiteral("a.FactReceiptQuan"), QStringLiteral("a.EMoney"),
         QStringLiteral("a.KFChecker")});
    // Only the first field of each range is named. The Field enum keeps each To directly behind
    // its From, for example DateFrom 0 and DateTo 1, or QuantityFrom 11 and QuantityTo 12.
    const ListQueryRanges r(DateFrom, QStringLiteral("单据日期:"), QStringLiteral("查询订单日期范围应由小到大!"), NumberFrom,
                            AmountFrom, QStringLiteral("a.EMoney"), QuantityFrom, QStringLiteral("a.FactReceiptQuan"));
    // The warehouse and the invoice add their terms in addConditionTerms.
    const QueryStockFields stock{.warehouse = Warehouse, .materialClass = MaterialClass, .material = Material,
                                 .warehouseColumn = QStringLiteral("a.WhCode"),
                                 .warehouseCompare = QueryCompare::None};
    // The fields stand in the order of the Field enum: dates 0 and 1, numbers 2 and 3, warehouse
    // 4, invoice 5, and so on to the quantities 11 and 12. The invoice field names no column, so
    // it yields no term from the design.
    d.fields = queryFields(
        r.dates, r.numbers, stock.warehouseField(),
        QueryFieldDesign{.index = Invoice, .label = QStringLiteral("发票号:"), .lookupButtonInDesign = true},
        taggedCodeField(Dept, QStringLiteral("部门:"), QStringLiteral("a.DeptCode")),
        stock.materialClassField(), stock.materialField(), r.amounts, r.quantities);
    d.optionGroups = {queryAuditStateGroup(QStringLiteral("a.KFChecker"))};
    // Only the dates are kept in order; reversed numbers, amounts or
    // quantities simply find nothing.
    d.ranges = {r.dates.check()};
    return d;
}

// The page bounds are field numbers: DateFrom to Material (0 to 8) make the first page, AmountFrom
// to QuantityTo (9 to 12) the second. A field added to the enum has to fall inside the right one.
KF_FrmMateInCxtj::KF_FrmMateInCxtj(QWidget *parent)
    : WarehouseListQuery(
          queryDesign(), ownWarehousesOrNoneRules(Warehouse, listQueryPages(DateFrom, Material, AmountFrom, QuantityTo)),
          parent)
{
}

void KF_FrmMateInCxtj::addConditionTerms(QueryConditionBuilder &b)
{
    // The base call has to stay: the design gives the warehouse QueryCompare::None, so its term
    // comes from here, and without it the list would not be narrowed by warehouse.
    WarehouseListQuery::addConditionTerms(b);
    // An invoice number typed without its lookup names no invoice.
    if (!tag(Invoice).isEmpty() && !text(Invoice).isEmpty())
        b.add(QStringLiteral("a.InvoiceNum"), QueryCompare::Equal, text(Invoice));
}

// --- the purchase receipt chooser ------------------------------------------------------

TickPickerDesign KF_FrmStockChoice::pickerDesign()
{
    TickPickerDesign d;
    d.name = QStringLiteral("KF_FrmStockChoice");
    d.caption = QStringLiteral("采购入库单选择");
    d.gridCode = QStringLiteral("KF_StockChoice");
    d.view = QStringLiteral("KF_V_StockIn");
    // These two keys identify a purchase line. They come back as the header and line of a
    // TickedLine, and the pair is what the write-off store receives.
    d.headerField = QStringLiteral("InOutMainID");
    d.lineField = QStringLiteral("InOutSubID");
    using K = TickColumnKind;
    d.columns = {{"001", "SupplierName"},
                 {"002", "BillNum"},
                 {"003", "EMoney", K::Number},
                 {"005", "MaterialText"},
                 {"006", "FactReceiptQuan", K::Number}};
    // The mark column has a code but no view field, which is why 004 is absent from the columns
    // above; markSelected finds it by this code.
    d.tickCode = QStringLiteral("004");
    d.order = QStringLiteral("InOutMainID, InOutSubID");
    d.cancelCaption = QStringLiteral("退出(&E)");
    return d;
}

KF_FrmStockChoice::KF_FrmStockChoice(QWidget *parent) : TickPicker(pickerDesign(), parent)
{
    // This chooser marks by selection and double click; it ticks nothing all at once.
    Check1->hide();
    Check2->hide();
    CmdChoice = new QPushButton(QStringLiteral("选定(&C)"), this);
    CmdChoice->setObjectName(QStringLiteral("CmdChoice"));
    // Keeps Enter in a dialog from pressing this button by way of Qt's auto-default handling.
    CmdChoice->setAutoDefault(false);
    CmdChoice->move(Check1->pos());
    CxbbGrid->setExplorerBar(0);
    selectByClicks(CxbbGrid, this);
    connect(CmdChoice, &QPushButton::clicked, this, [this] { markSelected(); });
    // The result is rebuilt at each pick, so lines of an earlier pick do not pile up. Leaving
    // without a pick keeps the empty result that setWindowParams left, and ownAction then does
    // nothing.
    connect(this, &TickPicker::picked, this, [this] {
        result_.lines.clear();
        for (const TickedLine &t : ticked())
            result_.lines.append({t.header, t.line});
    });
}

void KF_FrmStockChoice::setWindowParams(const StockChoiceParams &params)
{
    // Emptied before loading, so that closing the chooser cannot hand back lines chosen under
    // earlier parameters.
    result_ = {};
    // One of the two code lists is used, by the kind of match: supplier codes for Supplier,
    // material codes otherwise. The condition has to be in place before LoadLines fetches the
    // rows.
    Now_FilterCondition = offeredPurchaseLines(
        params.Bln, params.match, params.match == WriteOffMatch::Supplier ? params.strWhCode : params.strMnumber);
    LoadLines();
}

bool KF_FrmStockChoice::isRowSelected(int row) const { return rowSelected(*CxbbGrid, row); }

void KF_FrmStockChoice::setRowSelected(int row, bool selected) { selectRow(*CxbbGrid, row, selected); }

// Writes the mark cell of each data row, not just the selected ones, so it replaces earlier marks.
// With rows 1 and 3 selected and row 2 marked by a double click, rows 1 and 3 end up marked and
// row 2 is cleared.
void KF_FrmStockChoice::markSelected()
{
    const int mark = layout.ColOf(design().tickCode);
    for (int r = CxbbGrid->FixedRows(); r < CxbbGrid->Rows(); ++r)
        CxbbGrid->setTextMatrix(r, mark, isRowSelected(r) ? QStringLiteral("√") : QString());
}

// --- the list ------------------------------------------------------------------------------

ListWindowDesign KF_FrmMateInCxjg::listDesign()
{
    using L = ListCell;
    // The first three columns have no layout code but fixed grid positions 1 to 3. choiceParams
    // reads the supplier code by position 3, so moving it there means changing that method as
    // well.
    ListWindowDesign d = documentListDesign(
        {.name = QStringLiteral("KF_FrmMateInCxjg"),
         .caption = QStringLiteral("材料入库单列表"),
         .gridCode = QStringLiteral("KF_MateInCxjg"),
         .rightCode = kMaterialReceiptRightEdit,
         .queryKind = QStringLiteral("KF_FrmMateInCxtj"),
         .documentKind = QStringLiteral("KF_FrmMateIn"),
         .source = QStringLiteral("KF_V_MateIn"),
         .idField = QStringLiteral("InOutMainID"),
         .lineIdField = QStringLiteral("InOutSubId"),
         .mainTable = QStringLiteral("Gy_InOutMain"),
         .auditColumn = QStringLiteral("KFChecker")},
        {
            {{}, QStringLiteral("InvoiceID"), L::Text, 1},
            {{}, QStringLiteral("InvoiceNum"), L::Text, 2},
            {{}, QStringLiteral("SupplierCode"), L::Text, 3},
            {QStringLiteral("001"), QStringLiteral("BillDate"), L::Date},
            {QStringLiteral("002"), QStringLiteral("WhName")},
            {QStringLiteral("003"), QStringLiteral("BillNum")},
            {QStringLiteral("004"), QStringLiteral("InvoiceNum")},
            {QStringLiteral("005"), QStringLiteral("DeptName")},
            {QStringLiteral("006"), QStringLiteral("MNumber")},
            {QStringLiteral("007"), QStringLiteral("MName")},
            {QStringLiteral("008"), QStringLiteral("Model")},
            {QStringLiteral("009"), QStringLiteral("PlanPrice"), L::NonZero},
            {QStringLiteral("010"), QStringLiteral("FactReceiptQuan"), L::NonZero},
            {QStringLiteral("011"), QStringLiteral("Price"), L::NonZero},
            {QStringLiteral("012"), QStringLiteral("EMoney"), L::NonZero},
            {QStringLiteral("013"), QStringLiteral("maker")},
            {QStringLiteral("014"), QStringLiteral("KFChecker")},
            {QStringLiteral("015"), QStringLiteral("ChalkitupMan")},
            {QStringLiteral("016"), QStringLiteral("PlanMoney"), L::NonZero},
            {QStringLiteral("017"), QStringLiteral("SupplierName")},
        },
        documentListMessages(QStringLiteral("材料入库单"), kMaterialReceiptVanished, kListAudited));
    // ownAction compares against these same two key texts; a key renamed here alone would do
    // nothing when pressed.
    d.ownKeys = {{QStringLiteral("hx"), QStringLiteral("核销")}, {QStringLiteral("qx"), QStringLiteral("弃销")}};
    return d;
}

// The store checks every guard again under its lock when it deletes, and
// reads the invoice to clear from the receipt's locked header, never from
// the list's hidden cells.
KF_FrmMateInCxjg::KF_FrmMateInCxjg(QWidget *parent)
    : StoreDeletingList(listDesign(),
                        {.check = [](Connection &conn, qint64 id) {
                             // A store is made for each call from the session's current warehouse
                             // context. Just an id goes in, with no typed numbers to judge, so the
                             // default digits are left as they are.
                             return MaterialReceiptStore(conn, sessionWarehouseContext()).checkEditable(id);
                         },
                         .remove = [](Connection &conn, qint64 id) {
                             return MaterialReceiptStore(conn, sessionWarehouseContext()).remove(id);
                         },
                         .goneMessage = kMaterialReceiptVanished,
                         .ownWords = {{kMaterialReceiptAuditedOrPosted, kListAudited}},
                         .toldAsInformation = {kMaterialReceiptAuditedOrPosted}},
                        parent)
{
    Option1 = new QRadioButton(QStringLiteral("按物料核销"), Pic_Title);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option2 = new QRadioButton(QStringLiteral("按供应商核销"), Pic_Title);
    Option2->setObjectName(QStringLiteral("Option2"));
    // Matching by material is the starting choice. Both buttons share the parent Pic_Title, so Qt
    // keeps them exclusive, and choiceParams needs to ask Option2 alone.
    Option1->setChecked(true);
    // The cast gives null when Pic_Title has no layout or one that is not a box; the buttons then
    // still exist and can be asked, they are just not laid out.
    if (auto *box = qobject_cast<QBoxLayout *>(Pic_Title->layout())) {
        box->addWidget(Option1);
        box->addWidget(Option2);
    }
    selectByClicks(CxbbGrid, this);
}

// Every column as its cells show it; a receipt without an invoice shows 0
// in the hidden invoice column.
RecordSet KF_FrmMateInCxjg::queryRows(Connection &conn, const QueryCondition &condition)
{
    // `fields` remembers the names already taken and `items` holds the SQL for them; the row id
    // leads both, as it is needed though no column shows it.
    QStringList items{QStringLiteral("a.InOutMainID")};
    QStringList fields{QStringLiteral("InOutMainID")};
    for (const ListColumn &c : design().columns) {
        // A field used by two columns is selected once. InvoiceNum stands in hidden column 2 and
        // in column 004, and selecting it twice would give the result two columns of one name.
        // Case is ignored because SQL column names ignore it as well.
        if (fields.contains(c.field, Qt::CaseInsensitive))
            continue;
        fields << c.field;
        items << (c.field == u"InvoiceID" ? QStringLiteral("COALESCE(a.InvoiceID, 0) AS InvoiceID")
                                          : columnExpression(c));
    }
    // condition.sql follows the alias with nothing between, so it must bring its own leading space
    // and WHERE, or be empty. The values stay out of the text and are bound from condition.args.
    return conn.query(QStringLiteral("SELECT %1 FROM KF_V_MateIn a").arg(items.join(QStringLiteral(", "))) +
                          condition.sql + QStringLiteral(" ORDER BY ") + design().order,
                      condition.args);
}

// A new receipt starts in the login's period only.
DocumentResult KF_FrmMateInCxjg::openDocument(const DocumentOpen &open)
{
    // The receipt window asks the same question in mayStartNew. Asking here first means a refused
    // start does not reach the code that opens that window; other modes pass without the check.
    if (open.Str_CallParam == OpenMode::New && !CheckLoginPeriod())
        return {};
    return ListWindow::openDocument(open);
}

bool KF_FrmMateInCxjg::isRowSelected(int row) const { return rowSelected(*CxbbGrid, row); }

void KF_FrmMateInCxjg::setRowSelected(int row, bool selected) { selectRow(*CxbbGrid, row, selected); }

// Builds two parallel lists, one entry in each per selected row. Two selected rows of supplier S1
// with materials M1 and M2 give S1, S1 and M1, M2; duplicates are not folded.
StockChoiceParams KF_FrmMateInCxjg::choiceParams(bool writeOff) const
{
    StockChoiceParams p;
    p.Bln = writeOff;
    p.match = Option2->isChecked() ? WriteOffMatch::Supplier : WriteOffMatch::Material;
    const Grid &g = *CxbbGrid;
    // Looked up by code, as the layout decides where it stands. When the layout lacks it, blanks
    // are added below so that both lists keep the same length.
    const int material = gridLayout().ColOf(u"006");
    for (int r = g.FixedRows(); r < g.Rows(); ++r) {
        if (!isRowSelected(r))
            continue;
        p.strWhCode << g.TextMatrix(r, 3).trimmed();
        p.strMnumber << (material >= 0 ? g.TextMatrix(r, material).trimmed() : QString());
    }
    return p;
}

void KF_FrmMateInCxjg::ownAction(const QString &key)
{
    // The key is tested first, so loadWindow() is not run for a key that is not one of these two.
    if ((key != u"hx" && key != u"qx") || !loadWindow())
        return;
    const bool writeOff = key == u"hx";
    // `chosen` is a value of its own, so the lines stay valid after the chooser is released below.
    const StockChoiceResult chosen = execWindow(KF_FrmStockChoiceKind, choiceParams(writeOff));
    // The chooser is read afresh at every showing: nothing chosen once is
    // offered or written again later.
    WindowRegistry::current().release(KF_FrmStockChoiceKind.id());
    if (chosen.lines.isEmpty())
        return;
    if (writeOff)
        WriteOffBill(chosen.lines);
    else
        UndoWriteOff(chosen.lines);
}

// The write-off is dated with the login's business date, not with the dates of the selected
// receipts, and that date's period is the one checked.
void KF_FrmMateInCxjg::WriteOffBill(const QVector<PurchaseLineKey> &lines)
{
    Connection &conn = Session::current().DataConnect();
    const QDate date = Session::current().ctx.Dat_BusinessDate;
    // Its own message when the date's period is unknown or closed; the store
    // checks the period again inside its transaction.
    if (!checkStockDocumentPeriod(conn, date).isOpen() || lines.isEmpty())
        return;
    const BillOutcome o = PurchaseLineWriteOffStore(conn).writeOff(lines, date);
    // An outcome without a message is passed over in silence; success and refusal are shown alike,
    // each with the icon the store gave.
    if (!o.message.isEmpty())
        ShowMsg(o.message, MsgOk, o.icon);
}

// Hands over the line keys alone: there is no date here, and so no period check before the store
// is called as in WriteOffBill.
void KF_FrmMateInCxjg::UndoWriteOff(const QVector<PurchaseLineKey> &lines)
{
    if (lines.isEmpty())
        return;
    const BillOutcome o = PurchaseLineWriteOffStore(Session::current().DataConnect()).undo(lines);
    if (!o.message.isEmpty())
        ShowMsg(o.message, MsgOk, o.icon);
}

void registerMaterialReceiptListWindows(WindowRegistry &registry)
{
    // The list is placed in the workspace; the query dialog and the chooser are registered without
    // a placement. The chooser's kind must be known here before ownAction can show it.
    registry.registerKind(KF_FrmMateInCxjgKind, [] { return new KF_FrmMateInCxjg; }, Placement::Workspace);
    registry.registerKind(KF_FrmMateInCxtjKind, [] { return new KF_FrmMateInCxtj; });
    registry.registerKind(KF_FrmStockChoiceKind, [] { return new KF_FrmStockChoice; });
}

} // namespace ly
