#include "warehouse/opening/OpeningPurchaseReceipt.h"

#include "basedata/BaseRecords.h"
#include "core/AccountOptions.h"
#include "core/Conversions.h"
#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/OperatorRange.h"
#include "core/PeriodGuard.h"
#include "core/Rights.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/RowVersion.h"
#include "warehouse/posting/SourceHeader.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/posting/WarehouseDocumentState.h"

#include <map>
#include <set>

namespace ly {

namespace {


const QString kAlreadyAudited = QStringLiteral("该单据已审核确认,不能再审核!");
const QString kNotAudited = QStringLiteral("该单据已经弃审,不能再弃审!");
const QString kAuditFailed = QStringLiteral("审核时出错，数据被恢复！");
const QString kUnauditFailed = QStringLiteral("弃审时出错，数据被恢复!");

// The first number of a line below zero, by its column key: the colour
// gives a receipt its sign, the operator types every figure positive.
QString negativeNumber(const WarehouseLine &l)
{
    const std::pair<const char *, const Decimal *> numbers[] = {
        {"007", &l.quantityDue}, {"011", &l.quantity},  {"008", &l.price},
        {"009", &l.money},       {"012", &l.planPrice}, {"013", &l.planMoney}};
    for (const auto &[key, value] : numbers)
        if (value->sign() < 0)
            return QString::fromLatin1(key);
    return {};
}

BillOutcome failure(const std::exception &e, const QString &otherwise)
{
    if (const auto *c = dynamic_cast<const ConversionError *>(&e))
        return BillOutcome::refused(c->message());
    return documentFailureOutcome(e, otherwise);
}

} // namespace

OpeningPurchaseReceiptStore::OpeningPurchaseReceiptStore(Connection &conn, WarehouseContext ctx)
    : conn_(conn), ctx_(std::move(ctx))
{
}

// ---------------------------------------------------------------- load, fill

std::optional<OpeningReceiptDraft> OpeningPurchaseReceiptStore::load(long long id)
{
    return loadReceiptDraft(conn_, QStringLiteral("KF_V_StartStockIn"), id);
}

std::optional<long long> OpeningPurchaseReceiptStore::findNotice(const QString &number, bool red, bool newReceipt)
{
    return StockInStore(conn_, ctx_).findNotice(number, red, newReceipt);
}

BillOutcome OpeningPurchaseReceiptStore::fillFromNotice(long long noticeId, OpeningReceiptDraft &draft)
{
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM kf_V_PurRecipt WHERE PurReciptMainId = ? "
                                              "ORDER BY PurReciptSubID"),
                               {noticeId});
    if (rs.recordCount() == 0)
        return BillOutcome::done();
    // What the purchase receipts took of each line; an opening receipt
    // posts nothing to the notice and takes none of it back.
    const NoticeTaken taken = receiptsTakenOf(conn_, noticeId, 0, noticeMaterials(rs));
    rs.moveFirst();
    const QString number = rs.trimmed(u"PurReciptNum");
    const QString warehouse = rs.trimmed(u"WhCode");
    const QString supplier = rs.trimmed(u"SupplierCode");
    const QString transferWay = rs.trimmed(u"TransferWayCode");
    const QString carrier = rs.trimmed(u"TranCompanyCode");
    const bool plan = rs.trimmed(u"PriceMode") == kWarehousePlanPriceMode;
    // Nothing of the notice is taken while one of its lines cannot be converted.
    QVector<OpeningReceiptLine> lines;
    try {
        for (; !rs.eof(); rs.moveNext()) {
            const long long sub = rs.toInt64(u"PurReciptSubID");
            const Decimal open = noticeLineOpen(rs, taken.of(sub), draft.red, draft.quantityDecimals);
            if (open.isZero())
                continue;
            OpeningReceiptLine l = noticeOpenLine(rs, open, plan);
            l.noticeSubId = sub;
            lines.append(l);
        }
    } catch (const ConversionError &e) {
        return BillOutcome::refused(e.message());
    }
    draft.noticeId = noticeId;
    draft.noticeNum = number;
    draft.warehouse = warehouse;
    draft.supplier = supplier;
    draft.transferWay = transferWay;
    draft.carrier = carrier;
    draft.lines = lines;
    return BillOutcome::done();
}

// ---------------------------------------------------------------- checks

BillOutcome OpeningPurchaseReceiptStore::checkBeforeSave(const OpeningReceiptDraft &draft, int &year, int &period)
{
    if (draft.warehouse.trimmed().isEmpty())
        return BillOutcome::refused(QStringLiteral("仓库不能为空!")).atField(3);
    openingPeriod(year, period);
    if (draft.lines.isEmpty())
        return BillOutcome::refused(kWarehouseNoLines).atGrid();
    return BillOutcome::done();
}

// The calendar's opening period, whatever the receipt's date.
void OpeningPurchaseReceiptStore::openingPeriod(int &year, int &period)
{
    const RecordSet rs = conn_.query(QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb WHERE BeginFlag = 1 "
                                                    "ORDER BY KjYear, Period") +
                                     Dialect::limit(1));
    year = rs.eof() ? 0 : rs.toInt(u"KjYear");
    period = rs.eof() ? 0 : rs.toInt(u"Period");
}

// Every line against its material read afresh (any material, bought or
// not) and the warehouse's areas, each read once for the whole receipt.
BillOutcome OpeningPurchaseReceiptStore::checkLines(const OpeningReceiptDraft &draft)
{
    const std::array<int, 8> &opt = ctx_.stockOptions;
    const QString wh = draft.warehouse.trimmed();
    const bool areas = warehouseKeepsAreas(conn_, wh);
    const std::map<QString, ReceiptMaterialFlags> materials = receiptMaterialFlags(conn_, draft.lines);
    QStringList named;
    for (const OpeningReceiptLine &l : draft.lines)
        if (!l.area.trimmed().isEmpty())
            named << l.area.trimmed();
    const QSet<QString> placeAreas = warehouseAreasAmong(conn_, wh, named);
    for (int i = 0; i < draft.lines.size(); ++i) {
        const OpeningReceiptLine &l = draft.lines.at(i);
        const int n = i + 1;
        const auto refuse = [n](const QString &message, const QString &column) {
            return BillOutcome::refused(warehouseLineMessage(n, message)).atCell(n, column);
        };
        const auto m = materials.find(l.material.trimmed().toUpper());
        if (m == materials.end())
            return refuse(QStringLiteral("此物料编码不存在!"), QStringLiteral("001"));
        if (BillOutcome o = warehouseLineNumbersRead(l, n, stockInNumberCaption); !o)
            return o;
        if (BillOutcome o = warehouseLineFiguresTaken(draft.typedFigures, n, ctx_.digits); !o)
            return o;
        if (const QString key = negativeNumber(l); !key.isEmpty())
            return refuse(stockInNumberCaption(key) + QStringLiteral("不能为负数!"), key);
        if (l.quantity.isZero())
            return refuse(QStringLiteral("实收数量不能为0!"), QStringLiteral("011"));
        if (BillOutcome o = warehouseLinePlaceRequired(opt, areas, m->second.batch, l, n); !o)
            return o;
        if (opt[KF_Quan] == 1 && m->second.shelfLife && !l.invalidDate.isValid())
            return refuse(QStringLiteral("物料设置为保质期管理,失效日期不能为空!"), QStringLiteral("010"));
        if (BillOutcome o = warehouseLineAreaValid(placeAreas, l, n); !o)
            return o;
    }
    return BillOutcome::done();
}

// ---------------------------------------------------------------- guards under the locks

// The initialisation flag share-locked (the completion updates it under its
// own lock) and read: set, the opening data is closed.
BillOutcome OpeningPurchaseReceiptStore::refuseAfterInitialisation()
{
    shareLockOption(conn_, QStringLiteral("KF"), QStringLiteral("KFInit"));
    if (IsStockInitDone(conn_))
        return BillOutcome::refused(kOpeningEntryClosedMessage);
    return BillOutcome::done();
}

// The header locked and its state checked, with the version the window
// loaded (kVersionNotChecked: a delete, which holds none).
BillOutcome OpeningPurchaseReceiptStore::guardStored(long long id, long long rowVer)
{
    return guardStoredReceipt(conn_, id, rowVer, kOpeningReceiptBillCode, ctx_.operatorCode, kOpeningReceiptVanished,
                              kStockInSettledMessage);
}

BillOutcome OpeningPurchaseReceiptStore::refuseSettled(long long id)
{
    if (receiptInSettlement(conn_, id))
        return BillOutcome::told(kStockInSettledMessage);
    return BillOutcome::done();
}

namespace {

// What the save judges before its writes, read in the lock order: the
// initialisation flag, then an edit's stored header or the notice a new
// receipt names.
struct OpeningReceiptSaveRows {
    bool initDone = false;
    // An edit: the header (KFChecker, CheckFlag, ChalkitupMan, RowVer) under
    // its lock, none when gone; whether a settlement links it, read under
    // that lock so that a link made while the lock waited is seen.
    RecordSet stored;
    bool settled = false;
    // A new receipt naming a notice: its number, colour and checker.
    RecordSet notice;
    // The supplier and warehouse of the notice the receipt names (an
    // edit's stored one when the draft names none), read with the header
    // or the notice: the receipt's must be the same.
    QString supplier, warehouse;
    // The operator's range (core/OperatorRange.h) on the warehouse the
    // receipt is saved into and on an edit's stored one.
    bool inRange = true;
};

// The read step: the initialisation flag share-locked (the completion
// updates it under its own lock) and read; then an edit's header locked and
// read with its settlement link, or the notice a new receipt names
// share-locked (nothing of it changes; an unaudit under way waits).
OpeningReceiptSaveRows readOpeningReceiptSave(Connection &conn, const OpeningReceiptDraft &draft,
                                              const QString &operatorCode)
{
    OpeningReceiptSaveRows rows;
    shareLockOption(conn, QStringLiteral("KF"), QStringLiteral("KFInit"));
    rows.initDone = IsStockInitDone(conn);
    if (draft.id != 0) {
        // The notice's values come with the header's row, in the same read.
        const QString notice = draft.noticeId != 0 ? QStringLiteral("?") : QStringLiteral("Gy_InOutMain.ReceiptID");
        const QueryCondition range = operatorWarehousesFlag({QStringLiteral("WhCode")}, operatorCode);
        QVariantList args;
        if (draft.noticeId != 0)
            args << draft.noticeId << draft.noticeId;
        args += range.args;
        args << draft.id << kOpeningReceiptBillCode;
        rows.stored = conn.query(QStringLiteral("SELECT KFChecker, CheckFlag, ChalkitupMan, RowVer, "
                                                "(SELECT n.SupplierCode FROM Cg_PurReciptMain n "
                                                "WHERE n.PurReciptMainID = %1) AS NoticeSupplier, "
                                                "(SELECT n.WhCode FROM Cg_PurReciptMain n "
                                                "WHERE n.PurReciptMainID = %1) AS NoticeWarehouse, WhCode, %2 AS InRange "
                                                "FROM Gy_InOutMain WHERE InOutMainID = ? AND BillCode = ?")
                                     .arg(notice, range.sql) +
                                     conn.dialect().forUpdate(),
                                 args);
        if (!rows.stored.eof()) {
            // Read with the lock; the warehouse saved into asked apart only
            // when the edit moves the receipt to another.
            rows.inRange = rows.stored.toInt(u"InRange") != 0 &&
                           (rows.stored.trimmed(u"WhCode").compare(draft.warehouse.trimmed(), Qt::CaseInsensitive) == 0 ||
                            operatorMayUseWarehouses(conn, operatorCode, {draft.warehouse}));
            rows.settled = receiptInSettlement(conn, draft.id);
            rows.supplier = rows.stored.trimmed(u"NoticeSupplier");
            rows.warehouse = rows.stored.trimmed(u"NoticeWarehouse");
        }
    } else if (draft.noticeId != 0) {
        // The receipt keeps its notice's warehouse (judgeNoticePartner): the
        // range is read with the notice.
        const QueryCondition range = operatorWarehousesFlag({QStringLiteral("WhCode")}, operatorCode);
        rows.notice = conn.query(QStringLiteral("SELECT PurReciptNum, BillCode, Checker, SupplierCode, WhCode, %1 AS InRange "
                                                "FROM Cg_PurReciptMain WHERE PurReciptMainID = ?")
                                         .arg(range.sql) +
                                     conn.dialect().forShare(),
                                 range.args + QVariantList{draft.noticeId});
        if (!rows.notice.eof()) {
            rows.supplier = rows.notice.trimmed(u"SupplierCode");
            rows.warehouse = rows.notice.trimmed(u"WhCode");
            if (rows.warehouse.compare(draft.warehouse.trimmed(), Qt::CaseInsensitive) == 0)
                rows.inRange = rows.notice.toInt(u"InRange") != 0;
        }
    } else {
        rows.inRange = operatorMayUseWarehouses(conn, operatorCode, {draft.warehouse});
    }
    return rows;
}

// The receipt's supplier and warehouse those of the notice it names.
BillOutcome judgeNoticePartner(const OpeningReceiptSaveRows &rows, const OpeningReceiptDraft &draft)
{
    if (!carriesSourceCode(draft.supplier, rows.supplier))
        return BillOutcome::refused(kSourceSupplierDiffers).atField(4);
    if (!carriesSourceCode(draft.warehouse, rows.warehouse))
        return BillOutcome::refused(kSourceWarehouseDiffers).atField(3);
    return BillOutcome::done();
}

// The decide step, in the order always told: the opening data closed by the
// initialisation; an edit's receipt gone, outside the operator's range (or
// the warehouse saved into), frozen (guardStoredReceipt's order), settled or changed since the window loaded it; a new receipt's
// notice audited and of its colour, whose own number the receipt then keeps;
// the receipt's supplier and warehouse those of its notice.
BillOutcome judgeOpeningReceiptSave(const OpeningReceiptSaveRows &rows, OpeningReceiptDraft &draft)
{
    if (rows.initDone)
        return BillOutcome::refused(kOpeningEntryClosedMessage);
    if (draft.id != 0 && rows.stored.eof())
        return BillOutcome::told(kOpeningReceiptVanished).as(BillOutcome::Refusal::Gone);
    if (!rows.inRange)
        return BillOutcome::refused(kWarehouseOutOfRangeMessage).atField(3);
    if (draft.id != 0) {
        const RecordSet &head = rows.stored;
        if (BillOutcome o = warehouseDocumentFrozen(head); !o)
            return o;
        if (rows.settled)
            return BillOutcome::told(kStockInSettledMessage);
        if (!rowVersionHolds(head.toInt64(u"RowVer"), draft.rowVer))
            return BillOutcome::told(kDocumentChangedMessage);
        return judgeNoticePartner(rows, draft);
    }
    if (draft.noticeId == 0)
        return BillOutcome::done();
    const RecordSet &notice = rows.notice;
    if (notice.eof() || notice.trimmed(u"Checker").isEmpty() || notice.trimmed(u"BillCode") != noticeCodeFor(draft.red))
        return BillOutcome::told(kStockInNoticeNotOpenMessage).atField(0);
    if (BillOutcome o = judgeNoticePartner(rows, draft); !o)
        return o;
    draft.noticeNum = notice.trimmed(u"PurReciptNum");
    return BillOutcome::done();
}

} // namespace

// ---------------------------------------------------------------- save

BillOutcome OpeningPurchaseReceiptStore::writeHeader(OpeningReceiptDraft &draft, int year, int period)
{
    QVariantMap header = purchaseReceiptHeaderRow(draft, year, period, ctx_.operatorName);
    // A receipt keeps its notice: an edit without one leaves the stored one.
    if (draft.noticeId != 0) {
        header.insert(QStringLiteral("ReceiptID"), draft.noticeId);
        header.insert(QStringLiteral("ReceiptNum"), draft.noticeNum.trimmed());
    }
    if (draft.id == 0) {
        header.insert(QStringLiteral("InOutFlag"), 1);
        header.insert(QStringLiteral("KFChecker"), QString());
        draft.id = insertWarehouseDocument(conn_, kOpeningReceiptBillCode, draft.warehouse, header, draft.number);
        return BillOutcome::done();
    }
    if (!draft.number.trimmed().isEmpty())
        header.insert(QStringLiteral("BillNum"), draft.number.trimmed());
    // Written only while the receipt is still as the guard found it.
    QStringList sets;
    QVariantList args;
    for (auto it = header.cbegin(); it != header.cend(); ++it) {
        sets << it.key() + QStringLiteral(" = ?");
        args << it.value();
    }
    args << draft.id << kOpeningReceiptBillCode;
    if (conn_.execute(QStringLiteral("UPDATE Gy_InOutMain SET %1, RowVer = RowVer + 1 WHERE InOutMainID = ? "
                                     "AND BillCode = ? AND KFChecker = '' AND CheckFlag = 0 AND ChalkitupMan = ''")
                          .arg(sets.join(QStringLiteral(", "))),
                      args) != 1)
        return BillOutcome::told(kOpeningReceiptVanished).as(BillOutcome::Refusal::Gone);
    return BillOutcome::done();
}

// The lines with all their columns, many to a statement; a line with a
// value its column cannot hold is written alone first, so that its refusal
// names it (`lineNo`).
void OpeningPurchaseReceiptStore::writeLines(const OpeningReceiptDraft &draft, int &lineNo)
{
    static const QStringList columns = receiptLineColumns() + QStringList{QStringLiteral("ReceiptSubID")};
    writeReceiptLines(conn_, draft.id, draft, columns, lineNo, std::nullopt, [&](int, const OpeningReceiptLine &l) {
        return QVariantList{draft.noticeId == 0 ? 0 : l.noticeSubId};
    });
}

BillOutcome OpeningPurchaseReceiptStore::save(OpeningReceiptDraft &draft)
{
    int year = 0, period = 0;
    if (BillOutcome o = checkBeforeSave(draft, year, period); !o)
        return o;
    OpeningReceiptDraft next = draft;
    int lineNo = 0;
    bool writingLines = false;
    long long version = -1;
    try {
        Transaction t(conn_);
        // One pass down: read, decide, write. The lines are judged after
        // the cells the operator entered (in their own words), their areas
        // read under the transaction's locks.
        if (BillOutcome o = judgeOpeningReceiptSave(readOpeningReceiptSave(conn_, next, ctx_.operatorCode), next); !o)
            return o;
        if (BillOutcome o = confirmKeptRows(conn_, next.kept); !o)
            return o;
        if (BillOutcome o = checkLines(next); !o)
            return o;
        if (next.id != 0)
            conn_.execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?"), {next.id});
        if (BillOutcome o = writeHeader(next, year, period); !o)
            return o;
        writingLines = true;
        writeLines(next, lineNo);
        writingLines = false;
        // The version the save leaves, read under its lock: after the
        // commit it could be another user's.
        version = storedWarehouseRowVersion(conn_, next.id);
        t.commit();
    } catch (const std::exception &e) {
        return warehouseSaveFailure(e, writingLines, lineNo,
                                    [](const std::exception &failed) { return failure(failed, kWarehouseSaveFailed); });
    }
    return finishWarehouseSave(ctx_.operatorName, version, next, draft);
}

// ---------------------------------------------------------------- editable, delete

BillOutcome OpeningPurchaseReceiptStore::editable(long long id)
{
    if (IsStockInitDone(conn_))
        return BillOutcome::refused(kOpeningEntryClosedMessage);
    return storedWarehouseDocumentFrozen(conn_, id, ctx_.operatorCode);
}

BillOutcome OpeningPurchaseReceiptStore::remove(long long id)
{
    try {
        Transaction t(conn_);
        if (BillOutcome o = refuseAfterInitialisation(); !o)
            return o;
        if (BillOutcome o = guardStored(id, kVersionNotChecked); !o)
            return o;
        conn_.execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?"), {id});
        if (conn_.execute(QStringLiteral("DELETE FROM Gy_InOutMain WHERE InOutMainID = ? AND BillCode = ? "
                                         "AND KFChecker = '' AND CheckFlag = 0 AND ChalkitupMan = ''"),
                          {id, kOpeningReceiptBillCode}) != 1)
            return BillOutcome::told(kOpeningReceiptVanished).as(BillOutcome::Refusal::Gone);
        t.commit();
    } catch (const std::exception &e) {
        return failure(e, kWarehouseDeleteFailed);
    }
    return BillOutcome::done();
}

// ---------------------------------------------------------------- audit, unaudit

BillOutcome OpeningPurchaseReceiptStore::audit(long long id)
{
    return warehouseStateAction(conn_, kRightOpeningReceiptCheck, ctx_.operatorCode,
                                kAuditFailed, [&](Transaction &t) -> BillOutcome {
        // The operator's range is one more condition of the update; a
        // refusal reads why.
        const QueryCondition range = operatorWarehouseCondition(QStringLiteral("WhCode"), ctx_.operatorCode, true);
        if (conn_.execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = ?, RowVer = RowVer + 1 "
                                         "WHERE InOutMainID = ? AND BillCode = ? AND KFChecker = '' AND %1")
                              .arg(range.sql),
                          QVariantList{ctx_.operatorName, id, kOpeningReceiptBillCode} + range.args) != 1) {
            const QueryCondition flag = operatorWarehousesFlag({QStringLiteral("WhCode")}, ctx_.operatorCode);
            const RecordSet rs = conn_.query(QStringLiteral("SELECT KFChecker, %1 AS InRange FROM Gy_InOutMain "
                                                            "WHERE InOutMainID = ? AND BillCode = ?")
                                                 .arg(flag.sql),
                                             flag.args + QVariantList{id, kOpeningReceiptBillCode});
            if (rs.eof())
                return BillOutcome::told(kOpeningReceiptVanished).as(BillOutcome::Refusal::Gone);
            if (rs.toInt(u"InRange") == 0)
                return BillOutcome::refused(kWarehouseOutOfRangeMessage);
            return BillOutcome::told(kAlreadyAudited);
        }
        t.commit();
        return BillOutcome::done();
    });
}

// Only a settlement keeps the audit: a receipt closed with its month or
// posted by costing may be unaudited all the same (it stays uneditable).
BillOutcome OpeningPurchaseReceiptStore::unaudit(long long id)
{
    return warehouseStateAction(conn_, kRightOpeningReceiptCheck, ctx_.operatorCode,
                                kUnauditFailed, [&](Transaction &t) -> BillOutcome {
        const QueryCondition range = operatorWarehousesFlag({QStringLiteral("WhCode")}, ctx_.operatorCode);
        const RecordSet rs = conn_.query(QStringLiteral("SELECT KFChecker, %1 AS InRange FROM Gy_InOutMain "
                                                        "WHERE InOutMainID = ? AND BillCode = ?")
                                                 .arg(range.sql) +
                                             conn_.dialect().forUpdate(),
                                         range.args + QVariantList{id, kOpeningReceiptBillCode});
        if (rs.eof())
            return BillOutcome::told(kOpeningReceiptVanished).as(BillOutcome::Refusal::Gone);
        if (rs.toInt(u"InRange") == 0)
            return BillOutcome::refused(kWarehouseOutOfRangeMessage);
        if (BillOutcome o = refuseSettled(id); !o)
            return o;
        if (conn_.execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '', RowVer = RowVer + 1 "
                                         "WHERE InOutMainID = ? AND BillCode = ? AND KFChecker <> ''"),
                          {id, kOpeningReceiptBillCode}) != 1)
            return BillOutcome::told(kNotAudited);
        t.commit();
        return BillOutcome::done();
    });
}

} // namespace ly
