#include "purchasing/closing/InTransitBalance.h"

#include "core/PeriodRange.h"
#include "core/ReportDefinition.h"
#include "db/Connection.h"
#include "purchasing/PurchaseDocumentChecks.h"

#include <QHash>
#include <algorithm>
#include <memory>

namespace ly {

namespace {

using Definition = std::shared_ptr<const ReportDefinition>;

// A span of periods as year × 100 + period keys, both counted; `from` 0 is
// open. An end that is not counted is the key before it: a period is never
// 0, so key − 1 stands below every period of its year.
struct Span {
    int from = 0, to = 0;
    bool oneYear() const { return from > 0 && from / 100 == to / 100; }
};

// The span on a table's own year and period columns, which an index ending
// (..., year, period) serves: within one year the year and a period range;
// across years the year range, cut at its ends by the key. `name` names its
// values.
QVector<ReportCondition> spanConditions(const QString &name, const QString &year, const QString &period, Span s)
{
    if (s.oneYear())
        return {{name + QStringLiteral("Year"), year, ReportCompare::Equal},
                {name + QStringLiteral("Period"), period, ReportCompare::Range}};
    return {{name + QStringLiteral("Years"), year, ReportCompare::Range},
            {name + QStringLiteral("Keys"), year + QStringLiteral(" * 100 + ") + period, ReportCompare::Range}};
}
void spanValues(ReportValues &v, const QString &name, Span s)
{
    const QVariant open;
    if (s.oneYear()) {
        v.set(name + QStringLiteral("Year"), s.from / 100);
        v.range(name + QStringLiteral("Period"), s.from % 100, s.to % 100);
        return;
    }
    v.range(name + QStringLiteral("Years"), s.from > 0 ? QVariant(s.from / 100) : open, s.to / 100);
    v.range(name + QStringLiteral("Keys"), s.from > 0 ? QVariant(s.from) : open, s.to);
}

ReportColumn column(const QString &expression, const QString &field = {},
                    ReportColumnKind kind = ReportColumnKind::Plain)
{
    return {.field = field, .expression = expression, .kind = kind};
}
ReportColumn sum(const QString &expression, const QString &field)
{
    return column(expression, field, ReportColumnKind::Sum);
}

// The invoice lines with their invoice's columns the balance reads, under
// the view's names: the view would look up a dozen names for every line of
// the range that nothing here shows.
const QString kInvoiceLines = QStringLiteral(
    "(SELECT m.InvoiceMainID, m.SupplierCode, s.Mnumber AS MNumber, m.Checker, m.KjYear, m.Period, m.BanlanKjYear, "
    "m.BanlanPeriod, s.Quantity, s.TotalMoneyBb, s.DistributeCharge, s.InreasonWasteQuan, s.NotinreasonWasteQuan, "
    "s.NotinreasonWasteMoney FROM Cg_InvoiceSub s JOIN Cg_InvoiceMain m ON m.InvoiceMainID = s.InvoiceMainID) v");
// A line counts as settled only when a settlement names its invoice: the
// period columns alone may outlive a settlement deleted by an older program.
const QString kSettledBy = QStringLiteral(
    "EXISTS (SELECT 1 FROM Kf_BalanceRelation r WHERE r.InvoiceMainID = v.InvoiceMainID)");
// What a settled line takes out of transit, quantity and money.
const QString kSettledQuantity =
    QStringLiteral("-(v.Quantity + COALESCE(v.InreasonWasteQuan, 0) + COALESCE(v.NotinreasonWasteQuan, 0))");
const QString kSettledMoney =
    QStringLiteral("-(v.TotalMoneyBb + COALESCE(v.NotinreasonWasteMoney, 0) + COALESCE(v.DistributeCharge, 0))");

// The supplier and material conditions for a source aliased `alias`.
QVector<ReportCondition> keyConditions(const QString &alias)
{
    return {{QStringLiteral("supplier"), alias + QStringLiteral(".SupplierCode")},
            {QStringLiteral("material"), alias + QStringLiteral(".MNumber")}};
}

// Audited invoice lines of a span of their invoice's periods ("invoiced")
// or their settlement's ("settled", and a settlement names them).
ReportDefinition invoiceLines(QVector<ReportColumn> columns, const QString &name, bool settled, Span s)
{
    ReportDefinition d;
    d.columns = std::move(columns);
    d.from = {ReportPart{kInvoiceLines}};
    d.conditions = {{{}, QStringLiteral("v.Checker <> ''"), ReportCompare::Always}};
    d.conditions += settled ? spanConditions(name, QStringLiteral("v.BanlanKjYear"), QStringLiteral("v.BanlanPeriod"), s)
                            : spanConditions(name, QStringLiteral("v.KjYear"), QStringLiteral("v.Period"), s);
    if (settled)
        d.conditions.append({{}, kSettledBy, ReportCompare::Always});
    d.conditions += keyConditions(QStringLiteral("v"));
    return d;
}

// The in-transit movements at the opening of a period as signed rows
// (SupplierCode, MNumber, q, m): the latest snapshot not after it (values
// "snapYear", "snapPeriod") and the lines invoiced and settled from that
// snapshot on (span "since").
std::vector<ReportPart> openingRows(Span since, const QString &close)
{
    ReportDefinition snapshot;
    snapshot.columns = {column(QStringLiteral("a.SupplierCode")), column(QStringLiteral("a.MNumber")),
                        column(QStringLiteral("a.StartWayQuan"), QStringLiteral("q")),
                        column(QStringLiteral("a.StartWayMoney"), QStringLiteral("m"))};
    snapshot.from = {ReportPart{QStringLiteral("Cg_V_AccountList a")}};
    snapshot.conditions = {{QStringLiteral("snapYear"), QStringLiteral("a.Kjyear")},
                           {QStringLiteral("snapPeriod"), QStringLiteral("a.Period")}};
    snapshot.conditions += keyConditions(QStringLiteral("a"));
    const QString name = QStringLiteral("since");
    const Definition invoiced = std::make_shared<ReportDefinition>(invoiceLines(
        {column(QStringLiteral("v.SupplierCode")), column(QStringLiteral("v.MNumber")),
         column(QStringLiteral("v.Quantity")), column(QStringLiteral("v.TotalMoneyBb"))},
        name, false, since));
    const Definition settled = std::make_shared<ReportDefinition>(
        invoiceLines({column(QStringLiteral("v.SupplierCode")), column(QStringLiteral("v.MNumber")),
                      column(kSettledQuantity), column(kSettledMoney)},
                     name, true, since));
    return {ReportPart{QStringLiteral("("), std::make_shared<ReportDefinition>(std::move(snapshot))},
            ReportPart{QStringLiteral(" UNION ALL "), invoiced}, ReportPart{QStringLiteral(" UNION ALL "), settled},
            ReportPart{QStringLiteral(") ") + close}};
}

// The values of the opening at `key`: from the latest snapshot not after it
// (everything before it when there is none) up to the period before it.
ReportValues openingValues(Connection &conn, int key, Span &since)
{
    const SnapshotPeriod snap = latestSnapshotNotAfter(conn, key);
    since = {snap.found() ? snap.key() : 0, key - 1};
    ReportValues v;
    v.set(QStringLiteral("snapYear"), snap.year).set(QStringLiteral("snapPeriod"), snap.period);
    spanValues(v, QStringLiteral("since"), since);
    return v;
}

// A set grouped by the supplier and material codes of its source `alias`,
// with its sums s1, s2, ... (the columns given), and the names of its
// supplier and material joined once per group rather than once per line.
ReportDefinition named(ReportDefinition grouped, const QString &alias)
{
    const QString supplier = alias + QStringLiteral(".SupplierCode"), material = alias + QStringLiteral(".MNumber");
    const int sums = int(grouped.columns.size());
    grouped.columns.prepend(column(material));
    grouped.columns.prepend(column(supplier));
    grouped.groupBy = QStringList{supplier, material};
    ReportDefinition d;
    d.columns = {column(QStringLiteral("t.SupplierCode")), column(QStringLiteral("t.MNumber")),
                 column(QStringLiteral("COALESCE(sp.SupplierName, '')")), column(QStringLiteral("COALESCE(g.MName, '')")),
                 column(QStringLiteral("COALESCE(g.model, '')")), column(QStringLiteral("COALESCE(g.purunitname, '')"))};
    for (int i = 1; i <= sums; ++i)
        d.columns.append(column(QStringLiteral("t.s%1").arg(i)));
    d.from = {ReportPart{QStringLiteral("("), std::make_shared<ReportDefinition>(std::move(grouped))},
              ReportPart{QStringLiteral(") t LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = t.SupplierCode "
                                        "LEFT JOIN gy_material g ON g.MNumber = t.MNumber")}};
    return d;
}

// The three sets of the balance: the opening of the span's first period
// (values of openingValues), and what was invoiced and settled in the span
// (span "span").
ReportDefinition opening(Span since)
{
    ReportDefinition d;
    d.columns = {sum(QStringLiteral("u.q"), QStringLiteral("s1")), sum(QStringLiteral("u.m"), QStringLiteral("s2"))};
    d.from = openingRows(since, QStringLiteral("u"));
    return named(std::move(d), QStringLiteral("u"));
}
ReportDefinition invoicedIn(Span span)
{
    return named(invoiceLines({sum(QStringLiteral("v.Quantity"), QStringLiteral("s1")),
                               sum(QStringLiteral("v.TotalMoneyBb"), QStringLiteral("s2"))},
                              QStringLiteral("span"), false, span),
                 QStringLiteral("v"));
}
ReportDefinition settledIn(Span span)
{
    return named(
        invoiceLines({sum(QStringLiteral("v.Quantity"), QStringLiteral("s1")),
                      sum(QStringLiteral("v.TotalMoneyBb"), QStringLiteral("s2")),
                      sum(QStringLiteral("v.DistributeCharge"), QStringLiteral("s3")),
                      // A group has lines: the sum of what they hold, 0 for none.
                      sum(QStringLiteral("COALESCE(v.InreasonWasteQuan, 0) + COALESCE(v.NotinreasonWasteQuan, 0)"),
                          QStringLiteral("s4")),
                      sum(QStringLiteral("COALESCE(v.NotinreasonWasteMoney, 0)"), QStringLiteral("s5"))},
                     QStringLiteral("span"), true, span),
        QStringLiteral("v"));
}

QString pairKey(const QString &supplier, const QString &material)
{
    return supplier.trimmed().toCaseFolded() + QChar(0x1f) + material.trimmed().toCaseFolded();
}

} // namespace

SnapshotPeriod latestSnapshotNotAfter(Connection &conn, int key)
{
    const QueryCondition notAfter = periodRange(QStringLiteral("Kjyear"), QStringLiteral("Period"), std::nullopt,
                                                PeriodBound{periodOfKey(key)});
    const RecordSet rs = conn.query(QStringLiteral("SELECT Kjyear, Period FROM Cg_Account WHERE %1 "
                                                   "ORDER BY Kjyear DESC, Period DESC")
                                            .arg(notAfter.sql) +
                                        Dialect::limit(1),
                                    notAfter.args);
    if (rs.eof())
        return {};
    return {rs.toInt(u"Kjyear"), rs.toInt(u"Period")};
}

QVector<InTransitBalanceRow> queryInTransitBalance(Connection &conn, const InTransitConditions &c)
{
    const ReportBuilder builder(conn.dialect());
    Span since;
    ReportValues atOpening = openingValues(conn, c.fromKey(), since);
    const Span span{c.fromKey(), c.toKey()};
    ReportValues values;
    spanValues(values, QStringLiteral("span"), span);
    for (ReportValues *v : {&atOpening, &values})
        v->texts({{"supplier", c.supplierCode}, {"material", c.materialCode}});

    QVector<InTransitBalanceRow> rows;
    QHash<QString, int> index;
    // Every set adds its keys; the names come from whichever set names them.
    const auto rowOf = [&](const RecordSet &rs, int r) -> InTransitBalanceRow & {
        const QString supplier = rs.text(r, 0).trimmed();
        const QString material = rs.text(r, 1).trimmed();
        const QString k = pairKey(supplier, material);
        auto it = index.constFind(k);
        if (it == index.constEnd()) {
            it = index.insert(k, int(rows.size()));
            InTransitBalanceRow row;
            row.supplierCode = supplier;
            row.materialCode = material;
            rows.append(row);
        }
        InTransitBalanceRow &row = rows[*it];
        if (row.supplierName.isEmpty())
            row.supplierName = rs.text(r, 2).trimmed();
        if (row.materialName.isEmpty()) {
            row.materialName = rs.text(r, 3).trimmed();
            row.model = rs.text(r, 4).trimmed();
            row.unit = rs.text(r, 5).trimmed();
        }
        return row;
    };

    const auto run = [&](const ReportDefinition &d, const ReportValues &v) {
        const QueryCondition st = builder.build(d, v).query;
        return conn.query(st.sql, st.args);
    };
    const RecordSet open = run(opening(since), atOpening);
    const RecordSet inv = run(invoicedIn(span), values);
    const RecordSet set = run(settledIn(span), values);
    rows.reserve(inv.recordCount() + open.recordCount());
    index.reserve(inv.recordCount() + open.recordCount());
    // The opening adds and takes away: compared with nothing as decimals.
    for (int r = 0; r < open.recordCount(); ++r) {
        const Decimal q = open.dec(r, 6).rounded(Dialect::kQuantityScale), m = open.dec(r, 7).rounded(Dialect::kAmountScale);
        if (q == Decimal() && m == Decimal())
            continue; // nothing in transit: the key makes no row of its own
        InTransitBalanceRow &row = rowOf(open, r);
        row.hasOpening = true;
        row.openingQuantity = q;
        row.openingMoney = m;
    }
    for (int r = 0; r < inv.recordCount(); ++r) {
        InTransitBalanceRow &row = rowOf(inv, r);
        row.hasInvoiced = true;
        row.invoicedQuantity = inv.dec(r, 6);
        row.invoicedMoney = inv.dec(r, 7);
    }
    for (int r = 0; r < set.recordCount(); ++r) {
        InTransitBalanceRow &row = rowOf(set, r);
        row.hasSettled = true;
        row.settledQuantity = set.dec(r, 6);
        row.settledMoney = set.dec(r, 7);
        row.settledCharge = set.dec(r, 8);
        row.settledWastageQuantity = set.dec(r, 9);
        row.settledWastageMoney = set.dec(r, 10);
    }
    std::sort(rows.begin(), rows.end(), [](const InTransitBalanceRow &a, const InTransitBalanceRow &b) {
        if (const int s = a.supplierCode.compare(b.supplierCode, Qt::CaseInsensitive); s != 0)
            return s < 0;
        return a.materialCode.compare(b.materialCode, Qt::CaseInsensitive) < 0;
    });
    return rows;
}

void writeInTransitSnapshot(Connection &conn, int year, int period)
{
    dropInTransitSnapshot(conn, year, period);
    Span since;
    ReportValues values = openingValues(conn, year * 100 + period, since);
    values.set(QStringLiteral("year"), year).set(QStringLiteral("period"), period);
    // Lines without a supplier keep it empty here: the snapshot's key has no
    // "none". A key whose quantity and money both come to nothing (as
    // decimals) keeps no row.
    const Dialect &d = conn.dialect();
    const QString q = QStringLiteral("t.q"), m = QStringLiteral("t.m");
    ReportDefinition rows;
    rows.columns = {{.expression = QStringLiteral("CAST(? AS INTEGER)"), .binds = {QStringLiteral("year")}},
                    {.expression = QStringLiteral("CAST(? AS INTEGER)"), .binds = {QStringLiteral("period")}},
                    column(QStringLiteral("COALESCE(t.SupplierCode, '')")), column(QStringLiteral("t.MNumber")),
                    column(d.roundedSum(q, Dialect::kQuantityScale)),
                    column(d.roundedSum(m, Dialect::kAmountScale, Dialect::kPriceScale))};
    rows.from = openingRows(since, QStringLiteral("t"));
    rows.groupBy = QStringList{QStringLiteral("COALESCE(t.SupplierCode, '')"), QStringLiteral("t.MNumber")};
    const QueryCondition select = ReportBuilder(d).build(rows, values).query;
    conn.execute(QStringLiteral("INSERT INTO Cg_Account (Kjyear, Period, SupplierCode, MNumber, StartWayQuan, "
                                "StartWayMoney) %1 HAVING %2 OR %3")
                     .arg(select.sql,
                          d.compare(d.sum(q, Dialect::kQuantityScale), u"<>", QStringLiteral("0"), Dialect::kQuantityScale),
                          d.compare(d.sum(m, Dialect::kPriceScale), u"<>", QStringLiteral("0"), Dialect::kAmountScale)),
                 select.args);
}

void dropInTransitSnapshot(Connection &conn, int year, int period)
{
    conn.execute(QStringLiteral("DELETE FROM Cg_Account WHERE Kjyear = ? AND Period = ?"), {year, period});
}

} // namespace ly
