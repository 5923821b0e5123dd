#include "settlement/ManualSettlement.h"

#include "core/AccountOptions.h"
#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/Numbering.h"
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

// Each invoice's supplier, department and buyer (the fields a bill header
// copies); refused unless every one is still audited and open.
QHash<long long, SettlementHeadSource> readOpenInvoices(Connection &conn, const std::set<long long> &invoices)
{
    QHash<long long, SettlementHeadSource> headOf;
    queryByIds(conn,
               QStringLiteral("SELECT m.InvoiceMainID, m.Checker, m.BanlanceDate, m.SupplierCode, m.DeptCode, m.PersonCode, "
                              "(SELECT COUNT(*) FROM Kf_BalanceRelation r WHERE r.InvoiceMainID = m.InvoiceMainID) AS Links "
                              "FROM Cg_InvoiceMain m WHERE m.InvoiceMainID IN %1"),
               invoices, [&](const RecordSet &rs, int i) {
                   if (RecordSet::variantText(rs.at(i, u"Checker")).trimmed().isEmpty() ||
                       !rs.isNull(i, rs.fieldIndex(u"BanlanceDate")) || rs.toInt64(i, rs.fieldIndex(u"Links")) != 0)
                       return;
                   headOf.insert(rs.toInt64(i, rs.fieldIndex(u"InvoiceMainID")),
                                 SettlementHeadSource{RecordSet::variantText(rs.at(i, u"SupplierCode")).trimmed(),
                                                      RecordSet::variantText(rs.at(i, u"DeptCode")).trimmed(),
                                                      RecordSet::variantText(rs.at(i, u"PersonCode")).trimmed()});
               });
    if (headOf.size() != qsizetype(invoices.size()))
        throw SettlementRefused(kSettleChanged);
    return headOf;
}

struct ReceiptHeads {
    std::set<QString> suppliers, warehouses;
};

// The receipts' suppliers and warehouses; refused unless every one is still
// an audited purchase receipt.
ReceiptHeads readOpenReceipts(Connection &conn, const std::set<long long> &receipts)
{
    ReceiptHeads heads;
    qsizetype found = 0;
    queryByIds(conn,
               QStringLiteral("SELECT InOutMainID, KFChecker, BillCode, SupplierCode, WhCode FROM Gy_InOutMain "
                              "WHERE InOutMainID IN %1"),
               receipts, [&](const RecordSet &rs, int i) {
                   const QString code = RecordSet::variantText(rs.at(i, u"BillCode")).trimmed();
                   if (RecordSet::variantText(rs.at(i, u"KFChecker")).trimmed().isEmpty() ||
                       (code != u"1201" && code != u"1211"))
                       return;
                   ++found;
                   heads.suppliers.insert(key(RecordSet::variantText(rs.at(i, u"SupplierCode"))));
                   heads.warehouses.insert(RecordSet::variantText(rs.at(i, u"WhCode")).trimmed());
               });
    if (found != qsizetype(receipts.size()))
        throw SettlementRefused(kSettleChanged);
    return heads;
}

// Each picked receipt line's price and money as stored (none: NULL).
using StoredPrices = std::map<ReceiptLineId, std::pair<QVariant, QVariant>>;

// Adds the picked lines' received quantities to `totals`; refused unless
// every picked line is still there, open and of the material it was picked with.
StoredPrices readPickedLines(Connection &conn, const PickedSources &p, MaterialTotals &totals,
                             QVector<std::pair<QString, Decimal>> &received)
{
    size_t openLines = 0;
    StoredPrices before;
    queryByIds(conn,
               QStringLiteral("SELECT s.InOutMainID, s.InOutSubID, s.MNumber, s.FactReceiptQuan, s.BalanceDate, "
                              "s.Price, s.EMoney, "
                              "(SELECT COUNT(*) FROM Kf_BalanceRelation r WHERE r.InOutMainId = s.InOutMainID "
                              "AND r.InOutSubId = s.InOutSubID) AS Links FROM Gy_InoutSub s WHERE s.InOutMainID IN %1"),
               p.receipts, [&](const RecordSet &rs, int i) {
                   const ReceiptLineId id{rs.toInt64(i, rs.fieldIndex(u"InOutMainID")),
                                          int(rs.toInt64(i, rs.fieldIndex(u"InOutSubID")))};
                   const auto it = p.lines.find(id);
                   const QString material = key(RecordSet::variantText(rs.at(i, u"MNumber")));
                   if (it == p.lines.end() || it->second != material || !rs.isNull(i, rs.fieldIndex(u"BalanceDate")) ||
                       rs.toInt64(i, rs.fieldIndex(u"Links")) != 0)
                       return;
                   ++openLines;
                   const Decimal quantity = rs.dec(i, rs.fieldIndex(u"FactReceiptQuan"));
                   totals[material].first += quantity;
                   received.append({RecordSet::variantText(rs.at(i, u"MNumber")), quantity});
                   const int price = rs.fieldIndex(u"Price"), money = rs.fieldIndex(u"EMoney");
                   before[id] = {rs.isNull(i, price) ? QVariant() : dec(rs.dec(i, price)),
                                 rs.isNull(i, money) ? QVariant() : dec(rs.dec(i, money))};
               });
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

// The invoices' stored lines; refused unless the goods invoices hold as many
// goods lines as the grid shows.
StoredInvoiceLines readInvoiceLines(Connection &conn, const PickedSources &p, qsizetype goodsLines)
{
    StoredInvoiceLines stored;
    queryByIds(conn,
               QStringLiteral("SELECT s.InvoiceMainID, s.InvoiceSubID, s.Mnumber, s.IsCharge, s.Quantity, s.MoneyBb, "
                              "s.TaxMoneyBb, s.InreasonWasteQuan, s.NotinreasonWasteQuan, s.NotinreasonWasteMoney, s.DistributeCharge, "
                              "g.MNumber AS Known, g.PurInvCon1, g.PurInvCon2 FROM Cg_InvoiceSub s "
                              "LEFT JOIN gy_material g ON g.MNumber = s.Mnumber WHERE s.InvoiceMainID IN %1"),
               p.invoices, [&](const RecordSet &rs, int i) {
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
    size_t storedGoods = 0;
    for (const auto &[id, l] : stored)
        if (!l.charge && p.goodsInvoices.count(id.first))
            ++storedGoods;
    if (storedGoods != size_t(goodsLines))
        throw SettlementRefused(kSettleChanged);
    return stored;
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

} // namespace

bool readHandWastes(const HandGoodsLine &line, HandWastes &wastes, QString &refusal)
{
    const struct {
        const QString *text;
        Decimal *value;
        const char16_t *caption;
    } typed[] = {{&line.reasonableWaste, &wastes.reasonable, u"合理损耗数量"},
                 {&line.unreasonableWaste, &wastes.unreasonable, u"非合理损耗数量"},
                 {&line.unreasonableWasteMoney, &wastes.money, u"非合理损耗金额"}};
    for (const auto &t : typed) {
        const std::optional<Decimal> v = storedNumber(*t.text);
        if (!v) {
            refusal = notANumberMessage(QString::fromUtf16(t.caption));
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
            if (s.type.trimmed().left(1) == u"3") {
                std::set<long long> ids;
                QStringList warehouses;
                for (const HandChargeLine &c : s.charges) {
                    ids.insert(c.invoiceId);
                    warehouses << c.whCode.trimmed();
                }
                if (makeCosted)
                    lockSettlementPeriods(conn_, ctx_, {}, true, warehouses);
                lockSettledSources(conn_, ids, {}, nullptr);
                for (const HandChargeLine &c : s.charges)
                    checkChargeAlone(c, makeCosted);
                SettlementIdentities taken = SettlementIdentities::take(conn_, ctx_, int(s.charges.size()),
                                                                        makeCosted ? chargeWarehouses(s.charges) : QStringList());
                for (const HandChargeLine &c : s.charges)
                    settleChargeAlone(c, makeCosted, taken);
            } else {
                settleGoods(s, makeCosted);
            }
            t.commit();
            return BillOutcome::done(kHandSettleDone);
        });
    } catch (const SettlementRefused &e) {
        bills_.clear();
        return BillOutcome::refused(e.message());
    } catch (const std::exception &e) {
        bills_.clear();
        return BillOutcome::refused(documentFailureMessage(e, kSettleRolledBack));
    }
}

void HandSettlementStore::settleGoods(const HandSettlement &s, bool makeCosted)
{
    if (s.goods.isEmpty() || s.receipts.isEmpty())
        throw SettlementRefused(kHandNeedBoth);
    const PickedSources picked = pickSources(s);
    // The periods and warehouses first (those of the charges settled alone
    // with them), then the documents.
    const ReceiptBookings booked = readReceiptBookings(conn_, picked.receipts);
    const QStringList alone = chargeWarehouses(s.charges);
    lockSettlementPeriods(conn_, ctx_, booked, makeCosted, makeCosted ? alone : QStringList());
    // Everything read below is read under these locks, in statements of its own.
    lockSettledSources(conn_, picked.invoices, picked.receipts, &booked.periods);
    const QHash<long long, SettlementHeadSource> headOf = readOpenInvoices(conn_, picked.invoices);
    const ReceiptHeads heads = readOpenReceipts(conn_, picked.receipts);
    if (makeCosted)
        guardCostedReceiptPeriod(conn_, ctx_, QStringList(heads.warehouses.begin(), heads.warehouses.end()));
    MaterialTotals totals;
    QVector<std::pair<QString, Decimal>> received;
    const StoredPrices before = readPickedLines(conn_, picked, totals, received);
    checkOneSupplier(heads.suppliers, picked.goodsInvoices, headOf);

    // The goods lines must be those of the grid; their wastes are written
    // with the allocated charges.
    const StoredInvoiceLines stored = readInvoiceLines(conn_, picked, s.goods.size());
    GoodsWrites goods = wasteWrites(s.goods, stored, ctx_.digits.amount, totals);
    if (!quantitiesMatch(totals, ctx_.digits.quantity))
        throw SettlementRefused(kSettleChanged);
    const std::set<long long> chargeInvoices = spreadGeneralCharges(s, stored, ctx_.digits.amount, goods);

    // Checked under the locks: the numbers and ids of every bill and costed
    // receipt of the action, the goods bill's and its receipts' first.
    for (const HandChargeLine &c : s.charges)
        if (c.settledAlone())
            checkChargeAlone(c, makeCosted);
    QStringList costed;
    if (makeCosted)
        costed = QStringList(heads.warehouses.begin(), heads.warehouses.end()) + alone;
    SettlementIdentities taken = SettlementIdentities::take(conn_, ctx_, 1 + int(alone.size()), costed);
    const WrittenGoodsLines written = writeGoodsLines(conn_, goods.lines);

    const long long billId = writeGoodsBill(conn_, ctx_, taken.nextBill(), picked, chargeInvoices, before, headOf,
                                            BillSources{stored, written, received});
    bills_.append(billId);
    if (makeCosted)
        writeCostedReceipts(conn_, ctx_, billId, heads.warehouses, taken);
    for (const HandChargeLine &c : s.charges)
        if (c.settledAlone())
            settleChargeAlone(c, makeCosted, taken);
}

void HandSettlementStore::checkChargeAlone(const HandChargeLine &c, bool makeCosted)
{
    const RecordSet head = conn_.query(
        QStringLiteral("SELECT m.Checker, m.BanlanceDate, (SELECT COUNT(*) FROM Cg_InvoiceSub s WHERE s.InvoiceMainID = "
                       "m.InvoiceMainID AND s.InvoiceSubID = ? AND s.IsCharge = 1) AS Charges "
                       "FROM Cg_InvoiceMain m WHERE m.InvoiceMainID = ?"),
        {c.invoiceSub, c.invoiceId});
    if (head.eof() || head.toInt64(u"Charges") != 1 || head.trimmed(u"Checker").isEmpty())
        throw SettlementRefused(kHandChargeChanged);
    // Nothing of this action is written yet: any settlement linking the
    // invoice, or having dated it, is another's.
    if (!head.isNull(u"BanlanceDate") ||
        conn_.query(QStringLiteral("SELECT BalanceMainId FROM Kf_BalanceRelation WHERE InvoiceMainID = ?"),
                    {c.invoiceId})
                .recordCount() > 0)
        throw SettlementRefused(kHandChargeChanged);
    if (!makeCosted)
        return;
    guardCostedReceiptPeriod(conn_, ctx_, {c.whCode.trimmed()});
    if (c.whCode.trimmed().isEmpty())
        throw SettlementRefused(QStringLiteral("单独结算的费用发票仓库不能为空!"));
}

void HandSettlementStore::settleChargeAlone(const HandChargeLine &c, bool makeCosted, SettlementIdentities &taken)
{
    const QString wh = c.whCode.trimmed();
    const QString material = c.material.trimmed();
    const long long billId = writeSettlementHeader(conn_, ctx_, c.invoiceId, taken.nextBill());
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
