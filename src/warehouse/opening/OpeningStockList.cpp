#include "warehouse/opening/OpeningStockList.h"

#include "core/AccountOptions.h"
#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "templates/QueryRanges.h"
#include "warehouse/opening/OpeningStock.h"
#include "warehouse/posting/WarehouseQueryFields.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QTabWidget>

namespace ly {

namespace {

const QString kListPostedMessage = QStringLiteral("该期初单据已记帐,不能删除!");
const QString kListDeleteFailed = QStringLiteral("删除期初单据过程中出现未知错误,程序自动恢复删除前状态!");

} // namespace

QueryDialogDesign KF_FrmStartCxtj::queryDesign()
{
    using C = QueryCompare;
    using S = QueryValueSource;
    QueryDialogDesign d;
    d.name = QStringLiteral("KF_FrmStartCxtj");
    d.fieldGroup = QStringLiteral("KF_StartCxtj");
    d.caption = QStringLiteral("期初数据列表查询条件");
    d.enterLimit = 30;
    d.columns = {QStringLiteral("a.BillNum"),  QStringLiteral("a.InvSortCode"), QStringLiteral("a.MNumber"),
                 QStringLiteral("a.SupplierCode"), QStringLiteral("a.BatchNum"), QStringLiteral("a.Quan"),
                 QStringLiteral("a.EMoney"),   QStringLiteral("a.DeptCode"), QStringLiteral("a.MArea")};
    const QueryRange numbers = billNumberRange(NumberFrom, NumberTo);
    const QueryRange quantities = quantityRange(QuantityFrom, QuantityTo, QStringLiteral("a.Quan"));
    const QueryRange amounts = amountRange(AmountFrom, AmountTo, QStringLiteral("a.EMoney"));
    // The warehouse by the code a check or lookup left (addConditionTerms).
    const QueryStockFields stock{
        .warehouse = Warehouse, .area = Area, .materialClass = MaterialClass, .material = Material};
    d.fields = queryFields(
        stock.warehouseField(), numbers, stock.materialClassField(), stock.materialField(),
        QueryFieldDesign{.index = Supplier, .label = QStringLiteral("供应商:"), .lookupButtonInDesign = true,
                         .column = QStringLiteral("a.SupplierCode"), .compare = C::Equal, .source = S::Tag},
        QueryFieldDesign{.index = Batch, .label = QStringLiteral("批号:"), .column = QStringLiteral("a.BatchNum"),
                         .compare = C::Equal},
        quantities, amounts,
        QueryFieldDesign{.index = Dept, .label = QStringLiteral("部门:"), .lookupButtonInDesign = true,
                         .column = QStringLiteral("a.DeptCode"), .compare = C::Equal, .source = S::Tag},
        stock.areaField());
    d.ranges = {numbers.check(), quantities.check(), amounts.check()};
    d.limitOperatorWithoutRow = false;
    return d;
}

KF_FrmStartCxtj::KF_FrmStartCxtj(QWidget *parent) : QueryDialog(queryDesign(), parent)
{
    SSTab1 = placeQueryFieldsOnPages(Frame1, {{QStringLiteral("基本条件"), Warehouse, Batch},
                                              {QStringLiteral("辅助条件"), QuantityFrom, Area}});
    clearAreaOnWarehouseChange(*this, Warehouse, Area);
}

void KF_FrmStartCxtj::applyPresets()
{
    QueryDialog::applyPresets();
    narrowWarehouseQueryFields(*this, Warehouse, Area, false);
}

bool KF_FrmStartCxtj::checkRanges() { return checkRangesOpenAtZero(*this); }

void KF_FrmStartCxtj::addConditionTerms(QueryConditionBuilder &b) { addWarehouseTerm(*this, b, Warehouse, false); }

ListWindowDesign KF_FrmStartcxjg::listDesign()
{
    using L = ListCell;
    ListWindowDesign d;
    d.name = QStringLiteral("KF_FrmStartcxjg");
    d.caption = QStringLiteral("期初数据列表");
    d.printTitle = d.caption;
    d.gridCode = QStringLiteral("KF_StartCxjg");
    d.reportCode = QStringLiteral("KF_StartCxjg");
    d.rightCode = kOpeningStockRight;
    d.queryKind = QStringLiteral("KF_FrmStartCxtj");
    d.documentKind = QStringLiteral("KF_StartInput");
    d.idField = QStringLiteral("StartMainId");
    d.source = QStringLiteral("KF_V_Start");
    d.order = QStringLiteral("a.StartMainId, a.StartSubId");
    d.mainTable = QStringLiteral("Kf_StartMain");
    d.lineTable = QStringLiteral("Kf_StartSub");
    d.auditColumn = QStringLiteral("ChalkitupMan");
    d.columns = {
        {{}, QStringLiteral("BillSeq"), L::Text, 1},
        {QStringLiteral("001"), QStringLiteral("WhName")},
        {QStringLiteral("002"), QStringLiteral("MNumber")},
        {QStringLiteral("003"), QStringLiteral("BillNum")},
        {QStringLiteral("004"), QStringLiteral("SupplierName")},
        {QStringLiteral("005"), QStringLiteral("DeptName")},
        {QStringLiteral("011"), QStringLiteral("MName")},
        {QStringLiteral("006"), QStringLiteral("Quan"), L::NonZero},
        {QStringLiteral("007"), QStringLiteral("Price"), L::NonZero},
        {QStringLiteral("008"), QStringLiteral("EMoney"), L::NonZero},
        {QStringLiteral("009"), QStringLiteral("MAreaName")},
        {QStringLiteral("010"), QStringLiteral("BatchNum")},
    };
    d.messages = {
        .vanished = kOpeningStockVanishedMessage,
        .refresh = QStringLiteral("期初单据发生变化,是否刷新期初单据列表?"),
        .confirmDelete = QStringLiteral("请确认是否删除当前期初单据?"),
        .audited = kListPostedMessage,
        .deleteFailed = kListDeleteFailed,
    };
    return d;
}

KF_FrmStartcxjg::KF_FrmStartcxjg(QWidget *parent) : ListWindow(listDesign(), parent) {}

void KF_FrmStartcxjg::listLoaded(Connection &conn)
{
    ListWindow::listLoaded(conn);
    bool done = false;
    try {
        done = IsStockInitDone(conn);
    } catch (const std::exception &) {
    }
    if (done)
        for (const char *key : {"xz", "sc"})
            if (QAction *a = action(QString::fromLatin1(key)))
                a->setEnabled(false);
}

// Every line of a bill carries the bill's sequence number in the result:
// the rank of its id among the ids the condition lets through.
RecordSet KF_FrmStartcxjg::queryRows(Connection &conn, const QueryCondition &condition)
{
    QStringList items{QStringLiteral("a.StartMainId"), QStringLiteral("a.StartSubId")};
    for (const ListColumn &c : design().columns)
        if (c.position == 0)
            items << columnExpression(c);
    return conn.query(QStringLiteral("SELECT r.*, DENSE_RANK() OVER (ORDER BY r.StartMainId) AS BillSeq FROM (SELECT ") +
                          items.join(QStringLiteral(", ")) + QStringLiteral(" FROM KF_V_Start a") + condition.sql +
                          QStringLiteral(") r ORDER BY r.StartMainId, r.StartSubId"),
                      condition.args);
}

// The early check, for its message; the store decides again under its locks.
std::optional<QString> KF_FrmStartcxjg::deleteRefusal(Connection &conn, qint64 id)
{
    const BillOutcome o = OpeningStockStore(conn, sessionWarehouseContext()).editable(id);
    if (o)
        return std::nullopt;
    return o.message == kOpeningStockPostedMessage ? kListPostedMessage : o.message;
}

ListDeleteOutcome KF_FrmStartcxjg::deleteRecord(Connection &conn, qint64 id)
{
    const BillOutcome o = OpeningStockStore(conn, sessionWarehouseContext()).remove(id);
    if (o)
        return {};
    if (o.message == kOpeningStockVanishedMessage)
        return {ListDeleteOutcome::Gone, {}, IconInformation};
    if (o.message == kOpeningStockDeleteFailed)
        return {ListDeleteOutcome::Refused, kListDeleteFailed, IconStop};
    return {ListDeleteOutcome::Refused, o.message == kOpeningStockPostedMessage ? kListPostedMessage : o.message, o.icon};
}

void registerOpeningStockListWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmStartcxjgKind, [] { return new KF_FrmStartcxjg; }, Placement::Workspace);
    registry.registerKind(KF_FrmStartCxtjKind, [] { return new KF_FrmStartCxtj; });
}

} // namespace ly
