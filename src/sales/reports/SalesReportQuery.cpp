#include "sales/reports/SalesReportQuery.h"

#include "core/OperatorDept.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "sales/reports/ReportParts.h"

namespace ly {

namespace {

QString s(const char *t) { return QString::fromLatin1(t); }

using Kind = ReportColumnKind;
using Figure = ReportFigure;

QStringList names(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *n : list)
        out << s(n);
    return out;
}

// The view's column a field is read from.
QString viewColumn(const QString &field) { return QStringLiteral("a.") + field; }

// Text columns read under their own names, keyed from `first` on.
QVector<ReportColumn> textColumns(int first, const QStringList &fields)
{
    QVector<ReportColumn> out;
    for (const QString &f : fields)
        out << ReportColumn{.field = f, .expression = viewColumn(f), .key = reportKey(first++)};
    return out;
}

// A figure summed on the decimal type, rounded and blank when it is 0.
ReportColumn summed(const QString &key, const QString &field, const QString &expr, bool amount)
{
    return {.field = field,
            .expression = expr,
            .kind = Kind::RoundedSum,
            .figure = amount ? Figure::Money : Figure::Quantity,
            .blankZero = true,
            .key = key};
}

// Summed figures keyed from `first` on (0: no keys); a figure whose name
// says money is one, the others are quantities.
QVector<ReportColumn> summedColumns(int first, std::initializer_list<const char *> fields)
{
    QVector<ReportColumn> out;
    for (const char *f : fields) {
        const QString field = s(f);
        out << summed(first > 0 ? reportKey(first++) : QString(), field, viewColumn(field),
                      field.contains(QLatin1String("Money")));
    }
    return out;
}

ReportCondition code(const char *name, const char *column) { return {s(name), s(column), ReportCompare::Code}; }
ReportCondition equal(const char *name, const char *column) { return {s(name), s(column), ReportCompare::Equal}; }
ReportCondition stateOf(const char *column) { return {s("state"), s(column), ReportCompare::State}; }

std::vector<ReportPart> view(const QString &from) { return {ReportPart{from}}; }

const QStringList &goodsNames()
{
    static const QStringList goods = names({"MName", "Model", "SaleUnitName"});
    return goods;
}

// What a dimension groups and orders by and which key columns show it.
struct Shape {
    QString code;      // the view's code column (groups and breaks ties)
    QStringList names; // the view's name columns, each read under its own name
    QStringList keys;  // the grid keys of the names, in order
};

// The dimensions of the grouped reports, the department's name at key
// `first` and the customer, salesperson and goods names after it; the
// order number (where `byOrder`) stands just before the department.
Shape shapeOf(SalesDimension d, int first, bool byOrder)
{
    const auto key = [first](int i) { return reportKey(first + i); };
    switch (d) {
    case SalesDimension::Customer:
        return {s("a.CusCode"), {s("a.CusName")}, {key(1)}};
    case SalesDimension::Salesperson:
        return {s("a.PersonCode"), {s("a.PersonName")}, {key(2)}};
    case SalesDimension::Goods: {
        QStringList goods;
        for (const QString &g : goodsNames())
            goods << viewColumn(g);
        return {s("a.WareCode"), goods, {key(3), key(4), key(5)}};
    }
    case SalesDimension::OrderNumber:
        if (byOrder)
            return {s("a.OrderCode"), {s("a.OrderCode")}, {key(-1)}};
        break;
    case SalesDimension::Department:
    case SalesDimension::Warehouse:
        break;
    }
    return {s("a.DeptCode"), {s("a.DeptName")}, {key(0)}};
}

// A summary by the dimension: its names shown and grouped by with its code,
// the rows in the order of the names, then the code; the other keys of
// `all` hidden.
void summaryFrame(ReportDefinition &d, SalesReportStatement &st, const Shape &shape, const QStringList &all)
{
    for (int i = 0; i < shape.names.size(); ++i)
        d.columns << ReportColumn{
            .field = shape.names.at(i).section(u'.', 1), .expression = shape.names.at(i), .key = shape.keys.at(i)};
    st.shownKeys = shape.keys;
    d.groupBy = QStringList{shape.code};
    for (const QString &n : shape.names)
        if (n != shape.code)
            d.groupBy << n;
    d.orderBy = shape.names;
    d.orderBy << shape.code;
    for (const QString &k : all)
        if (!st.shownKeys.contains(k))
            st.hiddenKeys << k;
}

} // namespace

SalesReportQuery::SalesReportQuery(const Dialect &dialect, SalesReportScales scales)
    : dialect_(dialect), scales_(scales), builder_(dialect, {scales.quantity, scales.amount})
{
}

// A group's sum as a term of a comparison or a difference: 0 where there is
// nothing (never blank), so that what was issued and not yet invoiced at all
// is still told.
QString SalesReportQuery::sum(const QString &expr, bool amount) const
{
    ReportColumn c = summed({}, {}, expr, amount);
    c.blankZero = false;
    return builder_.value(c);
}

ReportValues salesReportValues(const SalesReportConditions &c)
{
    ReportValues v;
    setDatesAndCodes(v, c);
    v.set(s("goods"), c.goodsCode);
    v.set(s("order"), c.orderPrefix);
    v.set(s("contract"), c.contractCode);
    v.state(s("state"), c.state == SalesDocState::Open   ? ReportState::Open
                        : c.state == SalesDocState::Done ? ReportState::Done
                                                         : ReportState::All);
    v.set(s("year"), c.year);
    v.range(s("month"), c.monthFrom > 0 ? QVariant(c.monthFrom) : QVariant(),
            c.monthTo > 0 ? QVariant(c.monthTo) : QVariant());
    return v;
}

SalesReportStatement SalesReportQuery::built(const ReportDefinition &def, const ReportValues &values,
                                             const SalesReportStatement &frame) const
{
    const BuiltReport b = builder_.build(def, values);
    SalesReportStatement st = frame;
    st.query = b.query;
    st.cells = b.cells;
    return st;
}

// ----------------------------------------------------------------------------- detail lists

namespace {

// A document's lines as a detail list shows them: the view, its id and line
// columns, its date and number fields, and the code columns of the
// dimensions it is ordered by.
struct LineView {
    const char *view;
    const char *id, *line;
    const char *date, *number;
    const char *dept, *customer, *person, *warehouse, *ware;
    // The number the order goes by (none: `number`).
    const char *orderNumber = nullptr;
    // The date the range goes by (none: `date`).
    const char *rangeDate = nullptr;
};

constexpr LineView kConsignLines{"Xs_V_ConsignBill a", "ConsignBillMainID", "ConsignBillSubID", "ConsignDate",
                                 "ConsignCode",        "a.deptCode",        "a.cusCode",        "a.personCode",
                                 "a.StorageCode",      "a.wareCode"};
// Invoices have no warehouse: ordered by it, they go by department.
constexpr LineView kInvoiceLines{"Xs_V_InvoiceBill a", "InvoiceBillMainID", "Invoicebillsubid", "InvoiceDate",
                                 "InvoiceCode",        "a.deptCode",        "a.CusCode",        "a.personCode",
                                 "a.deptCode",         "a.warecode"};
// The same ordered by the lines' own copies of their invoice's codes and
// number, which an index of the lines holds in the order's keys, and kept to
// the range by their copy of its date, which the same index ends with.
constexpr LineView kInvoiceLinesByLineCodes{"Xs_V_InvoiceBill a", "InvoiceBillMainID", "Invoicebillsubid",
                                            "InvoiceDate",        "InvoiceCode",       "a.LineDeptCode",
                                            "a.LineCusCode",      "a.LinePersonCode",  "a.LineDeptCode",
                                            "a.warecode",         "LineInvoiceCode",   "LineInvoiceDate"};

ReportColumn stored(int key, const QString &field, Figure figure)
{
    return {.field = field, .expression = viewColumn(field), .figure = figure, .blankZero = true, .key = reportKey(key)};
}
ReportColumn dateText(int key, const QString &field)
{
    return {.field = field, .expression = viewColumn(field), .kind = Kind::Date, .key = reportKey(key)};
}
// A line's stored money figures, blank when 0, keyed from `first` on.
QVector<ReportColumn> moneyColumns(int first, std::initializer_list<const char *> fields)
{
    QVector<ReportColumn> out;
    for (const char *f : fields)
        out << stored(first++, s(f), Figure::Money);
    return out;
}

// The frame every detail list shares: the document's id first, then its
// columns, the day range on the document's date and the conditions.
ReportDefinition lineList(const LineView &v, const QVector<ReportColumn> &columns,
                          const QVector<ReportCondition> &conditions)
{
    ReportDefinition d;
    d.columns = {{.field = s(v.id), .expression = viewColumn(s(v.id))}};
    d.columns << columns;
    d.from = view(s(v.view));
    d.dateColumn = viewColumn(s(v.rangeDate ? v.rangeDate : v.date));
    d.dateCompare = ReportCompare::DayRange;
    d.conditions = conditions;
    return d;
}

// A delivery or invoice list: the names, the goods, the line's figures,
// then its date, number and sell type, keyed from 001 on.
QVector<ReportColumn> listColumns(const LineView &v, const char *quantity, bool warehouse)
{
    QStringList texts = names({"DeptName", "CusName", "PersonName"});
    if (warehouse)
        texts << s("WhName");
    texts << goodsNames();
    const int price = int(texts.size()) + 1, date = price + 6;
    QVector<ReportColumn> out = textColumns(1, texts);
    out << stored(price, s("CapitalUnitPrice"), Figure::None) << stored(price + 1, s(quantity), Figure::Quantity)
        << moneyColumns(price + 2, {"CapitalMoney", "CapitalTax", "CapitalWhole", "CapitalDiscount"})
        << dateText(date, s(v.date)) << textColumns(date + 1, {s(v.number), s("SellTypeName")});
    return out;
}

// The invoice views' conditions, shared by the sales list and the ledger;
// the delivery list's add the warehouse.
QVector<ReportCondition> lineConditions(const char *customer, const char *goods, const char *warehouse,
                                        const char *checker, const char *dept = "a.deptCode",
                                        const char *person = "a.personCode")
{
    QVector<ReportCondition> out{code("department", dept), code("customer", customer),
                                 equal("goods", goods), code("salesperson", person)};
    if (warehouse)
        out << code("warehouse", warehouse);
    out << code("sellType", "a.SellTypeCode") << stateOf(checker);
    return out;
}

// A total order, so that a detail list's first screen may be read alone:
// the dimension's code (no code last: see noneLast), the goods, the number
// and the line.
QStringList detailOrder(const LineView &v, SalesDimension order)
{
    const char *code = order == SalesDimension::Department    ? v.dept
                       : order == SalesDimension::Customer    ? v.customer
                       : order == SalesDimension::Salesperson ? v.person
                       : order == SalesDimension::Warehouse   ? v.warehouse
                                                              : v.ware;
    QStringList o{s(code)};
    if (order != SalesDimension::Goods)
        o << s(v.ware);
    return o << viewColumn(s(v.orderNumber ? v.orderNumber : v.number)) << viewColumn(s(v.id))
             << viewColumn(s(v.line));
}

} // namespace

SalesReportStatement SalesReportQuery::listed(const ReportDefinition &def, const SalesReportConditions &c) const
{
    return built(def, salesReportValues(c), {.totalOrder = true});
}

SalesReportStatement SalesReportQuery::noneLast(const ReportDefinition &def, const SalesReportConditions &c,
                                              bool walkCode) const
{
    // Unless the lines hold the order's keys in an index (`walkCode`), the
    // order's second key, each line's goods, is given by no index, and the
    // range is reached by the date's index.
    NoneLastReport n = builder_.buildNoneLast(def, salesReportValues(c), walkCode);
    SalesReportStatement st{.totalOrder = true};
    st.query = n.whole.query;
    st.cells = n.whole.cells;
    st.pieces = std::move(n.pieces);
    return st;
}

SalesReportStatement SalesReportQuery::consignList(const SalesReportConditions &c, SalesDimension order) const
{
    ReportDefinition d = lineList(kConsignLines, listColumns(kConsignLines, "RecQuantity", true),
                                  lineConditions("a.cusCode", "a.wareCode", "a.StorageCode", "a.Checker"));
    d.orderBy = detailOrder(kConsignLines, order);
    return noneLast(d, c);
}

SalesReportStatement SalesReportQuery::saleList(const SalesReportConditions &c, SalesDimension order) const
{
    // The lines walked in the list's order by their own index, the first
    // screen reading only the lines it shows; the codes asked for are the
    // lines' own copies too, so that one narrows the walk.
    const LineView &v = kInvoiceLinesByLineCodes;
    ReportDefinition d = lineList(v, listColumns(v, "Quantity", false),
                                  lineConditions(v.customer, v.ware, nullptr, "a.checker", v.dept, v.person));
    d.orderBy = detailOrder(v, order);
    SalesReportStatement st = noneLast(d, c, true);
    // Read whole, the list reaches its range by the invoices' date index (no
    // index of the lines leads with their date); its pieces walk the lines'
    // index, the range checked on each entry's copy of the date.
    d.dateColumn = viewColumn(s(v.date));
    d.orderBy.first() += QStringLiteral(" NULLS LAST");
    st.query = builder_.build(d, salesReportValues(c)).query;
    return st;
}

SalesReportStatement SalesReportQuery::saleAccount(const SalesReportConditions &c) const
{
    QVector<ReportColumn> columns{dateText(1, s("InvoiceDate"))};
    columns << textColumns(2, names({"InvoiceCode"}) + goodsNames()) << stored(6, s("Quantity"), Figure::Quantity)
            << stored(7, s("CapitalUnitPrice"), Figure::None) << stored(8, s("CapitalMoney"), Figure::Money)
            << moneyColumns(11, {"CapitalWhole", "CapitalTax", "CapitalDiscount"});
    ReportDefinition d = lineList(kInvoiceLines, columns,
                                  lineConditions("a.CusCode", "a.warecode", nullptr, "a.checker"));
    // The cost of a line is what it invoiced of each source delivery line
    // (its link's quantity, signed like the line) at that line's reference
    // cost: an invoice line drawn from two delivery lines adds both, and a
    // delivery line invoiced twice costs each invoice its own share. The
    // links are summed per invoice line before the join, so that the line's
    // own money is never counted twice.
    const QString cost = dialect_.round(QStringLiteral("k.Cost"), scales_.amount);
    const QString money = dialect_.round(QStringLiteral("COALESCE(a.CapitalMoney, 0)"), scales_.amount);
    d.columns << ReportColumn{.field = s("Cost"),
                              .expression = cost,
                              .figure = Figure::Money,
                              .blankZero = true,
                              .key = s("009")}
              << ReportColumn{.field = s("Profit"),
                              .expression =
                                  QStringLiteral("CASE WHEN k.Cost IS NULL THEN NULL ELSE NULLIF(%1 - %2, 0) END")
                                      .arg(money, cost),
                              .figure = Figure::Money,
                              .key = s("010")};
    // Only the links of the range's invoices are summed: the derived table
    // would otherwise add up every link ever made before the range applies.
    auto range = std::make_shared<ReportDefinition>();
    range->columns = {{.expression = s("h.InvoiceBillMainID")}};
    range->from = view(s("Xs_InvoiceBillMain h"));
    range->dateColumn = s("h.InvoiceDate");
    range->dateCompare = ReportCompare::DayRange;
    d.from = {
        {QStringLiteral("Xs_V_InvoiceBill a LEFT JOIN (SELECT l.InvoiceBillMainID, l.InvoiceBillSubid, "
                        "%1 AS Cost "
                        "FROM Xs_Invoice_Consign l JOIN Xs_ConsignBillSub d ON d.ConsignBillMainID = ")
             .arg(dialect_.sum(QStringLiteral("COALESCE(l.Quantity, 0) * COALESCE(d.consultcost, 0)"),
                               Dialect::kPriceScale)) +
             QStringLiteral(
                        "l.ConsignBillMainID AND d.ConsignBillSubID = l.ConsignBillSubID "
                        "WHERE l.InvoiceBillMainID IN ("),
         range},
        {QStringLiteral(") GROUP BY l.InvoiceBillMainID, l.InvoiceBillSubid) k "
                        "ON k.InvoiceBillMainID = a.InvoiceBillMainID AND k.InvoiceBillSubid = a.Invoicebillsubid")}};
    d.orderBy = QStringList{s("a.InvoiceDate"), s("a.InvoiceCode"), s("a.warecode"), s("a.InvoiceBillMainID"),
                            s("a.Invoicebillsubid")};
    return listed(d, c);
}

// ----------------------------------------------------------------------------- order execution

// The money received on the delivery and return lines of the range's
// orders, by order line: each line counts on the order line its delivered
// totals post to (its source line while that holds its material, else the
// order's first line of the material), so that returns and lines typed by
// hand count where their deliveries do.
std::shared_ptr<const ReportDefinition> SalesReportQuery::receivedAgainstOrderLines() const
{
    auto range = std::make_shared<ReportDefinition>();
    range->columns = {{.expression = s("h.OrderBillMainId")}};
    range->from = view(s("XS_OrderBillMain h"));
    range->dateColumn = s("h.OrderDate");
    range->dateCompare = ReportCompare::DayRange;

    auto lines = std::make_shared<ReportDefinition>();
    lines->columns = {
        {.field = s("OrderBillMainId"), .expression = s("m.OrderBillMainID")},
        {.field = s("OrderBillSubId"),
         .expression = s("COALESCE((SELECT o.OrderBillSubId FROM XS_OrderBillSub o WHERE o.OrderBillMainId = "
                         "m.OrderBillMainID AND o.OrderBillSubId = l.OrderBillSubId AND o.WareCode = l.wareCode), "
                         "(SELECT MIN(o.OrderBillSubId) FROM XS_OrderBillSub o WHERE o.OrderBillMainId = "
                         "m.OrderBillMainID AND o.WareCode = l.wareCode))")},
        {.field = s("Received"), .expression = s("l.CapReturnMoney")}};
    lines->from = {ReportPart{s("Xs_ConsignBillSub l JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = "
                                "l.ConsignBillMainID WHERE COALESCE(l.CapReturnMoney, 0) <> 0 AND "
                                "m.OrderBillMainID IN (")},
                   ReportPart{{}, range}, ReportPart{s(")")}};

    auto byLine = std::make_shared<ReportDefinition>();
    byLine->columns = {{.expression = s("x.OrderBillMainId")},
                       {.expression = s("x.OrderBillSubId")},
                       {.field = s("Received"), .expression = s("x.Received"), .kind = Kind::Sum}};
    byLine->from = {ReportPart{s("(")}, ReportPart{{}, lines}, ReportPart{s(") x")}};
    byLine->groupBy = {s("x.OrderBillMainId"), s("x.OrderBillSubId")};
    return byLine;
}

QStringList SalesReportQuery::orderExecutionKeys()
{
    QStringList keys;
    for (int k = 1; k <= 7; ++k)
        keys << reportKey(k);
    return keys;
}

SalesReportStatement SalesReportQuery::orderExecution(const SalesReportConditions &c, SalesReportMode mode,
                                                      SalesDimension dimension) const
{
    ReportDefinition d;
    d.dateColumn = s("a.OrderDate");
    d.dateCompare = ReportCompare::DayRange;
    d.conditions = {code("customer", "a.CusCode"),      {s("order"), s("a.OrderCode"), ReportCompare::Prefix},
                    equal("goods", "a.WareCode"),       equal("contract", "a.ContractCode"),
                    code("department", "a.DeptCode"),   code("salesperson", "a.PersonCode"),
                    code("sellType", "a.SellTypeCode"), stateOf("a.Closer")};

    const Shape shape = shapeOf(dimension, 2, true);
    QVector<ReportColumn> figures =
        summedColumns(8, {"Quantity", "CapitalWholeMoney", "ConsignQuantity", "CapConsignMoney", "CapReturnMoney",
                          "InvoiceQuantity", "CapInvoiceMoney"});
    // What was received against the order line's deliveries: the money
    // received on their lines, by cash invoice or by write-off alike (the
    // order line's own figure counts cash invoices alone).
    figures[4].expression = s("rm.Received");
    const std::vector<ReportPart> orderLines = {
        ReportPart{s("Xs_V_OrderBill a LEFT JOIN (")}, ReportPart{{}, receivedAgainstOrderLines()},
        ReportPart{s(") rm ON rm.OrderBillMainId = a.OrderBillMainId AND rm.OrderBillSubId = a.OrderBillSubId")}};
    SalesReportStatement st;
    if (mode == SalesReportMode::Summary) {
        summaryFrame(d, st, shape, orderExecutionKeys());
        d.columns << figures;
        d.from = orderLines;
        return built(d, salesReportValues(c), st);
    }
    d.columns << ReportColumn{.field = s("OrderBillMainId"), .expression = s("a.OrderBillMainId")}
              << dateText(17, s("OrderDate"))
              << textColumns(1, names({"OrderCode", "DeptName", "CusName", "PersonName"}) + goodsNames());
    for (ReportColumn col : figures) {
        col.kind = Kind::Rounded;
        d.columns << col;
    }
    // What was bought for each order line: the purchase lines that name it.
    // No purchase line: both cells stay empty (a purchase of 0 shows "0").
    const auto bought = [this](const char *field, const char *key, bool amount) {
        return ReportColumn{
            .field = s(field),
            .expression = QStringLiteral("CASE WHEN pu.XsOrderBillMainId IS NULL THEN NULL ELSE %1 END")
                              .arg(dialect_.round(QStringLiteral("COALESCE(pu.%1, 0)").arg(s(field)),
                                                  amount ? scales_.amount : scales_.quantity)),
            .figure = amount ? Figure::Money : Figure::Quantity,
            .key = s(key)};
    };
    d.columns << bought("PurQuantity", "015", false) << bought("PurMoney", "016", true);
    d.from = orderLines;
    d.from.push_back(ReportPart{QStringLiteral(
        " LEFT JOIN (SELECT v.XsOrderBillMainId, v.XsOrderBillSubId, %1 AS "
        "PurQuantity, %2 AS PurMoney FROM Cg_V_OrderForm v WHERE v.XsOrderBillMainId IS NOT NULL "
        "GROUP BY v.XsOrderBillMainId, v.XsOrderBillSubId) pu ON pu.XsOrderBillMainId = a.OrderBillMainId AND "
        "pu.XsOrderBillSubId = a.OrderBillSubId")
        .arg(dialect_.sum(QStringLiteral("v.Quantity"), Dialect::kQuantityScale),
             dialect_.sum(QStringLiteral("v.MoneyTotalBb"), Dialect::kPriceScale))});
    d.orderBy = QStringList{shape.names.first(),    shape.code,           s("a.OrderDate"), s("a.OrderCode"),
                            s("a.OrderBillMainId"), s("a.OrderBillSubId")};
    return built(d, salesReportValues(c), {.shownKeys = orderExecutionKeys(), .totalOrder = true});
}

// ----------------------------------------------------------------------------- execution and ledger

namespace {

// The keys of one grouped report: 001 to 006 in front, the three names
// behind the figures (from `behind` on).
QStringList groupedKeys(int behind)
{
    QStringList keys;
    for (int k = 1; k <= 6; ++k)
        keys << reportKey(k);
    for (int k = behind; k < behind + 3; ++k)
        keys << reportKey(k);
    return keys;
}

// The name columns, the grouping and the order of a grouped report in its
// mode, with the keys it shows and hides.
void groupedFrame(ReportDefinition &d, SalesReportStatement &st, SalesReportMode mode, SalesDimension dimension,
                  int behind)
{
    const Shape shape = shapeOf(dimension, 1, false);
    const QStringList all = groupedKeys(behind);
    if (mode == SalesReportMode::Summary) {
        summaryFrame(d, st, shape, all);
        return;
    }
    const QStringList shown = names({"DeptName", "CusName", "PersonName"});
    d.columns << textColumns(1, shown + goodsNames());
    for (int i = 0; i < 3; ++i)
        d.columns << ReportColumn{.field = shown.at(i), .key = all.at(6 + i)};
    // The chosen name stands in front, the goods after it and the other
    // names behind the figures; with goods chosen all three stand behind.
    st.shownKeys = all.mid(3, 6);
    const int chosen = dimension == SalesDimension::Customer      ? 1
                       : dimension == SalesDimension::Salesperson ? 2
                       : dimension == SalesDimension::Goods       ? -1
                                                                  : 0;
    if (chosen >= 0) {
        st.shownKeys << all.at(chosen);
        st.shownKeys.removeAll(all.at(6 + chosen));
    }
    d.groupBy = QStringList{s("a.DeptCode"),   s("a.DeptName"), s("a.CusCode"), s("a.CusName"), s("a.PersonCode"),
                            s("a.PersonName"), s("a.WareCode"), s("a.MName"),   s("a.Model"),   s("a.SaleUnitName")};
    d.orderBy = shape.names;
    d.orderBy << shape.code;
    for (const char *rest :
         {"a.DeptName", "a.DeptCode", "a.CusName", "a.CusCode", "a.PersonName", "a.PersonCode", "a.MName", "a.WareCode"})
        if (!d.orderBy.contains(s(rest)))
            d.orderBy << s(rest);
    for (const QString &k : all)
        if (!st.shownKeys.contains(k))
            st.hiddenKeys << k;
}

} // namespace

QStringList SalesReportQuery::saleThingKeys() { return groupedKeys(22); }
QStringList SalesReportQuery::generalAccountKeys() { return groupedKeys(34); }

SalesReportStatement SalesReportQuery::saleThing(const SalesReportConditions &c, SalesReportMode mode,
                                                 SalesDimension dimension) const
{
    ReportDefinition d;
    d.from = view(s("Xs_V_SaleThing a"));
    d.dateColumn = s("a.XsDate");
    d.dateCompare = ReportCompare::DayRange;
    d.conditions = {code("department", "a.DeptCode"), code("customer", "a.CusCode"),
                    code("salesperson", "a.PersonCode"), equal("goods", "a.WareCode")};

    SalesReportStatement frame;
    groupedFrame(d, frame, mode, dimension, 22);
    d.columns << summedColumns(7, {"OrderQuantity", "OrderMoney", "ConsignQuantity", "ConsignMoney", "QuitQuantity",
                                   "QuitMoney", "OutQuantity", "OutMoney"})
              << summedColumns(19, {"RetMoney", "InvQuantity", "InvMoney"});
    ReportColumn ret = summed({}, s("RetQuantity"), s("a.RetQuantity"), false);
    ret.blankZero = false;
    d.columns << ret;
    // What was issued and not invoiced, or invoiced beyond what was issued:
    // the quantity decides which pair is written, the money follows it
    // whatever its sign.
    const QString out = sum(s("a.OutQuantity"), false), inv = sum(s("a.InvQuantity"), false);
    const QString outMoney = sum(s("a.OutMoney"), true), invMoney = sum(s("a.InvMoney"), true);
    const auto figure = [](const char *key, const char *field, const QString &expr, bool amount) {
        return ReportColumn{
            .field = s(field), .expression = expr, .figure = amount ? Figure::Money : Figure::Quantity, .key = s(key)};
    };
    d.columns << figure("015", "UninvQuantity", QStringLiteral("CASE WHEN %1 > %2 THEN %1 - %2 END").arg(out, inv),
                        false)
              << figure("016", "UninvMoney",
                        QStringLiteral("CASE WHEN %1 > %2 THEN %3 - %4 END").arg(out, inv, outMoney, invMoney), true)
              << figure("017", "OverQuantity", QStringLiteral("CASE WHEN %2 > %1 THEN %2 - %1 END").arg(out, inv),
                        false)
              << figure("018", "OverMoney",
                        QStringLiteral("CASE WHEN %2 > %1 THEN %4 - %3 END").arg(out, inv, outMoney, invMoney), true);
    return built(d, salesReportValues(c), frame);
}

SalesReportStatement SalesReportQuery::generalAccount(const SalesReportConditions &c, SalesReportMode mode,
                                                      SalesDimension dimension) const
{
    const QVector<ReportColumn> figures =
        summedColumns(0, {"ConCount", "ConWholeMoneyCap", "OutCount", "OutWholeMoneyCap", "RecCount",
                          "RecWholeMoneyCap", "InvCount", "InvWholeMoneyCap", "RetWholeMoneyCap"});
    ReportDefinition d;
    SalesReportStatement frame;
    groupedFrame(d, frame, mode, dimension, 34);
    // One pass over the year up to the range's end: the periods before the
    // range are the opening, those in it the range, all of them the closing.
    const char *prefixes[] = {"Pre", "", "B"};
    const char *periods[] = {"CASE WHEN a.Period < ? THEN %1 ELSE 0 END", "CASE WHEN a.Period >= ? THEN %1 ELSE 0 END",
                             nullptr};
    int key = 7;
    for (int g = 0; g < 3; ++g)
        for (ReportColumn col : figures) {
            if (periods[g]) {
                col.expression = s(periods[g]).arg(col.expression);
                col.binds << s("firstMonth");
            }
            col.field = s(prefixes[g]) + col.field;
            col.key = reportKey(key++);
            d.columns << col;
        }
    d.from = view(s("Xs_V_CountAccount a"));
    d.conditions = {equal("year", "a.KjYear"),           {s("lastMonth"), s("a.Period"), ReportCompare::Range},
                    code("department", "a.DeptCode"),    code("customer", "a.CusCode"),
                    code("salesperson", "a.PersonCode"), equal("goods", "a.WareCode")};
    ReportValues values = salesReportValues(c);
    values.set(s("firstMonth"), c.monthFrom > 0 ? c.monthFrom : 1);
    values.range(s("lastMonth"), QVariant(), c.monthTo > 0 ? QVariant(c.monthTo) : QVariant());
    return built(d, values, frame);
}
bool ordersLimitedToOperator(Connection &conn, const QString &operatorCode)
{
    if (operatorStanding(conn, operatorCode.trimmed()) == OperatorStanding::Management)
        return false;
    // The department code compares as text: "02" is not the buyers' "2".
    return readOperatorDeptCode(conn, operatorCode) != kBuyerDeptCode;
}

} // namespace ly
