#include "purchasing/notices/ReturnNoticeStore.h"


#include "core/FieldChecks.h"
#include "core/LineArithmetic.h"
#include "core/Numbering.h"
#include "core/OperatorRange.h"
#include "core/PeriodChecks.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "purchasing/PurchaseDocumentChecks.h"
#include "purchasing/StoredFields.h"
#include "purchasing/notices/NoticeOnOrder.h"
#include "purchasing/notices/ReceiptNoticeProc.h"
#include "templates/DocumentEntryGrid.h"
#include "warehouse/posting/SourceHeader.h"

#include <QHash>
#include <QSet>
#include <map>

namespace ly {

namespace {

const QString kNoLines = QStringLiteral("单据分录行数不能为零!");
const QString kMaterialMissing = QStringLiteral("此物料编码不存在!");

const NoticeKind &kind() { return returnNoticeKind(); }

QString flagText(const RecordSet &rs, QStringView column)
{
    if (rs.isNull(column))
        return {};
    return rs.toInt(column) != 0 ? QStringLiteral("True") : QStringLiteral("False");
}

QVariant idOrNull(const QString &tag)
{
    return tag.isEmpty() ? QVariant() : QVariant(leadingDecimal(tag).toInt64());
}

// A stored figure as the operator sees it: positive, empty for NULL or 0.
QString shownFigure(const RecordSet &rs, QStringView column, int sign)
{
    if (rs.isNull(column))
        return {};
    const Decimal d = rs.dec(column) * Decimal(sign);
    return d.isZero() ? QString() : plainNumberText(d);
}

ReceiptNoticeLine goodsLine(const RecordSet &rs, QStringView code, QStringView name, QStringView model)
{
    ReceiptNoticeLine l;
    l.batchFlag = flagText(rs, u"Ispcgl");
    setStoredMaterialCells(l, rs, {code, name, model, u"PurUnitName"});
    return l;
}

} // namespace

// ---------------------------------------------------------------- sources

StoredQuery returnSourceCheck(int field)
{
    switch (field) {
    case RtFieldReceipt:
        return {QStringLiteral("SELECT PurReciptMainID, PurReciptNum FROM Cg_PurReciptMain "
                               "WHERE PurReciptNum = @ AND BillCode = '1104' AND Checker <> ''"),
                {}};
    case RtFieldPlan:
        return {QStringLiteral("SELECT PurPlanMainID, PurPlanNum, PurPlanDate, PurPlanType FROM Cg_PurPlanMain "
                               "WHERE PurPlanNum = @ AND SplitUniteFlag = 0 AND transmitter <> ''"),
                {}};
    case RtFieldOrder:
        return {QStringLiteral("SELECT OrderFormMainID, OrderFormNum, OrderFormDate, OldOrderNum FROM Cg_OrderFormMain "
                               "WHERE OrderFormNum = @ AND Checker <> ''"),
                {}};
    default:
        return {};
    }
}

std::optional<ReturnSourceFill> readReturnSource(Connection &conn, int field, long long id)
{
    ReturnSourceFill fill;
    const auto put = [&fill](int index, const QString &text, const QString &tag) {
        fill.header.append({index, text, tag});
    };
    if (field == RtFieldReceipt) {
        RecordSet rs = conn.query(QStringLiteral("SELECT * FROM Cg_V_PurRecipt WHERE PurReciptMainID = ? "
                                                 "ORDER BY PurReciptSubID"),
                                  {id});
        if (rs.eof())
            return std::nullopt;
        rs.moveFirst();
        readStoredFields(rs,
                         {{RtFieldPlan, u"PurPlanNum", u"PurPlanMainID", true},
                          {RtFieldOrder, u"OrderFormNum", u"OrderFormMainID", true}},
                         put);
        // The receipt's supplier is handed on as stored, blanks and all.
        put(RtFieldSupplier, rs.value(u"SupplierName").toString(), rs.value(u"SupplierCode").toString());
        readStoredFields(rs,
                         {{RtFieldDepartment, u"DeptName", u"DeptCode"},
                          {RtFieldPerson, u"PersonName", u"PersonCode"},
                          {RtFieldWarehouse, u"WhName", u"WhCode"},
                          {RtFieldTransferWay, u"TransferWayName", u"TransferWayCode"},
                          {RtFieldCarrier, u"TranCompanyName", u"TranCompanyCode"}},
                         put);
        for (; !rs.eof(); rs.moveNext()) {
            ReceiptNoticeLine l = goodsLine(rs, u"MNumber", u"MName", u"Model");
            l.setCell(u"009", rs.trimmed(u"VehicleNum"));
            l.receiptId = id;
            l.receiptSubId = rs.toInt(u"PurReciptSubID");
            l.orderSubId = rs.isNull(u"OrderFormSubID") ? 0 : rs.toInt(u"OrderFormSubID");
            l.sourceMaterial = l.material();
            fill.lines.append(std::move(l));
        }
    } else if (field == RtFieldOrder) {
        RecordSet rs = conn.query(QStringLiteral("SELECT * FROM Cg_V_OrderForm WHERE OrderFormMainID = ? "
                                                 "ORDER BY OrderFormSubID"),
                                  {id});
        if (rs.eof())
            return std::nullopt;
        rs.moveFirst();
        put(RtFieldReceipt, QString(), QString());
        readStoredFields(rs,
                         {{RtFieldPlan, u"PurPlanNum", u"PurPlanMainID", true},
                          {RtFieldSupplier, u"SupplierName", u"SupplierCode"},
                          {RtFieldDepartment, u"DeptName", u"DeptCode"},
                          {RtFieldPerson, u"PersonName", u"PersonCode"},
                          {RtFieldTransferWay, u"TransferWayName", u"TransferWayCode"}},
                         put);
        for (; !rs.eof(); rs.moveNext()) {
            ReceiptNoticeLine l = goodsLine(rs, u"MNumber", u"MName", u"Model");
            l.orderSubId = rs.toInt(u"OrderFormSubID");
            l.sourceMaterial = l.material();
            fill.lines.append(std::move(l));
        }
    } else if (field == RtFieldPlan) {
        RecordSet rs = conn.query(QStringLiteral("SELECT * FROM Cg_V_PlanForPurRecipt WHERE PurPlanMainID = ? "
                                                 "ORDER BY PurPlanSubID"),
                                  {id});
        if (rs.eof())
            return std::nullopt;
        rs.moveFirst();
        put(RtFieldReceipt, QString(), QString());
        put(RtFieldOrder, QString(), QString());
        put(RtFieldSupplier, rs.value(u"SupplierName").toString(), rs.value(u"SupplierCode").toString());
        for (; !rs.eof(); rs.moveNext())
            fill.lines.append(goodsLine(rs, u"Mnumber", u"Mname", u"model"));
    } else {
        return std::nullopt;
    }
    return fill;
}

void applyReturnSource(ReceiptNoticeDraft &draft, const ReturnSourceFill &fill)
{
    for (const ReturnSourceFill::Field &f : fill.header)
        draft.header.set(f.index, f.text, f.tag);
    draft.lines = fill.lines;
}

// ---------------------------------------------------------------- store

ReturnNoticeStore::ReturnNoticeStore(Connection &conn, ReceiptNoticeContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

ReceiptNoticeStore ReturnNoticeStore::shared() const { return ReceiptNoticeStore(conn_, ctx_, kind()); }

BillOutcome ReturnNoticeStore::remove(long long id) { return shared().remove(id); }
BillOutcome ReturnNoticeStore::checkEditable(long long id) { return shared().checkEditable(id); }
BillOutcome ReturnNoticeStore::audit(long long id) { return shared().audit(id); }
BillOutcome ReturnNoticeStore::unaudit(long long id) { return shared().unaudit(id); }
QString ReturnNoticeStore::previewNumber() { return shared().previewNumber(); }

std::optional<ReceiptNoticeDraft> ReturnNoticeStore::load(long long id)
{
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM Cg_V_PurRecipt WHERE PurReciptMainID = ? AND BillCode = ? "
                                              "ORDER BY PurReciptSubID"),
                               {id, kind().billCode});
    if (rs.eof())
        return std::nullopt;
    ReceiptNoticeDraft d = loadedNoticeDraft(
        rs, id,
        {RtFieldDate, RtFieldNumber, RtFieldPlan, RtFieldOrder, RtFieldSupplier, RtFieldDepartment, RtFieldPerson,
         RtFieldWarehouse, RtFieldInOutClass, RtFieldTransferWay, RtFieldCarrier, RtFieldRemark, RtFieldMaker,
         RtFieldChecker, RtFieldPosted});
    const auto t = [&rs](QStringView c) { return rs.trimmed(c); };
    setStoredFields(d.header, rs,
                    {{RtFieldReceipt, u"ReturnSourceNum", u"ReturnRource", true}, {RtFieldReason, u"ReturnReason"}});
    for (; !rs.eof(); rs.moveNext()) {
        ReceiptNoticeLine l = goodsLine(rs, u"MNumber", u"MName", u"Model");
        l.setCell(u"005", t(u"BatchNum"));
        l.setCell(u"006", shownFigure(rs, u"Quantity", -1));
        l.setCell(u"007", shownFigure(rs, u"Price", 1));
        l.setCell(u"008", shownFigure(rs, u"PurReciptMoney", -1));
        l.setCell(u"009", t(u"VehicleNum"));
        l.orderSubId = rs.isNull(u"OrderFormSubID") ? 0 : rs.toInt(u"OrderFormSubID");
        l.receiptId = rs.isNull(u"ReturnMainID") ? 0 : rs.toInt64(u"ReturnMainID");
        l.receiptSubId = rs.isNull(u"ReturnSubID") ? 0 : rs.toInt(u"ReturnSubID");
        if (l.orderSubId > 0 || l.receiptSubId > 0)
            l.sourceMaterial = l.material();
        d.lines.append(std::move(l));
    }
    return d;
}

// ---------------------------------------------------------------- save

BillOutcome ReturnNoticeStore::checkLines(const ReceiptNoticeDraft &draft, const QVector<LineColumnRule> &rules)
{
    // What the material file says of every code on the notice: purchasable,
    // batch managed.
    const QHash<QString, bool> batchManaged = purchasableMaterialCodes(conn_, distinctLineMaterials(draft.lines));
    // Duplicates are found on the trimmed codes: "P001 " is P001.
    QHash<QString, QVector<int>> byCode;
    for (int i = 0; i < draft.lines.size(); ++i) {
        QVector<int> &at = byCode[draft.lines[i].material()];
        if (at.size() < 2)
            at.append(i + 1);
    }
    int n = 0;
    for (const ReceiptNoticeLine &l : draft.lines) {
        ++n;
        const auto refuse = [n](const QString &message, const QString &column) {
            return BillOutcome::refused(lineMessage(n, message)).atCell(n, column);
        };
        if (std::optional<BillOutcome> o = requiredCellRefusal(l, n, rules))
            return *o;
        const auto known = batchManaged.constFind(l.material());
        if (known == batchManaged.constEnd())
            return refuse(kMaterialMissing, QStringLiteral("001"));
        // The material file decides, not the flag the grid shows.
        if (known.value() && l.cell(u"005").trimmed().isEmpty())
            return refuse(kRtBatchRequired, QStringLiteral("005"));
        for (int other : byCode.value(l.material()))
            if (other != n)
                return refuse(QStringLiteral("物料编码与第%1行分录物料编码重复!").arg(other), QStringLiteral("001"));
        for (const auto &[cell, caption] : {std::pair{u"006", u"数量"}, std::pair{u"007", u"单价"}, std::pair{u"008", u"金额"}})
            if (!storedNumber(l.cell(cell)))
                return refuse(notANumberMessage(QString::fromUtf16(caption)), QString::fromUtf16(cell));
        // A figure its cell would not take is refused, never stored rounded.
        if (BillOutcome o = checkLineFigures(rules, [&l](const QString &c) { return l.cell(c); }, n, ctx_.precisions());
            !o)
            return o;
    }
    if (n == 0)
        return BillOutcome::refused(kNoLines).atGrid();
    return BillOutcome::done();
}

BillOutcome ReturnNoticeStore::save(ReceiptNoticeDraft &draft, SaveMode mode, const ReceiptNoticeSaveRules &rules,
                                    const std::function<bool(ReceiptNoticeDraft &)> &headerFieldChecks)
{
    int year = 0, period = 0;
    if (BillOutcome o = checkNoticeHeaderForSave(conn_, draft, rules, headerFieldChecks, RtFieldDate, ctx_.accYear,
                                                 kind().dateCaption, year, period);
        !o)
        return o;
    if (BillOutcome o = checkLines(draft, rules.columns); !o)
        return o;
    // A save that waited for another user's change to the stored document
    // runs again, and tells the document as that change left it.
    try {
        return againWhenMovedMeanwhile(conn_, [&] { return write(draft, mode, year, period); });
    } catch (const DocumentMovedMeanwhile &e) {
        return purchaseSaveFailure(e, 0, kNoticeSaveFailed, kNoticeFailureTexts);
    }
}

QVariantMap ReturnNoticeStore::headerColumns(const ReceiptNoticeDraft &draft, int year, int period) const
{
    const ReceiptNoticeHeader &h = draft.header;
    const auto source = [&h](int field) {
        return h.code(field).isEmpty() ? QVariant() : QVariant(h.t(field));
    };
    // Code columns: '' is written as NULL ("none") by the data layer.
    return {
        {QStringLiteral("PurReciptDate"), parseDocumentDate(h.t(RtFieldDate))},
        {QStringLiteral("ReturnRource"), idOrNull(h.code(RtFieldReceipt))},
        {QStringLiteral("ReturnSourceNum"), source(RtFieldReceipt)},
        {QStringLiteral("PurPlanMainID"), idOrNull(h.code(RtFieldPlan))},
        {QStringLiteral("PurPlanNum"), source(RtFieldPlan)},
        {QStringLiteral("OrderFormMainID"), idOrNull(h.code(RtFieldOrder))},
        {QStringLiteral("OrderFormNum"), source(RtFieldOrder)},
        {QStringLiteral("SupplierCode"), h.code(RtFieldSupplier)},
        {QStringLiteral("DeptCode"), h.code(RtFieldDepartment)},
        {QStringLiteral("PersonCode"), h.code(RtFieldPerson)},
        {QStringLiteral("WhCode"), h.code(RtFieldWarehouse)},
        {QStringLiteral("InOutClassCode"), h.code(RtFieldInOutClass)},
        {QStringLiteral("TransferWayCode"), h.code(RtFieldTransferWay)},
        {QStringLiteral("TranCompanyCode"), h.code(RtFieldCarrier)},
        {QStringLiteral("ReturnReason"), h.t(RtFieldReason)},
        {QStringLiteral("Remark"), h.t(RtFieldRemark)},
        {QStringLiteral("KjYear"), year},
        {QStringLiteral("Period"), period},
        {QStringLiteral("Maker"), h.t(RtFieldMaker)},
        {QStringLiteral("Checker"), QString()},
    };
}

// The receipt notice a return is saved from, its header and then its lines
// locked in key order, as its unaudit and the other returns of it lock them;
// whether it is still an audited receipt notice, for the decide step to
// tell, with its supplier (its lines are locked whatever it reads: a
// refused save may hold a little more until it rolls back).
bool ReturnNoticeStore::lockSourceReceipt(long long receipt, QString &supplier)
{
    RecordSet rs = conn_.query(QStringLiteral("SELECT BillCode, Checker, SupplierCode FROM Cg_PurReciptMain "
                                              "WHERE PurReciptMainID = ?") +
                                   conn_.dialect().forUpdate(),
                               {receipt});
    const bool usable = !rs.eof() && rs.trimmed(u"BillCode") == u"1104" && !rs.trimmed(u"Checker").isEmpty();
    supplier = rs.eof() ? QString() : rs.trimmed(u"SupplierCode");
    conn_.query(QStringLiteral("SELECT PurReciptSubID FROM Cg_PurReciptSub WHERE PurReciptMainID = ? "
                               "ORDER BY PurReciptSubID") +
                    conn_.dialect().forUpdate(),
                {receipt});
    return usable;
}

// The read step of the save, one pass in the lock order: the calendar rows
// (the stored and the new period, with the notice's booking), the notice's
// header, then its sources as they stand now, under their locks: the receipt
// notice (its header, then its lines in key order), the order with its
// lines, the plan; then what the receipt notice's lines may still give back,
// and what the other return notices of the order will take back of its lines.
// The receipt notice's unaudit takes the same header lock, so it waits for
// this save and then finds the return notice naming it; the plan's recall,
// which takes the plan's, sees this notice.
ReturnNoticeStore::SaveRows ReturnNoticeStore::readForSave(const ReceiptNoticeDraft &draft, SaveMode mode, long long id,
                                                           int year, int period)
{
    const ReceiptNoticeHeader &h = draft.header;
    SaveRows r;
    if (mode == SaveMode::Edit) {
        r.stored = readNoticeForChange(conn_, kind(), id, true, ctx_.operatorCode, {WantedPeriod{year, period, {}}});
        r.newPeriod = r.stored->newPeriods.constFirst();
    } else {
        r.newPeriod = lockPeriod(conn_, CloseModule::Purchase, year, period);
    }
    if (const QString receipt = h.code(RtFieldReceipt); !receipt.isEmpty())
        r.receiptUsable = lockSourceReceipt(leadingDecimal(receipt).toInt64(), r.receiptSupplier);
    if (const QString order = h.code(RtFieldOrder); !order.isEmpty()) {
        r.order = lockNoticeOrderRows(conn_, leadingDecimal(order).toInt64());
        r.held = readHeldByOtherReturns(leadingDecimal(order).toInt64(), mode == SaveMode::New ? 0 : id);
    }
    if (const QString plan = h.code(RtFieldPlan); !plan.isEmpty())
        r.plan = lockPlanRowForUse(conn_, leadingDecimal(plan).toInt64());
    r.left = readReturnableQuantities(draft, mode == SaveMode::New ? 0 : id);
    r.warehouseTaken = operatorMayUseWarehouses(conn_, ctx_.operatorCode, {h.code(RtFieldWarehouse)});
    return r;
}

// The decide step, on the rows read, in the order the save has always told
// them: the notice as stored (its warehouse, its state, the period it is
// stored in), the warehouse it is saved with, the period it is saved into,
// which purchasing may have closed since it was checked, the sources (the receipt notice still an audited receipt notice,
// the order still audited, the plan still issued and whole), then the
// quantities each line gives back: of its receipt notice's line, then of
// what arrived on its order line.
BillOutcome ReturnNoticeStore::judgeSave(const SaveRows &r, const ReceiptNoticeDraft &draft)
{
    const ReceiptNoticeHeader &h = draft.header;
    if (r.stored)
        if (BillOutcome o = judgeNoticeForChange(*r.stored, kind(), BillOutcome::told(kind().goneMessage)); !o)
            return o;
    if (!r.warehouseTaken)
        return BillOutcome::refused(kWarehouseOutOfRangeMessage).atField(RtFieldWarehouse);
    if (BillOutcome o = noticePeriodVerdict(r.newPeriod, kind()); !o)
        return o.atField(RtFieldDate);
    if (!h.code(RtFieldReceipt).isEmpty() && !r.receiptUsable)
        return BillOutcome::refused(kRtReceiptRefused).atField(RtFieldReceipt);
    // Goods of a closed order may still go back.
    if (r.order)
        if (BillOutcome o = judgeNoticeOrder(*r.order, draft.lines, RtFieldOrder, false); !o)
            return o;
    if (r.plan) {
        // A plan that arrived with a receipt notice or an order was checked
        // with that source; only a plan named on its own must be issued.
        const bool usable = r.plan->found && r.plan->splitUniteFlag == 0 && !r.plan->transmitter.isEmpty();
        if (!usable && h.code(RtFieldReceipt).isEmpty() && h.code(RtFieldOrder).isEmpty())
            return BillOutcome::refused(kRtPlanRefused).atField(RtFieldPlan);
    }
    // The supplier is each named source's (a plan's only when named on its
    // own: one that came with its receipt notice or order proposed one they
    // may not have taken).
    const QString supplier = h.code(RtFieldSupplier);
    const bool planAlone = h.code(RtFieldReceipt).isEmpty() && h.code(RtFieldOrder).isEmpty();
    if (!carriesSourceCode(supplier, r.receiptSupplier) || (r.order && !carriesSourceCode(supplier, r.order->supplier)) ||
        (r.plan && planAlone && !carriesSourceCode(supplier, r.plan->supplier)))
        return BillOutcome::refused(kSourceSupplierDiffers).atField(RtFieldSupplier);
    if (BillOutcome o = judgeReturnedQuantities(draft, r.left); !o)
        return o;
    if (BillOutcome o = judgeArrivedQuantities(draft, r); !o)
        return o;
    // What is given back is told first; then a price its cell refused for
    // the amount it makes, as the write would refuse it.
    int n = 0;
    for (const ReceiptNoticeLine &l : draft.lines)
        if (std::optional<BillOutcome> o =
                lineAmountBeyondColumn(++n, storedNumber(l.cell(u"006")).value_or(Decimal()),
                                       storedNumber(l.cell(u"007")).value_or(Decimal()), QStringLiteral("008")))
            return *o;
    return BillOutcome::done();
}

// What each line of the receipt notice the draft names may still give back:
// what it brought less what the other return notices (audited or not)
// already hold against it. Read in one statement, with the line's material.
std::map<int, std::pair<QString, Decimal>> ReturnNoticeStore::readReturnableQuantities(const ReceiptNoticeDraft &draft,
                                                                                        long long ownId)
{
    std::map<int, std::pair<QString, Decimal>> left;
    const long long receipt = leadingDecimal(draft.header.code(RtFieldReceipt)).toInt64();
    if (receipt == 0)
        return left;
    RecordSet rs = conn_.query(
        QStringLiteral("SELECT s.PurReciptSubID, s.MNumber, s.Quantity, "
                       "(SELECT COALESCE(%1, 0) FROM Cg_PurReciptSub r "
                       "WHERE r.ReturnMainID = s.PurReciptMainID AND r.ReturnSubID = s.PurReciptSubID "
                       "AND r.PurReciptMainID <> ?) AS Returned "
                       "FROM Cg_PurReciptSub s WHERE s.PurReciptMainID = ?")
            .arg(conn_.dialect().sum(QStringLiteral("r.Quantity"), Dialect::kQuantityScale)),
        {ownId, receipt});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        left[rs.toInt(u"PurReciptSubID")] = {rs.trimmed(u"MNumber"),
                                             rs.dec(u"Quantity") + rs.dec(u"Returned")}; // returns are stored negative
    return left;
}

// A receipt notice line gives back at most what it brought less what the
// other return notices (audited or not) already hold against it.
BillOutcome ReturnNoticeStore::judgeReturnedQuantities(const ReceiptNoticeDraft &draft,
                                                       const std::map<int, std::pair<QString, Decimal>> &left)
{
    const long long receipt = leadingDecimal(draft.header.code(RtFieldReceipt)).toInt64();
    if (receipt == 0)
        return BillOutcome::done();
    int n = 0;
    for (const ReceiptNoticeLine &l : draft.lines) {
        ++n;
        if (l.receiptId != receipt || l.receiptSubId <= 0)
            continue;
        const auto it = left.find(l.receiptSubId);
        if (it == left.end() || it->second.first.compare(l.material(), Qt::CaseInsensitive) != 0)
            return BillOutcome::refused(lineMessage(n, kRtReceiptLineChanged)).atCell(n, QStringLiteral("001"));
        if (storedNumber(l.cell(u"006")).value_or(Decimal()) > it->second.second)
            return BillOutcome::refused(lineMessage(n, kRtOverReturn)).atCell(n, QStringLiteral("006"));
    }
    return BillOutcome::done();
}

// What the return notices of the order not yet audited, this one left out,
// will take back of each of its lines when they are audited: each line on
// the order line its audit posts to (its own, else the first of its
// material). Read after the order's lines are locked, which every save and
// audit of a notice of the order takes too.
std::map<int, Decimal> ReturnNoticeStore::readHeldByOtherReturns(long long order, long long ownId)
{
    RecordSet rs = conn_.query(
        QStringLiteral("SELECT %1 AS Target, s.Quantity "
                       "FROM Cg_PurReciptSub s JOIN Cg_PurReciptMain m ON m.PurReciptMainID = s.PurReciptMainID "
                       "WHERE m.OrderFormMainID = ? AND m.BillCode = ? AND m.Checker = '' AND m.PurReciptMainID <> ?")
            .arg(noticeLineTarget(QStringLiteral("s"), QStringLiteral("m.OrderFormMainID"))),
        {order, kind().billCode, ownId});
    std::map<int, Decimal> held;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        if (!rs.isNull(u"Target"))
            held[rs.toInt(u"Target")] -= rs.dec(u"Quantity"); // stored negative
    return held;
}

// A return notice naming an order takes back of each order line at most what
// arrived on it, less what the other return notices not yet audited will
// take back: its audit would otherwise take the line's arrived quantity
// below zero (the audit holds to it as well).
BillOutcome ReturnNoticeStore::judgeArrivedQuantities(const ReceiptNoticeDraft &draft, const SaveRows &r)
{
    if (!r.order)
        return BillOutcome::done();
    std::map<int, Decimal> taken;
    int n = 0;
    for (const ReceiptNoticeLine &l : draft.lines) {
        ++n;
        const int target = r.order->targetOf(l);
        if (target == 0)
            continue;
        Decimal &sum = taken[target];
        sum += storedNumber(l.cell(u"006")).value_or(Decimal());
        const auto held = r.held.find(target);
        if (sum > r.order->arrived.value(target) - (held == r.held.end() ? Decimal() : held->second))
            return BillOutcome::refused(lineMessage(n, kNoticeOverArrived)).atCell(n, QStringLiteral("006"));
    }
    return BillOutcome::done();
}

BillOutcome ReturnNoticeStore::write(ReceiptNoticeDraft &draft, SaveMode mode, int year, int period)
{
    ReceiptNoticeHeader &h = draft.header;
    QVariantMap header = headerColumns(draft, year, period);
    long long id = draft.id;
    QString number = h.t(RtFieldNumber);
    int lineNo = 0;
    try {
        Transaction t(conn_);
        // One pass down: read, decide, write.
        const SaveRows read = readForSave(draft, mode, id, year, period);
        if (BillOutcome o = judgeSave(read, draft); !o)
            return o;
        if (BillOutcome o = confirmKeptRows(conn_, draft.kept); !o)
            return o;

        writeNoticeHeader(conn_, header, mode, kind().billCode, draft.rowVer, id, number);

        const long long receipt = leadingDecimal(h.code(RtFieldReceipt)).toInt64();
        const bool fromOrder = !h.code(RtFieldOrder).isEmpty();
        const NoticeLineScales scale = noticeLineScales(conn_);
        static const QStringList lineColumns{
            QStringLiteral("PurReciptMainID"), QStringLiteral("PurReciptSubID"), QStringLiteral("MNumber"),
            QStringLiteral("BatchNum"),        QStringLiteral("Quantity"),       QStringLiteral("Price"),
            QStringLiteral("PurReciptMoney"),  QStringLiteral("VehicleNum"),     QStringLiteral("OrderFormSubID"),
            QStringLiteral("ReturnMainID"),    QStringLiteral("ReturnSubID")};
        QVector<QVariantList> rows;
        rows.reserve(draft.lines.size());
        for (const ReceiptNoticeLine &l : draft.lines) {
            // A line keeps its source lines only while the header still names their documents.
            const bool fromReceipt = receipt != 0 && l.receiptId == receipt && l.receiptSubId > 0;
            const auto figure = [&l](QStringView cell) { return storedNumber(l.cell(cell)).value_or(Decimal()); };
            rows.append({id, int(rows.size()) + 1, l.material(), l.cell(u"005").trimmed(),
                         (-figure(u"006")).rounded(scale.quantity).toVariant(),
                         figure(u"007").rounded(scale.price).toVariant(),
                         (-figure(u"008")).rounded(scale.money).toVariant(), l.cell(u"009").trimmed(),
                         fromOrder && l.orderSubId > 0 ? QVariant(l.orderSubId) : QVariant(),
                         fromReceipt ? QVariant(receipt) : QVariant(),
                         fromReceipt ? QVariant(l.receiptSubId) : QVariant()});
        }
        insertNoticeLines(conn_, lineColumns, rows, lineNo);
        t.commit();
    } catch (const DocumentMovedMeanwhile &) {
        throw; // rolled back, to be run again by save()
    } catch (const std::exception &e) {
        return purchaseSaveFailure(e, lineNo, kNoticeSaveFailed, kNoticeFailureTexts);
    }
    // Committed: from here on nothing may turn the save into a failure.
    return finishPurchaseSave(draft, mode, id, number, RtFieldNumber, RtFieldChecker);
}

} // namespace ly
