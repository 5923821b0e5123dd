#include "warehouse/material-receipt/MaterialReceipt.h"

#include "core/FieldChecks.h"
#include "core/Numbering.h"
#include "core/OperatorRange.h"
#include "core/PeriodChecks.h"
#include "core/PeriodGuard.h"
#include "core/Rights.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/RowVersion.h"

namespace ly {

namespace {

const QString kHeaderTable = QStringLiteral("Gy_InOutMain");
const QString kIdColumn = QStringLiteral("InOutMainID");

QVariant dec(const Decimal &d)
{
    return QVariant::fromValue(d);
}

// The header of a stored material receipt, locked.
struct LockedHeader {
    bool found = false;
    int year = 0, period = 0; // its stock period
    QDate date;
    QString warehouse;
    QString number;
    long long invoiceId = 0;
    QString invoiceNum;
    long long settlementBill = 0;
    QString checker, posted;
    long long rowVersion = -1; // RowVer as locked, before the save's rewrite
    bool inRange = true;       // its warehouse one of the operator's (or none)
};

// The material of row `i` of a receipt's or an invoice's lines: its code and
// the names shown beside it.
template <class Line>
void readMaterialOfRow(const RecordSet &rs, int i, Line &l)
{
    l.material = rs.text(i, rs.fieldIndex(u"MNumber")).trimmed();
    l.name = rs.text(i, rs.fieldIndex(u"MName")).trimmed();
    l.model = rs.text(i, rs.fieldIndex(u"Model")).trimmed();
    l.unit = rs.text(i, rs.fieldIndex(u"PrimaryUnitName")).trimmed();
}

// Locked for the operator `operatorCode`, whose range on its warehouse is
// read with it.
LockedHeader lockHeader(Connection &conn, long long id, const QString &operatorCode)
{
    const QueryCondition range = operatorWarehousesFlag({QStringLiteral("WhCode")}, operatorCode);
    const RecordSet rs = conn.query(QStringLiteral("SELECT BillNum, InvoiceID, InvoiceNum, BanlanceId, KFChecker, "
                                                   "ChalkitupMan, kjYear, Period, BillDate, WhCode, RowVer, %1 AS InRange "
                                                   "FROM Gy_InOutMain WHERE InOutMainID = ? AND BillCode = ?")
                                            .arg(range.sql) +
                                        conn.dialect().forUpdate(),
                                    range.args + QVariantList{id, kMaterialReceiptBillCode});
    LockedHeader h;
    if (rs.eof())
        return h;
    h.found = true;
    readStoredPeriod(rs, h);
    h.warehouse = rs.trimmed(u"WhCode");
    h.number = rs.trimmed(u"BillNum");
    h.invoiceId = rs.toInt64(u"InvoiceID");
    h.invoiceNum = rs.trimmed(u"InvoiceNum");
    h.settlementBill = rs.toInt64(u"BanlanceId");
    h.checker = rs.trimmed(u"KFChecker");
    h.posted = rs.trimmed(u"ChalkitupMan");
    h.rowVersion = rs.toInt64(u"RowVer");
    h.inRange = rs.toInt(u"InRange") != 0;
    return h;
}

// Why a stored header may not be edited or deleted; done when it may.
BillOutcome guardHeader(const LockedHeader &h)
{
    if (!h.found)
        return BillOutcome::told(kMaterialReceiptVanished).as(BillOutcome::Refusal::Gone);
    if (!h.inRange)
        return BillOutcome::refused(kWarehouseOutOfRangeMessage);
    if (h.settlementBill != 0)
        return BillOutcome::told(kMaterialReceiptFromSettlement);
    if (!h.checker.isEmpty() || !h.posted.isEmpty())
        return BillOutcome::told(kMaterialReceiptAuditedOrPosted);
    return BillOutcome::done();
}

// The stored receipt's period, still open for stock and its warehouse: read
// before the header's lock and guarded then, in the order a close takes its
// locks; the refusal is told after the header's own.
GuardedBooking guardStoredPeriod(Connection &conn, long long id)
{
    return guardStoredStockBooking(conn, kWarehouseDatedBooking, id);
}

// The header as locked shows the booking guarded.
void requireGuardedBooking(const GuardedBooking &g, const LockedHeader &h)
{
    requireSameBooking(g.booking, DocumentBooking{h.found, h.year, h.period, h.date, h.warehouse});
}

bool namesInvoice(long long invoiceId, const QString &invoiceNum)
{
    return invoiceId != 0 || !invoiceNum.trimmed().isEmpty();
}

// Audit and unaudit are one conditional update each; one that matched
// nothing locks the header to tell why.
BillOutcome changeAudit(Connection &conn, const WarehouseContext &ctx, long long id, bool audit)
{
    return warehouseStateAction(conn, kMaterialReceiptRightCheck, ctx.operatorCode,
                                audit ? QStringLiteral("审核时出错，数据被恢复！")
                                      : QStringLiteral("弃审时出错，数据被恢复！"), [&](Transaction &t) -> BillOutcome {
        const GuardedBooking booked = guardStoredPeriod(conn, id);
        const long long n =
            audit ? conn.execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = ?, RowVer = RowVer + 1 WHERE "
                                                "InOutMainID = ? AND BillCode = ? AND BanlanceId = 0 AND "
                                                "COALESCE(TRIM(KFChecker), '') = ''"),
                                 {ctx.operatorName, id, kMaterialReceiptBillCode})
                  : conn.execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '', RowVer = RowVer + 1 WHERE "
                                                "InOutMainID = ? AND BillCode = ? AND BanlanceId = 0 AND "
                                                "COALESCE(TRIM(KFChecker), '') <> '' AND "
                                                "COALESCE(TRIM(ChalkitupMan), '') = ''"),
                                 {id, kMaterialReceiptBillCode});
        if (n != 1) {
            const LockedHeader h = lockHeader(conn, id, ctx.operatorCode);
            if (!h.found)
                return BillOutcome::told(kMaterialReceiptVanished).as(BillOutcome::Refusal::Gone);
            if (!h.inRange)
                return BillOutcome::refused(kWarehouseOutOfRangeMessage);
            if (h.settlementBill != 0)
                return BillOutcome::told(kMaterialReceiptFromSettlement);
            if (audit)
                return BillOutcome::told(kMaterialReceiptAlreadyAudited);
            if (!h.posted.isEmpty())
                return BillOutcome::told(kMaterialReceiptPostedNoUnaudit);
            return BillOutcome::told(kMaterialReceiptNotAudited);
        }
        // Under the row lock the update took; refused, the update rolls
        // back with the transaction.
        const LockedHeader taken = lockHeader(conn, id, ctx.operatorCode);
        requireGuardedBooking(booked, taken);
        if (!taken.inRange)
            return BillOutcome::refused(kWarehouseOutOfRangeMessage);
        if (!booked.verdict)
            return booked.verdict;
        t.commit();
        return BillOutcome::done();
    });
}

} // namespace

BillOutcome readMaterialReceiptLines(const QVector<MaterialReceiptLine> &lines, const MaterialReceiptDigits &digits,
                                     QVector<MaterialReceiptNumbers> &read)
{
    read.clear();
    read.reserve(lines.size());
    NumberPrecisions precisions;
    precisions.quantity = {digits.quantityWidth, digits.quantity};
    precisions.price = {digits.priceWidth, digits.price};
    precisions.amount = {digits.amountWidth, digits.amount};
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const MaterialReceiptLine &l = lines[n];
        MaterialReceiptNumbers r;
        const struct {
            const QString *text;
            Decimal *value;
            int dataType;
            const char16_t *column, *caption;
        } cells[] = {{&l.quantity, &r.quantity, TypeSignedQuantity, u"005", u"数量"},
                     {&l.planPrice, &r.planPrice, TypePrice, u"006", u"计划单价"},
                     {&l.price, &r.price, TypePrice, u"007", u"单价"},
                     {&l.planMoney, &r.planMoney, TypeUnsignedAmount, u"008", u"计划金额"},
                     {&l.money, &r.money, TypeUnsignedAmount, u"009", u"金额"}};
        for (const auto &c : cells) {
            const int line = int(n) + 1;
            const std::optional<Decimal> v = storedNumber(*c.text);
            if (!v)
                return BillOutcome::refused(lineMessage(line, notANumberMessage(QString::fromUtf16(c.caption))))
                    .atCell(line, QString::fromUtf16(c.column));
            if (!typedFigureTaken(*v, {c.dataType}, precisions))
                return lineOutOfRangeRefusal(line).atCell(line, QString::fromUtf16(c.column));
            *c.value = *v;
        }
        read.append(r);
    }
    return BillOutcome::done();
}

namespace {

// The new date's calendar row and the warehouse's, locked and judged where
// the save reads them; the verdict is told once the header's checks passed.
struct NewPeriodRows {
    LockedPeriod period;
    BillOutcome verdict;
};

NewPeriodRows readNewPeriod(Connection &conn, const QDate &date, const QString &warehouse)
{
    NewPeriodRows r;
    r.verdict = guardStockPeriod(conn, date, {warehouse}, &r.period);
    return r;
}

BillOutcome newPeriodVerdict(const NewPeriodRows &r, int dateField, int warehouseField)
{
    if (!r.verdict) {
        // The warehouse's own close is told, the period's refused.
        if (r.period.isOpen())
            return BillOutcome::told(r.verdict.message).atField(warehouseField);
        return BillOutcome(r.verdict).atField(dateField);
    }
    return BillOutcome::done();
}

} // namespace

BillOutcome checkMaterialReceiptPeriod(Connection &conn, const QDate &date, const QString &warehouse, int dateField,
                                       int warehouseField, int &year, int &period)
{
    const NewPeriodRows r = readNewPeriod(conn, date, warehouse);
    if (BillOutcome o = newPeriodVerdict(r, dateField, warehouseField); !o)
        return o;
    year = r.period.year;
    period = r.period.period;
    return BillOutcome::done();
}

MaterialReceiptStore::MaterialReceiptStore(Connection &conn, WarehouseContext ctx, MaterialReceiptDigits digits)
    : conn_(conn), ctx_(std::move(ctx)), digits_(digits)
{
}

std::optional<MaterialReceiptDraft> MaterialReceiptStore::load(long long id)
{
    // The version first: a save between the reads then refuses this copy's
    // edit rather than let it keep the older lines.
    const long long version = readRowVersion(conn_, kHeaderTable, kIdColumn, id);
    // A settlement's costing receipt loads too: it is shown, never changed
    // (the guards refuse it).
    const RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM KF_V_MateIn WHERE InOutMainId = ? ORDER BY InOutSubId"),
                                     {id});
    if (rs.eof()) {
        // A receipt whose lines are all gone still shows its header.
        const RecordSet h = conn_.query(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE InOutMainID = ? AND "
                                                       "BillCode = ?"),
                                        {id, kMaterialReceiptBillCode});
        if (h.eof())
            return std::nullopt;
    }
    MaterialReceiptDraft d;
    d.id = id;
    d.rowVersion = version;
    if (rs.eof()) {
        const RecordSet h = conn_.query(QStringLiteral("SELECT * FROM Gy_InOutMain WHERE InOutMainID = ?"), {id});
        d.number = h.trimmed(u"BillNum");
        d.invoiceId = h.toInt64(u"InvoiceID");
        d.invoiceNum = h.trimmed(u"InvoiceNum");
        d.date = h.date(u"BillDate");
        d.warehouse = h.trimmed(u"WhCode");
        d.supplier = h.trimmed(u"SupplierCode");
        d.inoutClass = h.trimmed(u"InOutClassCode");
        d.department = h.trimmed(u"DeptCode");
        d.person = h.trimmed(u"PersonCode");
        d.remark = h.trimmed(u"Remark");
        d.maker = h.trimmed(u"Maker");
        d.checker = h.trimmed(u"KFChecker");
        d.posted = h.trimmed(u"ChalkitupMan");
        return d;
    }
    d.number = rs.trimmed(u"BillNum");
    d.invoiceId = rs.toInt64(u"InvoiceID");
    d.invoiceNum = rs.trimmed(u"InvoiceNum");
    d.date = rs.date(u"BillDate");
    d.warehouse = rs.trimmed(u"WhCode");
    d.supplier = rs.trimmed(u"SupplierCode");
    d.inoutClass = rs.trimmed(u"InoutClassCode");
    d.department = rs.trimmed(u"DeptCode");
    d.person = rs.trimmed(u"PersonCode");
    d.remark = rs.trimmed(u"remark");
    d.maker = rs.trimmed(u"maker");
    d.checker = rs.trimmed(u"KFChecker");
    d.posted = rs.trimmed(u"ChalkitupMan");
    for (int i = 0; i < rs.recordCount(); ++i) {
        MaterialReceiptLine l;
        readMaterialOfRow(rs, i, l);
        l.quantity = rs.dec(i, rs.fieldIndex(u"FactReceiptQuan")).toString();
        l.price = rs.dec(i, rs.fieldIndex(u"Price")).toString();
        l.money = rs.dec(i, rs.fieldIndex(u"EMoney")).toString();
        l.planPrice = rs.dec(i, rs.fieldIndex(u"PlanPrice")).toString();
        l.planMoney = rs.dec(i, rs.fieldIndex(u"PlanMoney")).toString();
        d.lines.append(l);
    }
    return d;
}

// An invoice a material receipt may carry: audited, in no settlement, named
// by no other material receipt and, unless the receipt saving is the one
// that stamped it, not stamped. Under the invoice's row lock when inside a
// transaction, so that two saves of one invoice meet here one after the
// other and the second sees the first's receipt.
BillOutcome MaterialReceiptStore::lockInvoice(long long invoiceId, const QString &invoiceNum, long long receiptId,
                                              bool stampAllowed)
{
    return invoiceVerdict(readInvoice(invoiceId, receiptId), invoiceNum, stampAllowed);
}

// Everything the invoice's checks judge, read under its row lock before any
// of them decides: the other receipt and the settlement that name it are
// read after that lock, so that a save or a settlement that committed while
// this one waited for it is seen.
MaterialReceiptStore::InvoiceRows MaterialReceiptStore::readInvoice(long long invoiceId, long long receiptId)
{
    InvoiceRows r;
    const RecordSet inv = conn_.query(QStringLiteral("SELECT InvoiceNum, Checker, BanlanceDate FROM Cg_InvoiceMain "
                                                     "WHERE InvoiceMainID = ?") +
                                          conn_.dialect().forUpdate(),
                                      {invoiceId});
    if (inv.eof())
        return r;
    r.found = true;
    r.number = inv.trimmed(u"InvoiceNum");
    r.audited = !inv.trimmed(u"Checker").isEmpty();
    r.stamped = !inv.isNull(u"BanlanceDate");
    r.takenByOther =
        conn_.scalar(QStringLiteral("SELECT 1 FROM Gy_InOutMain WHERE BillCode = ? AND InvoiceID = ? AND InOutMainID <> ?"),
                     {kMaterialReceiptBillCode, invoiceId, receiptId})
            .isValid();
    r.inSettlement =
        conn_.scalar(QStringLiteral("SELECT 1 FROM Kf_BalanceRelation WHERE InvoiceMainID = ?"), {invoiceId}).isValid();
    return r;
}

BillOutcome MaterialReceiptStore::invoiceVerdict(const InvoiceRows &r, const QString &invoiceNum, bool stampAllowed)
{
    if (!r.found || r.number != invoiceNum.trimmed())
        return BillOutcome::refused(kMaterialReceiptNoInvoiceLines).atField(0);
    if (r.takenByOther)
        return BillOutcome::refused(kMaterialReceiptInvoiceTaken).atField(0);
    if (!r.audited || (!stampAllowed && r.stamped) || r.inSettlement)
        return BillOutcome::refused(kMaterialReceiptInvoiceNotOpen).atField(0);
    return BillOutcome::done();
}

BillOutcome MaterialReceiptStore::copyFromInvoice(long long invoiceId, const QString &invoiceNum, MaterialReceiptCopy &copy)
{
    copy = MaterialReceiptCopy{};
    if (BillOutcome o = lockInvoice(invoiceId, invoiceNum, 0, false); !o)
        return o;
    const RecordSet rs = conn_.query(
        QStringLiteral("SELECT v.InvoiceMainID, v.InvoiceNum, v.SupplierCode, v.SupplierName, v.MNumber, v.MName, v.Model, "
                       "g.primaryunitname AS PrimaryUnitName, g.planprice AS PlanPrice, v.Quantity, v.MoneyYb "
                       "FROM Cg_V_InvoiceBill v LEFT JOIN gy_material g ON g.MNumber = v.MNumber "
                       "WHERE v.InvoiceMainID = ? AND v.InvoiceNum = ? ORDER BY v.InvoiceSubID"),
        {invoiceId, invoiceNum});
    if (rs.eof())
        return BillOutcome::refused(kMaterialReceiptNoInvoiceLines).atField(0);
    copy.invoiceId = invoiceId;
    copy.invoiceNum = invoiceNum.trimmed();
    copy.supplierCode = rs.trimmed(u"SupplierCode");
    copy.supplierName = rs.trimmed(u"SupplierName");
    for (int i = 0; i < rs.recordCount(); ++i) {
        MaterialReceiptInvoiceLine l;
        readMaterialOfRow(rs, i, l);
        l.quantity = rs.dec(i, rs.fieldIndex(u"Quantity"));
        l.planPrice = rs.dec(i, rs.fieldIndex(u"PlanPrice"));
        l.money = rs.dec(i, rs.fieldIndex(u"MoneyYb"));
        copy.lines.append(l);
    }
    return BillOutcome::done();
}

QString MaterialReceiptStore::previewNumber(const QDate &date)
{
    return NextBillNumber(conn_, kMaterialReceiptBillCode, NumberTake::Preview, {}, date).number;
}

BillOutcome MaterialReceiptStore::save(MaterialReceiptDraft &draft)
{
    if (draft.lines.isEmpty())
        return BillOutcome::refused(kMaterialReceiptNoLines).atGrid();
    QVector<MaterialReceiptNumbers> numbers;
    if (BillOutcome o = readMaterialReceiptLines(draft.lines, digits_, numbers); !o)
        return o;
    int line = 0;
    const bool isNew = draft.id == 0;
    long long invoiceId = draft.invoiceId;
    QString invoiceNum = draft.invoiceNum.trimmed();
    QString number = draft.number;
    try {
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            // Everything the checks judge is read first, in the order the
            // locks go: both periods and both warehouses (the stored one and
            // the new date's, in the order a close takes them), then the
            // header, then the invoice it names.
            GuardedBooking booked;
            if (!isNew) {
                const DocumentBooking stored = readDocumentBooking(conn_, kWarehouseDatedBooking, draft.id);
                lockPeriodsFirst(conn_, CloseModule::Stock, {wantedPeriodOf(stored), WantedPeriod{0, 0, draft.date}},
                                 {stored.warehouse, draft.warehouse});
                booked = guardStoredStockBooking(conn_, stored);
            }
            const NewPeriodRows newPeriod = readNewPeriod(conn_, draft.date, draft.warehouse);
            LockedHeader h;
            if (!isNew) {
                h = lockHeader(conn_, draft.id, ctx_.operatorCode);
                // An edit keeps its invoice and its number whatever the screen holds.
                invoiceId = h.invoiceId;
                invoiceNum = h.invoiceNum;
                number = h.number;
            }
            // The operator's range on the warehouse saved into, as the lock
            // read it where an edit keeps its warehouse.
            const bool newInRange = !isNew && h.found && h.warehouse.compare(draft.warehouse.trimmed(), Qt::CaseInsensitive) == 0
                                        ? h.inRange
                                        : operatorMayUseWarehouses(conn_, ctx_.operatorCode, {draft.warehouse});
            const bool stamps = namesInvoice(invoiceId, invoiceNum);
            InvoiceRows invoice;
            if (stamps)
                invoice = readInvoice(invoiceId, isNew ? 0 : draft.id);
            // Then decided, in the order the refusals are told.
            if (!isNew) {
                if (BillOutcome o = guardHeader(h); !o)
                    return o;
            }
            if (!newInRange)
                return BillOutcome::refused(kWarehouseOutOfRangeMessage).atField(3);
            if (!isNew) {
                requireGuardedBooking(booked, h);
                if (!booked.verdict)
                    return booked.verdict;
                // After the stored receipt's own refusals, told as always:
                // the version its lock read against the one the window
                // loaded, so that a receipt another user saved since is
                // refused, not overwritten.
                if (!rowVersionHolds(h.rowVersion, draft.rowVersion))
                    return BillOutcome::told(kDocumentChangedMessage);
            }
            if (BillOutcome o = newPeriodVerdict(newPeriod, 1, 3); !o)
                return o;
            if (stamps) {
                if (BillOutcome o = invoiceVerdict(invoice, invoiceNum, !isNew); !o)
                    return o;
            }
            if (BillOutcome o = confirmKeptRows(conn_, draft.kept); !o)
                return o;
            const int year = newPeriod.period.year, period = newPeriod.period.period;
            const QVariantList values{invoiceNum, invoiceId, draft.warehouse, draft.date, year, period, draft.department,
                                      draft.supplier, draft.inoutClass, draft.remark, draft.person, ctx_.operatorName};
            long long id = draft.id;
            if (isNew) {
                // A typed value the header cannot hold fails before the counters.
                static const QStringList kHeaderColumns{
                    QStringLiteral("InvoiceNum"), QStringLiteral("InvoiceID"),      QStringLiteral("WhCode"),
                    QStringLiteral("BillDate"),   QStringLiteral("kjYear"),         QStringLiteral("Period"),
                    QStringLiteral("DeptCode"),   QStringLiteral("SupplierCode"),   QStringLiteral("InOutClassCode"),
                    QStringLiteral("Remark"),     QStringLiteral("PersonCode"),     QStringLiteral("Maker")};
                QVariantMap header;
                for (qsizetype c = 0; c < kHeaderColumns.size(); ++c)
                    header.insert(kHeaderColumns.at(c), values.at(c));
                requireRowFits(conn_, QStringLiteral("Gy_InOutMain"), header);
                // Numbered by the workstation's clock, as its preview was.
                number = NextBillNumber(conn_, kMaterialReceiptBillCode, NumberTake::Take).number;
                id = NextBillId(conn_, kMaterialReceiptBillCode);
                conn_.execute(QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, InvoiceNum, InvoiceID, "
                                             "WhCode, BillDate, kjYear, Period, DeptCode, SupplierCode, InOutClassCode, "
                                             "Remark, PersonCode, Maker) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                              QVariantList{id, kMaterialReceiptBillCode, number} + values);
            } else {
                conn_.execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?"), {id});
                conn_.execute(QStringLiteral("UPDATE Gy_InOutMain SET InvoiceNum = ?, InvoiceID = ?, WhCode = ?, BillDate = ?, "
                                             "kjYear = ?, Period = ?, DeptCode = ?, SupplierCode = ?, InOutClassCode = ?, "
                                             "Remark = ?, PersonCode = ?, Maker = ?, RowVer = RowVer + 1 "
                                             "WHERE InOutMainID = ?"),
                              values + QVariantList{id});
            }
            const QStringList columns{QStringLiteral("InOutMainID"), QStringLiteral("InOutSubID"),
                                      QStringLiteral("MNumber"),     QStringLiteral("FactReceiptQuan"),
                                      QStringLiteral("Price"),       QStringLiteral("EMoney"),
                                      QStringLiteral("PlanPrice"),   QStringLiteral("PlanMoney")};
            QVector<QVariantList> rows;
            rows.reserve(draft.lines.size());
            for (qsizetype n = 0; n < draft.lines.size(); ++n) {
                const MaterialReceiptNumbers &r = numbers[n];
                const QVariant zero = dec(Decimal());
                rows.append({id, int(n) + 1, draft.lines[n].material.trimmed(), dec(r.quantity), dec(r.price), dec(r.money),
                             draft.planColumnsShown ? dec(r.planPrice) : zero,
                             draft.planColumnsShown ? dec(r.planMoney) : zero});
            }
            line = 1; // from here an out-of-range value is a line's
            insertValueRows(conn_, QStringLiteral("Gy_InoutSub"), columns, rows, line);
            if (stamps)
                conn_.execute(QStringLiteral("UPDATE Cg_InvoiceMain SET BanlanceDate = ?, BanlanPeriod = ?, BanlanKjYear = ? "
                                             "WHERE InvoiceMainID = ? AND InvoiceNum = ?"),
                              {draft.date, period, year, invoiceId, invoiceNum});
            t.commit();
            draft.id = id;
            // The rewrite moved the version on from what its lock read.
            draft.rowVersion = isNew ? kInsertedRowVersion : h.rowVersion + 1;
            draft.number = number;
            draft.invoiceId = invoiceId;
            draft.invoiceNum = invoiceNum;
            draft.maker = ctx_.operatorName;
            return BillOutcome::done(QStringLiteral("单据存盘完毕! 单据号:") + draft.number.trimmed());
        });
    } catch (const std::exception &e) {
        return saveFailure(e, line, kMaterialReceiptSaveFailed);
    }
}

BillOutcome MaterialReceiptStore::checkEditable(long long id)
{
    const QueryCondition range = operatorWarehousesFlag({QStringLiteral("WhCode")}, ctx_.operatorCode);
    const RecordSet rs = conn_.query(QStringLiteral("SELECT BillNum, InvoiceID, InvoiceNum, BanlanceId, KFChecker, "
                                                    "ChalkitupMan, %1 AS InRange FROM Gy_InOutMain "
                                                    "WHERE InOutMainID = ? AND BillCode = ?")
                                         .arg(range.sql),
                                     range.args + QVariantList{id, kMaterialReceiptBillCode});
    LockedHeader h;
    if (!rs.eof()) {
        h.found = true;
        h.inRange = rs.toInt(u"InRange") != 0;
        h.settlementBill = rs.toInt64(u"BanlanceId");
        h.checker = rs.trimmed(u"KFChecker");
        h.posted = rs.trimmed(u"ChalkitupMan");
    }
    return guardHeader(h);
}

BillOutcome MaterialReceiptStore::remove(long long id)
{
    try {
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            const GuardedBooking booked = guardStoredPeriod(conn_, id);
            const LockedHeader h = lockHeader(conn_, id, ctx_.operatorCode);
            if (BillOutcome o = guardHeader(h); !o)
                return o;
            requireGuardedBooking(booked, h);
            if (!booked.verdict)
                return booked.verdict;
            const bool stamped = namesInvoice(h.invoiceId, h.invoiceNum);
            if (stamped)
                conn_.query(QStringLiteral("SELECT InvoiceMainID FROM Cg_InvoiceMain WHERE InvoiceMainID = ?") +
                                conn_.dialect().forUpdate(),
                            {h.invoiceId});
            conn_.execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?"), {id});
            conn_.execute(QStringLiteral("DELETE FROM Gy_InOutMain WHERE InOutMainID = ?"), {id});
            // The stamp stays while another receipt still carries the invoice.
            if (stamped)
                conn_.execute(QStringLiteral("UPDATE Cg_InvoiceMain SET BanlanceDate = NULL, BanlanPeriod = NULL, "
                                             "BanlanKjYear = NULL WHERE InvoiceMainID = ? AND InvoiceNum = ? AND NOT EXISTS "
                                             "(SELECT 1 FROM Gy_InOutMain m WHERE m.BillCode = ? AND m.InvoiceID = ?)"),
                              {h.invoiceId, h.invoiceNum, kMaterialReceiptBillCode, h.invoiceId});
            t.commit();
            return BillOutcome::done();
        });
    } catch (const std::exception &e) {
        return documentFailureOutcome(e, kMaterialReceiptDeleteFailed);
    }
}

BillOutcome MaterialReceiptStore::audit(long long id) { return changeAudit(conn_, ctx_, id, true); }

BillOutcome MaterialReceiptStore::unaudit(long long id) { return changeAudit(conn_, ctx_, id, false); }

} // namespace ly
