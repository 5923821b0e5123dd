#include "settlement/ManualSettlement.h"

#include "core/OperatorRange.h"

#include "core/AccountOptions.h"
#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/InputFilters.h"
#include "core/Numbering.h"
#include "core/PeriodChecks.h"
#include "core/PeriodGuard.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace ly {

namespace {

QString key(const QString &code)
{
    return code.trimmed().toLower();
}

QVariant dec(const Decimal &d)
{
    return QVariant::fromValue(d);
}

const char16_t *const kGoodsLineColumns[4] = {u"InreasonWasteQuan", u"NotinreasonWasteQuan", u"NotinreasonWasteMoney",
                                              u"DistributeCharge"};

struct StoredInvoiceLine {
    QString material;
    bool charge = false;
    bool goods = false; // IsCharge 0, as the bill's lines count goods
    Decimal quantity, money, tax, con1{1}, con2{1};
    std::optional<Decimal> written[4]; // as stored, in the order of kGoodsLineColumns (none: NULL)
};

// What settling writes onto one invoice goods line, in the order of
// kGoodsLineColumns, and what the line holds there now.
struct GoodsLineWrite {
    long long invoice = 0;
    int line = 0;
    Decimal values[4];
    std::optional<Decimal> stored[4];
};

// What each goods line holds after writeGoodsLines, in the order of
// kGoodsLineColumns, by (InvoiceMainID, InvoiceSubID); empty when a column is
// unknown to the catalog, whose rounding it could not tell.
using WrittenGoodsLines = std::map<std::pair<long long, int>, std::array<Decimal, 4>>;

// The wastes and charges of the goods lines in a few statements, not one per
// line, and none for a line that holds them already (most lines, which have
// neither wastes nor charges). A value bound inside an expression skips the rounding and digit
// rules the connection applies to a plain column value, so the values are
// rounded to their columns first, and a line with a value those rules would
// still change or refuse is written the plain way.
WrittenGoodsLines writeGoodsLines(Connection &conn, const QVector<GoodsLineWrite> &lines)
{
    WrittenGoodsLines written;
    bool known = true;
    const TableDef *table = conn.catalog().table(u"Cg_InvoiceSub");
    const ColumnDef *columns[4];
    for (int c = 0; c < 4; ++c)
        columns[c] = table ? table->column(kGoodsLineColumns[c]) : nullptr;
    constexpr int kExactDigits = 15; // what both engines keep exactly
    QVector<GoodsLineWrite> batched;
    for (const GoodsLineWrite &l : lines) {
        GoodsLineWrite r = l;
        bool plain = true, same = true;
        for (int c = 0; c < 4; ++c) {
            if (!columns[c]) {
                plain = false;
                same = false;
                continue;
            }
            r.values[c] = l.values[c].rounded(columns[c]->scale);
            plain = plain && r.values[c].significantDigits() <= kExactDigits;
            same = same && l.stored[c] && *l.stored[c] == r.values[c];
        }
        // Rounded to its column as the connection rounds a plain value too.
        known = known && plain;
        written[{l.invoice, l.line}] = {r.values[0], r.values[1], r.values[2], r.values[3]};
        if (same)
            continue;
        if (plain) {
            batched.append(r);
            continue;
        }
        conn.execute(QStringLiteral("UPDATE Cg_InvoiceSub SET InreasonWasteQuan = ?, NotinreasonWasteQuan = ?, "
                                    "NotinreasonWasteMoney = ?, DistributeCharge = ? WHERE InvoiceMainID = ? "
                                    "AND InvoiceSubID = ?"),
                     {dec(l.values[0]), dec(l.values[1]), dec(l.values[2]), dec(l.values[3]), l.invoice, l.line});
    }
    QVector<RowDelta> rows;
    rows.reserve(batched.size());
    for (const GoodsLineWrite &l : batched)
        rows.append({QVariantList{l.invoice, l.line}, {l.values[0], l.values[1], l.values[2], l.values[3]}});
    QStringList names;
    for (const char16_t *c : kGoodsLineColumns)
        names << QString::fromUtf16(c);
    setRows(conn, QStringLiteral("Cg_InvoiceSub"), {QStringLiteral("InvoiceMainID"), QStringLiteral("InvoiceSubID")},
            names, rows);
    if (!known)
        written.clear();
    return written;
}

// Per material, in stock units: received, invoiced net of wastes.
using MaterialTotals = std::map<QString, std::pair<Decimal, Decimal>>;

// Whether every material's net invoiced quantity is received exactly, at the
// quantity decimals; a net of 0 never is.
bool quantitiesMatch(const MaterialTotals &totals, int quantityDecimals)
{
    for (const auto &[material, t] : totals) {
        const Decimal net = t.second.rounded(quantityDecimals);
        if (net.isZero() || t.first.rounded(quantityDecimals) != net)
            return false;
    }
    return true;
}

// What the grids pick, each set in key order.
struct PickedSources {
    std::set<long long> goodsInvoices, invoices, receipts;
    std::map<ReceiptLineId, QString> lines; // the material each was picked with
};

PickedSources pickSources(const HandSettlement &s)
{
    PickedSources p;
    for (const HandGoodsLine &g : s.goods)
        p.goodsInvoices.insert(g.invoiceId);
    p.invoices = p.goodsInvoices;
    for (const HandChargeLine &c : s.charges)
        p.invoices.insert(c.invoiceId);
    for (const HandReceiptLine &r : s.receipts) {
        p.receipts.insert(r.id.receipt);
        p.lines.emplace(r.id, key(r.material));
    }
    if (p.lines.size() != size_t(s.receipts.size()))
        throw SettlementRefused(kSettleChanged);
    return p;
}

// An invoice's head as read under the locks: whether it is still open
// (audited, not dated by a settlement and linked by none) and the fields a
// bill header copies.
struct InvoiceHead {
    bool open = false;
    SettlementHeadSource head;
};
using InvoiceHeads = std::map<long long, InvoiceHead>;

// The invoices' heads in one read, which the goods bill's checks and those
// of every charge settled alone judge, and the bills' headers copy.
InvoiceHeads readInvoiceHeads(Connection &conn, const std::set<long long> &invoices)
{
    InvoiceHeads heads;
    queryByIds(conn,
               QStringLiteral("SELECT m.InvoiceMainID, m.Checker, m.BanlanceDate, m.SupplierCode, m.DeptCode, m.PersonCode, "
                              "(SELECT COUNT(*) FROM Kf_BalanceRelation r WHERE r.InvoiceMainID = m.InvoiceMainID) AS Links "
                              "FROM Cg_InvoiceMain m WHERE m.InvoiceMainID IN %1"),
               invoices, [&](const RecordSet &rs, int i) {
                   InvoiceHead &h = heads[rs.toInt64(i, rs.fieldIndex(u"InvoiceMainID"))];
                   h.open = !RecordSet::variantText(rs.at(i, u"Checker")).trimmed().isEmpty() &&
                            rs.isNull(i, rs.fieldIndex(u"BanlanceDate")) && rs.toInt64(i, rs.fieldIndex(u"Links")) == 0;
                   h.head = SettlementHeadSource{RecordSet::variantText(rs.at(i, u"SupplierCode")).trimmed(),
                                                 RecordSet::variantText(rs.at(i, u"DeptCode")).trimmed(),
                                                 RecordSet::variantText(rs.at(i, u"PersonCode")).trimmed()};
               });
    return heads;
}

// Each invoice's supplier, department and buyer; refused unless every one is
// still audited and open.
QHash<long long, SettlementHeadSource> openInvoices(const InvoiceHeads &heads, const std::set<long long> &invoices)
{
    QHash<long long, SettlementHeadSource> headOf;
    for (long long id : invoices) {
        const auto it = heads.find(id);
        if (it == heads.end() || !it->second.open)
            throw SettlementRefused(kSettleChanged);
        headOf.insert(id, it->second.head);
    }
    return headOf;
}

struct ReceiptHeads {
    std::set<QString> suppliers, warehouses;
};

// A receipt's head as read under the locks.
struct ReceiptHead {
    bool open = false; // an audited purchase receipt
    QString supplier;  // as compared: trimmed, lower case
    QString warehouse;
};
using ReceiptHeadRows = std::map<long long, ReceiptHead>;

// The receipts' heads in one read, before any of them is judged: their
// warehouses name the rows the costed receipts' guard reads with them.
ReceiptHeadRows readReceiptHeads(Connection &conn, const std::set<long long> &receipts)
{
    ReceiptHeadRows rows;
    queryByIds(conn,
               QStringLiteral("SELECT InOutMainID, KFChecker, BillCode, SupplierCode, WhCode FROM Gy_InOutMain "
                              "WHERE InOutMainID IN %1"),
               receipts, [&](const RecordSet &rs, int i) {
                   const QString code = RecordSet::variantText(rs.at(i, u"BillCode")).trimmed();
                   rows[rs.toInt64(i, rs.fieldIndex(u"InOutMainID"))] = ReceiptHead{
                       !RecordSet::variantText(rs.at(i, u"KFChecker")).trimmed().isEmpty() &&
                           (code == u"1201" || code == u"1211"),
                       key(RecordSet::variantText(rs.at(i, u"SupplierCode"))),
                       RecordSet::variantText(rs.at(i, u"WhCode")).trimmed()};
               });
    return rows;
}

// The receipts' suppliers and warehouses; refused unless every one is still
// an audited purchase receipt.
ReceiptHeads openReceipts(const ReceiptHeadRows &rows, const std::set<long long> &receipts)
{
    ReceiptHeads heads;
    for (long long id : receipts) {
        const auto it = rows.find(id);
        if (it == rows.end() || !it->second.open)
            throw SettlementRefused(kSettleChanged);
        heads.suppliers.insert(it->second.supplier);
        heads.warehouses.insert(it->second.warehouse);
    }
    return heads;
}

// Each picked receipt line's price and money as stored (none: NULL).
using StoredPrices = std::map<ReceiptLineId, std::pair<QVariant, QVariant>>;

// A line of the picked receipts as read under the locks, in the order the
// engine gives them (the bill's received quantities keep it).
struct ReceiptLineRow {
    ReceiptLineId id;
    QString material; // as stored
    Decimal quantity;
    bool open = false; // neither dated nor linked by a settlement
    QVariant price, money; // none: NULL
};

// Every line of the picked receipts in one read.
QVector<ReceiptLineRow> readReceiptLines(Connection &conn, const std::set<long long> &receipts)
{
    QVector<ReceiptLineRow> rows;
    queryByIds(conn,
               QStringLiteral("SELECT s.InOutMainID, s.InOutSubID, s.MNumber, s.FactReceiptQuan, s.BalanceDate, "
                              "s.Price, s.EMoney, "
                              "(SELECT COUNT(*) FROM Kf_BalanceRelation r WHERE r.InOutMainId = s.InOutMainID "
                              "AND r.InOutSubId = s.InOutSubID) AS Links FROM Gy_InoutSub s WHERE s.InOutMainID IN %1"),
               receipts, [&](const RecordSet &rs, int i) {
                   ReceiptLineRow r;
                   r.id = {rs.toInt64(i, rs.fieldIndex(u"InOutMainID")), int(rs.toInt64(i, rs.fieldIndex(u"InOutSubID")))};
                   r.material = RecordSet::variantText(rs.at(i, u"MNumber"));
                   r.quantity = rs.dec(i, rs.fieldIndex(u"FactReceiptQuan"));
                   r.open = rs.isNull(i, rs.fieldIndex(u"BalanceDate")) && rs.toInt64(i, rs.fieldIndex(u"Links")) == 0;
                   const int price = rs.fieldIndex(u"Price"), money = rs.fieldIndex(u"EMoney");
                   r.price = rs.isNull(i, price) ? QVariant() : dec(rs.dec(i, price));
                   r.money = rs.isNull(i, money) ? QVariant() : dec(rs.dec(i, money));
                   rows.append(r);
               });
    return rows;
}

// Adds the picked lines' received quantities to `totals`; refused unless
// every picked line is still there, open and of the material it was picked with.
StoredPrices pickedLines(const QVector<ReceiptLineRow> &rows, const PickedSources &p, MaterialTotals &totals,
                         QVector<std::pair<QString, Decimal>> &received)
{
    size_t openLines = 0;
    StoredPrices before;
    for (const ReceiptLineRow &r : rows) {
        const auto it = p.lines.find(r.id);
        const QString material = key(r.material);
        if (it == p.lines.end() || it->second != material || !r.open)
            continue;
        ++openLines;
        totals[material].first += r.quantity;
        received.append({r.material, r.quantity});
        before[r.id] = {r.price, r.money};
    }
    if (openLines != p.lines.size())
        throw SettlementRefused(kSettleChanged);
    return before;
}

void checkOneSupplier(std::set<QString> suppliers, const std::set<long long> &goodsInvoices,
                      const QHash<long long, SettlementHeadSource> &headOf)
{
    for (long long id : goodsInvoices)
        suppliers.insert(key(headOf.value(id).supplierCode));
    if (suppliers.size() > 1)
        throw SettlementRefused(kSettleNotSameSupplier);
}

// By (InvoiceMainID, InvoiceSubID).
using StoredInvoiceLines = std::map<std::pair<long long, int>, StoredInvoiceLine>;

// The invoices' stored lines in one read: the goods lines the grid names and
// the charge lines, general or settled alone.
StoredInvoiceLines readInvoiceLines(Connection &conn, const std::set<long long> &invoices)
{
    StoredInvoiceLines stored;
    queryByIds(conn,
               QStringLiteral("SELECT s.InvoiceMainID, s.InvoiceSubID, s.Mnumber, s.IsCharge, s.Quantity, s.MoneyBb, "
                              "s.TaxMoneyBb, s.InreasonWasteQuan, s.NotinreasonWasteQuan, s.NotinreasonWasteMoney, s.DistributeCharge, "
                              "g.MNumber AS Known, g.PurInvCon1, g.PurInvCon2 FROM Cg_InvoiceSub s "
                              "LEFT JOIN gy_material g ON g.MNumber = s.Mnumber WHERE s.InvoiceMainID IN %1"),
               invoices, [&](const RecordSet &rs, int i) {
                   StoredInvoiceLine l;
                   l.material = RecordSet::variantText(rs.at(i, u"Mnumber")).trimmed();
                   l.charge = rs.toInt64(i, rs.fieldIndex(u"IsCharge")) == 1;
                   l.goods = !rs.isNull(i, rs.fieldIndex(u"IsCharge")) && rs.toInt64(i, rs.fieldIndex(u"IsCharge")) == 0;
                   l.quantity = rs.dec(i, rs.fieldIndex(u"Quantity"));
                   l.money = rs.dec(i, rs.fieldIndex(u"MoneyBb"));
                   l.tax = rs.dec(i, rs.fieldIndex(u"TaxMoneyBb"));
                   for (int c = 0; c < 4; ++c)
                       if (const int f = rs.fieldIndex(kGoodsLineColumns[c]); !rs.isNull(i, f))
                           l.written[c] = rs.dec(i, f);
                   if (!rs.isNull(i, rs.fieldIndex(u"Known"))) {
                       l.con1 = rs.dec(i, rs.fieldIndex(u"PurInvCon1"));
                       l.con2 = rs.dec(i, rs.fieldIndex(u"PurInvCon2"));
                   }
                   stored.emplace(std::pair{rs.toInt64(i, rs.fieldIndex(u"InvoiceMainID")),
                                            int(rs.toInt64(i, rs.fieldIndex(u"InvoiceSubID")))},
                                  l);
               });
    return stored;
}

// Refused unless the goods invoices hold as many goods lines as the grid shows.
void requireGridGoodsLines(const StoredInvoiceLines &stored, const PickedSources &p, qsizetype goodsLines)
{
    size_t storedGoods = 0;
    for (const auto &[id, l] : stored)
        if (!l.charge && p.goodsInvoices.count(id.first))
            ++storedGoods;
    if (storedGoods != size_t(goodsLines))
        throw SettlementRefused(kSettleChanged);
}

// What the goods lines write, in grid order, with the weights the general
// charges are spread by.
struct GoodsWrites {
    QVector<GoodsLineWrite> lines;
    QVector<Decimal> byQuantity, byAmount;
};

// The wastes, typed in stock units, kept in purchase units; adds each line's
// net invoiced quantity to `totals`. Refused unless every grid line is a
// stored goods line of its material, named once.
GoodsWrites wasteWrites(const QVector<HandGoodsLine> &goods, const StoredInvoiceLines &stored, int amountDecimals,
                        MaterialTotals &totals)
{
    GoodsWrites out;
    std::set<std::pair<long long, int>> goodsKeys;
    for (const HandGoodsLine &g : goods)
        if (!goodsKeys.insert({g.invoiceId, g.invoiceSub}).second)
            throw SettlementRefused(kSettleChanged);
    for (const HandGoodsLine &g : goods) {
        auto it = stored.find({g.invoiceId, g.invoiceSub});
        if (it == stored.end() || it->second.charge || key(it->second.material) != key(g.material))
            throw SettlementRefused(kSettleChanged);
        const StoredInvoiceLine &l = it->second;
        HandWastes w;
        QString refusal;
        if (!readHandWastes(g, w, refusal))
            throw SettlementRefused(refusal);
        const auto stock = toStockUnits(l.quantity, l.con1, l.con2);
        const auto reasonable = toPurchaseUnits(w.reasonable, l.con1, l.con2);
        const auto unreasonable = toPurchaseUnits(w.unreasonable, l.con1, l.con2);
        if (!stock || !reasonable || !unreasonable)
            throw SettlementRefused(kSettleChanged);
        const Decimal wasteMoney = w.money.rounded(amountDecimals);
        GoodsLineWrite line{g.invoiceId, g.invoiceSub, {*reasonable, *unreasonable, wasteMoney, Decimal()}, {}};
        std::copy(std::begin(l.written), std::end(l.written), std::begin(line.stored));
        out.lines.append(line);
        totals[key(l.material)].second += *stock - w.reasonable - w.unreasonable;
        out.byQuantity.append(*stock);
        out.byAmount.append(l.money - wasteMoney);
    }
    return out;
}

// The general charges, at their stored cost, spread over the goods lines'
// writes with the remainder on the first; returns the invoices they come from.
std::set<long long> spreadGeneralCharges(const HandSettlement &s, const StoredInvoiceLines &stored, int amountDecimals,
                                         GoodsWrites &goods)
{
    if (s.allocation == ChargeAllocation::None)
        throw SettlementRefused(kHandNoAllocation);
    Decimal general;
    std::set<long long> chargeInvoices;
    for (const HandChargeLine &c : s.charges) {
        auto it = stored.find({c.invoiceId, c.invoiceSub});
        if (it == stored.end() || !it->second.charge)
            throw SettlementRefused(kHandChargeChanged);
        if (!c.settledAlone()) {
            general += it->second.money;
            chargeInvoices.insert(c.invoiceId);
        }
    }
    const QVector<Decimal> shares =
        spreadByWeights(general, s.allocation == ChargeAllocation::ByQuantity ? goods.byQuantity : goods.byAmount,
                        amountDecimals, RemainderOn::First);
    for (qsizetype i = 0; i < goods.lines.size(); ++i)
        goods.lines[i].values[3] = shares[i];
    return chargeInvoices;
}

// What the bill's lines are made of, as read under the locks: the linked
// invoices' goods lines with the wastes and charges just written, and the
// picked receipt lines.
struct BillSources {
    const StoredInvoiceLines &invoiceLines;
    const WrittenGoodsLines &written;
    const QVector<std::pair<QString, Decimal>> &received;
};

// The linked invoices' goods lines as they stand now, in key order; none
// when what a written line holds is unknown.
std::optional<QVector<SettledInvoiceLine>> linkedGoodsLines(const BillSources &b, const std::set<long long> &linked)
{
    if (b.written.empty())
        return std::nullopt;
    QVector<SettledInvoiceLine> lines;
    for (const auto &[id, l] : b.invoiceLines) {
        if (!l.goods || !linked.count(id.first))
            continue;
        const auto stored = [&](int c) { return l.written[c] ? *l.written[c] : Decimal(); };
        SettledInvoiceLine g{l.material, l.money, stored(3), stored(2), l.tax};
        if (const auto w = b.written.find(id); w != b.written.end()) {
            g.distributeCharge = w->second[3];
            g.wasteMoney = w->second[2];
        }
        lines.append(g);
    }
    return lines;
}

// The bill, its links and lines; the procedure reprices the receipt lines.
long long writeGoodsBill(Connection &conn, const SettlementContext &ctx, const TakenBillIdentity &taken,
                         const PickedSources &p, const std::set<long long> &chargeInvoices,
                         const StoredPrices &before, const QHash<long long, SettlementHeadSource> &headOf,
                         const BillSources &sources)
{
    const long long firstInvoice = *p.goodsInvoices.begin();
    const SettlementHeadSource head = headOf.value(firstInvoice);
    const long long billId = writeSettlementHeader(conn, ctx, firstInvoice, taken, &head);
    // The receipt links carry their lines' price and money as read under the
    // locks, which the procedure keeps for the bill's deletion.
    QVariantList links;
    const auto linkInvoice = [&](long long id) { links << billId << id << 0 << 0 << QVariant() << QVariant(); };
    for (long long id : p.goodsInvoices)
        linkInvoice(id);
    for (long long id : chargeInvoices)
        if (!p.goodsInvoices.count(id))
            linkInvoice(id);
    for (const auto &[r, material] : p.lines) {
        const auto &[price, money] = before.at(r);
        links << billId << 0 << r.receipt << r.line << price << money;
    }
    executeRows(conn,
                QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, InOutSubId, "
                               "OldPrice, OldEMoney) VALUES "),
                {}, QStringLiteral("(?, ?, ?, ?, ?, ?)"), 6, links, {}, kSettlementRowsPerStatement);
    std::set<long long> linked = p.goodsInvoices;
    linked.insert(chargeInvoices.begin(), chargeInvoices.end());
    if (const auto goods = linkedGoodsLines(sources, linked))
        createSettlementLines(conn, billId, ctx.digits, *goods, sources.received);
    else
        createSettlementLines(conn, billId, ctx.digits);
    conn.callProc(QStringLiteral("Kf_Sp_BalanceRelation"), {billId, ctx.digits.amount, ctx.digits.price});
    return billId;
}

// A costed receipt per warehouse of the bill's receipts, numbered in the
// warehouses' order.
void writeCostedReceipts(Connection &conn, const SettlementContext &ctx, long long billId,
                         const std::set<QString> &warehouses, SettlementIdentities &taken)
{
    for (const QString &wh : warehouses) {
        if (wh.isEmpty())
            throw SettlementRefused(kHandReceiptNoWarehouse);
        writeCostedReceipt(conn, ctx, billId, wh, taken.nextCosted());
    }
}

// The warehouses of the costed receipts the charges settled alone write,
// in the charges' order.
QStringList chargeWarehouses(const QVector<HandChargeLine> &charges)
{
    QStringList warehouses;
    for (const HandChargeLine &c : charges)
        if (c.settledAlone())
            warehouses << c.whCode.trimmed();
    return warehouses;
}

using BusinessPeriod = std::optional<std::pair<int, int>>;

// The stock period of the business date, which the costed receipts are
// written into: read once, before the locks that take its calendar row, for
// those locks, the guards and the writes alike. None when the calendar holds
// no period of the date, which the action tells where it always has: on
// locking where the locks ask for it, else at the costed receipts' guard.
BusinessPeriod readBusinessPeriod(Connection &conn, const SettlementContext &ctx)
{
    if (ctx.businessYear != 0)
        return std::pair{ctx.businessYear, ctx.businessPeriod};
    try {
        return periodOfDate(conn, ctx.businessDate);
    } catch (const SettlementRefused &) {
        return std::nullopt;
    }
}

// The action's context with the business period found, so that nothing
// after it looks the period up again (without one, a look-up refuses).
SettlementContext withBusinessPeriod(SettlementContext ctx, const BusinessPeriod &business)
{
    if (business)
        std::tie(ctx.businessYear, ctx.businessPeriod) = *business;
    return ctx;
}

// What the costed receipts' guards judge, read once under the locks: the
// calendar row of the business period and the rows of every warehouse a
// costed receipt of the action goes to (the goods bill's receipts' and each
// charge's settled alone), share-locked as the guards always locked them.
struct CostedGuardRows {
    BusinessPeriod period;
    StockGuardRows rows;
};

CostedGuardRows readCostedGuardRows(Connection &conn, const BusinessPeriod &business, const QStringList &warehouses)
{
    if (!business)
        return {};
    return {business, StockGuardRows(conn, {WantedPeriod{business->first, business->second, {}}}, warehouses)};
}

// guardCostedReceiptPeriod's verdict on those rows for the costed receipts
// of `warehouses`: the period found and open for stock, then none of the
// warehouses closed in it.
void judgeCostedPeriod(const CostedGuardRows &g, const QStringList &warehouses)
{
    if (!g.period)
        throw SettlementRefused(kNoPeriodOfDate);
    if (const BillOutcome o = g.rows.stockVerdict(0, warehouses); !o)
        throw SettlementRefused(o.message);
}

// Before the action takes a number or an id, on what was read under the
// locks: the charge still an audited charge line of its invoice, which no
// settlement links or has dated, in an open period of its warehouse, which a
// costed receipt needs.
void judgeChargeAlone(const HandChargeLine &c, const InvoiceHeads &heads, const StoredInvoiceLines &lines,
                      bool makeCosted, const CostedGuardRows &guard)
{
    const auto head = heads.find(c.invoiceId);
    const auto line = lines.find({c.invoiceId, c.invoiceSub});
    // Nothing of this action is written yet: any settlement linking the
    // invoice, or having dated it, is another's.
    if (head == heads.end() || !head->second.open || line == lines.end() || !line->second.charge)
        throw SettlementRefused(kHandChargeChanged);
    if (!makeCosted)
        return;
    judgeCostedPeriod(guard, {c.whCode.trimmed()});
    if (c.whCode.trimmed().isEmpty())
        throw SettlementRefused(QStringLiteral("单独结算的费用发票仓库不能为空!"));
}

// What a goods settlement's checks judge, read once under its locks: the
// invoices' heads, the receipts' heads, the costed receipts' guard rows (when
// it writes them), the receipts' lines and the invoices' lines.
struct GoodsSourceRows {
    InvoiceHeads invoices;
    ReceiptHeadRows receipts;
    CostedGuardRows guard;
    QVector<ReceiptLineRow> receiptLines;
    StoredInvoiceLines invoiceLines;
};

GoodsSourceRows readGoodsSources(Connection &conn, const PickedSources &p, bool makeCosted,
                                 const BusinessPeriod &business, const QStringList &alone)
{
    GoodsSourceRows r;
    r.invoices = readInvoiceHeads(conn, p.invoices);
    r.receipts = readReceiptHeads(conn, p.receipts);
    if (makeCosted) {
        QStringList warehouses;
        for (const auto &[id, head] : r.receipts)
            warehouses << head.warehouse;
        r.guard = readCostedGuardRows(conn, business, warehouses + alone);
    }
    r.receiptLines = readReceiptLines(conn, p.receipts);
    r.invoiceLines = readInvoiceLines(conn, p.invoices);
    return r;
}

// A kept row of the charge grid gone or no longer taken: the settle rolls
// back and tells it at its cell.
struct KeptRowGone {
    BillOutcome outcome;
};

void confirmKept(Connection &conn, const KeptRows &kept)
{
    if (BillOutcome o = confirmKeptRows(conn, kept); !o)
        throw KeptRowGone{o};
}

} // namespace

KeptCellRule chargeWarehouseRule(const QString &operatorCode)
{
    // The right itself is what the lookup and the check read the warehouse
    // through; held, it cannot be taken away before the settle commits.
    const QueryCondition his = operatorRightRows(operatorCode);
    return {QStringLiteral("gy_whlimit"), QStringLiteral("whcode"), his.sql, his.args, kChargeWarehouseMissing, {}};
}

KeptCellRule chargeMaterialRule()
{
    return {QStringLiteral("Gy_Material"), QStringLiteral("MNumber"), QStringLiteral("IsCharge = 0"), {},
            kChargeMaterialMissing, {}};
}

bool readHandWastes(const HandGoodsLine &line, HandWastes &wastes, QString &refusal)
{
    const struct {
        const QString *text;
        Decimal *value;
        const char16_t *caption;
        int type;
    } typed[] = {{&line.reasonableWaste, &wastes.reasonable, u"合理损耗数量", TypeUnsignedQuantity},
                 {&line.unreasonableWaste, &wastes.unreasonable, u"非合理损耗数量", TypeUnsignedQuantity},
                 {&line.unreasonableWasteMoney, &wastes.money, u"非合理损耗金额", TypeUnsignedAmount}};
    for (const auto &t : typed) {
        const std::optional<Decimal> v = storedNumber(*t.text);
        if (!v) {
            refusal = notANumberMessage(QString::fromUtf16(t.caption));
            return false;
        }
        if (figureBeyondColumn(*t.text, t.type, 0)) {
            refusal = QString::fromUtf16(t.caption) + outOfRangeMessage();
            return false;
        }
        *t.value = *v;
    }
    return true;
}

BillOutcome checkHandSettlement(const HandSettlement &s, int quantityDecimals)
{
    const QString type = s.type.trimmed().left(1);
    if (type == u"4" || type == u"5")
        return BillOutcome::silent();
    if (type == u"1" || type == u"2") {
        if (s.goods.isEmpty() && s.receipts.isEmpty())
            return BillOutcome::refused(kHandNeedBoth);
        if (type == u"2" && !s.charges.isEmpty())
            return BillOutcome::refused(kHandChargesPresent);
        MaterialTotals totals;
        for (const HandReceiptLine &r : s.receipts)
            totals[key(r.material)].first += r.quantity;
        for (const HandGoodsLine &g : s.goods) {
            HandWastes w;
            QString refusal;
            if (!readHandWastes(g, w, refusal))
                return BillOutcome::refused(refusal);
            totals[key(g.material)].second += g.quantity - w.reasonable - w.unreasonable;
        }
        if (!quantitiesMatch(totals, quantityDecimals))
            return BillOutcome::refused(kHandNeedBoth);
        return BillOutcome::done();
    }
    if (type == u"3") {
        if (!s.goods.isEmpty() || !s.receipts.isEmpty())
            return BillOutcome::refused(kHandChargesOnly);
        if (s.charges.isEmpty())
            return BillOutcome::refused(kHandNoCharges);
        for (const HandChargeLine &c : s.charges)
            if (!c.settledAlone())
                return BillOutcome::refused(kHandChargeNeedsTarget);
        return BillOutcome::done();
    }
    return BillOutcome::refused(kHandNoType);
}

HandSettlementStore::HandSettlementStore(Connection &conn, SettlementContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

BillOutcome HandSettlementStore::settle(const HandSettlement &s)
{
    const BillOutcome checked = checkHandSettlement(s, ctx_.digits.quantity);
    if (!checked)
        return checked;
    try {
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            bills_.clear();
            Transaction t(conn_);
            lockSettlementActions(conn_);
            const bool makeCosted = ClrkdKfscOptionAny(conn_);
            if (s.type.trimmed().left(1) == u"3")
                settleCharges(s, makeCosted);
            else
                settleGoods(s, makeCosted);
            t.commit();
            return BillOutcome::done(kHandSettleDone);
        });
    } catch (const SettlementRefused &e) {
        bills_.clear();
        return BillOutcome::refused(e.message());
    } catch (const KeptRowGone &e) {
        bills_.clear();
        return e.outcome;
    } catch (const std::exception &e) {
        bills_.clear();
        return BillOutcome::refused(documentFailureMessage(e, kSettleRolledBack));
    }
}

// One pass down: the locks, then what the checks judge read once, then the
// checks in the order they have always been told, then the writes.
void HandSettlementStore::settleGoods(const HandSettlement &s, bool makeCosted)
{
    if (s.goods.isEmpty() || s.receipts.isEmpty())
        throw SettlementRefused(kHandNeedBoth);
    const PickedSources picked = pickSources(s);
    const BusinessPeriod business = makeCosted ? readBusinessPeriod(conn_, ctx_) : std::nullopt;
    const SettlementContext ctx = withBusinessPeriod(ctx_, business);
    // The periods and warehouses first (those of the charges settled alone
    // with them), then the documents.
    const ReceiptBookings booked = readReceiptBookings(conn_, picked.receipts);
    const QStringList alone = chargeWarehouses(s.charges);
    lockSettlementPeriods(conn_, ctx, booked, makeCosted, makeCosted ? alone : QStringList());
    // Everything read below is read under these locks, in statements of its own.
    lockSettledSources(conn_, picked.invoices, picked.receipts, &booked.periods);
    const GoodsSourceRows read = readGoodsSources(conn_, picked, makeCosted, business, alone);

    const QHash<long long, SettlementHeadSource> headOf = openInvoices(read.invoices, picked.invoices);
    const ReceiptHeads heads = openReceipts(read.receipts, picked.receipts);
    if (makeCosted)
        judgeCostedPeriod(read.guard, QStringList(heads.warehouses.begin(), heads.warehouses.end()));
    MaterialTotals totals;
    QVector<std::pair<QString, Decimal>> received;
    const StoredPrices before = pickedLines(read.receiptLines, picked, totals, received);
    checkOneSupplier(heads.suppliers, picked.goodsInvoices, headOf);
    // The goods lines must be those of the grid; their wastes are written
    // with the allocated charges.
    requireGridGoodsLines(read.invoiceLines, picked, s.goods.size());
    GoodsWrites goods = wasteWrites(s.goods, read.invoiceLines, ctx.digits.amount, totals);
    if (!quantitiesMatch(totals, ctx.digits.quantity))
        throw SettlementRefused(kSettleChanged);
    const std::set<long long> chargeInvoices = spreadGeneralCharges(s, read.invoiceLines, ctx.digits.amount, goods);
    for (const HandChargeLine &c : s.charges)
        if (c.settledAlone())
            judgeChargeAlone(c, read.invoices, read.invoiceLines, makeCosted, read.guard);
    confirmKept(conn_, s.kept);

    // The numbers and ids of every bill and costed receipt of the action,
    // the goods bill's and its receipts' first.
    QStringList costed;
    if (makeCosted)
        costed = QStringList(heads.warehouses.begin(), heads.warehouses.end()) + alone;
    SettlementIdentities taken = SettlementIdentities::take(conn_, ctx, 1 + int(alone.size()), costed);
    const WrittenGoodsLines written = writeGoodsLines(conn_, goods.lines);

    const long long billId = writeGoodsBill(conn_, ctx, taken.nextBill(), picked, chargeInvoices, before, headOf,
                                            BillSources{read.invoiceLines, written, received});
    bills_.append(billId);
    if (makeCosted)
        writeCostedReceipts(conn_, ctx, billId, heads.warehouses, taken);
    for (const HandChargeLine &c : s.charges)
        if (c.settledAlone())
            settleChargeAlone(c, read.invoices.at(c.invoiceId).head, makeCosted, taken);
}

// The same pass for charges settled by themselves: their invoices' heads and
// lines read once for every charge's checks, with the costed receipts'
// guard rows.
void HandSettlementStore::settleCharges(const HandSettlement &s, bool makeCosted)
{
    std::set<long long> ids;
    QStringList warehouses;
    for (const HandChargeLine &c : s.charges) {
        ids.insert(c.invoiceId);
        warehouses << c.whCode.trimmed();
    }
    const BusinessPeriod business = makeCosted ? readBusinessPeriod(conn_, ctx_) : std::nullopt;
    const SettlementContext ctx = withBusinessPeriod(ctx_, business);
    if (makeCosted)
        lockSettlementPeriods(conn_, ctx, {}, true, warehouses);
    lockSettledSources(conn_, ids, {}, nullptr);
    const InvoiceHeads heads = readInvoiceHeads(conn_, ids);
    const StoredInvoiceLines lines = readInvoiceLines(conn_, ids);
    const CostedGuardRows guard = makeCosted ? readCostedGuardRows(conn_, business, warehouses) : CostedGuardRows{};

    for (const HandChargeLine &c : s.charges)
        judgeChargeAlone(c, heads, lines, makeCosted, guard);
    confirmKept(conn_, s.kept);

    SettlementIdentities taken = SettlementIdentities::take(conn_, ctx, int(s.charges.size()),
                                                            makeCosted ? chargeWarehouses(s.charges) : QStringList());
    for (const HandChargeLine &c : s.charges)
        settleChargeAlone(c, heads.at(c.invoiceId).head, makeCosted, taken);
}

void HandSettlementStore::settleChargeAlone(const HandChargeLine &c, const SettlementHeadSource &head, bool makeCosted,
                                            SettlementIdentities &taken)
{
    const QString wh = c.whCode.trimmed();
    const QString material = c.material.trimmed();
    const long long billId = writeSettlementHeader(conn_, ctx_, c.invoiceId, taken.nextBill(), &head);
    conn_.execute(QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, InOutSubId) "
                                 "VALUES (?, ?, 0, 0)"),
                  {billId, c.invoiceId});
    conn_.callProc(QStringLiteral("Kf_Sp_WasteBalanceRelation"), {billId, wh, material, c.invoiceSub});
    bills_.append(billId);
    if (!makeCosted)
        return;
    const TakenBillIdentity costed = taken.nextCosted();
    conn_.callProc(QStringLiteral("Kf_Sp_WasteRkd"), {billId, costed.id, wh, costed.number});
}

} // namespace ly
