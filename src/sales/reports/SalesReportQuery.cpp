#include "sales/reports/SalesReportQuery.h"

#include "core/OperatorDept.h"
#include "db/Connection.h"
#include "db/Dialect.h"

namespace ly {

namespace {

QString s(const char *t) { return QString::fromLatin1(t); }

using Kind = ReportColumnKind;
using Figure = ReportFigure;

ReportColumn text(const char *key, const char *field, const char *column)
{
    return {.field = s(field), .expression = s(column), .key = s(key)};
}
// A stored figure shown as it is, blank when it is 0.
ReportColumn stored(const char *key, const char *field, const char *column, Figure figure)
{
    return {.field = s(field), .expression = s(column), .figure = figure, .blankZero = true, .key = s(key)};
}
ReportColumn dateText(const char *key, const char *field, const char *column)
{
    return {.field = s(field), .expression = s(column), .kind = Kind::Date, .key = s(key)};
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
// One more grid key showing an earlier column's field.
ReportColumn alsoShown(const QString &key, const QString &field) { return {.field = field, .key = key}; }

ReportCondition code(const char *name, const char *column) { return {s(name), s(column), ReportCompare::Code}; }
ReportCondition equal(const char *name, const char *column) { return {s(name), s(column), ReportCompare::Equal}; }

std::vector<ReportPart> view(const QString &from) { return {ReportPart{from}}; }

// What a dimension groups and orders by and which key columns show it.
struct Shape {
    QString code;       // the view's code column (groups and breaks ties)
    QStringList names;  // the view's name columns, each read under its own name
    QStringList keys;   // the grid keys of the names, in order
};

QString fieldOf(const QString &column) { return column.section(u'.', 1); }

// A figure column: its grid key, its field, the view's expression and
// whether it is money.
struct FigureColumn {
    const char *key;
    const char *field;
    const char *column;
    bool amount;
};

} // namespace

SalesReportQuery::SalesReportQuery(const Dialect &dialect, SalesReportScales scales)
    : dialect_(dialect), scales_(scales), builder_(dialect, {scales.quantity, scales.amount})
{
}

QString SalesReportQuery::sum(const QString &expr, bool amount) const
{
    return builder_.value(summed({}, {}, expr, amount));
}

ReportValues salesReportValues(const SalesReportConditions &c)
{
    ReportValues v;
    v.dates(c.dateFrom, c.dateTo, c.unreadableDate);
    v.code(s("department"), c.department);
    v.code(s("customer"), c.customer);
    v.code(s("salesperson"), c.salesperson);
    v.code(s("warehouse"), c.warehouse);
    v.code(s("sellType"), c.sellType);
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

SalesReportStatement SalesReportQuery::built(const ReportDefinition &def, const SalesReportConditions &c) const
{
    const BuiltReport b = builder_.build(def, salesReportValues(c));
    SalesReportStatement st;
    st.query = b.query;
    st.cells = b.cells;
    return st;
}

// ----------------------------------------------------------------------------- detail lists

namespace {

const QVector<ReportColumn> &consignColumns()
{
    static const QVector<ReportColumn> columns{
        text("001", "DeptName", "a.deptname"),
        text("002", "CusName", "a.cusname"),
        text("003", "PersonName", "a.personname"),
        text("004", "WhName", "a.Whname"),
        text("005", "MName", "a.MName"),
        text("006", "Model", "a.Model"),
        text("007", "SaleUnitName", "a.saleUnitName"),
        stored("008", "CapitalUnitPrice", "a.capitalUnitPrice", Figure::None),
        stored("009", "RecQuantity", "a.Recquantity", Figure::Quantity),
        stored("010", "CapitalMoney", "a.CapitalMoney", Figure::Money),
        stored("011", "CapitalTax", "a.capitalTax", Figure::Money),
        stored("012", "CapitalWhole", "a.capitalWhole", Figure::Money),
        stored("013", "CapitalDiscount", "a.capitalDiscount", Figure::Money),
        dateText("014", "ConsignDate", "a.ConsignDate"),
        text("015", "ConsignCode", "a.ConsignCode"),
        text("016", "SellTypeName", "a.SellTypename"),
    };
    return columns;
}

const QVector<ReportColumn> &saleListColumns()
{
    static const QVector<ReportColumn> columns{
        text("001", "DeptName", "a.deptname"),
        text("002", "CusName", "a.cusname"),
        text("003", "PersonName", "a.personname"),
        text("004", "MName", "a.MName"),
        text("005", "Model", "a.Model"),
        text("006", "SaleUnitName", "a.saleUnitName"),
        stored("007", "CapitalUnitPrice", "a.CapitalUnitPrice", Figure::None),
        stored("008", "Quantity", "a.quantity", Figure::Quantity),
        stored("009", "CapitalMoney", "a.CapitalMoney", Figure::Money),
        stored("010", "CapitalTax", "a.CapitalTax", Figure::Money),
        stored("011", "CapitalWhole", "a.CapitalWhole", Figure::Money),
        stored("012", "CapitalDiscount", "a.CapitalDiscount", Figure::Money),
        dateText("013", "InvoiceDate", "a.InvoiceDate"),
        text("014", "InvoiceCode", "a.InvoiceCode"),
        text("015", "SellTypeName", "a.SellTypename"),
    };
    return columns;
}

const QVector<ReportColumn> &saleAccountColumns()
{
    static const QVector<ReportColumn> columns{
        dateText("001", "InvoiceDate", "a.InvoiceDate"),
        text("002", "InvoiceCode", "a.InvoiceCode"),
        text("003", "MName", "a.MName"),
        text("004", "Model", "a.Model"),
        text("005", "SaleUnitName", "a.saleUnitName"),
        stored("006", "Quantity", "a.quantity", Figure::Quantity),
        stored("007", "CapitalUnitPrice", "a.CapitalUnitPrice", Figure::None),
        stored("008", "CapitalMoney", "a.CapitalMoney", Figure::Money),
        stored("011", "CapitalWhole", "a.CapitalWhole", Figure::Money),
        stored("012", "CapitalTax", "a.CapitalTax", Figure::Money),
        stored("013", "CapitalDiscount", "a.CapitalDiscount", Figure::Money),
    };
    return columns;
}

// The invoice views' conditions, shared by the sales list and the ledger.
QVector<ReportCondition> invoiceConditions()
{
    return {code("department", "a.deptCode"),   code("customer", "a.CusCode"),
            equal("goods", "a.warecode"),       code("salesperson", "a.personCode"),
            code("sellType", "a.SellTypeCode"), {s("state"), s("a.checker"), ReportCompare::State}};
}

QString orderCode(SalesDimension d, const QString &dept, const QString &cus, const QString &person,
                  const QString &wh, const QString &ware)
{
    switch (d) {
    case SalesDimension::Department:
        return dept;
    case SalesDimension::Customer:
        return cus;
    case SalesDimension::Salesperson:
        return person;
    case SalesDimension::Warehouse:
        return wh;
    case SalesDimension::Goods:
    case SalesDimension::OrderNumber:
        return ware;
    }
    return dept;
}

// A total order, so that a detail list's first screen may be read alone:
// the dimension's code (no code last), the goods, the number and the line.
QStringList detailOrder(SalesDimension order, const QString &code, const QString &ware, const QStringList &rest)
{
    QStringList o{code + QStringLiteral(" NULLS LAST")};
    if (order != SalesDimension::Goods)
        o << ware;
    return o + rest;
}

} // namespace

SalesReportStatement SalesReportQuery::consignList(const SalesReportConditions &c, SalesDimension order) const
{
    ReportDefinition d;
    d.columns = {{.field = s("ConsignBillMainID"), .expression = s("a.ConsignBillMainID")}};
    d.columns << consignColumns();
    d.from = view(s("Xs_V_ConsignBill a"));
    d.dateColumn = s("a.ConsignDate");
    d.dateCompare = ReportCompare::DayRange;
    d.conditions = {code("department", "a.deptCode"),
                    code("customer", "a.cusCode"),
                    equal("goods", "a.wareCode"),
                    code("salesperson", "a.personCode"),
                    code("warehouse", "a.StorageCode"),
                    code("sellType", "a.SellTypeCode"),
                    {s("state"), s("a.Checker"), ReportCompare::State}};
    d.orderBy = detailOrder(
        order,
        orderCode(order, s("a.deptCode"), s("a.cusCode"), s("a.personCode"), s("a.StorageCode"), s("a.wareCode")),
        s("a.wareCode"), {s("a.ConsignCode"), s("a.ConsignBillMainID"), s("a.ConsignBillSubID")});
    SalesReportStatement st = built(d, c);
    st.totalOrder = true;
    return st;
}

SalesReportStatement SalesReportQuery::saleList(const SalesReportConditions &c, SalesDimension order) const
{
    ReportDefinition d;
    d.columns = {{.field = s("InvoiceBillMainID"), .expression = s("a.InvoiceBillMainID")}};
    d.columns << saleListColumns();
    d.from = view(s("Xs_V_InvoiceBill a"));
    d.dateColumn = s("a.InvoiceDate");
    d.dateCompare = ReportCompare::DayRange;
    d.conditions = invoiceConditions();
    d.orderBy = detailOrder(
        order, orderCode(order, s("a.deptCode"), s("a.CusCode"), s("a.personCode"), s("a.deptCode"), s("a.warecode")),
        s("a.warecode"), {s("a.InvoiceCode"), s("a.InvoiceBillMainID"), s("a.Invoicebillsubid")});
    SalesReportStatement st = built(d, c);
    st.totalOrder = true;
    return st;
}

SalesReportStatement SalesReportQuery::saleAccount(const SalesReportConditions &c) const
{
    ReportDefinition d;
    d.columns = {{.field = s("InvoiceBillMainID"), .expression = s("a.InvoiceBillMainID")}};
    d.columns << saleAccountColumns();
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
                        "SUM(COALESCE(l.Quantity, 0) * COALESCE(d.consultcost, 0)) AS Cost "
                        "FROM Xs_Invoice_Consign l JOIN Xs_ConsignBillSub d ON d.ConsignBillMainID = "
                        "l.ConsignBillMainID AND d.ConsignBillSubID = l.ConsignBillSubID "
                        "WHERE l.InvoiceBillMainID IN ("),
         range},
        {QStringLiteral(") GROUP BY l.InvoiceBillMainID, l.InvoiceBillSubid) k "
                        "ON k.InvoiceBillMainID = a.InvoiceBillMainID AND k.InvoiceBillSubid = a.Invoicebillsubid")}};
    d.dateColumn = s("a.InvoiceDate");
    d.dateCompare = ReportCompare::DayRange;
    d.conditions = invoiceConditions();
    d.orderBy = QStringList{s("a.InvoiceDate"), s("a.InvoiceCode"), s("a.warecode"), s("a.InvoiceBillMainID"),
                            s("a.Invoicebillsubid")};
    SalesReportStatement st = built(d, c);
    st.totalOrder = true;
    return st;
}

// ----------------------------------------------------------------------------- order execution

QStringList SalesReportQuery::orderExecutionKeys()
{
    return {s("001"), s("002"), s("003"), s("004"), s("005"), s("006"), s("007")};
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
                    code("sellType", "a.SellTypeCode"), {s("state"), s("a.Closer"), ReportCompare::State}};

    Shape shape;
    switch (dimension) {
    case SalesDimension::Customer:
        shape = {s("a.CusCode"), {s("a.CusName")}, {s("003")}};
        break;
    case SalesDimension::Goods:
        shape = {s("a.WareCode"), {s("a.MName"), s("a.Model"), s("a.SaleUnitName")}, {s("005"), s("006"), s("007")}};
        break;
    case SalesDimension::Salesperson:
        shape = {s("a.PersonCode"), {s("a.PersonName")}, {s("004")}};
        break;
    case SalesDimension::OrderNumber:
        shape = {s("a.OrderCode"), {s("a.OrderCode")}, {s("001")}};
        break;
    default:
        shape = {s("a.DeptCode"), {s("a.DeptName")}, {s("002")}};
        break;
    }
    static constexpr FigureColumn figures[] = {
        {"008", "Quantity", "a.Quantity", false},
        {"009", "CapitalWholeMoney", "a.capitalWholeMoney", true},
        {"010", "ConsignQuantity", "a.ConsignQuantity", false},
        {"011", "CapConsignMoney", "a.CapConsignMoney", true},
        {"012", "CapReturnMoney", "a.CapReturnMoney", true},
        {"013", "InvoiceQuantity", "a.InvoiceQuantity", false},
        {"014", "CapInvoiceMoney", "a.CapInvoiceMoney", true},
    };

    QStringList shownKeys, hiddenKeys;
    const bool summary = mode == SalesReportMode::Summary;
    if (summary) {
        for (int i = 0; i < shape.names.size(); ++i)
            d.columns << ReportColumn{
                .field = fieldOf(shape.names.at(i)), .expression = shape.names.at(i), .key = shape.keys.at(i)};
        shownKeys = shape.keys;
        for (const QString &k : orderExecutionKeys())
            if (!shape.keys.contains(k))
                hiddenKeys << k;
    } else {
        d.columns << ReportColumn{.field = s("OrderBillMainId"), .expression = s("a.OrderBillMainId")}
                  << dateText("017", "OrderDate", "a.OrderDate");
        const char *texts[][2] = {{"001", "OrderCode"}, {"002", "DeptName"}, {"003", "CusName"},
                                  {"004", "PersonName"}, {"005", "MName"}, {"006", "Model"},
                                  {"007", "SaleUnitName"}};
        for (const auto &tx : texts)
            d.columns << ReportColumn{
                .field = s(tx[1]), .expression = QStringLiteral("a.") + s(tx[1]), .key = s(tx[0])};
        shownKeys = orderExecutionKeys();
    }
    for (const FigureColumn &f : figures) {
        ReportColumn col = summed(s(f.key), s(f.field), s(f.column), f.amount);
        if (!summary)
            col.kind = Kind::Rounded;
        d.columns << col;
    }
    if (summary) {
        d.from = view(s("Xs_V_OrderBill a"));
        d.groupBy = QStringList{shape.code};
        for (const QString &n : shape.names)
            if (n != shape.code)
                d.groupBy << n;
        d.orderBy = shape.names;
        d.orderBy << shape.code;
        SalesReportStatement st = built(d, c);
        st.shownKeys = shownKeys;
        st.hiddenKeys = hiddenKeys;
        return st;
    }
    // What was bought for each order line: the purchase lines that name it.
    // No purchase line: both cells stay empty (a purchase of 0 shows "0").
    d.columns << ReportColumn{.field = s("PurQuantity"),
                              .expression =
                                  QStringLiteral("CASE WHEN pu.XsOrderBillMainId IS NULL THEN NULL ELSE %1 END")
                                      .arg(dialect_.round(QStringLiteral("COALESCE(pu.PurQuantity, 0)"),
                                                          scales_.quantity)),
                              .figure = Figure::Quantity,
                              .key = s("015")}
              << ReportColumn{.field = s("PurMoney"),
                              .expression =
                                  QStringLiteral("CASE WHEN pu.XsOrderBillMainId IS NULL THEN NULL ELSE %1 END")
                                      .arg(dialect_.round(QStringLiteral("COALESCE(pu.PurMoney, 0)"), scales_.amount)),
                              .figure = Figure::Money,
                              .key = s("016")};
    d.from = view(QStringLiteral(
        "Xs_V_OrderBill a LEFT JOIN (SELECT v.XsOrderBillMainId, v.XsOrderBillSubId, SUM(v.Quantity) AS "
        "PurQuantity, SUM(v.MoneyTotalBb) AS PurMoney FROM Cg_V_OrderForm v WHERE v.XsOrderBillMainId IS NOT NULL "
        "GROUP BY v.XsOrderBillMainId, v.XsOrderBillSubId) pu ON pu.XsOrderBillMainId = a.OrderBillMainId AND "
        "pu.XsOrderBillSubId = a.OrderBillSubId"));
    d.orderBy = QStringList{shape.names.first(),    shape.code,           s("a.OrderDate"), s("a.OrderCode"),
                            s("a.OrderBillMainId"), s("a.OrderBillSubId")};
    SalesReportStatement st = built(d, c);
    st.shownKeys = shownKeys;
    st.totalOrder = true;
    return st;
}

// ----------------------------------------------------------------------------- execution and ledger

namespace {

// The dimensions of the grouped reports: the code, the names with the keys
// that show them in a summary.
Shape groupedShape(SalesDimension d)
{
    switch (d) {
    case SalesDimension::Customer:
        return {s("a.CusCode"), {s("a.CusName")}, {s("002")}};
    case SalesDimension::Salesperson:
        return {s("a.PersonCode"), {s("a.PersonName")}, {s("003")}};
    case SalesDimension::Goods:
        return {s("a.WareCode"), {s("a.MName"), s("a.Model"), s("a.SaleUnitName")}, {s("004"), s("005"), s("006")}};
    default:
        return {s("a.DeptCode"), {s("a.DeptName")}, {s("001")}};
    }
}

// The keys of one grouped report: 001 to 006 in front, the three names
// behind the figures (from `behind` on).
QStringList groupedKeys(int behind)
{
    QStringList keys;
    for (int k = 1; k <= 6; ++k)
        keys << QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0'));
    for (int k = behind; k < behind + 3; ++k)
        keys << QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0'));
    return keys;
}

// The name columns, the grouping and the order of a grouped report in its
// mode, with the keys it shows and hides.
void groupedFrame(ReportDefinition &d, SalesReportStatement &st, SalesReportMode mode, SalesDimension dimension,
                  int behind)
{
    const Shape shape = groupedShape(dimension);
    const QStringList all = groupedKeys(behind);
    if (mode == SalesReportMode::Summary) {
        for (int i = 0; i < shape.names.size(); ++i)
            d.columns << ReportColumn{
                .field = fieldOf(shape.names.at(i)), .expression = shape.names.at(i), .key = shape.keys.at(i)};
        st.shownKeys = shape.keys;
        d.groupBy = QStringList{shape.code} + shape.names;
        d.orderBy = shape.names;
        d.orderBy << shape.code;
    } else {
        const char *names[] = {"DeptName", "CusName", "PersonName", "MName", "Model", "SaleUnitName"};
        for (int i = 0; i < 6; ++i)
            d.columns << ReportColumn{
                .field = s(names[i]), .expression = QStringLiteral("a.") + s(names[i]), .key = all.at(i)};
        for (int i = 0; i < 3; ++i)
            d.columns << alsoShown(all.at(6 + i), s(names[i]));
        // The chosen name stands in front, the goods after it and the other
        // names behind the figures; with goods chosen all three stand behind.
        st.shownKeys = QStringList{all.at(3), all.at(4), all.at(5), all.at(6), all.at(7), all.at(8)};
        const int chosen = dimension == SalesDimension::Customer      ? 1
                           : dimension == SalesDimension::Salesperson ? 2
                           : dimension == SalesDimension::Goods       ? -1
                                                                      : 0;
        if (chosen >= 0) {
            st.shownKeys << all.at(chosen);
            st.shownKeys.removeAll(all.at(6 + chosen));
        }
        d.groupBy =
            QStringList{s("a.DeptCode"),   s("a.DeptName"), s("a.CusCode"), s("a.CusName"), s("a.PersonCode"),
                        s("a.PersonName"), s("a.WareCode"), s("a.MName"),   s("a.Model"),   s("a.SaleUnitName")};
        d.orderBy = shape.names;
        d.orderBy << shape.code;
        for (const char *rest : {"a.DeptName", "a.DeptCode", "a.CusName", "a.CusCode", "a.PersonName",
                                 "a.PersonCode", "a.MName", "a.WareCode"})
            if (!d.orderBy.contains(s(rest)))
                d.orderBy << s(rest);
    }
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
    static constexpr FigureColumn figures[] = {
        {"007", "OrderQuantity", "a.OrderQuantity", false},
        {"008", "OrderMoney", "a.OrderMoney", true},
        {"009", "ConsignQuantity", "a.ConsignQuantity", false},
        {"010", "ConsignMoney", "a.ConsignMoney", true},
        {"011", "QuitQuantity", "a.QuitQuantity", false},
        {"012", "QuitMoney", "a.QuitMoney", true},
        {"013", "OutQuantity", "a.OutQuantity", false},
        {"014", "OutMoney", "a.OutMoney", true},
        {"019", "RetMoney", "a.RetMoney", true},
        {"020", "InvQuantity", "a.InvQuantity", false},
        {"021", "InvMoney", "a.InvMoney", true},
    };
    for (const FigureColumn &fg : figures)
        d.columns << summed(s(fg.key), s(fg.field), s(fg.column), fg.amount);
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
    SalesReportStatement st = built(d, c);
    st.shownKeys = frame.shownKeys;
    st.hiddenKeys = frame.hiddenKeys;
    return st;
}

SalesReportStatement SalesReportQuery::generalAccount(const SalesReportConditions &c, SalesReportMode mode,
                                                      SalesDimension dimension) const
{
    static constexpr FigureColumn figures[] = {
        {"", "ConCount", "a.ConCount", false},
        {"", "ConWholeMoneyCap", "a.ConWholeMoneyCap", true},
        {"", "OutCount", "a.OutCount", false},
        {"", "OutWholeMoneyCap", "a.OutWholeMoneyCap", true},
        {"", "RecCount", "a.RecCount", false},
        {"", "RecWholeMoneyCap", "a.RecWholeMoneyCap", true},
        {"", "InvCount", "a.InvCount", false},
        {"", "InvWholeMoneyCap", "a.InvWholeMoneyCap", true},
        {"", "RetWholeMoneyCap", "a.RetWholeMoneyCap", true},
    };
    ReportDefinition d;
    SalesReportStatement frame;
    groupedFrame(d, frame, mode, dimension, 34);
    // One pass over the year up to the range's end: the periods before the
    // range are the opening, those in it the range, all of them the closing.
    const char *prefixes[] = {"Pre", "", "B"};
    int key = 7;
    for (int g = 0; g < 3; ++g)
        for (const FigureColumn &fg : figures) {
            QString expr = s(fg.column);
            QStringList binds;
            if (g == 0) {
                expr = QStringLiteral("CASE WHEN a.Period < ? THEN %1 ELSE 0 END").arg(expr);
                binds << s("firstMonth");
            } else if (g == 1) {
                expr = QStringLiteral("CASE WHEN a.Period >= ? THEN %1 ELSE 0 END").arg(expr);
                binds << s("firstMonth");
            }
            ReportColumn col = summed(QStringLiteral("%1").arg(key++, 3, 10, QLatin1Char('0')),
                                      s(prefixes[g]) + s(fg.field), expr, fg.amount);
            col.binds = binds;
            d.columns << col;
        }
    d.from = view(s("Xs_V_CountAccount a"));
    d.conditions = {equal("year", "a.KjYear"),           {s("lastMonth"), s("a.Period"), ReportCompare::Range},
                    code("department", "a.DeptCode"),    code("customer", "a.CusCode"),
                    code("salesperson", "a.PersonCode"), equal("goods", "a.WareCode")};
    ReportValues values = salesReportValues(c);
    values.set(s("firstMonth"), c.monthFrom > 0 ? c.monthFrom : 1);
    values.range(s("lastMonth"), QVariant(), c.monthTo > 0 ? QVariant(c.monthTo) : QVariant());
    const BuiltReport b = builder_.build(d, values);
    SalesReportStatement st;
    st.query = b.query;
    st.cells = b.cells;
    st.shownKeys = frame.shownKeys;
    st.hiddenKeys = frame.hiddenKeys;
    return st;
}

bool ordersLimitedToOperator(Connection &conn, const QString &operatorCode)
{
    if (operatorStanding(conn, operatorCode.trimmed()) == OperatorStanding::Management)
        return false;
    // The department code compares as text: "02" is not the buyers' "2".
    return readOperatorDeptCode(conn, operatorCode) != kBuyerDeptCode;
}

} // namespace ly
