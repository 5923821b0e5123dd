/*
 * Describes the purchase receipt list and its query dialog as design data and leaves the running
 * of both to their base classes. The dialog's conditions name columns under the alias a, which the
 * list's order uses as well, so they fit the rows the list reads from KF_V_StockIn. A row stands
 * for a receipt line, but opening and deleting work on the whole receipt through InOutMainID. Both
 * deletion hooks make a StockInStore on the connection they are given and turn its outcome into
 * what the list shows.
 */
#include "warehouse/StockInList.h"

#include "core/CodeLookup.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "warehouse/WarehouseQueryFields.h"
#include "warehouse/StockInStore.h"

#include <QColor>
#include <QFrame>
#include <QGridLayout>
#include <QTabWidget>

namespace ly {

namespace {

// Used in the design's messages and again in deleteRecord, so a failed deletion reads the same
// whichever of them supplies the text.
const QString kDeleteFailed = QStringLiteral("删除采购入库单过程中出现未知错误,程序自动恢复删除前状态!");
const QString kVanished = QStringLiteral("此采购入库单已被其他用户删除!");

// Read from the session at each call instead of being kept in the window, so a changed operator or
// stock option counts from the next store on.
StockInContext listContext()
{
    const Session &s = Session::current();
    StockInContext ctx;
    ctx.operatorCode = s.ctx.Str_OperatorCode;
    ctx.operatorName = s.ctx.Str_OperatorName;
    ctx.stockOptions = s.params.StockOptions;
    return ctx;
}

} // namespace

// Static because the constructor hands the result to the base class before the dialog itself
// exists; it must not depend on any state of the window.
QueryDialogDesign KF_FrmStockInQuery::stockInQueryDesign()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    using P = QueryPreset;
    using S = QueryValueSource;
    QueryDialogDesign d;
    d.name = QStringLiteral("KF_FrmStockInQuery");
    d.caption = QStringLiteral("采购入库单列表查询条件");
    d.enterLimit = 30;
    // Each column named by a field or by the option group below also stands in this list; keep the
    // two in step when adding a condition.
    d.columns = {QStringLiteral("a.BillDate"),    QStringLiteral("a.BillNum"),     QStringLiteral("a.WhCode"),
                 QStringLiteral("a.ReceiptID"),   QStringLiteral("a.SupplierCode"), QStringLiteral("a.InvSortCode"),
                 QStringLiteral("a.MNumber"),     QStringLiteral("a.EMoney"),      QStringLiteral("a.FactReceiptQuan"),
                 QStringLiteral("a.DeptCode"),    QStringLiteral("a.MArea"),       QStringLiteral("a.KFChecker")};
    // Fields with source Tag compare the hidden code behind the shown name; the material field has
    // no such source and compares the typed code itself. Class and area compare by CodePrefix, so
    // a chosen 01 also finds 0102.
    d.fields = {
        {.index = DateFrom, .label = QStringLiteral("入库日期:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.BillDate"), .compare = C::AtLeast, .kind = K::Date, .preset = P::BusinessDate},
        {.index = DateTo, .label = QStringLiteral("-"), .lookupButtonInDesign = true, .besidePrevious = true,
         .column = QStringLiteral("a.BillDate"), .compare = C::AtMost, .kind = K::Date, .preset = P::BusinessDate},
        {.index = NumberFrom, .label = QStringLiteral("单据号:"), .column = QStringLiteral("a.BillNum"),
         .compare = C::AtLeast},
        {.index = NumberTo, .label = QStringLiteral("-"), .besidePrevious = true, .column = QStringLiteral("a.BillNum"),
         .compare = C::AtMost},
        {.index = Warehouse, .label = QStringLiteral("仓库:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.WhCode"), .compare = C::Equal, .source = S::Tag},
        {.index = Notice, .label = QStringLiteral("收料通知单号:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.ReceiptID"), .compare = C::Equal, .source = S::Tag, .kind = K::Number},
        {.index = Supplier, .label = QStringLiteral("供应商:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.SupplierCode"), .compare = C::Equal, .source = S::Tag},
        {.index = MaterialClass, .label = QStringLiteral("物料分类:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.InvSortCode"), .compare = C::CodePrefix, .source = S::Tag},
        {.index = Material, .label = QStringLiteral("物料编码:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.MNumber"), .compare = C::Equal},
        {.index = AmountFrom, .label = QStringLiteral("金额:"), .column = QStringLiteral("a.EMoney"),
         .compare = C::AtLeast, .kind = K::Number},
        {.index = AmountTo, .label = QStringLiteral("-"), .besidePrevious = true, .column = QStringLiteral("a.EMoney"),
         .compare = C::AtMost, .kind = K::Number},
        {.index = QuantityFrom, .label = QStringLiteral("数量:"), .column = QStringLiteral("a.FactReceiptQuan"),
         .compare = C::AtLeast, .kind = K::Number},
        {.index = QuantityTo, .label = QStringLiteral("-"), .besidePrevious = true,
         .column = QStringLiteral("a.FactReceiptQuan"), .compare = C::AtMost, .kind = K::Number},
        {.index = Dept, .label = QStringLiteral("部门:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.DeptCode"), .compare = C::Equal, .source = S::Tag},
        {.index = Area, .label = QStringLiteral("货区:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.MArea"), .compare = C::CodePrefix, .source = S::Tag},
    };
    // The rules stand in the order of the options: the first is empty and sets no condition, the
    // second wants a blank KFChecker, the third a filled one. The audit state is thus read from
    // the auditor's name, and an option added or moved needs its rule at the same position.
    d.optionGroups = {
        {.caption = QStringLiteral("审核状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")},
         .column = QStringLiteral("a.KFChecker"),
         .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}},
    };
    // Each range repeats the kind of its two fields, so that bounds are compared as what they are:
    // taken as text, a quantity of 9 would come after 10 and the range 9 to 10 would be refused.
    // The bill numbers keep the default kind in both places.
    d.ranges = {
        {.from = DateFrom, .to = DateTo, .kind = K::Date, .message = QStringLiteral("查询日期范围应由小到大!")},
        {.from = NumberFrom, .to = NumberTo, .message = QStringLiteral("查询单据范围应由小到大!")},
        {.from = QuantityFrom, .to = QuantityTo, .kind = K::Number, .message = QStringLiteral("查询数量范围应由小到大!")},
        {.from = AmountFrom, .to = AmountTo, .kind = K::Number, .message = QStringLiteral("查询金额范围应由小到大!")},
    };
    d.limitOperatorWithoutRow = false;
    return d;
}

KF_FrmStockInQuery::KF_FrmStockInQuery(QWidget *parent) : QueryDialog(stockInQueryDesign(), parent)
{
    placeOnPages();
    // An area is chosen within a warehouse. Left standing after the warehouse changes, it could
    // ask for a pair that does not belong together and find nothing.
    clearAreaOnWarehouseChange(*this, Warehouse, Area);
}

// Each page takes the run of Field members from its first to its last one, so a field's place in
// the enum decides its page. A member added after Area would fall on neither page until the second
// run is extended.
void KF_FrmStockInQuery::placeOnPages()
{
    SSTab1 = placeQueryFieldsOnPages(Frame1, {{QStringLiteral("基本条件"), DateFrom, Material},
                                              {QStringLiteral("辅助条件"), AmountFrom, Area}});
}

// The base fills in the presets first, the business date among them; the narrowing comes after it
// so that it works on the fields as they finally stand.
void KF_FrmStockInQuery::applyPresets()
{
    QueryDialog::applyPresets();
    narrowWarehouseQueryFields(*this, Warehouse, Area, true);
}

ListWindowDesign KF_FrmStockInList::stockInListDesign()
{
    using L = ListCell;
    ListWindowDesign d;
    d.name = QStringLiteral("KF_FrmStockInList");
    d.caption = QStringLiteral("采购入库单列表");
    d.printTitle = QStringLiteral("采购入库单列表");
    d.gridCode = QStringLiteral("kf_StockInList");
    d.reportCode = QStringLiteral("kf_StockInList");
    d.rightCode = kRightStockInEdit;
    d.queryKind = QStringLiteral("KF_FrmStockInQuery");
    d.documentKind = QStringLiteral("KF_FrmStockIn");
    // The view repeats this id on each line of a receipt, so deleting from any one of its rows
    // removes the receipt with all its lines.
    d.idField = QStringLiteral("InOutMainID");
    d.source = QStringLiteral("KF_V_StockIn");
    // Sorting by receipt and then by line keeps the lines of one receipt together.
    d.order = QStringLiteral("a.InOutMainID, a.InOutSubID");
    d.mainTable = QStringLiteral("Gy_InOutMain");
    d.lineTable = QStringLiteral("Gy_InoutSub");
    d.auditColumn = QStringLiteral("KFChecker");
    d.canDelete = true;
    // Pairs a column key of the grid with the view field shown there. RedBlueFlag is also what
    // rowColour reads, so it has to stay in the result for red receipts to stand out.
    d.columns = {
        {QStringLiteral("001"), QStringLiteral("BillDate"), L::Date},
        {QStringLiteral("002"), QStringLiteral("WhName")},
        {QStringLiteral("003"), QStringLiteral("BillNum")},
        {QStringLiteral("004"), QStringLiteral("SupplierName")},
        {QStringLiteral("005"), QStringLiteral("ReceiptNum")},
        {QStringLiteral("006"), QStringLiteral("MNumber")},
        {QStringLiteral("007"), QStringLiteral("MName")},
        {QStringLiteral("008"), QStringLiteral("Model")},
        {QStringLiteral("009"), QStringLiteral("BatchNum")},
        {QStringLiteral("010"), QStringLiteral("MAreaName")},
        {QStringLiteral("011"), QStringLiteral("FactReceiptQuan"), L::NonZero},
        {QStringLiteral("012"), QStringLiteral("Price"), L::NonZero},
        {QStringLiteral("013"), QStringLiteral("EMoney"), L::NonZero},
        {QStringLiteral("014"), QStringLiteral("Maker")},
        {QStringLiteral("015"), QStringLiteral("KFChecker")},
        {QStringLiteral("016"), QStringLiteral("ChalkitupMan")},
        {QStringLiteral("017"), QStringLiteral("RedBlueFlag")},
    };
    d.messages = {
        .vanished = kVanished,
        .refresh = QStringLiteral("采购入库单发生变化,是否刷新采购入库单列表?"),
        .confirmDelete = QStringLiteral("请确认是否删除当前采购入库单?"),
        .audited = QStringLiteral("该单据已审核确认,不能修改或删除!"),
        .deleteFailed = kDeleteFailed,
    };
    return d;
}

KF_FrmStockInList::KF_FrmStockInList(QWidget *parent) : ListWindow(stockInListDesign(), parent) {}

// A negative index means the result has no such field; the row then gets the default-constructed
// QColor, which is invalid and stands for no colour of its own.
QColor KF_FrmStockInList::rowColour(const RecordSet &rs, int record) const
{
    const int flag = rs.fieldIndex(u"RedBlueFlag");
    if (flag >= 0 && rs.toInt64(record, flag) == 1)
        return QColor(255, 0, 0);
    return {};
}

// An empty optional lets the deletion go on, a text refuses it. The answer holds only for the
// moment it is given, since another user may audit or delete the receipt before deleteRecord runs.
std::optional<QString> KF_FrmStockInList::deleteRefusal(Connection &conn, qint64 id)
{
    const BillOutcome o = StockInStore(conn, listContext()).editable(id);
    if (o)
        return std::nullopt;
    return o.message;
}

// The store reads the receipt's lines from the tables under its locks and
// re-checks every guard there.
ListDeleteOutcome KF_FrmStockInList::deleteRecord(Connection &conn, qint64 id)
{
    const BillOutcome o = StockInStore(conn, listContext()).remove(id);
    if (o)
        return {};
    // Outcomes are told apart by their message text. If the store's wording changes without this
    // comparison following, a vanished receipt is reported as a refusal instead of as gone.
    if (o.message == kWarehouseDocumentVanished)
        return {ListDeleteOutcome::Gone, kVanished, IconInformation};
    // This literal must equal the store's text character for character. The store speaks of the
    // state before saving, so the list puts its own sentence about the state before deletion in
    // its place.
    if (o.message == QStringLiteral("单据删除过程中出现未知错误,程序自动恢复保存前状态!"))
        return {ListDeleteOutcome::Refused, kDeleteFailed, IconStop};
    // Other refusals, such as a guard the store checked again, pass through with the store's own
    // text and icon.
    return {ListDeleteOutcome::Refused, o.message, o.icon};
}

// The names inside the two kinds must match the strings the designs use: queryKind in the list
// design names the dialog registered here. The list goes into the workspace, while the dialog
// keeps the default placement.
void registerStockInListWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmStockInListKind, [] { return new KF_FrmStockInList; }, Placement::Workspace);
    registry.registerKind(KF_FrmStockInQueryKind, [] { return new KF_FrmStockInQuery; });
}

} // namespace ly
