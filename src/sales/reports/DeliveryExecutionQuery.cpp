#include "sales/reports/DeliveryExecutionQuery.h"

#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"
#include "sales/deliveries/Delivery.h"
#include "sales/reports/ReportParts.h"

#include <memory>

namespace ly {

namespace {

// What a dimension groups and orders by, and where it shows.
struct DimensionShape {
    QString code;        // the view's code column: summary groups and detail orders by it
    QString names;       // the join that names a summary's groups (g.GroupCode their code); empty: none
    QStringList shown;   // "<expression> AS <field>" of the summary's shown values, over that join
    QStringList front;   // keys the dimension shows in both modes
    QString twin;        // the detail column the front column stands for (hidden in detail)
};

DimensionShape shapeOf(DeliveryDimension d)
{
    const auto key = [](int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); };
    if (d == DeliveryDimension::Goods) {
        // Two materials of one name, model and unit are two goods: the code
        // groups.
        return {QStringLiteral("a.wareCode"),
                QStringLiteral(" LEFT JOIN gy_material x ON x.MNumber = g.GroupCode"),
                {QStringLiteral("x.MName AS MName"), QStringLiteral("x.model AS Model"),
                 QStringLiteral("x.saleunitname AS SaleUnitName")},
                {key(6), key(7), key(8)},
                QString()};
    }
    // The dimensions of one name, in the enumeration's order: the code, the
    // table and column of its name and the field it is read under. The
    // delivery number is its own name. Each shows in key 001 on, its detail
    // twin in 017 on.
    static constexpr const char *ones[][5] = {{"a.deptCode", "Gy_Department", "DeptCode", "DeptName", "DeptName"},
                                               {"a.cusCode", "Gy_Customer", "CusCode", "CusName", "CusName"},
                                               {"a.personCode", "Gy_Person", "PersonCode", "PersonName", "PersonName"},
                                               {"a.WhCode", "gy_warehouse", "WhCode", "WhName", "WhName"},
                                               {"a.ConsignCode", nullptr, nullptr, nullptr, "ConsignCode"}};
    const int i = int(d);
    const auto *one = ones[i];
    const QString field = QString::fromLatin1(one[4]);
    DimensionShape shape{QString::fromLatin1(one[0]), {}, {QStringLiteral("g.GroupCode AS ") + field}, {key(i + 1)},
                         key(i + 17)};
    if (one[1]) {
        shape.names = QStringLiteral(" LEFT JOIN %1 x ON x.%2 = g.GroupCode")
                          .arg(QString::fromLatin1(one[1]), QString::fromLatin1(one[2]));
        shape.shown = {QStringLiteral("COALESCE(x.%1, '') AS %2").arg(QString::fromLatin1(one[3]), field)};
    }
    return shape;
}

// The measures, each filling one column and blank when it is 0.
struct Measure {
    const char *key;
    const char *field;
    const char *column;   // the view's column (a difference: minuend)
    const char *minus;    // the subtrahend of a difference, or nullptr
    bool amount;          // rounded to the amount decimals, else the quantity decimals
    // A difference that is nil on a line a cash sale settled (what is
    // still owed: such a line was paid in full, its money received short
    // of its amount only by the invoices' rates).
    bool nilWhenSettledByCash = false;
};

constexpr Measure kMeasures[] = {
    {"009", "Quantity", "a.quantity", nullptr, false},
    {"010", "RecQuantity", "a.Recquantity", nullptr, false},
    {"011", "CapitalWhole", "a.capitalWhole", nullptr, true},
    {"012", "CapReturnMoney", "a.CapReturnMoney", nullptr, true},
    {"013", "Outstanding", "a.capitalWhole", "a.CapReturnMoney", true, true},
    {"014", "Uninvoiced", "a.Recquantity", "a.InvQuantity", false},
    {"015", "InvQuantity", "a.InvQuantity", nullptr, false},
    {"016", "CapInvoiceMoney", "a.CapInvoiceMoney", nullptr, true},
};

// The detail's text columns: front key, detail key, field.
struct DetailText {
    const char *frontKey;
    const char *detailKey; // nullptr: the goods columns show only in front
    const char *select;
    const char *field;
};

constexpr DetailText kDetailTexts[] = {
    {"001", "017", "a.deptname AS DeptName", "DeptName"},
    {"002", "018", "a.cusname AS CusName", "CusName"},
    {"003", "019", "a.personname AS PersonName", "PersonName"},
    {"004", "020", "a.Whname AS WhName", "WhName"},
    {"005", "021", "a.ConsignCode AS ConsignCode", "ConsignCode"},
    {"006", nullptr, "a.MName AS MName", "MName"},
    {"007", nullptr, "a.Model AS Model", "Model"},
    {"008", nullptr, "a.saleUnitName AS SaleUnitName", "SaleUnitName"},
};

QString fieldOfName(const QString &select)
{
    return select.section(QStringLiteral(" AS "), 1);
}

} // namespace

DeliveryExecutionQuery::DeliveryExecutionQuery(const Dialect &dialect, DeliveryReportScales scales)
    : dialect_(dialect), scales_(scales), builder_(dialect, {scales.quantity, scales.amount})
{
}

const QStringList &DeliveryExecutionQuery::dimensionKeys()
{
    static const QStringList keys{QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003"),
                                  QStringLiteral("004"), QStringLiteral("005"), QStringLiteral("006"),
                                  QStringLiteral("007"), QStringLiteral("008"), QStringLiteral("017"),
                                  QStringLiteral("018"), QStringLiteral("019"), QStringLiteral("020"),
                                  QStringLiteral("021")};
    return keys;
}

QVector<ReportCondition> DeliveryExecutionQuery::conditions() const
{
    // A code names nothing as NULL (the data layer stores an empty code so).
    const auto code = [](const char *name, const char *column) {
        return ReportCondition{QString::fromLatin1(name), QString::fromLatin1(column), ReportCompare::CodeOrNone};
    };
    const auto flag = [](const char *name, const QString &term) {
        return ReportCondition{QString::fromLatin1(name), term, ReportCompare::Flag};
    };
    return {code("department", "a.deptCode"),
            code("customer", "a.cusCode"),
            code("salesperson", "a.personCode"),
            code("warehouse", "a.WhCode"),
            {QStringLiteral("delivery"), QStringLiteral("a.ConsignCode"), ReportCompare::Prefix},
            {QStringLiteral("goods"), QStringLiteral("a.wareCode"), ReportCompare::Equal},
            code("sellType", "a.SellTypeCode"),
            // The area is the customer's: a line without a customer has none.
            {QStringLiteral("area"),
             QStringLiteral("COALESCE((SELECT ar.AreaCode FROM Gy_Customer ar WHERE ar.CusCode = a.cusCode), '')"),
             ReportCompare::Code},
            flag("invoiced", invoicedInFullCondition(dialect_, QStringLiteral("a"))),
            flag("uninvoiced", leftToInvoiceCondition(dialect_, QStringLiteral("a"))),
            flag("paid", QStringLiteral("a.settleallflag = 1")),
            flag("unpaid", QStringLiteral("a.settleallflag = 0"))};
}

namespace {

ReportValues valuesOf(const DeliveryExecutionConditions &c)
{
    ReportValues v;
    setDatesAndCodes(v, c);
    v.code(QStringLiteral("area"), c.area);
    v.texts({{"delivery", c.deliveryPrefix}, {"goods", c.goodsCode}});
    v.set(QStringLiteral("invoiced"), c.invoicing == InvoicingState::Complete);
    v.set(QStringLiteral("uninvoiced"), c.invoicing == InvoicingState::Open);
    v.set(QStringLiteral("paid"), c.payment == PaymentState::Paid);
    v.set(QStringLiteral("unpaid"), c.payment == PaymentState::Unpaid);
    return v;
}

} // namespace

// Sums and differences in the decimal type, rounded to the account's
// decimals: a line's value, or a group's sum; blank when it is 0.
ReportColumn DeliveryExecutionQuery::measure(int index, bool summary) const
{
    const Measure &m = kMeasures[index];
    ReportColumn c{.field = QString::fromLatin1(m.field),
                   .expression = QString::fromLatin1(m.column),
                   .kind = summary ? ReportColumnKind::RoundedSum : ReportColumnKind::Rounded,
                   .figure = m.amount ? ReportFigure::Money : ReportFigure::Quantity,
                   .blankZero = true,
                   .key = QString::fromLatin1(m.key)};
    if (!m.minus)
        return c;
    const auto value = [this, summary](const char *col) {
        const QString c = QString::fromLatin1(col);
        return QStringLiteral("COALESCE(%1, 0)").arg(summary ? dialect_.sum(c, Dialect::kPriceScale) : c);
    };
    c.kind = ReportColumnKind::Plain;
    const int scale = m.amount ? scales_.amount : scales_.quantity;
    if (m.nilWhenSettledByCash) {
        // Line by line, so that a group adds only what its lines still owe.
        const QString owed = QStringLiteral("CASE WHEN %1 THEN 0 ELSE COALESCE(%2, 0) - COALESCE(%3, 0) END")
                                 .arg(settledByCashCondition(QStringLiteral("a")), QString::fromLatin1(m.column),
                                      QString::fromLatin1(m.minus));
        c.expression = dialect_.round(
            summary ? QStringLiteral("COALESCE(%1, 0)").arg(dialect_.sum(owed, Dialect::kPriceScale)) : owed, scale);
        return c;
    }
    c.expression = dialect_.round(value(m.column) + QStringLiteral(" - ") + value(m.minus), scale);
    return c;
}

DeliveryReportStatement DeliveryExecutionQuery::statement(const DeliveryExecutionConditions &conditions,
                                                          DeliveryReportMode mode, DeliveryDimension dimension) const
{
    const DimensionShape shape = shapeOf(dimension);
    const bool summary = mode == DeliveryReportMode::Summary;
    DeliveryReportStatement st;
    ReportDefinition d;

    if (summary) {
        for (int i = 0; i < shape.shown.size(); ++i) {
            const QString &n = shape.shown.at(i);
            d.columns << ReportColumn{.field = fieldOfName(n),
                                      .expression = n.section(QStringLiteral(" AS "), 0, 0),
                                      .key = shape.front.at(i)};
        }
        st.shownKeys = shape.front;
    } else {
        d.columns << ReportColumn{.field = QStringLiteral("ConsignDate"),
                                  .expression = QStringLiteral("a.ConsignDate"),
                                  .key = QStringLiteral("022")};
        for (const DetailText &t : kDetailTexts) {
            const QString select = QString::fromLatin1(t.select), field = QString::fromLatin1(t.field);
            d.columns << ReportColumn{.field = field,
                                      .expression = select.section(QStringLiteral(" AS "), 0, 0),
                                      .key = QString::fromLatin1(t.frontKey)};
            if (t.detailKey)
                d.columns << ReportColumn{.field = field, .key = QString::fromLatin1(t.detailKey)};
        }
        st.shownKeys = shape.front;
        for (const char *k : {"017", "018", "019", "020", "021"})
            if (shape.twin != QLatin1String(k))
                st.shownKeys << QString::fromLatin1(k);
    }
    for (const QString &k : dimensionKeys())
        if (!st.shownKeys.contains(k))
            st.hiddenKeys << k;

    BuiltReport b;
    if (summary) {
        // The year's lines summed by the code alone, and each group named
        // after: a name carried through the grouping would have each line
        // joined to it and sorted with it (and the code's groups are its
        // names' groups).
        auto grouped = std::make_shared<ReportDefinition>();
        grouped->columns << ReportColumn{.field = QStringLiteral("GroupCode"), .expression = shape.code};
        for (int i = 0; i < int(std::size(kMeasures)); ++i) {
            grouped->columns << measure(i, true);
            ReportColumn named = grouped->columns.last();
            named.expression = QStringLiteral("g.") + named.field;
            named.kind = ReportColumnKind::Plain;
            named.blankZero = false;
            d.columns << named;
        }
        grouped->from = {ReportPart{QStringLiteral("Xs_V_ConsignLine a")}};
        grouped->dateColumn = QStringLiteral("a.ConsignDate");
        // The lines' own copy of the date too: their index reaches the
        // range's lines alone, where the deliveries' date would have every
        // line read to find them.
        grouped->conditions = QVector<ReportCondition>{{QStringLiteral("date"), QStringLiteral("a.LineDate"),
                                                        ReportCompare::Range}} +
                              this->conditions();
        grouped->groupBy = {shape.code};
        d.from = {ReportPart{QStringLiteral("(")}, ReportPart{{}, grouped}, ReportPart{QStringLiteral(") g") + shape.names}};
        // Codes that name nothing are NULL: they come last on both engines.
        d.orderBy = {QStringLiteral("g.GroupCode NULLS LAST")};
        b = builder_.build(d, valuesOf(conditions));
    } else {
        for (int i = 0; i < int(std::size(kMeasures)); ++i)
            d.columns << measure(i, false);
        d.from = {ReportPart{QStringLiteral("Xs_V_ConsignBill a")}};
        d.dateColumn = QStringLiteral("a.ConsignDate");
        d.conditions = this->conditions();
        // A total order: lines of one code by date, number and line, which
        // the deliveries' index of the code, date and number gives; the
        // lines without a code are read after the others.
        d.orderBy = QStringList{shape.code, QStringLiteral("a.ConsignDate"), QStringLiteral("a.ConsignCode"),
                                QStringLiteral("a.ConsignBillMainID"), QStringLiteral("a.ConsignBillSubID")};
        NoneLastReport n = builder_.buildNoneLast(d, valuesOf(conditions), dimension != DeliveryDimension::Goods);
        b = std::move(n.whole);
        st.pieces = std::move(n.pieces);
    }
    st.sql = b.query.sql;
    st.args = b.query.args;
    for (const auto &[key, field] : b.cells)
        st.cells.append({key, field});
    return st;
}

RecordSet DeliveryExecutionQuery::run(Connection &conn, const DeliveryExecutionConditions &conditions,
                                      DeliveryReportMode mode, DeliveryDimension dimension) const
{
    const DeliveryReportStatement st = statement(conditions, mode, dimension);
    return conn.query(st.sql, st.args);
}

} // namespace ly
