/*
 * Writes settlement bills, completes them and takes them back. A bill is a header in
 * Kf_BalanceMain, one line per material in Kf_BalanceSub, and links in Kf_BalanceRelation to the
 * invoices and receipt lines it settles; most functions here find their rows through those links,
 * so the links must be stored first. The locks and the bill identities come before the writing,
 * and completion then saves the old prices, reprices the receipt lines and dates them with their
 * invoices. Costed receipts copy what the receipt lines hold at that moment, so they follow
 * completion. Nothing here opens or ends a transaction: a SettlementRefused thrown half way leaves
 * earlier writes for the caller to roll back.
 */
#include "settlement/SettlementRecords.h"

#include "core/AccountOptions.h"
#include "core/Numbering.h"
#include "core/PeriodGuard.h"
#include "core/Session.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Procedures.h"
#include "warehouse/posting/WarehouseDocumentState.h"

#include <algorithm>
#include <map>

namespace ly {

namespace {

const QString kSettlementBillCode = QStringLiteral("1210");
// The key of the settlements' own lock (Dialect::actionLock, one of the keys
// db/ActionLocks.h lets the owner's function take): the settlement bills'
// code, which no other action's lock uses.
constexpr long long kSettlementActionsLock = 1210;
// The SQL below also spells this code out as '1212', both where costed receipts are inserted and
// where the deletion looks for them, so the constant and those statements have to change together.
const QString kCostedReceiptBillCode = QStringLiteral("1212");
// Refusal texts for rows that are no longer found as the bill links them: the first comes from
// writeCostedReceipt, the second from the two procedures for a charge settled alone.
const QString kReceiptChanged = QStringLiteral("入库单有变化,结算失败!");
const QString kChargeChanged = QStringLiteral("发票有变化，结算失败!");

// Reads a procedure argument that must be a whole number. `at` counts from 0 while the message
// counts from 1, so a bad first argument is reported as argument 1. A missing or unreadable value
// is a DbError and not a SettlementRefused, since the call itself is wrong and not the state of
// the bill.
long long idArgument(const QVariantList &args, int at, const char *procedure)
{
    if (args.size() <= at)
        throw DbError(DbError::Other, QStringLiteral("%1: missing argument %2").arg(QLatin1String(procedure)).arg(at + 1));
    bool ok = false;
    const long long v = args.at(at).toLongLong(&ok);
    if (!ok)
        throw DbError(DbError::Other, QStringLiteral("%1: argument %2 is no id").arg(QLatin1String(procedure)).arg(at + 1));
    return v;
}

// Only a missing argument is an error here; an empty text passes through as it is.
QString textArgument(const QVariantList &args, int at, const char *procedure)
{
    if (args.size() <= at)
        throw DbError(DbError::Other, QStringLiteral("%1: missing argument %2").arg(QLatin1String(procedure)).arg(at + 1));
    return args.at(at).toString().trimmed();
}

// The variant holds the Decimal itself, so a bound amount does not pass through a floating-point
// number on its way to the connection.
QVariant dec(const Decimal &d)
{
    return QVariant::fromValue(d);
}

// The answer of Kf_Sp_BalanceDelete: 1 when the bill is gone, 0 when something forbids the
// deletion. A bill that was not there gives an empty record set instead.
RecordSet oneAnswer(int value)
{
    return RecordSet(QStringList{QStringLiteral("Result")}, QVector<QVector<QVariant>>{{QVariant(value)}});
}

// A settled invoice carries the settlement date on its own row, so that a
// guard of the invoice (its unaudit, its edit) that waited for the
// settlement's lock finds it settled on the row it locked, whatever it reads
// elsewhere. A second bill of the same invoice (a charge settled alone
// besides its goods) keeps the first one's date.
//
// The invoices are reached from the bill's own links, and a date already
// there is kept by the SET rather than tested in the WHERE: tested there, it
// lets PostgreSQL start from the settlement-date index, whose statistics
// show nearly every invoice settled, and walk all the bill's links once for
// each unsettled invoice.
QString dateLinkedInvoices(const QString &bills)
{
    // `bills` finishes the last condition and has to close the sub-select: "= ?)" for one bill, or
    // "IN (" when the caller adds a list and closes both brackets after it. The date is the first
    // parameter and the bill ids follow it. Links with invoice 0 name only a receipt and are left
    // out.
    return QStringLiteral("UPDATE Cg_InvoiceMain SET BanlanceDate = COALESCE(BanlanceDate, ?) WHERE InvoiceMainID IN "
                          "(SELECT r.InvoiceMainID FROM Kf_BalanceRelation r WHERE r.InvoiceMainID <> 0 AND "
                          "r.BalanceMainId ") +
           bills;
}

void markInvoicesSettled(Connection &conn, long long billId, const QDate &date)
{
    conn.execute(dateLinkedInvoices(QStringLiteral("= ?)")), {date, billId});
}

// Material codes compare without regard to case, as the database compares them.
QString materialKey(const QString &code)
{
    return code.trimmed().toLower();
}

} // namespace

// toStdString encodes the message as UTF-8, so whoever shows what() must decode it as UTF-8 to get
// the Chinese text back.
SettlementRefused::SettlementRefused(const QString &message) : std::runtime_error(message.toStdString()) {}

// Gives the account set's rounding digits, or the defaults of SettlementDigits (2 for amounts, 4
// for quantities and prices) when the account set has no such data. Other exceptions pass through.
// The width fields are not filled and stay 0, so this result is of use for rounding and not for
// checking typed input.
SettlementDigits settlementDigits(Connection &conn)
{
    SettlementDigits d;
    AccountSetParams p;
    try {
        LoadSessionParams(conn, p);
    } catch (const AccountSetDataMissing &) {
        return d;
    }
    d.amount = p.Int_AmountDecimals;
    d.quantity = p.Int_QuantityDecimals;
    d.price = p.Int_PriceDecimals;
    return d;
}

void lockSettlementActions(Connection &conn)
{
    // SQLite holds the database's write lock from the transaction's start.
    // No row of the counters serves on PostgreSQL: the settlement bills' ids
    // are taken beside the transaction, on their family's rows.
    if (const QString lock = conn.dialect().actionLock(); !lock.isEmpty())
        conn.execute(lock, {kSettlementActionsLock});
}

// Finds the periods and warehouses the receipts are booked in, so that lockSettlementPeriods can
// lock the periods before the receipts themselves are locked. It is therefore a read without
// locks. The result stays empty where the engine is not PostgreSQL, because the period locks are
// skipped there too.
ReceiptBookings readReceiptBookings(Connection &conn, const std::set<long long> &receipts)
{
    ReceiptBookings b;
    if (receipts.empty() || !conn.dialect().isPostgres())
        return b;
    QVariantList keys;
    for (long long id : receipts)
        keys << id;
    queryInChunks(conn, QStringLiteral("SELECT DISTINCT kjYear, Period, WhCode FROM Gy_InOutMain WHERE InOutMainID IN "),
                  keys, QString(),
                  [&](RecordSet &rs) {
                      for (int i = 0; i < rs.recordCount(); ++i) {
                          // The query's DISTINCT covers year, period and warehouse together and
                          // works within one chunk, so a warehouse with receipts in two periods is
                          // added to the list twice.
                          b.periods.insert({int(rs.toInt64(i, 0)), int(rs.toInt64(i, 1))});
                          b.warehouses << rs.text(i, 2).trimmed();
                      }
                  },
                  500);
    return b;
}

// Gathers the periods a settlement touches and locks them in one call. The receipts' own periods
// are wanted in each case; with `costed` the business period joins them, because the new costed
// receipts are booked there. With receipts in period 3 and a business period 4, a costed
// settlement asks for both, and one without costed receipts asks for period 3 alone.
void lockSettlementPeriods(Connection &conn, const SettlementContext &ctx, const ReceiptBookings &receipts,
                           bool costed, const QStringList &warehouses)
{
    if (!conn.dialect().isPostgres())
        return;
    QVector<WantedPeriod> wanted;
    for (const auto &[year, period] : receipts.periods)
        wanted.append(WantedPeriod{year, period, {}});
    QStringList houses = warehouses;
    if (costed) {
        // A business year of 0 means that the context names no period, so the calendar is asked
        // for the one holding the business date. guardCostedReceiptPeriod and writeCostedReceipt
        // choose in the same way, and the three must agree: otherwise the period locked, the
        // period checked and the period written could differ.
        const auto [year, period] = ctx.businessYear != 0 ? std::pair{ctx.businessYear, ctx.businessPeriod}
                                                          : periodOfDate(conn, ctx.businessDate);
        wanted.append(WantedPeriod{year, period, {}});
        houses += receipts.warehouses;
    }
    lockPeriodsFirst(conn, CloseModule::Stock, wanted, houses);
}

// Locks the documents in a fixed sequence: invoice headers, invoice lines, receipt headers,
// receipt lines, each by ascending key. Two settlements that share documents then meet at the same
// row and one waits; with differing sequences each could hold what the other needs. A dialect
// without a row-lock clause gets no statements at all.
void lockSettledSources(Connection &conn, const std::set<long long> &invoices, const std::set<long long> &receipts,
                        const std::set<std::pair<int, int>> *receiptPeriods)
{
    const QString forUpdate = conn.dialect().forUpdate();
    if (forUpdate.isEmpty())
        return;
    const auto lock = [&](const QString &head, const std::set<long long> &ids, const QString &order) {
        // The ORDER BY sorts only within one chunk. The order across chunks comes from the
        // std::set, which hands out its ids in ascending order, so the ids of the first 500 all
        // precede those of the next chunk.
        QVariantList keys;
        for (long long id : ids)
            keys << id;
        constexpr int kChunk = 500; // far below every engine's parameter limit
        queryInChunks(conn, head, keys, order + forUpdate, {}, kChunk);
    };
    lock(QStringLiteral("SELECT InvoiceMainID FROM Cg_InvoiceMain WHERE InvoiceMainID IN "), invoices,
         QStringLiteral(" ORDER BY InvoiceMainID"));
    lock(QStringLiteral("SELECT InvoiceMainID, InvoiceSubID FROM Cg_InvoiceSub WHERE InvoiceMainID IN "), invoices,
         QStringLiteral(" ORDER BY InvoiceMainID, InvoiceSubID"));
    // With the periods given, the receipt headers are locked by the warehouse helper, which is
    // told the periods they were read in. A null pointer locks the headers alone;
    // Kf_Sp_BalanceDelete uses that form, its receipts' periods being locked earlier.
    if (receiptPeriods) {
        QVariantList receiptKeys;
        for (long long id : receipts)
            receiptKeys << id;
        lockWarehouseDocumentsIn(conn, receiptKeys, *receiptPeriods);
    } else {
        lock(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE InOutMainID IN "), receipts,
             QStringLiteral(" ORDER BY InOutMainID"));
    }
    lock(QStringLiteral("SELECT InOutMainID, InOutSubID FROM Gy_InoutSub WHERE InOutMainID IN "), receipts,
         QStringLiteral(" ORDER BY InOutMainID, InOutSubID"));
}

// Looks up the accounting period whose first and last day enclose the date, both days included.
// Should several match, the earliest is taken. An invalid date is not sent to the database: the
// record set stays empty, and the refusal is the same as for a date outside the calendar.
std::pair<int, int> periodOfDate(Connection &conn, const QDate &date)
{
    RecordSet rs;
    if (date.isValid())
        rs = conn.query(QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb WHERE qsrq <= ? AND zzrq >= ? "
                                       "ORDER BY KjYear, Period"),
                        {date, date});
    if (rs.eof())
        throw SettlementRefused(kNoPeriodOfDate);
    return {rs.toInt(u"KjYear"), rs.toInt(u"Period")};
}

// Turns the answer of the stock period check into a refusal carrying its message, so a costed
// settlement stops before it writes into a period the check rejects.
void guardCostedReceiptPeriod(Connection &conn, const SettlementContext &ctx, const QStringList &warehouses)
{
    const auto [year, period] = ctx.businessYear != 0 ? std::pair{ctx.businessYear, ctx.businessPeriod}
                                                      : periodOfDate(conn, ctx.businessDate);
    if (const BillOutcome o = guardStockPeriod(conn, year, period, warehouses); !o)
        throw SettlementRefused(o.message);
}

// Takes the numbers and ids of all the bills of one action together, to be handed out later by
// nextBill and nextCosted. Numbers and ids are paired by position, so the costed receipts have to
// be written in the order in which their warehouses were passed.
SettlementIdentities SettlementIdentities::take(Connection &conn, const SettlementContext &ctx, int bills,
                                                const QStringList &costedWarehouses)
{
    SettlementIdentities taken;
    const QVector<BillNumber> billNumbers =
        bills > 0 ? NextBillNumbers(conn, kSettlementBillCode, bills, {}, ctx.businessDate) : QVector<BillNumber>{};
    const QVector<BillNumber> costedNumbers =
        NextBillNumbers(conn, kCostedReceiptBillCode, costedWarehouses, ctx.businessDate);
    // NextBillIds is asked for a whole block and its answer is used as the first id of a
    // consecutive run: with 3 bills and an answer of 501, the bills get 501, 502 and 503. Nothing
    // is requested when there is nothing to number.
    long long billId = bills > 0 ? NextBillIds(conn, kSettlementBillCode, bills) : 0;
    long long costedId =
        costedNumbers.isEmpty() ? 0 : NextBillIds(conn, kCostedReceiptBillCode, int(costedNumbers.size()));
    for (const BillNumber &n : billNumbers)
        taken.bills_.append(TakenBillIdentity{billId++, n.number});
    for (const BillNumber &n : costedNumbers)
        taken.costed_.append(TakenBillIdentity{costedId++, n.number});
    return taken;
}

// Running out means the caller counted its bills wrongly, which is a programming error. It is a
// std::logic_error for that reason, and a handler for SettlementRefused, a std::runtime_error,
// does not take it for an ordinary refusal.
TakenBillIdentity SettlementIdentities::nextBill()
{
    if (billsTaken_ >= bills_.size())
        throw std::logic_error("a settlement bill was not numbered with the others");
    return bills_[billsTaken_++];
}

TakenBillIdentity SettlementIdentities::nextCosted()
{
    if (costedTaken_ >= costed_.size())
        throw std::logic_error("a costed receipt was not numbered with the others");
    return costed_[costedTaken_++];
}

// Writes a single header through writeSettlementHeaders and returns its id. Without `head` the
// supplier, department and person are read from the invoice, and an invoice that has disappeared
// refuses the settlement. With `head` given, `invoiceId` is not looked at.
long long writeSettlementHeader(Connection &conn, const SettlementContext &ctx, long long invoiceId,
                                const TakenBillIdentity &taken, const SettlementHeadSource *head)
{
    // Declared outside the branch because `head` may point to it until the header is written.
    SettlementHeadSource read;
    if (!head) {
        const RecordSet inv = conn.query(QStringLiteral("SELECT SupplierCode, DeptCode, PersonCode FROM Cg_InvoiceMain "
                                                        "WHERE InvoiceMainID = ?"),
                                         {invoiceId});
        if (inv.eof())
            throw SettlementRefused(kSettleChanged);
        read = {inv.trimmed(u"SupplierCode"), inv.trimmed(u"DeptCode"), inv.trimmed(u"PersonCode")};
        head = &read;
    }
    writeSettlementHeaders(conn, ctx, {{taken, *head}});
    return taken.id;
}

// Writes many headers with few statements. The checker starts out empty, which is also the state
// Kf_Sp_BalanceDelete demands before it removes a bill. The period is the context's accYear and
// accPeriod, whereas costed receipts use the business period.
void writeSettlementHeaders(Connection &conn, const SettlementContext &ctx,
                            const QVector<std::pair<TakenBillIdentity, SettlementHeadSource>> &bills)
{
    QVariantList values;
    values.reserve(bills.size() * 11);
    // Eleven values for each bill, in the order of the question marks. The table has thirteen
    // columns in the list, since Checker and BanlType are constants in the row template. A new
    // bound column must be added to the list, the template, the count 11 and this chain alike, or
    // later values shift into the wrong columns.
    for (const auto &[bill, head] : bills)
        values << bill.id << bill.number << kSettlementBillCode << head.supplierCode << QStringLiteral("库房结算")
               << head.deptCode << head.personCode << ctx.operatorName << ctx.businessDate << ctx.accYear
               << ctx.accPeriod;
    executeRows(conn,
                QStringLiteral("INSERT INTO Kf_BalanceMain (BalanceMainId, BillNum, BillCode, SupplierCode, OperType, "
                               "DeptCode, PersonCode, Maker, Checker, BillDate, KjYear, Period, BanlType) VALUES "),
                {}, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?, ?, 1)"), 11, values, {},
                kSettlementRowsPerStatement);
}

// Reads the goods and the received quantities back through the bill's links and passes them to the
// overload below. The goods come only from links without a receipt (InOutMainId = 0), so that an
// invoice line is not repeated for each receipt line; a bill whose links name invoice and receipt
// together finds no goods here and needs the overload that is given its lines.
void createSettlementLines(Connection &conn, long long billId, const SettlementDigits &digits)
{
    QVector<SettledInvoiceLine> goodsLines;
    const RecordSet goods = conn.query(
        QStringLiteral("SELECT s.Mnumber, s.MoneyBb, s.DistributeCharge, s.NotinreasonWasteMoney, s.TaxMoneyBb "
                       "FROM Cg_InvoiceSub s JOIN Kf_BalanceRelation r ON r.InvoiceMainID = s.InvoiceMainID "
                       "WHERE r.BalanceMainId = ? AND r.InOutMainId = 0 AND s.IsCharge = 0 "
                       "ORDER BY s.InvoiceMainID, s.InvoiceSubID"),
        {billId});
    for (int i = 0; i < goods.recordCount(); ++i)
        goodsLines.append(SettledInvoiceLine{RecordSet::variantText(goods.at(i, u"Mnumber")).trimmed(),
                                             goods.dec(i, goods.fieldIndex(u"MoneyBb")),
                                             goods.dec(i, goods.fieldIndex(u"DistributeCharge")),
                                             goods.dec(i, goods.fieldIndex(u"NotinreasonWasteMoney")),
                                             goods.dec(i, goods.fieldIndex(u"TaxMoneyBb"))});
    const RecordSet received = conn.query(
        QStringLiteral("SELECT s.MNumber, s.FactReceiptQuan FROM Gy_InoutSub s "
                       "JOIN Kf_BalanceRelation r ON r.InOutMainId = s.InOutMainID AND r.InOutSubId = s.InOutSubID "
                       "WHERE r.BalanceMainId = ?"),
        {billId});
    QVector<std::pair<QString, Decimal>> receivedLines;
    for (int i = 0; i < received.recordCount(); ++i)
        receivedLines.append({RecordSet::variantText(received.at(i, u"MNumber")),
                              received.dec(i, received.fieldIndex(u"FactReceiptQuan"))});
    createSettlementLines(conn, billId, digits, goodsLines, receivedLines);
}

// Builds the bill's lines, one per material, from goods and receipts already in memory. The goods
// decide which materials appear and what they cost, and the receipts only add quantities to them.
void createSettlementLines(Connection &conn, long long billId, const SettlementDigits &digits,
                           const QVector<SettledInvoiceLine> &goods,
                           const QVector<std::pair<QString, Decimal>> &received)
{
    struct Line {
        QString material;
        Decimal quantity, money, tax;
    };
    std::map<QString, Line> lines; // by material, in code order
    for (const SettledInvoiceLine &g : goods) {
        // Grouping goes by the folded code, while the line stores the spelling met first: "ab1"
        // and "AB1" become one line.
        Line &l = lines[materialKey(g.material)];
        if (l.material.isEmpty())
            l.material = g.material;
        // A goods line settles for its own money plus its share of the charges less the money of
        // the wastes: 100 with a charge of 5 and a waste of 2 gives 103. Tax is summed apart and
        // is not touched by either.
        l.money += g.money + g.distributeCharge - g.wasteMoney;
        l.tax += g.tax;
    }
    for (const auto &[material, quantity] : received) {
        // A received material that no invoice line has is passed over. In the opposite case, goods
        // without a receipt, the quantity stays 0 and settledPrice makes the money the price.
        auto it = lines.find(materialKey(material));
        if (it != lines.end())
            it->second.quantity += quantity;
    }
    int sub = 0;
    QVariantList values;
    for (const auto &[key, l] : lines) {
        // Rounding comes after the summing, so the small parts of several invoice lines are not
        // lost one by one. The price and the total are then taken from the rounded figures, which
        // keeps the stored total equal to stored money plus stored tax.
        const Decimal money = l.money.rounded(digits.amount);
        const Decimal tax = l.tax.rounded(digits.amount);
        values << billId << ++sub << l.material << dec(l.quantity) << dec(settledPrice(money, l.quantity, digits.price))
               << dec(money) << dec(tax) << dec(money + tax);
    }
    executeRows(conn,
                QStringLiteral("INSERT INTO Kf_BalanceSub (BalanceMainId, BalanceSubId, MNumber, Quan, Price, EMoney, "
                               "TaxMoney, TotalMoney) VALUES "),
                {}, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)"), 8, values, {}, kSettlementRowsPerStatement);
}

namespace {

// The header columns of a costed receipt: those it takes from its source
// receipt follow OperType.
const QString kCostedHeaderColumns = QStringLiteral(
    "INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, BillDate, kjYear, Period, OperType, InOutFlag, WhCode, "
    "InOutClassCode, Maker, KFChecker, SupplierCode, DeptCode, PersonCode, TransferWayCode, TranCompanyCode, "
    "ConsignBillID, ConsignBillNum, CusCode, BusNum, OperbillNum, PurTypeCode, BanlanceId) ");

} // namespace

// Writes one costed receipt for the bill's lines in one warehouse, merged by material, and returns
// its id. It sums the money the receipt lines hold now, so the bill must be completed first if the
// costed receipt is to show the settled money. Finding no line for the warehouse is a refusal.
long long writeCostedReceipt(Connection &conn, const SettlementContext &ctx, long long billId, const QString &whCode,
                             const TakenBillIdentity &taken)
{
    // Each linked line is found by its own key; the warehouse is asked of
    // its receipt beside it, so that no plan reaches the lines through the
    // receipt header and reads all of the receipt's lines for each link.
    const RecordSet rs = conn.query(
        QStringLiteral("SELECT s.InOutMainID, s.InOutSubID, s.MNumber, s.FactReceiptQuan, s.Price, s.EMoney, "
                       "s.EvaluationMoney, s.PlanPrice, s.PlanMoney FROM Kf_BalanceRelation r "
                       "JOIN Gy_InoutSub s ON s.InOutMainID = r.InOutMainId AND s.InOutSubID = r.InOutSubId "
                       "WHERE r.BalanceMainId = ? AND (SELECT COUNT(*) FROM Gy_InOutMain m "
                       "WHERE m.InOutMainID = r.InOutMainId AND m.WhCode = ?) = 1 ORDER BY s.InOutMainID, s.InOutSubID"),
        {billId, whCode});
    if (rs.eof())
        throw SettlementRefused(kReceiptChanged);
    // The rows are sorted by receipt, so this is the lowest receipt id among them. The header
    // takes its class, department, person and transport fields from that receipt alone, even when
    // lines of several receipts are merged; the supplier comes from the settlement bill.
    const long long source = rs.toInt64(u"InOutMainID");

    const long long id = taken.id;
    const QString &number = taken.number;
    const auto [year, period] = ctx.businessYear != 0 ? std::pair{ctx.businessYear, ctx.businessPeriod}
                                                      : periodOfDate(conn, ctx.businessDate);
    const long long headers = conn.execute(
        kCostedHeaderColumns +
            QStringLiteral("SELECT ?, '1212', ?, ?, ?, ?, OperType, InOutFlag, WhCode, InOutClassCode, ?, ?, "
                           "(SELECT b.SupplierCode FROM Kf_BalanceMain b WHERE b.BalanceMainId = ?), "
                           "DeptCode, PersonCode, TransferWayCode, TranCompanyCode, ConsignBillID, ConsignBillNum, "
                           "CusCode, BusNum, OperbillNum, PurTypeCode, ? FROM Gy_InOutMain WHERE InOutMainID = ?"),
        {id, number, ctx.businessDate, year, period, ctx.operatorName, ctx.operatorName, billId, billId, source});
    // The header is inserted from a SELECT on the source receipt, so a count of 0 means that the
    // receipt was no longer there to copy.
    if (headers != 1)
        throw SettlementRefused(kReceiptChanged);

    struct Sum {
        QString material;
        Decimal quantity, money, evaluation, plan;
    };
    // Adds up quantity and the three amounts per material; prices are worked out anew from the
    // sums and not averaged. Lines of 10 for 50 and 30 for 180 become 40 for 230 at a price of
    // 5.75.
    std::map<QString, Sum> sums;
    for (int i = 0; i < rs.recordCount(); ++i) {
        const QString m = RecordSet::variantText(rs.at(i, u"MNumber")).trimmed();
        Sum &s = sums[materialKey(m)];
        if (s.material.isEmpty())
            s.material = m;
        s.quantity += rs.dec(i, rs.fieldIndex(u"FactReceiptQuan"));
        s.money += rs.dec(i, rs.fieldIndex(u"EMoney"));
        s.evaluation += rs.dec(i, rs.fieldIndex(u"EvaluationMoney"));
        s.plan += rs.dec(i, rs.fieldIndex(u"PlanMoney"));
    }
    int line = 0;
    QVariantList values;
    for (const auto &[key, s] : sums)
        values << id << ++line << s.material << dec(s.quantity) << dec(settledPrice(s.money, s.quantity, ctx.digits.price))
               << dec(s.money) << dec(s.evaluation) << dec(settledPrice(s.plan, s.quantity, ctx.digits.price))
               << dec(s.plan);
    executeRows(conn,
                QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, FactReceiptQuan, Price, "
                               "EMoney, EvaluationMoney, PlanPrice, PlanMoney) VALUES "),
                {}, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?)"), 9, values, {}, kSettlementRowsPerStatement);
    return id;
}

// Writes a costed receipt for each pair of bill and source receipt in two bulk statements. Unlike
// writeCostedReceipt it merges nothing: lines keep their numbers, prices and money, and the
// supplier comes from the source receipt. The business year and period are bound as the context
// holds them, without a lookup by date, so the caller must have set them.
void writeCostedReceiptCopies(Connection &conn, const SettlementContext &ctx, const QVector<CostedReceiptCopy> &copies,
                              long long settledLines)
{
    if (copies.isEmpty())
        return;
    // The rows are a derived table (columns column1, column2, ... on both
    // engines), typed where they are compared or written as ids.
    QVariantList headerRows, lineRows;
    headerRows.reserve(copies.size() * 4);
    lineRows.reserve(copies.size() * 3);
    for (const CostedReceiptCopy &c : copies) {
        // The positions matter: they become column1 to column4 of the derived table, which are the
        // new id, its number, the bill and the source receipt. The line rows lack the number, so
        // there the bill is column2 and the receipt column3.
        headerRows << c.identity.id << c.identity.number << c.billId << c.sourceReceipt;
        lineRows << c.identity.id << c.billId << c.sourceReceipt;
    }
    const long long headers = executeRows(
        conn,
        kCostedHeaderColumns +
            QStringLiteral("SELECT v.column1, '1212', v.column2, ?, ?, ?, m.OperType, m.InOutFlag, m.WhCode, "
                           "m.InOutClassCode, ?, ?, m.SupplierCode, m.DeptCode, m.PersonCode, m.TransferWayCode, "
                           "m.TranCompanyCode, m.ConsignBillID, m.ConsignBillNum, m.CusCode, m.BusNum, m.OperbillNum, "
                           "m.PurTypeCode, v.column3 FROM (VALUES "),
        {ctx.businessDate, ctx.businessYear, ctx.businessPeriod, ctx.operatorName, ctx.operatorName},
        QStringLiteral("(CAST(? AS BIGINT), CAST(? AS TEXT), CAST(? AS BIGINT), CAST(? AS BIGINT))"), 4, headerRows,
        QStringLiteral(") AS v JOIN Gy_InOutMain m ON m.InOutMainID = v.column4"));
    // The join silently drops a copy whose source receipt is missing, and the count is what
    // reveals it.
    if (headers != copies.size())
        throw SettlementRefused(kSettleSourceChanged);
    // Lines are reached through the links, so a source receipt settled only in part has just its
    // linked lines copied.
    const long long lines = executeRows(
        conn,
        QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, FactReceiptQuan, Price, EMoney, "
                       "EvaluationMoney, PlanPrice, PlanMoney) SELECT v.column1, s.InOutSubID, s.MNumber, "
                       "s.FactReceiptQuan, s.Price, s.EMoney, s.EvaluationMoney, s.PlanPrice, s.PlanMoney FROM (VALUES "),
        {}, QStringLiteral("(CAST(? AS BIGINT), CAST(? AS BIGINT), CAST(? AS BIGINT))"), 3, lineRows,
        QStringLiteral(") AS v JOIN Kf_BalanceRelation r ON r.BalanceMainId = v.column2 AND r.InOutMainId = v.column3 "
                       "JOIN Gy_InoutSub s ON s.InOutMainID = r.InOutMainId AND s.InOutSubID = r.InOutSubId"));
    // `settledLines` is the number of linked lines over all the copies together. Fewer inserted
    // rows mean that a link or a receipt line has gone since the caller counted them.
    if (lines != settledLines)
        throw SettlementRefused(kSettleSourceChanged);
}

namespace {

constexpr int kBillsPerStatement = 2000; // below every engine's parameter limit

// A settled receipt line, as its bill links it.
struct LinkedLine {
    long long receipt = 0, line = 0;
    QString material;
    Decimal quantity;
    // The first two are what the receipt line holds now, the last two what its link has kept from
    // before the settlement. They are variants so that a null stays distinct from a zero.
    QVariant price, money, oldPrice, oldMoney;
    // True when the line already bears a settlement date, which checkBillOpen takes as a reason to
    // refuse.
    bool dated = false;
};

// Each bill's receipt lines, locked in key order (a caller that settles many
// bills holds them already).
std::map<long long, QVector<LinkedLine>> lockLinkedLines(Connection &conn, const QVariantList &ids)
{
    // The lines of a bill reach its list in key order, which repriceBill depends on: the last line
    // of a material takes the rounding remainder. A link whose receipt line no longer exists
    // yields no row, and checkBillOpen notices that by the count.
    std::map<long long, QVector<LinkedLine>> linesOf;
    queryInChunks(conn,
                  QStringLiteral("SELECT r.BalanceMainId, s.InOutMainID, s.InOutSubID, s.MNumber, s.FactReceiptQuan, "
                                 "s.Price, s.EMoney, s.BalanceDate, r.OldPrice, r.OldEMoney FROM Kf_BalanceRelation r "
                                 "JOIN Gy_InoutSub s ON s.InOutMainID = r.InOutMainId AND s.InOutSubID = r.InOutSubId "
                                 "WHERE r.BalanceMainId IN "),
                  ids, QStringLiteral(" ORDER BY s.InOutMainID, s.InOutSubID") + conn.dialect().forUpdate(),
                  [&](RecordSet &rs) {
                      // A null column becomes an invalid variant, so that keepPricesBefore can
                      // tell a link that was not filled yet from one that kept a zero.
                      const auto value = [&](int i, int c) { return rs.isNull(i, c) ? QVariant() : dec(rs.dec(i, c)); };
                      for (int i = 0; i < rs.recordCount(); ++i)
                          linesOf[rs.toInt64(i, 0)].append(LinkedLine{rs.toInt64(i, 1), rs.toInt64(i, 2),
                                                                      materialKey(rs.text(i, 3)), rs.dec(i, 4),
                                                                      value(i, 5), value(i, 6), value(i, 8),
                                                                      value(i, 9), !rs.isNull(i, 7)});
                  },
                  kBillsPerStatement);
    return linesOf;
}

struct StoredBill {
    QDate date;
    // `links` counts the links that name a receipt, `others` the links of other bills to the same
    // lines. Two lines shared with one other bill make `others` 2; only whether it is 0 matters.
    long long links = 0, others = 0;
};

// Each bill, how many lines it links, and whether another settlement links
// any of them. Every count is a lookup of its own by a key the links' indexes
// lead with (the bill's links, then each link's line): no statement joins the
// links with themselves, for a join of them may be planned as a scan of every
// link ever made, which PostgreSQL chose now and then at a hundred times the
// cost.
std::map<long long, StoredBill> readBills(Connection &conn, const QVariantList &ids)
{
    // An id without a header gets no entry in the map, and checkBillOpen turns that absence into a
    // refusal.
    std::map<long long, StoredBill> found;
    queryInChunks(conn,
                  QStringLiteral("SELECT b.BalanceMainId, b.BillDate, (SELECT COUNT(*) FROM Kf_BalanceRelation l WHERE "
                                 "l.BalanceMainId = b.BalanceMainId AND l.InOutMainId <> 0) AS Links, "
                                 "(SELECT COALESCE(SUM((SELECT COUNT(*) FROM Kf_BalanceRelation o WHERE "
                                 "o.InOutMainId = r.InOutMainId AND o.InOutSubId = r.InOutSubId AND "
                                 "o.BalanceMainId <> r.BalanceMainId)), 0) FROM Kf_BalanceRelation r WHERE "
                                 "r.BalanceMainId = b.BalanceMainId AND r.InOutMainId <> 0) AS Others "
                                 "FROM Kf_BalanceMain b WHERE b.BalanceMainId IN "),
                  ids, QString(),
                  [&](RecordSet &rs) {
                      for (int i = 0; i < rs.recordCount(); ++i)
                          found[rs.toInt64(i, 0)] = StoredBill{rs.date(i, 1), rs.toInt64(i, 2), rs.toInt64(i, 3)};
                  },
                  kBillsPerStatement);
    return found;
}

// What each material of each bill settled for.
std::map<long long, std::map<QString, Decimal>> readSettledMoney(Connection &conn, const QVariantList &ids)
{
    // Amounts whose codes differ only in case or outer spaces are added together, matching the
    // folded keys of the linked lines. A bill without lines has no entry, and its receipt lines
    // then keep their prices.
    std::map<long long, std::map<QString, Decimal>> settledOf;
    queryInChunks(conn, QStringLiteral("SELECT BalanceMainId, MNumber, EMoney FROM Kf_BalanceSub WHERE BalanceMainId IN "),
                  ids, QString(),
                  [&](RecordSet &rs) {
                      for (int i = 0; i < rs.recordCount(); ++i)
                          settledOf[rs.toInt64(i, 0)][materialKey(rs.text(i, 1))] += rs.dec(i, 2);
                  },
                  kBillsPerStatement);
    return settledOf;
}

// Refused unless the bill is there, links exactly the lines read, shares none
// with another settlement and none of them is dated.
void checkBillOpen(const std::map<long long, StoredBill> &found, long long billId, const QVector<LinkedLine> &lines)
{
    const auto bill = found.find(billId);
    // Example: a bill with 3 links of which 2 lines were read has lost a receipt line and is
    // refused. A bill that links no receipt at all passes with 0 against 0, and only its invoices
    // are dated. Two bills of the same batch that share a line are refused as well, since each
    // sees the link of the other.
    if (bill == found.end() || lines.size() != bill->second.links || bill->second.others != 0)
        throw SettlementRefused(kSettleChanged);
    // Lines taken from a WrittenSettlement come with `dated` false, so for them the link count and
    // `others` are the tests that can refuse.
    for (const LinkedLine &l : lines)
        if (l.dated)
            throw SettlementRefused(kSettleChanged);
}

// Each link keeps its line's price and money from before, in one statement;
// a caller that wrote the links with them saves it.
void keepPricesBefore(Connection &conn, long long billId, const QVector<LinkedLine> &lines)
{
    // Null equals only null: a kept null beside a price of 0 counts as a difference and leads to a
    // new save.
    const auto same = [](const QVariant &now, const QVariant &kept) {
        if (now.isNull() || kept.isNull())
            return now.isNull() && kept.isNull();
        return Decimal::fromVariant(now) == Decimal::fromVariant(kept);
    };
    bool kept = true;
    for (const LinkedLine &l : lines)
        kept = kept && !l.oldMoney.isNull() && same(l.price, l.oldPrice) && same(l.money, l.oldMoney);
    // Copies price and money from the receipt lines into the links, and must therefore run before
    // those lines are repriced; afterwards it would keep the new values as the old ones.
    // Kf_Sp_BalanceDelete restores the lines from these two columns. Links without a receipt have
    // nothing to keep and are excluded.
    if (!kept)
        conn.execute(QStringLiteral("UPDATE Kf_BalanceRelation SET OldPrice = (SELECT s.Price FROM Gy_InoutSub s "
                                    "WHERE s.InOutMainID = Kf_BalanceRelation.InOutMainId AND s.InOutSubID = "
                                    "Kf_BalanceRelation.InOutSubId), OldEMoney = (SELECT s.EMoney FROM Gy_InoutSub s "
                                    "WHERE s.InOutMainID = Kf_BalanceRelation.InOutMainId AND s.InOutSubID = "
                                    "Kf_BalanceRelation.InOutSubId) WHERE BalanceMainId = ? AND InOutMainId <> 0"),
                     {billId});
}

// A value bound inside an expression skips the rounding and digit rules the
// connection applies to a plain column value: one that those rules would
// change or refuse is written the plain way, one line at a time.
struct RepricedColumns {
    const ColumnDef *price = nullptr;
    const ColumnDef *money = nullptr;

    explicit RepricedColumns(Connection &conn)
    {
        // A table or column the catalog does not know leaves its pointer null. `plain` is then
        // false for each value, and the lines are written by single updates.
        const TableDef *table = conn.catalog().table(u"Gy_InoutSub");
        price = table ? table->column(u"Price") : nullptr;
        money = table ? table->column(u"EMoney") : nullptr;
    }
    bool plain(const Decimal &newPrice, const Decimal &newMoney) const
    {
        const auto fits = [](const Decimal &d, const ColumnDef *c) {
            constexpr int kExactDigits = 15; // what both engines keep exactly
            // With a column of 4 decimals, 12.3456 may go into the bulk statement and 12.34567 may
            // not. A number of 16 significant digits is kept out too, even when its decimals fit.
            return c && d.scale() <= c->scale && d.significantDigits() <= kExactDigits;
        };
        return fits(newPrice, price) && fits(newMoney, money);
    }
};

// The lines of each material, in key order, take the material's settled
// money spread by quantity; the new prices and money go to `repriced`, or
// are written at once when they are no plain values.
void repriceBill(Connection &conn, const QVector<LinkedLine> &lines, const std::map<QString, Decimal> &settled,
                 const SettlementDigits &digits, const RepricedColumns &columns, const QDate &billDate,
                 QVector<RowDelta> &repriced)
{
    // Collects positions in `lines` and not copies. Adding them in sequence keeps the key order
    // within each material, so "last" below means the line with the highest key.
    std::map<QString, QVector<int>> byMaterial;
    for (int i = 0; i < lines.size(); ++i)
        byMaterial[lines[i].material].append(i);
    for (const auto &[material, rows] : byMaterial) {
        auto target = settled.find(material);
        QVector<Decimal> money;
        // A material the bill has no settled money for leaves `money` empty. Its lines keep their
        // price and money further down but are still dated, because they are settled by this bill
        // all the same.
        if (target != settled.end()) {
            QVector<Decimal> weights;
            for (int r : rows)
                weights.append(lines[r].quantity);
            // Rounding the target first keeps surplus digits off the last line. With 2 decimals,
            // 100.00 over quantities 3, 3 and 1 gives 42.86, 42.86 and 14.29, which is 100.01; the
            // last line takes the -0.01 and ends at 14.28.
            money = spreadByWeights(target->second.rounded(digits.amount), weights, digits.amount, RemainderOn::Last);
        }
        for (qsizetype k = 0; k < rows.size(); ++k) {
            const LinkedLine &l = lines[rows[k]];
            const Decimal oldPrice = Decimal::fromVariant(l.price);
            const Decimal oldMoney = Decimal::fromVariant(l.money);
            const Decimal newMoney = money.isEmpty() ? oldMoney : money[k];
            // The price follows from the rounded share, so it can differ slightly between lines of
            // one material: in the case above, with 4 price digits, 14.2867, 14.2867 and 14.2800.
            const Decimal newPrice = money.isEmpty() ? oldPrice : settledPrice(newMoney, l.quantity, digits.price);
            // Plain values wait for the bulk write in dateSettled. The others are written here
            // together with the settlement date, because dateSettled will not see these lines.
            if (columns.plain(newPrice, newMoney))
                repriced.append({QVariantList{l.receipt, l.line}, {newPrice, newMoney}});
            else
                conn.execute(QStringLiteral("UPDATE Gy_InoutSub SET Price = ?, EMoney = ?, BalanceDate = ? "
                                            "WHERE InOutMainID = ? AND InOutSubID = ?"),
                             {dec(newPrice), dec(newMoney), billDate, l.receipt, l.line});
        }
    }
}

// The new prices and money in a few statements, not one per line, then the
// settled invoices dated; both by bill date.
void dateSettled(Connection &conn, const std::map<QDate, QVector<RowDelta>> &repricedOn,
                 const std::map<QDate, QVariantList> &billsOn)
{
    // The date is one parameter shared by a whole statement, which is why the rows arrive grouped
    // by bill date. Price, money and settlement date of a line change in the same update.
    for (const auto &[date, rows] : repricedOn)
        setRows(conn, QStringLiteral("Gy_InoutSub"), {QStringLiteral("InOutMainID"), QStringLiteral("InOutSubID")},
                {QStringLiteral("Price"), QStringLiteral("EMoney")}, rows, QStringLiteral("BalanceDate = ?"), {date});
    // The invoice statement is completed in three parts: the head ends in "IN (", the bill ids
    // follow as a list of question marks, and "))" closes the list and the sub-select.
    for (const auto &[date, dated] : billsOn)
        executeRows(conn, dateLinkedInvoices(QStringLiteral("IN (")), {date}, QStringLiteral("?"), 1, dated,
                    QStringLiteral("))"), kBillsPerStatement);
}

// Checks each bill against what was read of it, reprices its lines and
// dates them and its invoices.
void repriceAndDate(Connection &conn, const QVector<long long> &bills, const std::map<long long, StoredBill> &found,
                    std::map<long long, QVector<LinkedLine>> &linesOf,
                    std::map<long long, std::map<QString, Decimal>> &settledOf, const SettlementDigits &digits)
{
    // Read from the catalog once for all the bills of the call.
    const RepricedColumns columns(conn);
    std::map<QDate, QVector<RowDelta>> repricedOn;
    std::map<QDate, QVariantList> billsOn;
    for (long long billId : bills) {
        // Indexing creates an empty list for a bill without receipt lines, which is a valid case;
        // it is also why the two maps are passed as non-const references.
        const QVector<LinkedLine> &lines = linesOf[billId];
        // The check stands before the first write for this bill, but bills earlier in the loop may
        // already have changed rows. A refusal here means that the whole batch has to be rolled
        // back. It also guarantees that `found.at` below has an entry.
        checkBillOpen(found, billId, lines);
        const QDate billDate = found.at(billId).date;
        billsOn[billDate] << billId;
        // Saving comes before repriceBill, which may update lines directly.
        keepPricesBefore(conn, billId, lines);
        QVector<RowDelta> repriced;
        repriceBill(conn, lines, settledOf[billId], digits, columns, billDate, repriced);
        if (!repriced.isEmpty())
            repricedOn[billDate] += repriced;
    }
    // Invoices and bulk lines are written only after every bill in the batch has passed its check.
    dateSettled(conn, repricedOn, billsOn);
}

} // namespace

// The route for bills known only by id: lines, links and settled money are read back from the
// database, so header, links and bill lines must all be stored.
void completeSettlements(Connection &conn, const QVector<long long> &bills, const SettlementDigits &digits)
{
    if (bills.isEmpty())
        return;
    QVariantList ids;
    for (long long id : bills)
        ids << id;
    // The locks come first so that the counts and dates are judged after any competing settlement
    // has finished. Counting before waiting for the locks could miss the links such a settlement
    // has just written.
    std::map<long long, QVector<LinkedLine>> linesOf = lockLinkedLines(conn, ids);
    // Read under those locks.
    const std::map<long long, StoredBill> found = readBills(conn, ids);
    std::map<long long, std::map<QString, Decimal>> settledOf = readSettledMoney(conn, ids);
    repriceAndDate(conn, bills, found, linesOf, settledOf, digits);
}

// The route for a caller that has just written the bills and still has their lines in memory. It
// skips the locking read, so the caller must hold the locks on the receipt lines already. Headers
// and links must be stored all the same, because readBills checks the given lines against them.
void completeSettlements(Connection &conn, const QVector<WrittenSettlement> &written, const SettlementDigits &digits)
{
    if (written.isEmpty())
        return;
    // The settled money as the bill's lines hold it once written: rounded to
    // their column, as the connection writes it.
    const TableDef *lines = conn.catalog().table(u"Kf_BalanceSub");
    const ColumnDef *moneyColumn = lines ? lines->column(u"EMoney") : nullptr;
    QVector<long long> bills;
    QVariantList ids;
    std::map<long long, QVector<LinkedLine>> linesOf;
    std::map<long long, std::map<QString, Decimal>> settledOf;
    for (const WrittenSettlement &w : written) {
        bills << w.billId;
        ids << w.billId;
        QVector<LinkedLine> &linked = linesOf[w.billId];
        // Price and money are passed both as the current and as the kept values. keepPricesBefore
        // then finds them equal and saves its update, which is right only if the caller wrote the
        // same values into the links; a null money still triggers the update.
        for (const LinkedReceiptLine &l : w.lines)
            linked.append(LinkedLine{l.receipt, l.line, materialKey(l.material), l.quantity, l.price, l.money, l.price,
                                     l.money, false});
        // In key order, as the locking read gives them.
        std::sort(linked.begin(), linked.end(), [](const LinkedLine &a, const LinkedLine &b) {
            return std::pair{a.receipt, a.line} < std::pair{b.receipt, b.line};
        });
        std::map<QString, Decimal> &settled = settledOf[w.billId];
        for (const auto &[material, money] : w.settled) {
            Decimal stored = money;
            // With a column of 2 decimals, 12.3456 is taken as 12.35, the figure readSettledMoney
            // would have returned. If the catalog does not know the column, the amount is used as
            // given.
            if (moneyColumn && stored.scale() > moneyColumn->scale)
                stored = stored.rounded(moneyColumn->scale);
            settled[materialKey(material)] += stored;
        }
    }
    const std::map<long long, StoredBill> found = readBills(conn, ids);
    repriceAndDate(conn, bills, found, linesOf, settledOf, digits);
}

// Completes one bill. The arguments are the bill id and, optionally, the amount digits and the
// price digits. The digits count only when both are there: with just one of them it is ignored and
// the account set's digits are read. Success gives an empty record set, and failure is an
// exception.
RecordSet Kf_Sp_BalanceRelation(Connection &conn, const QVariantList &args)
{
    const long long billId = idArgument(args, 0, "Kf_Sp_BalanceRelation");
    SettlementDigits digits;
    if (args.size() >= 3) {
        digits.amount = int(idArgument(args, 1, "Kf_Sp_BalanceRelation"));
        digits.price = int(idArgument(args, 2, "Kf_Sp_BalanceRelation"));
    } else {
        digits = settlementDigits(conn);
    }
    completeSettlements(conn, QVector<long long>{billId}, digits);
    return RecordSet();
}

// Writes the single line of a bill that settles a charge alone and dates its invoice. The
// arguments used are the bill id, the material at position 2 and the invoice line at position 3;
// position 1 is not read. No receipt line is repriced.
RecordSet Kf_Sp_WasteBalanceRelation(Connection &conn, const QVariantList &args)
{
    const long long billId = idArgument(args, 0, "Kf_Sp_WasteBalanceRelation");
    const QString material = textArgument(args, 2, "Kf_Sp_WasteBalanceRelation");
    const long long invoiceLine = idArgument(args, 3, "Kf_Sp_WasteBalanceRelation");
    // The invoice line is sought only in invoices the bill links and must be a charge. The link
    // therefore has to be stored first, and a line that has disappeared or become a goods line is
    // refused.
    const RecordSet charge = conn.query(
        QStringLiteral("SELECT s.MoneyBb, s.TaxMoneyBb FROM Cg_InvoiceSub s JOIN Kf_BalanceRelation r "
                       "ON r.InvoiceMainID = s.InvoiceMainID WHERE r.BalanceMainId = ? AND s.InvoiceSubID = ? "
                       "AND s.IsCharge = 1"),
        {billId, invoiceLine});
    if (charge.eof())
        throw SettlementRefused(kChargeChanged);
    const Decimal money = charge.dec(u"MoneyBb");
    const Decimal tax = charge.dec(u"TaxMoneyBb");
    // A charge has no quantity, so the money stands as the price too, as in settledPrice. The line
    // number is fixed at 1, which fits a bill that holds nothing else.
    conn.execute(QStringLiteral("INSERT INTO Kf_BalanceSub (BalanceMainId, BalanceSubId, MNumber, Quan, Price, EMoney, "
                                "TaxMoney, TotalMoney) VALUES (?, 1, ?, 0, ?, ?, ?, ?)"),
                 {billId, material, dec(money), dec(money), dec(tax), dec(money + tax)});
    // The bill's own date is used, not today's, so the invoice shows the date of the settlement
    // that covers it.
    markInvoicesSettled(conn, billId,
                        RecordSet::variantDate(conn.scalar(QStringLiteral("SELECT BillDate FROM Kf_BalanceMain "
                                                                          "WHERE BalanceMainId = ?"),
                                                           {billId})));
    return RecordSet();
}

// Writes the costed receipt of a charge settled alone. The arguments are the bill id, the receipt
// id, the warehouse and the receipt number, so the caller has already taken the identity. It needs
// the line written by Kf_Sp_WasteBalanceRelation: the query joins the bill's lines, and without
// one the call is refused.
RecordSet Kf_Sp_WasteRkd(Connection &conn, const QVariantList &args)
{
    const long long billId = idArgument(args, 0, "Kf_Sp_WasteRkd");
    const long long costedId = idArgument(args, 1, "Kf_Sp_WasteRkd");
    const QString whCode = textArgument(args, 2, "Kf_Sp_WasteRkd");
    const QString number = textArgument(args, 3, "Kf_Sp_WasteRkd");
    // The rows are sorted by line number and only the first is used. MIN picks one invoice should
    // the bill link several.
    const RecordSet bill = conn.query(
        QStringLiteral("SELECT b.BillDate, b.Maker, b.SupplierCode, b.DeptCode, b.PersonCode, s.MNumber, s.EMoney, "
                       "(SELECT MIN(r.InvoiceMainID) FROM Kf_BalanceRelation r WHERE r.BalanceMainId = b.BalanceMainId) "
                       "AS InvoiceMainID FROM Kf_BalanceMain b JOIN Kf_BalanceSub s ON s.BalanceMainId = b.BalanceMainId "
                       "WHERE b.BalanceMainId = ? ORDER BY s.BalanceSubId"),
        {billId});
    if (bill.eof())
        throw SettlementRefused(kChargeChanged);
    const long long invoiceId = bill.toInt64(u"InvoiceMainID");
    const QString invoiceNum =
        RecordSet::variantText(conn.scalar(QStringLiteral("SELECT InvoiceNum FROM Cg_InvoiceMain WHERE InvoiceMainID = ?"),
                                           {invoiceId}));
    const QDate date = bill.date(u"BillDate");
    // There is no settlement context here, so the period is derived from the bill's date. A date
    // outside the calendar refuses the call before anything is inserted.
    const auto [year, period] = periodOfDate(conn, date);
    // The maker is entered as the warehouse checker as well, so the costed receipt counts as
    // checked from the start. BanlanceId ties it to the bill, and the deletion finds it by that.
    conn.execute(QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, BillDate, kjYear, Period, "
                                "OperType, InOutFlag, WhCode, Maker, KFChecker, SupplierCode, DeptCode, PersonCode, "
                                "InvoiceID, InvoiceNum, BanlanceId) "
                                "VALUES (?, '1212', ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {costedId, number, date, year, period, QStringLiteral("库房结算"), whCode, bill.trimmed(u"Maker"),
                  bill.trimmed(u"Maker"), bill.trimmed(u"SupplierCode"), bill.trimmed(u"DeptCode"),
                  bill.trimmed(u"PersonCode"), invoiceId, invoiceNum, billId});
    const Decimal money = bill.dec(u"EMoney");
    // Quantity 0 with the money as price, the same form as the bill's line.
    conn.execute(QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, FactReceiptQuan, Price, "
                                "EMoney) VALUES (?, 1, ?, 0, ?, ?)"),
                 {costedId, bill.trimmed(u"MNumber"), dec(money), dec(money)});
    return RecordSet();
}

// Takes a settlement back: costed receipts removed, old prices restored, dates cleared, then the
// bill itself deleted. All the checks that answer 0 come before the first change, so an answer of
// 0 leaves the data as it was.
RecordSet Kf_Sp_BalanceDelete(Connection &conn, const QVariantList &args)
{
    const long long billId = idArgument(args, 0, "Kf_Sp_BalanceDelete");
    // The header is locked with the read, so where the dialect has row locks the checker cannot be
    // entered between this test and the deletion.
    const RecordSet bill = conn.query(QStringLiteral("SELECT Checker FROM Kf_BalanceMain WHERE BalanceMainId = ?") +
                                          conn.dialect().forUpdate(),
                                      {billId});
    if (bill.eof())
        return RecordSet();
    if (!bill.trimmed(u"Checker").isEmpty())
        return oneAnswer(0);
    // The invoices and receipts the bill settled, locked before anything of
    // them is checked or put back.
    std::set<long long> invoices, receipts;
    const RecordSet named = conn.query(QStringLiteral("SELECT InvoiceMainID, InOutMainId FROM Kf_BalanceRelation "
                                                      "WHERE BalanceMainId = ?"),
                                       {billId});
    for (int i = 0; i < named.recordCount(); ++i) {
        // A 0 in either column means that the link names no such document, so it must not become
        // an id to lock. The sets also remove the repetitions that come from several lines of one
        // document.
        if (const long long id = named.toInt64(i, 0); id != 0)
            invoices.insert(id);
        if (const long long id = named.toInt64(i, 1); id != 0)
            receipts.insert(id);
    }
    // The bill's deletion has locked the receipts' periods before the bill
    // (lockSettlementPeriods); a receipt a bill settles stays audited, and
    // so where it is, while the bill names it.
    lockSettledSources(conn, invoices, receipts, nullptr);
    // One linked invoice with ApbookFlag 1 is enough to keep the bill. The test follows the
    // locking of the invoices, so the flag cannot change before the deletion is done.
    if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceMain i WHERE i.ApbookFlag = 1 AND i.InvoiceMainID IN "
                                   "(SELECT r.InvoiceMainID FROM Kf_BalanceRelation r WHERE r.BalanceMainId = ? "
                                   "AND r.InvoiceMainID <> 0)"),
                    {billId})
            .toLongLong() != 0)
        return oneAnswer(0);
    const RecordSet costed = conn.query(QStringLiteral("SELECT InOutMainID, KFChecker, ChalkitupMan FROM Gy_InOutMain "
                                                       "WHERE BanlanceId = ? AND BillCode = '1212' ORDER BY InOutMainID") +
                                            conn.dialect().forUpdate(),
                                        {billId});
    // writeCostedReceipt, writeCostedReceiptCopies and Kf_Sp_WasteRkd all enter a name in
    // KFChecker when they create the receipt. As long as a name stands there, or in ChalkitupMan,
    // on any one of the bill's costed receipts, the deletion answers 0.
    for (int i = 0; i < costed.recordCount(); ++i)
        if (!RecordSet::variantText(costed.at(i, u"KFChecker")).trimmed().isEmpty() ||
            !RecordSet::variantText(costed.at(i, u"ChalkitupMan")).trimmed().isEmpty())
            return oneAnswer(0);

    if (costed.recordCount() > 0) {
        // The lines go first because they are found through their headers; once the headers were
        // gone, the sub-select would match nothing and the lines would remain.
        conn.execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID IN (SELECT InOutMainID FROM Gy_InOutMain "
                                    "WHERE BanlanceId = ? AND BillCode = '1212')"),
                     {billId});
        conn.execute(QStringLiteral("DELETE FROM Gy_InOutMain WHERE BanlanceId = ? AND BillCode = '1212'"), {billId});
    }
    // Read while the links still exist, since they alone hold the old prices. The join leaves out
    // links without a receipt line.
    const RecordSet links = conn.query(QStringLiteral("SELECT s.InOutMainID, s.InOutSubID, r.InvoiceMainID, r.OldPrice, "
                                                      "r.OldEMoney FROM Kf_BalanceRelation r JOIN Gy_InoutSub s ON "
                                                      "s.InOutMainID = r.InOutMainId AND s.InOutSubID = r.InOutSubId "
                                                      "WHERE r.BalanceMainId = ?"),
                                       {billId});
    // Each line takes its kept values back from its link, as stored, and
    // loses its date; a link the completing procedure never reached keeps
    // its line's values.
    QVector<RowDelta> kept, undated;
    for (int i = 0; i < links.recordCount(); ++i) {
        const QVariantList key{links.toInt64(i, 0), links.toInt64(i, 1)};
        // Both values must be present to be restored. A line at 5 for 50 that was settled at 6 for
        // 60 goes back to 5 for 50; with either value null, only the settlement date is cleared.
        if (links.isNull(i, 3) || links.isNull(i, 4))
            undated.append({key, {}});
        else
            kept.append({key, {links.dec(i, 3), links.dec(i, 4)}});
    }
    const QStringList lineKey{QStringLiteral("InOutMainID"), QStringLiteral("InOutSubID")};
    setRows(conn, QStringLiteral("Gy_InoutSub"), lineKey, {QStringLiteral("Price"), QStringLiteral("EMoney")}, kept,
            QStringLiteral("BalanceDate = NULL"));
    setRows(conn, QStringLiteral("Gy_InoutSub"), lineKey, {}, undated, QStringLiteral("BalanceDate = NULL"));
    // Only a goods settlement made by hand links its receipt lines apart from
    // its invoices, and only it wrote wastes and charges onto their goods lines.
    bool byHand = false;
    // A link that reaches a receipt line but has invoice 0 marks the settlement made by hand. One
    // such link is enough.
    for (int i = 0; i < links.recordCount(); ++i)
        byHand = byHand || links.toInt64(i, links.fieldIndex(u"InvoiceMainID")) == 0;
    if (byHand) {
        // Clears the wastes and distributed charges on the goods lines of the linked invoices, so
        // that a later settlement starts from zero. Charge lines are left alone.
        conn.execute(QStringLiteral("UPDATE Cg_InvoiceSub SET InreasonWasteQuan = 0, NotinreasonWasteQuan = 0, "
                                    "NotinreasonWasteMoney = 0, DistributeCharge = 0 WHERE IsCharge = 0 AND InvoiceMainID IN "
                                    "(SELECT r.InvoiceMainID FROM Kf_BalanceRelation r WHERE r.BalanceMainId = ? "
                                    "AND r.InvoiceMainID <> 0)"),
                     {billId});
    }
    // The settlement date goes with the last bill that settles the invoice.
    // The other bills are counted invoice by invoice through the links'
    // invoice index: as a NOT EXISTS the engine may join the bill's invoices
    // with every link ever made.
    conn.execute(QStringLiteral("UPDATE Cg_InvoiceMain SET BanlanceDate = NULL WHERE InvoiceMainID IN "
                                "(SELECT r.InvoiceMainID FROM Kf_BalanceRelation r WHERE r.BalanceMainId = ? "
                                "AND r.InvoiceMainID <> 0) AND (SELECT COUNT(*) FROM Kf_BalanceRelation o "
                                "WHERE o.InvoiceMainID = Cg_InvoiceMain.InvoiceMainID AND o.BalanceMainId <> ?) = 0"),
                 {billId, billId});
    conn.execute(QStringLiteral("DELETE FROM Kf_BalanceSub WHERE BalanceMainId = ?"), {billId});
    // The links go only now, because the statements above find the invoices and receipt lines
    // through them. The header follows last.
    conn.execute(QStringLiteral("DELETE FROM Kf_BalanceRelation WHERE BalanceMainId = ?"), {billId});
    conn.execute(QStringLiteral("DELETE FROM Kf_BalanceMain WHERE BalanceMainId = ?"), {billId});
    return oneAnswer(1);
}

// Makes the four procedures available by name, and has to run before anything calls them through
// the registry. The strings are the names callers use, so renaming a function here does not change
// them.
void registerSettlementProcedures()
{
    ProcedureRegistry &r = ProcedureRegistry::instance();
    r.add(QStringLiteral("Kf_Sp_BalanceRelation"), &Kf_Sp_BalanceRelation);
    r.add(QStringLiteral("Kf_Sp_WasteBalanceRelation"), &Kf_Sp_WasteBalanceRelation);
    r.add(QStringLiteral("Kf_Sp_WasteRkd"), &Kf_Sp_WasteRkd);
    r.add(QStringLiteral("Kf_Sp_BalanceDelete"), &Kf_Sp_BalanceDelete);
}

} // namespace ly
