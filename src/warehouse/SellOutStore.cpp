/*
 * Loads, checks, saves, deletes and audits sales issues, and copies open quantities from a
 * delivery or return into a draft. A save first runs the line and period checks, then hands
 * saveWarehouseDocument a set of callbacks that guard the stored header, lock the source, write
 * header and lines and check the delivery limits. Drafts hold positive quantities, and the red
 * flag turns them negative when they are written. Save and remove build their StockPosting from
 * the same rule, so both count issued quantities on the delivery lines in the same way. The
 * locking queries rely on running inside the shared routines' transaction.
 */
#include "warehouse/SellOutStore.h"

#include "core/AccountOptions.h"
#include "core/DocumentFailure.h"
#include "core/Conversions.h"
#include "core/Numbering.h"
#include "core/PeriodChecks.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "basedata/BaseRecords.h"
#include "warehouse/StockPosting.h"
#include "warehouse/StockServices.h"
#include "warehouse/WarehouseDocumentSave.h"
#include "warehouse/WarehouseDocumentState.h"

namespace ly {

namespace {

// Decimal places kept when an open quantity in sales units is converted to stock units for a draft
// line.
constexpr int kQuantityScale = 6;

// The stored columns that load reads a line's quantities and money from. They must stay the ones
// writeLines fills, or a saved issue would not come back as it was entered.
const WarehouseLineColumns kIssueColumns{QStringLiteral("FactIssueQuan"), QStringLiteral("QuanIssue"),
                                         QStringLiteral("IssueMoney")};

// The field numbers are positions in the window's header, 1 for the warehouse and 4 for the date,
// so a failed check can point at the right field. They must match the window's own field enum, as
// must the atField(0) used below for the delivery number.
const WarehouseSaveFields kSaveFields{.warehouseField = 1, .dateField = 4,
                                      .noWarehouse = QStringLiteral("请先输入仓库!")};
// Told by guardStored when a save would move a stored issue to another delivery, warehouse or
// number.
const QString kKeyFieldsChanged = QStringLiteral("已保存的出库单不能更改发货单、仓库或单据号!");
const QString kSourceNotOpen = QStringLiteral("发货单不存在、未审核或与出库单的红蓝字不符!");

// Issued quantities are kept on the delivery (or return) lines in sales units.
const SourceLineTotal kDeliveryLines{QStringLiteral("Xs_ConsignBillSub"), QStringLiteral("ConsignBillMainID"),
                                     QStringLiteral("ConsignBillSubID"),  QStringLiteral("wareCode"),
                                     QStringLiteral("EmergeQuantity"),    &ConvertSalesQty};

// Shared by save and remove, so the count taken back from a delivery line on removal follows the
// same rule as the count added on saving.
PostingRule sellOutRule() { return PostingRule{StockFlow::Issue, sourceLineCounter(kDeliveryLines)}; }

StockLine stockLineOf(const SellOutLine &l, int lineNo, bool red)
{
    // The delivery line's id travels with the stock line, which lets the posting find the source
    // line whose issued quantity it has to change.
    return warehouseStockLine(l, lineNo, red, l.consignSubId);
}

} // namespace

SellOutStore::SellOutStore(Connection &conn, SellOutContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

// ---------------------------------------------------------------- load, fill

std::optional<SellOutDraft> SellOutStore::load(long long id)
{
    // The view gives one row per line and repeats the header on each, so a single query serves
    // both. The order by line number brings the lines back in the order they were saved.
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM Kf_V_SellOut WHERE InOutMainID = ? ORDER BY InOutSubID"),
                               {id});
    if (rs.recordCount() == 0)
        return std::nullopt;
    rs.moveFirst();
    SellOutDraft d;
    // The header is read while the record set stands on its first row, and before the loop,
    // because each line needs the colour in d.red to interpret its signed quantities.
    readWarehouseHeader(rs, id, d);
    d.consignBillId = rs.toInt64(u"ConsignBillID");
    d.consignBillNum = rs.trimmed(u"ConsignBillNum");
    d.customer = rs.trimmed(u"CusCode");
    d.busNum = rs.trimmed(u"BusNum");
    for (; !rs.eof(); rs.moveNext()) {
        SellOutLine l;
        // Only the shared base part of the line is assigned here; the delivery line's id belongs
        // to the derived type and is read separately.
        static_cast<WarehouseLine &>(l) = storedWarehouseLine(rs, d.red, kIssueColumns);
        l.consignSubId = rs.toInt64(u"ConsignBillSubID");
        d.lines.append(l);
    }
    return d;
}

std::optional<long long> SellOutStore::findSource(const QString &number, bool red, bool newIssue)
{
    // The last condition switches the open-source filter. With newIssue true it reads "OutFlag = 0
    // OR 1 = 0", so a source already flagged as issued is not found; with false it reads "OutFlag
    // = 0 OR 0 = 0" and the flag no longer matters, so an edited issue can keep its source.
    const QVariant id = conn_.scalar(QStringLiteral("SELECT ConsignBillMainId FROM Kf_V_ConsignBill WHERE ConsignCode = ? "
                                                    "AND billType = ? AND (OutFlag = 0 OR ? = 0)") +
                                         Dialect::limit(1),
                                     {number.trimmed(), red ? 1 : 0, newIssue ? 1 : 0});
    if (!id.isValid() || id.isNull())
        return std::nullopt;
    return id.toLongLong();
}

BillOutcome SellOutStore::fillFromSource(long long consignBillId, SellOutDraft &draft)
{
    // The colour is part of the condition, so an id of the other colour gives no rows and is
    // refused before the draft is touched.
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM Kf_V_ConsignBill WHERE ConsignBillMainId = ? "
                                              "AND billType = ? ORDER BY ConsignBillSubID"),
                               {consignBillId, draft.red ? 1 : 0});
    if (rs.recordCount() == 0)
        return BillOutcome::told(kSourceNotOpen).atField(0);
    rs.moveFirst();
    // The source's lines replace whatever the grid held.
    draft.lines.clear();
    // From here on the draft is changed in place. A later conversion failure returns with the
    // lines only partly filled, so a caller should pass a draft it can throw away on refusal.
    draft.consignBillId = consignBillId;
    draft.consignBillNum = rs.trimmed(u"ConsignCode");
    draft.warehouse = rs.trimmed(u"StorageCode");
    draft.customer = rs.trimmed(u"CusCode");
    const bool plan = rs.trimmed(u"PriceMode") == kWarehousePlanPriceMode;
    try {
        for (; !rs.eof(); rs.moveNext()) {
            // Open quantities are signed like the source: negative on a return.
            const Decimal open = rs.dec(u"Quantity") - rs.dec(u"EmergeQuantity");
            // Skips lines with nothing left and lines whose remainder has the wrong sign. A
            // delivery of 10 with 4 issued leaves 6 and is taken; with 12 issued it leaves -2 and
            // is skipped. A return of -10 with -4 taken back leaves -6, which fits a red issue. If
            // no line qualifies, the outcome is still done, with an empty line list.
            if (open.isZero() || open.sign() != (draft.red ? -1 : 1))
                continue;
            SellOutLine l;
            l.material = rs.trimmed(u"mnumber");
            // The sign is dropped before converting, because draft lines are positive in both
            // colours. A return's -6 enters the conversion as 6, and writeLines puts the minus
            // back on saving.
            const Decimal q =
                ConvertSalesQty(conn_, open.abs(), l.material, UnitDirection::ToStockUnits).rounded(kQuantityScale);
            // Due and issued start out equal; the operator may then lower or raise the issued
            // quantity while the due one keeps what the source had open.
            l.quantity = q;
            l.quantityDue = q;
            // Plan money is taken from the rounded stock quantity, so it agrees with the quantity
            // shown: a plan price of 2.5 and a quantity of 6 give 15.
            if (plan) {
                l.planPrice = rs.dec(u"planprice");
                l.planMoney = l.planPrice * q;
            }
            l.batch = rs.trimmed(u"batch");
            l.pinpai = rs.trimmed(u"pinpai");
            l.fengzhuang = rs.trimmed(u"fengzhuang");
            l.baozhuang = rs.trimmed(u"baozhuang");
            l.consignSubId = rs.toInt64(u"ConsignBillSubID");
            draft.lines.append(l);
        }
    } catch (const ConversionError &e) {
        // A unit conversion that cannot be done becomes an ordinary refusal with its own message
        // instead of leaving this method as an exception.
        return BillOutcome::refused(e.message());
    }
    return BillOutcome::done();
}

// ---------------------------------------------------------------- checks

BillOutcome SellOutStore::checkBeforeSave(const SellOutDraft &draft, int &year, int &period)
{
    // Line checks are passed as a callback so the shared routine decides when they run among the
    // warehouse, date and period checks. Year and period are outputs that save later writes into
    // the header.
    return checkWarehouseDraft(conn_, draft.warehouse, draft.date, int(draft.lines.size()), kSaveFields,
                               [&] { return checkLines(draft); }, year, period);
}

BillOutcome SellOutStore::checkLines(const SellOutDraft &draft)
{
    const std::array<int, 8> &opt = ctx_.stockOptions;
    const QString wh = draft.warehouse.trimmed();
    // Asked once for the whole draft, since all lines are issued from the same warehouse.
    const bool areas = warehouseKeepsAreas(conn_, wh);
    for (int i = 0; i < draft.lines.size(); ++i) {
        const SellOutLine &l = draft.lines.at(i);
        // Line numbers in messages and cell positions count from 1, while the vector counts from
        // 0.
        const int n = i + 1;
        const auto refuse = [n](const QString &message, const char *column) {
            return BillOutcome::refused(warehouseLineMessage(n, message)).atCell(n, QString::fromLatin1(column));
        };
        // The row serves two purposes: its absence means an unknown material, and its ispcgl flag
        // later tells the place check whether a batch matters. The flag is read only after the
        // end-of-set test has passed.
        const RecordSet m = conn_.query(QStringLiteral("SELECT ispcgl FROM gy_material WHERE MNumber = ?"),
                                        {l.material.trimmed()});
        if (l.material.trimmed().isEmpty() || m.eof())
            return refuse(QStringLiteral("此物料编码不存在!"), "001");
        if (l.quantity.isZero())
            return refuse(QStringLiteral("实发数量不能为0!"), "011");
        // The colour of the issue decides the sign; the operator types positive quantities.
        if (l.quantity.sign() < 0)
            return refuse(QStringLiteral("实发数量不能为负数!"), "011");
        if (BillOutcome o = warehouseLinePlaceRequired(opt, areas, m.toInt(u"ispcgl") != 0, l, n); !o)
            return o;
        // The warehouse may have changed since the area and batch were typed.
        if (BillOutcome o = warehouseLineAreaValid(conn_, wh, l, n); !o)
            return o;
        // A blank batch skips this lookup; whether it may be blank was settled by the place check
        // above.
        if (!l.batch.trimmed().isEmpty() &&
            FindBatchSources(conn_, wh, l.material, l.batch, BatchUse::TakeBack).isEmpty())
            return refuse(QStringLiteral("此批号不存在!"), "006");
    }
    return BillOutcome::done();
}

// ---------------------------------------------------------------- save

// The header locked and its state checked; with `draft` (a save) also the
// row version it was loaded with and the fields a saved issue keeps.
BillOutcome SellOutStore::guardStored(long long id, const SellOutDraft *draft)
{
    // The row lock holds the header until the transaction ends, so the state, version and key
    // fields checked below cannot change between this check and the writing. The bill code in the
    // condition keeps an id of another document kind from matching.
    const RecordSet rs = conn_.query(QStringLiteral("SELECT KFChecker, CheckFlag, ChalkitupMan, RowVer, WhCode, "
                                                    "ConsignBillID, BillNum FROM Gy_InOutMain "
                                                    "WHERE InOutMainID = ? AND BillCode = ?") +
                                         conn_.dialect().forUpdate(),
                                     {id, kSellOutBillCode});
    if (rs.eof())
        return BillOutcome::told(kWarehouseDocumentVanished);
    if (BillOutcome o = warehouseDocumentFrozen(rs); !o)
        return o;
    // A removal passes no draft and needs nothing beyond the state check.
    if (!draft)
        return BillOutcome::done();
    // A negative row version turns this comparison off. Otherwise a draft loaded at version 7 is
    // turned away once the stored row stands at 8, because someone else saved in between.
    if (draft->rowVer >= 0 && rs.toInt64(u"RowVer") != draft->rowVer)
        return BillOutcome::told(kDocumentChangedMessage);
    // Warehouse codes are compared without regard to case, while the number must match exactly.
    // The source must stay the same because the stored lines' issued quantities are counted on its
    // lines.
    if (rs.trimmed(u"WhCode").compare(draft->warehouse.trimmed(), Qt::CaseInsensitive) != 0 ||
        rs.toInt64(u"ConsignBillID") != draft->consignBillId || rs.trimmed(u"BillNum") != draft->number.trimmed())
        return BillOutcome::told(kKeyFieldsChanged);
    return BillOutcome::done();
}

// A new issue takes an audited source of its colour. Its lines are locked in
// key order before any is posted.
BillOutcome SellOutStore::checkSource(const SellOutDraft &draft)
{
    // An issue typed by hand has no source, so there is nothing to verify or lock.
    if (draft.consignBillId == 0)
        return BillOutcome::done();
    const RecordSet head = conn_.query(QStringLiteral("SELECT Checker, BillType FROM Xs_ConsignBillMain "
                                                      "WHERE ConsignBillMainID = ?") +
                                           conn_.dialect().forUpdate(),
                                       {draft.consignBillId});
    // The audit and colour tests apply to a new issue only. A stored one just needs its source
    // header to exist, since guardStored holds it to the source it was saved with.
    if (head.eof() || (draft.id == 0 && (head.trimmed(u"Checker").isEmpty() ||
                                         head.toInt(u"BillType") != (draft.red ? 1 : 0))))
        return BillOutcome::told(kSourceNotOpen).atField(0);
    // The header is locked before its lines.
    lockDeliveryLines(draft.consignBillId);
    return BillOutcome::done();
}

void SellOutStore::lockDeliveryLines(long long consignBillId)
{
    // The rows themselves are not used; the query runs for its locks. The fixed order makes two
    // transactions on the same delivery wait for each other in turn instead of each holding a line
    // the other needs.
    conn_.query(QStringLiteral("SELECT ConsignBillSubID FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ? "
                               "ORDER BY ConsignBillSubID") +
                    conn_.dialect().forUpdate(),
                {consignBillId});
}

long long SellOutStore::writeHeader(SellOutDraft &draft, int year, int period)
{
    // Every value here is written on an update as well as on an insert, so a save also sets the
    // maker to the current operator and empties the checker.
    QVariantMap header{
        {QStringLiteral("BillDate"), dateOrNull(draft.date)},
        {QStringLiteral("kjYear"), year},
        {QStringLiteral("Period"), period},
        {QStringLiteral("OperType"), QStringLiteral("销售出库")},
        {QStringLiteral("InOutFlag"), 0},
        {QStringLiteral("RedBlueFlag"), draft.red ? 1 : 0},
        {QStringLiteral("WhCode"), draft.warehouse.trimmed()},
        {QStringLiteral("ConsignBillID"), draft.consignBillId},
        {QStringLiteral("ConsignBillNum"), draft.consignBillId == 0 ? QString() : draft.consignBillNum.trimmed()},
        {QStringLiteral("CusCode"), draft.customer.trimmed()},
        {QStringLiteral("InOutClassCode"), draft.inOutClass.trimmed()},
        {QStringLiteral("DeptCode"), draft.dept.trimmed()},
        {QStringLiteral("TransferWayCode"), draft.transferWay.trimmed()},
        {QStringLiteral("TranCompanyCode"), draft.carrier.trimmed()},
        {QStringLiteral("Remark"), draft.remark.trimmed()},
        {QStringLiteral("Maker"), ctx_.operatorName},
        {QStringLiteral("KFChecker"), QString()},
    };
    // An emptied business number keeps the stored one.
    if (!draft.busNum.trimmed().isEmpty())
        header.insert(QStringLiteral("BusNum"), draft.busNum.trimmed());
    // The row version goes along with the update, next to the comparison already made in
    // guardStored. An insert takes its number and id through insertWarehouseDocument instead.
    if (draft.id != 0) {
        conn_.updateRow(QStringLiteral("Gy_InOutMain"), {{QStringLiteral("InOutMainID"), draft.id}}, header,
                        draft.rowVer);
        return draft.id;
    }
    return insertWarehouseDocument(conn_, kSellOutBillCode, draft.warehouse, header, draft.number);
}

void SellOutStore::writeLines(long long id, const SellOutDraft &draft, int &lineNo)
{
    const bool plan = warehousePricedByPlan(conn_, draft.warehouse);
    // Quantities and money take this sign, while prices stay positive. On a red issue, 6 pieces at
    // 2.5 are stored as -6 and -15 with the price 2.5.
    const Decimal sign(draft.red ? -1 : 1);
    lineNo = 0;
    for (const SellOutLine &l : draft.lines) {
        // Counts from 1, the same numbering save gives its stock lines, so a posting and its
        // stored line share one number. The last value goes back to the caller through the
        // reference.
        ++lineNo;
        QVariantMap row{
            {QStringLiteral("InOutMainID"), id},
            {QStringLiteral("InOutSubID"), lineNo},
            {QStringLiteral("MNumber"), l.material.trimmed()},
            {QStringLiteral("MArea"), l.area.trimmed()},
            {QStringLiteral("BatchNum"), l.batch.trimmed()},
            {QStringLiteral("Price"), l.price.toVariant()},
            {QStringLiteral("IssueMoney"), (sign * l.money).toVariant()},
            {QStringLiteral("FactIssueQuan"), (sign * l.quantity).toVariant()},
            {QStringLiteral("InvalidDate"), dateOrNull(l.invalidDate)},
            {QStringLiteral("pinpai"), l.pinpai.trimmed()},
            {QStringLiteral("fengzhuang"), l.fengzhuang.trimmed()},
            {QStringLiteral("baozhuang"), l.baozhuang.trimmed()},
            {QStringLiteral("ConsignBillSubID"), draft.consignBillId == 0 ? 0 : l.consignSubId},
        };
        // A zero due quantity, as on a line typed by hand, leaves the column out of the insert
        // instead of storing 0. The plan columns below follow the same idea and also need a
        // warehouse priced by plan.
        if (!l.quantityDue.isZero())
            row.insert(QStringLiteral("QuanIssue"), (sign * l.quantityDue).toVariant());
        if (plan && !l.planPrice.isZero())
            row.insert(QStringLiteral("PlanPrice"), l.planPrice.toVariant());
        if (plan && !l.planMoney.isZero())
            row.insert(QStringLiteral("PlanMoney"), (sign * l.planMoney).toVariant());
        conn_.insertRow(QStringLiteral("Gy_InoutSub"), row);
    }
}

// No delivery line is issued beyond its quantity (a return line beyond what
// came back), counted in sales units.
BillOutcome SellOutStore::checkDeliveryLimits(long long consignBillId)
{
    if (consignBillId == 0)
        return BillOutcome::done();
    // Absolute values let one condition serve both colours: 12 against 10 and -12 against -10 are
    // both over, and an exact 10 against 10 is allowed. It is only meaningful once the new lines
    // have been posted to EmergeQuantity.
    const RecordSet over = conn_.query(QStringLiteral("SELECT wareCode FROM Xs_ConsignBillSub "
                                                      "WHERE ConsignBillMainID = ? AND ABS(EmergeQuantity) > ABS(quantity) "
                                                      "ORDER BY ConsignBillSubID"),
                                       {consignBillId});
    if (over.eof())
        return BillOutcome::done();
    return BillOutcome::refused(QStringLiteral("物料") + over.trimmed(u"wareCode") +
                                QStringLiteral("的出库数量超过发货单的未出库数量!"));
}

BillOutcome SellOutStore::save(SellOutDraft &draft)
{
    int year = 0, period = 0;
    // Must come first, because it fills the year and period that the header callback captures.
    if (BillOutcome o = checkBeforeSave(draft, year, period); !o)
        return o;

    // The header is written from this copy, so an id or number assigned along the way does not
    // show in the caller's draft while the checks still compare against it. finishWarehouseSave
    // receives both to complete the result.
    SellOutDraft next = draft;
    StockPosting posting(conn_, sellOutRule());
    WarehouseSaveSteps steps;
    steps.sourceColumn = QStringLiteral("ConsignBillID");
    // The callbacks hold references to locals of this method and to the caller's draft, so they
    // must not be kept beyond the saveWarehouseDocument call.
    steps.guardStored = [&] { return guardStored(draft.id, &draft); };
    steps.lockSources = [&](const StoredDocument &) { return checkSource(draft); };
    steps.stockLines = [&] {
        QVector<StockLine> lines;
        for (int i = 0; i < draft.lines.size(); ++i)
            lines.append(stockLineOf(draft.lines.at(i), i + 1, draft.red));
        return lines;
    };
    steps.writeHeader = [&] { return writeHeader(next, year, period); };
    steps.writeLines = [&](long long id, int &lineNo) { writeLines(id, draft, lineNo); };
    steps.checkLimits = [&] { return checkDeliveryLimits(draft.consignBillId); };
    steps.warehouse = draft.warehouse;
    steps.sourceId = draft.consignBillId;
    if (BillOutcome o = saveWarehouseDocument(conn_, posting, draft.id, steps, next.id); !o)
        return o;
    return finishWarehouseSave(conn_, ctx_.operatorName, next, draft);
}

// ---------------------------------------------------------------- editable, delete

BillOutcome SellOutStore::editable(long long id)
{
    // Answers for the moment of asking only; save and remove check the state again in guardStored
    // under the lock.
    return storedWarehouseDocumentFrozen(conn_, id);
}

BillOutcome SellOutStore::remove(long long id)
{
    StockPosting posting(conn_, sellOutRule());
    WarehouseRemoveSteps steps;
    steps.sourceColumn = QStringLiteral("ConsignBillID");
    steps.guardStored = [&] { return guardStored(id, nullptr); };
    // Locks the delivery lines in the same order as a save does, before their issued quantities
    // are taken back.
    steps.lockSource = [&](long long consignBillId) { lockDeliveryLines(consignBillId); };
    return removeWarehouseDocument(conn_, posting, id, steps);
}

// ---------------------------------------------------------------- audit, unaudit

BillOutcome SellOutStore::audit(long long id)
{
    return auditWarehouseDocument(conn_, auditRules(), id);
}

BillOutcome SellOutStore::unaudit(long long id)
{
    return unauditWarehouseDocument(conn_, auditRules(), id);
}

WarehouseAuditRules SellOutStore::auditRules() const
{
    // Built on each call, so audit and unaudit use the same right and bill code together with the
    // operator held in the context.
    return WarehouseAuditRules{
        .billCode = kSellOutBillCode, .right = kRightSellOutCheck, .operatorCode = ctx_.operatorCode, .operatorName = ctx_.operatorName};
}

} // namespace ly
