/*
 * Defines the sales issue list and its query dialog, mostly as data: two static functions fill
 * design structures, and the base classes QueryDialog and ListWindow build the windows from them.
 * The dialog's conditions name their columns with the alias a, which the list's sort order uses
 * too. The little code around the designs spreads the fields over two pages, ties the storage area
 * to the warehouse and colours red documents. The list design refers to the dialog and the
 * document window by kind name, and registration makes the list and the dialog available to the
 * registry.
 */
#include "warehouse/SellOutList.h"

#include "basedata/WarehouseAccess.h"
#include "core/CodeLookup.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "warehouse/WarehouseQueryFields.h"
#include "warehouse/SellOutStore.h"

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>

namespace ly {

// Each field states a column, a comparison and, where the defaults do not fit, the kind and source
// of its value. Quantities 5 and 10, for example, ask for a.FactIssueQuan of at least 5 and at
// most 10.
QueryDialogDesign KF_FrmSellOutQuery::sellOutQueryDesign()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    using P = QueryPreset;
    using S = QueryValueSource;
    QueryDialogDesign d;
    d.name = QStringLiteral("KF_FrmSellOutQuery");
    d.caption = QStringLiteral("销售出库单列表查询条件");
    d.enterLimit = 30;
    // These are the columns used by the fields and the option group below, each named once; keep
    // the two in step when a condition is added or dropped.
    d.columns = {QStringLiteral("a.BillDate"),      QStringLiteral("a.BillNum"),       QStringLiteral("a.WhCode"),
                 QStringLiteral("a.ConsignBillID"), QStringLiteral("a.CusCode"),       QStringLiteral("a.InvSortCode"),
                 QStringLiteral("a.MNumber"),       QStringLiteral("a.IssueMoney"),    QStringLiteral("a.FactIssueQuan"),
                 QStringLiteral("a.MArea"),         QStringLiteral("a.KFChecker")};
    // Ranges are made of an AtLeast and an AtMost field on the same column, so both ends are
    // included. Fields with S::Tag compare the code or id behind the field, not the name it shows.
    // CodePrefix takes in the levels below a code: material class 01 also finds 0102. Both dates
    // are preset to the business date, so an untouched dialog asks for that one day.
    d.fields = {
        {.index = DateFrom, .label = QStringLiteral("出库日期:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.BillDate"), .compare = C::AtLeast, .kind = K::Date, .preset = P::BusinessDate},
        {.index = DateTo, .label = QStringLiteral("-"), .lookupButtonInDesign = true, .besidePrevious = true,
         .column = QStringLiteral("a.BillDate"), .compare = C::AtMost, .kind = K::Date, .preset = P::BusinessDate},
        {.index = NumberFrom, .label = QStringLiteral("单据号:"), .column = QStringLiteral("a.BillNum"),
         .compare = C::AtLeast},
        {.index = NumberTo, .label = QStringLiteral("-"), .besidePrevious = true, .column = QStringLiteral("a.BillNum"),
         .compare = C::AtMost},
        {.index = Warehouse, .label = QStringLiteral("仓库:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.WhCode"), .compare = C::Equal, .source = S::Tag},
        {.index = Delivery, .label = QStringLiteral("发货单号:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.ConsignBillID"), .compare = C::Equal, .source = S::Tag, .kind = K::Number},
        {.index = Customer, .label = QStringLiteral("客户:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.CusCode"), .compare = C::Equal, .source = S::Tag},
        {.index = MaterialClass, .label = QStringLiteral("物料分类:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.InvSortCode"), .compare = C::CodePrefix, .source = S::Tag},
        {.index = Material, .label = QStringLiteral("物料编码:"), .column = QStringLiteral("a.MNumber"),
         .compare = C::Equal},
        {.index = AmountFrom, .label = QStringLiteral("金额:"), .column = QStringLiteral("a.IssueMoney"),
         .compare = C::AtLeast, .kind = K::Number},
        {.index = AmountTo, .label = QStringLiteral("-"), .besidePrevious = true,
         .column = QStringLiteral("a.IssueMoney"), .compare = C::AtMost, .kind = K::Number},
        {.index = QuantityFrom, .label = QStringLiteral("数量:"), .column = QStringLiteral("a.FactIssueQuan"),
         .compare = C::AtLeast, .kind = K::Number},
        {.index = QuantityTo, .label = QStringLiteral("-"), .besidePrevious = true,
         .column = QStringLiteral("a.FactIssueQuan"), .compare = C::AtMost, .kind = K::Number},
        {.index = Area, .label = QStringLiteral("货区:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.MArea"), .compare = C::CodePrefix, .source = S::Tag},
    };
    // Rules match options by position: the first, empty rule sets no condition, the second wants a
    // blank KFChecker, the third a filled one. Reordering one list means reordering the other.
    d.optionGroups = {
        {.caption = QStringLiteral("审核状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")},
         .column = QStringLiteral("a.KFChecker"),
         .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}},
    };
    // The kind matters for the order test: as numbers 9 to 10 ascends, while as text "9" sorts
    // after "10".
    d.ranges = {
        {.from = DateFrom, .to = DateTo, .kind = K::Date, .message = QStringLiteral("查询日期范围应由小到大!")},
        {.from = NumberFrom, .to = NumberTo, .message = QStringLiteral("查询单据范围应由小到大!")},
        {.from = QuantityFrom, .to = QuantityTo, .kind = K::Number, .message = QStringLiteral("查询数量范围应由小到大!")},
        {.from = AmountFrom, .to = AmountTo, .kind = K::Number, .message = QStringLiteral("查询金额范围应由小到大!")},
    };
    d.limitOperatorWithoutRow = false;
    return d;
}

KF_FrmSellOutQuery::KF_FrmSellOutQuery(QWidget *parent) : QueryDialog(sellOutQueryDesign(), parent)
{
    // The fields are created by the base constructor from the design, so they exist by the time
    // they are moved onto pages.
    placeOnPages();
    // A storage area belongs to one warehouse, so an area chosen earlier must not outlive a change
    // of warehouse.
    clearAreaOnWarehouseChange(*this, Warehouse, Area);
}

void KF_FrmSellOutQuery::placeOnPages()
{
    // Each page is given by its first and last field index, so a field's index decides where it
    // appears: DateFrom to Material on the first page, AmountFrom to Area on the second.
    SSTab1 = placeQueryFieldsOnPages(Frame1, {{QStringLiteral("基本条件"), DateFrom, Material},
                                              {QStringLiteral("辅助条件"), AmountFrom, Area}});
}

void KF_FrmSellOutQuery::applyPresets()
{
    // The base presets go in first; the warehouse and area fields are narrowed afterwards.
    QueryDialog::applyPresets();
    narrowWarehouseQueryFields(*this, Warehouse, Area, false);
}

ListWindowDesign KF_FrmSellOutList::sellOutListDesign()
{
    using L = ListCell;
    ListWindowDesign d;
    d.name = QStringLiteral("KF_FrmSellOutList");
    d.caption = QStringLiteral("销售出库单列表");
    d.printTitle = QStringLiteral("销售出库单列表");
    d.gridCode = QStringLiteral("kf_SellOutList");
    d.reportCode = QStringLiteral("kf_SellOutList");
    d.rightCode = kRightSellOutEdit;
    // Both windows are named by plain text, so the compiler does not notice a name that differs
    // from the registered kind.
    d.queryKind = QStringLiteral("KF_FrmSellOutQuery");
    d.documentKind = QStringLiteral("KF_FrmSellOut");
    // The view gives one row per document line, so several rows can share this id; it identifies
    // the document, not the row.
    d.idField = QStringLiteral("InOutMainID");
    d.source = QStringLiteral("Kf_V_SellOut");
    // Sorting by document and then by line keeps the lines of one document together.
    d.order = QStringLiteral("a.InOutMainID, a.InOutSubID");
    d.mainTable = QStringLiteral("Gy_InOutMain");
    d.auditColumn = QStringLiteral("KFChecker");
    // The list itself offers no deletion, yet the vanished message below is still needed, because
    // another user may remove a document while its row is on display.
    d.canDelete = false;
    // Each entry ties a grid column key to a field of the view, with a cell format where plain
    // text does not do.
    d.columns = {
        {QStringLiteral("001"), QStringLiteral("BillDate"), L::Date},
        {QStringLiteral("002"), QStringLiteral("WhName")},
        {QStringLiteral("003"), QStringLiteral("BillNum")},
        {QStringLiteral("004"), QStringLiteral("CusName")},
        {QStringLiteral("005"), QStringLiteral("ConsignBillNum")},
        {QStringLiteral("006"), QStringLiteral("MNumber")},
        {QStringLiteral("007"), QStringLiteral("MName")},
        {QStringLiteral("008"), QStringLiteral("Model")},
        {QStringLiteral("009"), QStringLiteral("BatchNum")},
        {QStringLiteral("010"), QStringLiteral("MAreaName")},
        {QStringLiteral("011"), QStringLiteral("FactIssueQuan"), L::NonZero},
        {QStringLiteral("012"), QStringLiteral("Price"), L::NonZero},
        {QStringLiteral("013"), QStringLiteral("IssueMoney"), L::NonZero},
        {QStringLiteral("014"), QStringLiteral("Maker")},
        {QStringLiteral("015"), QStringLiteral("KFChecker")},
        {QStringLiteral("016"), QStringLiteral("ChalkitupMan")},
        {QStringLiteral("017"), QStringLiteral("RedBlueFlag")},
    };
    d.messages = {
        .vanished = QStringLiteral("此销售出库单已被其他用户删除!"),
        .refresh = QStringLiteral("销售出库单发生变化,是否刷新销售出库单列表?"),
    };
    return d;
}

KF_FrmSellOutList::KF_FrmSellOutList(QWidget *parent) : ListWindow(sellOutListDesign(), parent) {}

// Colours a row red when its RedBlueFlag is 1. For another value, or when the record set lacks the
// field, it returns a default QColor, which is invalid and so names no colour.
QColor KF_FrmSellOutList::rowColour(const RecordSet &rs, int record) const
{
    const int flag = rs.fieldIndex(u"RedBlueFlag");
    // The index is tested first, so a missing field is never read.
    if (flag >= 0 && rs.toInt64(record, flag) == 1)
        return QColor(255, 0, 0);
    return {};
}

void registerSellOutListWindows(WindowRegistry &registry)
{
    // The list is placed in the workspace, while the query dialog takes the registry's default
    // placement. Both factories create their window without a parent.
    registry.registerKind(KF_FrmSellOutListKind, [] { return new KF_FrmSellOutList; }, Placement::Workspace);
    registry.registerKind(KF_FrmSellOutQueryKind, [] { return new KF_FrmSellOutQuery; });
}

} // namespace ly
