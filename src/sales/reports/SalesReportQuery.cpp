#include "sales/reports/SalesReportQuery.h"

#include "core/OperatorDept.h"
#include "db/Connection.h"
#include "db/Dialect.h"

namespace ly {

namespace {

// The terms of one filter with their values, in the order they are written.
class Terms {
public:
    explicit Terms(const Dialect &dialect) : dialect_(dialect) {}

    void date(const QString &column, const SalesReportConditions &c)
    {
        if (c.unreadableDate) {
            terms_ << QStringLiteral("1=2");
            return;
        }
        if (c.dateFrom.isValid()) {
            terms_ << column + QStringLiteral(" >= ?");
            args_ << c.dateFrom;
        }
        // The end day counts whole whatever time a date column might carry.
        if (c.dateTo.isValid()) {
            terms_ << column + QStringLiteral(" < ?");
            args_ << c.dateTo.addDays(1);
        }
    }
    void code(const QString &column, const std::optional<QString> &value)
    {
        if (!value)
            return;
        terms_ << column + QStringLiteral(" = ?");
        args_ << value->trimmed();
    }
    void text(const QString &column, const QString &value)
    {
        if (const QString v = value.trimmed(); !v.isEmpty()) {
            terms_ << column + QStringLiteral(" = ?");
            args_ << v;
        }
    }
    void prefix(const QString &column, const QString &value)
    {
        if (const QString v = value.trimmed(); !v.isEmpty()) {
            terms_ << dialect_.likeClause(column);
            args_ << Dialect::likePrefix(v);
        }
    }
    // '' is "not yet": a NULL state is neither open nor done.
    void state(const QString &column, SalesDocState s)
    {
        if (s == SalesDocState::Open)
            terms_ << column + QStringLiteral(" = ''");
        else if (s == SalesDocState::Done)
            terms_ << column + QStringLiteral(" <> ''");
    }
    void raw(const QString &term, const QVariantList &args = {})
    {
        terms_ << term;
        args_ << args;
    }

    QString sql() const
    {
        return terms_.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms_.join(QStringLiteral(" AND "));
    }
    const QVariantList &args() const { return args_; }

private:
    const Dialect &dialect_;
    QStringList terms_;
    QVariantList args_;
};

QString s(const char *t) { return QString::fromLatin1(t); }

// What a dimension groups and orders by and which key columns show it.
struct Shape {
    QString code;       // the view's code column (groups and breaks ties)
    QStringList names;  // "<view column> AS <field>"
    QStringList keys;   // the grid keys of the names, in order
};

QString fieldOf(const QString &item) { return item.section(QStringLiteral(" AS "), 1); }
QString columnOf(const QString &item) { return item.section(QStringLiteral(" AS "), 0, 0); }

// A figure column: its grid key, its field, the view's expression and
// whether it is money.
struct Figure {
    const char *key;
    const char *field;
    const char *column;
    bool amount;
};

} // namespace

SalesReportQuery::SalesReportQuery(const Dialect &dialect, SalesReportScales scales)
    : dialect_(dialect), scales_(scales)
{
}

QString SalesReportQuery::sum(const QString &expr, bool amount) const
{
    return dialect_.round(QStringLiteral("COALESCE(SUM(%1), 0)").arg(expr), amount ? scales_.amount : scales_.quantity);
}

// ----------------------------------------------------------------------------- detail lists

namespace {

struct DetailColumn {
    const char *key;
    const char *field;
    const char *column;
    enum { Text, NonZero, Date } kind;
    bool amount;
};

constexpr DetailColumn kConsignColumns[] = {
    {"001", "DeptName", "a.deptname", DetailColumn::Text, false},
    {"002", "CusName", "a.cusname", DetailColumn::Text, false},
    {"003", "PersonName", "a.personname", DetailColumn::Text, false},
    {"004", "WhName", "a.Whname", DetailColumn::Text, false},
    {"005", "MName", "a.MName", DetailColumn::Text, false},
    {"006", "Model", "a.Model", DetailColumn::Text, false},
    {"007", "SaleUnitName", "a.saleUnitName", DetailColumn::Text, false},
    {"008", "CapitalUnitPrice", "a.capitalUnitPrice", DetailColumn::NonZero, false},
    {"009", "RecQuantity", "a.Recquantity", DetailColumn::NonZero, false},
    {"010", "CapitalMoney", "a.CapitalMoney", DetailColumn::NonZero, true},
    {"011", "CapitalTax", "a.capitalTax", DetailColumn::NonZero, true},
    {"012", "CapitalWhole", "a.capitalWhole", DetailColumn::NonZero, true},
    {"013", "CapitalDiscount", "a.capitalDiscount", DetailColumn::NonZero, true},
    {"014", "ConsignDate", "a.ConsignDate", DetailColumn::Date, false},
    {"015", "ConsignCode", "a.ConsignCode", DetailColumn::Text, false},
    {"016", "SellTypeName", "a.SellTypename", DetailColumn::Text, false},
};

constexpr DetailColumn kSaleListColumns[] = {
    {"001", "DeptName", "a.deptname", DetailColumn::Text, false},
    {"002", "CusName", "a.cusname", DetailColumn::Text, false},
    {"003", "PersonName", "a.personname", DetailColumn::Text, false},
    {"004", "MName", "a.MName", DetailColumn::Text, false},
    {"005", "Model", "a.Model", DetailColumn::Text, false},
    {"006", "SaleUnitName", "a.saleUnitName", DetailColumn::Text, false},
    {"007", "CapitalUnitPrice", "a.CapitalUnitPrice", DetailColumn::NonZero, false},
    {"008", "Quantity", "a.quantity", DetailColumn::NonZero, false},
    {"009", "CapitalMoney", "a.CapitalMoney", DetailColumn::NonZero, true},
    {"010", "CapitalTax", "a.CapitalTax", DetailColumn::NonZero, true},
    {"011", "CapitalWhole", "a.CapitalWhole", DetailColumn::NonZero, true},
    {"012", "CapitalDiscount", "a.CapitalDiscount", DetailColumn::NonZero, true},
    {"013", "InvoiceDate", "a.InvoiceDate", DetailColumn::Date, false},
    {"014", "InvoiceCode", "a.InvoiceCode", DetailColumn::Text, false},
    {"015", "SellTypeName", "a.SellTypename", DetailColumn::Text, false},
};

constexpr DetailColumn kSaleAccountColumns[] = {
    {"001", "InvoiceDate", "a.InvoiceDate", DetailColumn::Date, false},
    {"002", "InvoiceCode", "a.InvoiceCode", DetailColumn::Text, false},
    {"003", "MName", "a.MName", DetailColumn::Text, false},
    {"004", "Model", "a.Model", DetailColumn::Text, false},
    {"005", "SaleUnitName", "a.saleUnitName", DetailColumn::Text, false},
    {"006", "Quantity", "a.quantity", DetailColumn::NonZero, false},
    {"007", "CapitalUnitPrice", "a.CapitalUnitPrice", DetailColumn::NonZero, false},
    {"008", "CapitalMoney", "a.CapitalMoney", DetailColumn::NonZero, true},
    {"011", "CapitalWhole", "a.CapitalWhole", DetailColumn::NonZero, true},
    {"012", "CapitalTax", "a.CapitalTax", DetailColumn::NonZero, true},
    {"013", "CapitalDiscount", "a.CapitalDiscount", DetailColumn::NonZero, true},
};

template <std::size_t N>
void addDetailColumns(const Dialect &dialect, const DetailColumn (&columns)[N], QStringList &items,
                      SalesReportStatement &st)
{
    for (const DetailColumn &c : columns) {
        const QString column = s(c.column), field = s(c.field);
        switch (c.kind) {
        case DetailColumn::Text:
            items << QStringLiteral("%1 AS %2").arg(column, field);
            break;
        case DetailColumn::NonZero:
            items << QStringLiteral("NULLIF(%1, 0) AS %2").arg(column, field);
            break;
        case DetailColumn::Date:
            items << QStringLiteral("%1 AS %2").arg(dialect.dateText(column), field);
            break;
        }
        st.cells.append({s(c.key), field});
    }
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

} // namespace

SalesReportStatement SalesReportQuery::consignList(const SalesReportConditions &c, SalesDimension order) const
{
    Terms t(dialect_);
    t.date(QStringLiteral("a.ConsignDate"), c);
    t.code(QStringLiteral("a.deptCode"), c.department);
    t.code(QStringLiteral("a.cusCode"), c.customer);
    t.text(QStringLiteral("a.wareCode"), c.goodsCode);
    t.code(QStringLiteral("a.personCode"), c.salesperson);
    t.code(QStringLiteral("a.StorageCode"), c.warehouse);
    t.code(QStringLiteral("a.SellTypeCode"), c.sellType);
    t.state(QStringLiteral("a.Checker"), c.state);

    SalesReportStatement st;
    QStringList items{QStringLiteral("a.ConsignBillMainID AS ConsignBillMainID")};
    addDetailColumns(dialect_, kConsignColumns, items, st);
    const QString from = QStringLiteral(" FROM Xs_V_ConsignBill a") + t.sql();
    const QString code = orderCode(order, s("a.deptCode"), s("a.cusCode"), s("a.personCode"), s("a.StorageCode"),
                                   s("a.wareCode"));
    // A total order, so that its first screen may be read alone.
    QString orderBy = code + QStringLiteral(" NULLS LAST");
    if (order != SalesDimension::Goods)
        orderBy += QStringLiteral(", a.wareCode");
    orderBy += QStringLiteral(", a.ConsignCode, a.ConsignBillMainID, a.ConsignBillSubID");
    st.query = {QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + from + QStringLiteral(" ORDER BY ") +
                    orderBy,
                t.args()};
    st.totalOrder = true;
    return st;
}

SalesReportStatement SalesReportQuery::saleList(const SalesReportConditions &c, SalesDimension order) const
{
    Terms t(dialect_);
    t.date(QStringLiteral("a.InvoiceDate"), c);
    t.code(QStringLiteral("a.deptCode"), c.department);
    t.code(QStringLiteral("a.CusCode"), c.customer);
    t.text(QStringLiteral("a.warecode"), c.goodsCode);
    t.code(QStringLiteral("a.personCode"), c.salesperson);
    t.code(QStringLiteral("a.SellTypeCode"), c.sellType);
    t.state(QStringLiteral("a.checker"), c.state);

    SalesReportStatement st;
    QStringList items{QStringLiteral("a.InvoiceBillMainID AS InvoiceBillMainID")};
    addDetailColumns(dialect_, kSaleListColumns, items, st);
    const QString from = QStringLiteral(" FROM Xs_V_InvoiceBill a") + t.sql();
    const QString code =
        orderCode(order, s("a.deptCode"), s("a.CusCode"), s("a.personCode"), s("a.deptCode"), s("a.warecode"));
    QString orderBy = code + QStringLiteral(" NULLS LAST");
    if (order != SalesDimension::Goods)
        orderBy += QStringLiteral(", a.warecode");
    orderBy += QStringLiteral(", a.InvoiceCode, a.InvoiceBillMainID, a.Invoicebillsubid");
    st.query = {QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + from + QStringLiteral(" ORDER BY ") +
                    orderBy,
                t.args()};
    st.totalOrder = true;
    return st;
}

SalesReportStatement SalesReportQuery::saleAccount(const SalesReportConditions &c) const
{
    Terms t(dialect_);
    t.date(QStringLiteral("a.InvoiceDate"), c);
    t.code(QStringLiteral("a.deptCode"), c.department);
    t.code(QStringLiteral("a.CusCode"), c.customer);
    t.text(QStringLiteral("a.warecode"), c.goodsCode);
    t.code(QStringLiteral("a.personCode"), c.salesperson);
    t.code(QStringLiteral("a.SellTypeCode"), c.sellType);
    t.state(QStringLiteral("a.checker"), c.state);

    SalesReportStatement st;
    QStringList items{QStringLiteral("a.InvoiceBillMainID AS InvoiceBillMainID")};
    addDetailColumns(dialect_, kSaleAccountColumns, items, st);
    // The cost of a line is what it invoiced of each source delivery line
    // (its link's quantity, signed like the line) at that line's reference
    // cost: an invoice line drawn from two delivery lines adds both, and a
    // delivery line invoiced twice costs each invoice its own share. The
    // links are summed per invoice line before the join, so that the line's
    // own money is never counted twice.
    const QString cost = dialect_.round(QStringLiteral("k.Cost"), scales_.amount);
    const QString money = dialect_.round(QStringLiteral("COALESCE(a.CapitalMoney, 0)"), scales_.amount);
    items << QStringLiteral("NULLIF(%1, 0) AS Cost").arg(cost)
          << QStringLiteral("CASE WHEN k.Cost IS NULL THEN NULL ELSE NULLIF(%1 - %2, 0) END AS Profit").arg(money, cost);
    st.cells.append({s("009"), s("Cost")});
    st.cells.append({s("010"), s("Profit")});
    // Only the links of the range's invoices are summed: the derived table
    // would otherwise add up every link ever made before the range applies.
    Terms range(dialect_);
    range.date(QStringLiteral("h.InvoiceDate"), c);
    const QString from =
        QStringLiteral(" FROM Xs_V_InvoiceBill a LEFT JOIN (SELECT l.InvoiceBillMainID, l.InvoiceBillSubid, "
                       "SUM(COALESCE(l.Quantity, 0) * COALESCE(d.consultcost, 0)) AS Cost "
                       "FROM Xs_Invoice_Consign l JOIN Xs_ConsignBillSub d ON d.ConsignBillMainID = "
                       "l.ConsignBillMainID AND d.ConsignBillSubID = l.ConsignBillSubID "
                       "WHERE l.InvoiceBillMainID IN (SELECT h.InvoiceBillMainID FROM Xs_InvoiceBillMain h") +
        range.sql() +
        QStringLiteral(") GROUP BY l.InvoiceBillMainID, l.InvoiceBillSubid) k "
                       "ON k.InvoiceBillMainID = a.InvoiceBillMainID AND k.InvoiceBillSubid = a.Invoicebillsubid") +
        t.sql();
    const QVariantList fromArgs = range.args() + t.args();
    st.query = {QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + from +
                    QStringLiteral(" ORDER BY a.InvoiceDate, a.InvoiceCode, a.warecode, a.InvoiceBillMainID, "
                                   "a.Invoicebillsubid"),
                fromArgs};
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
    Terms t(dialect_);
    t.date(QStringLiteral("a.OrderDate"), c);
    t.code(QStringLiteral("a.CusCode"), c.customer);
    t.prefix(QStringLiteral("a.OrderCode"), c.orderPrefix);
    t.text(QStringLiteral("a.WareCode"), c.goodsCode);
    t.text(QStringLiteral("a.ContractCode"), c.contractCode);
    t.code(QStringLiteral("a.DeptCode"), c.department);
    t.code(QStringLiteral("a.PersonCode"), c.salesperson);
    t.code(QStringLiteral("a.SellTypeCode"), c.sellType);
    t.state(QStringLiteral("a.Closer"), c.state);

    Shape shape;
    switch (dimension) {
    case SalesDimension::Customer:
        shape = {s("a.CusCode"), {s("a.CusName AS CusName")}, {s("003")}};
        break;
    case SalesDimension::Goods:
        shape = {s("a.WareCode"),
                 {s("a.MName AS MName"), s("a.Model AS Model"), s("a.SaleUnitName AS SaleUnitName")},
                 {s("005"), s("006"), s("007")}};
        break;
    case SalesDimension::Salesperson:
        shape = {s("a.PersonCode"), {s("a.PersonName AS PersonName")}, {s("004")}};
        break;
    case SalesDimension::OrderNumber:
        shape = {s("a.OrderCode"), {s("a.OrderCode AS OrderCode")}, {s("001")}};
        break;
    default:
        shape = {s("a.DeptCode"), {s("a.DeptName AS DeptName")}, {s("002")}};
        break;
    }
    static constexpr Figure figures[] = {
        {"008", "Quantity", "a.Quantity", false},
        {"009", "CapitalWholeMoney", "a.capitalWholeMoney", true},
        {"010", "ConsignQuantity", "a.ConsignQuantity", false},
        {"011", "CapConsignMoney", "a.CapConsignMoney", true},
        {"012", "CapReturnMoney", "a.CapReturnMoney", true},
        {"013", "InvoiceQuantity", "a.InvoiceQuantity", false},
        {"014", "CapInvoiceMoney", "a.CapInvoiceMoney", true},
    };

    SalesReportStatement st;
    QStringList items;
    const bool summary = mode == SalesReportMode::Summary;
    if (summary) {
        items << shape.names;
        for (int i = 0; i < shape.names.size(); ++i)
            st.cells.append({shape.keys.at(i), fieldOf(shape.names.at(i))});
        st.shownKeys = shape.keys;
        for (const QString &k : orderExecutionKeys())
            if (!shape.keys.contains(k))
                st.hiddenKeys << k;
    } else {
        items << QStringLiteral("a.OrderBillMainId AS OrderBillMainId")
              << QStringLiteral("%1 AS OrderDate").arg(dialect_.dateText(QStringLiteral("a.OrderDate")));
        st.cells.append({s("017"), s("OrderDate")});
        const char *texts[][2] = {{"001", "OrderCode"}, {"002", "DeptName"}, {"003", "CusName"},
                                  {"004", "PersonName"}, {"005", "MName"}, {"006", "Model"},
                                  {"007", "SaleUnitName"}};
        for (const auto &tx : texts) {
            items << QStringLiteral("a.%1 AS %1").arg(s(tx[1]));
            st.cells.append({s(tx[0]), s(tx[1])});
        }
        st.shownKeys = orderExecutionKeys();
    }
    for (const Figure &f : figures) {
        const QString value = summary ? sum(s(f.column), f.amount)
                                      : dialect_.round(QStringLiteral("COALESCE(%1, 0)").arg(s(f.column)),
                                                       f.amount ? scales_.amount : scales_.quantity);
        items << QStringLiteral("NULLIF(%1, 0) AS %2").arg(value, s(f.field));
        st.cells.append({s(f.key), s(f.field)});
    }
    if (summary) {
        QStringList group{shape.code};
        for (const QString &n : shape.names)
            if (columnOf(n) != shape.code)
                group << columnOf(n);
        QStringList order;
        for (const QString &n : shape.names)
            order << columnOf(n);
        order << shape.code;
        st.query = {QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) +
                        QStringLiteral(" FROM Xs_V_OrderBill a") + t.sql() + QStringLiteral(" GROUP BY ") +
                        group.join(QStringLiteral(", ")) + QStringLiteral(" ORDER BY ") +
                        order.join(QStringLiteral(", ")),
                    t.args()};
        return st;
    }
    // What was bought for each order line: the purchase lines that name it.
    // No purchase line: both cells stay empty (a purchase of 0 shows "0").
    items << QStringLiteral("CASE WHEN pu.XsOrderBillMainId IS NULL THEN NULL ELSE %1 END AS PurQuantity")
                 .arg(dialect_.round(QStringLiteral("COALESCE(pu.PurQuantity, 0)"), scales_.quantity))
          << QStringLiteral("CASE WHEN pu.XsOrderBillMainId IS NULL THEN NULL ELSE %1 END AS PurMoney")
                 .arg(dialect_.round(QStringLiteral("COALESCE(pu.PurMoney, 0)"), scales_.amount));
    st.cells.append({s("015"), s("PurQuantity")});
    st.cells.append({s("016"), s("PurMoney")});
    const QString from = QStringLiteral(
        " FROM Xs_V_OrderBill a LEFT JOIN (SELECT v.XsOrderBillMainId, v.XsOrderBillSubId, SUM(v.Quantity) AS "
        "PurQuantity, SUM(v.MoneyTotalBb) AS PurMoney FROM Cg_V_OrderForm v WHERE v.XsOrderBillMainId IS NOT NULL "
        "GROUP BY v.XsOrderBillMainId, v.XsOrderBillSubId) pu ON pu.XsOrderBillMainId = a.OrderBillMainId AND "
        "pu.XsOrderBillSubId = a.OrderBillSubId");
    const QString name = columnOf(shape.names.first());
    st.query = {QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + from + t.sql() +
                    QStringLiteral(" ORDER BY %1, %2, a.OrderDate, a.OrderCode, a.OrderBillMainId, a.OrderBillSubId")
                        .arg(name, shape.code),
                t.args()};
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
        return {s("a.CusCode"), {s("a.CusName AS CusName")}, {s("002")}};
    case SalesDimension::Salesperson:
        return {s("a.PersonCode"), {s("a.PersonName AS PersonName")}, {s("003")}};
    case SalesDimension::Goods:
        return {s("a.WareCode"),
                {s("a.MName AS MName"), s("a.Model AS Model"), s("a.SaleUnitName AS SaleUnitName")},
                {s("004"), s("005"), s("006")}};
    default:
        return {s("a.DeptCode"), {s("a.DeptName AS DeptName")}, {s("001")}};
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

// Shown and hidden keys, the name cells, the grouping and the order of a
// grouped report in its mode.
struct GroupedFrame {
    QStringList items;
    QStringList groupBy;
    QStringList orderBy;
};

GroupedFrame groupedFrame(SalesReportStatement &st, SalesReportMode mode, SalesDimension dimension, int behind)
{
    const Shape shape = groupedShape(dimension);
    GroupedFrame f;
    const QStringList all = groupedKeys(behind);
    if (mode == SalesReportMode::Summary) {
        f.items = shape.names;
        for (int i = 0; i < shape.names.size(); ++i)
            st.cells.append({shape.keys.at(i), fieldOf(shape.names.at(i))});
        st.shownKeys = shape.keys;
        f.groupBy << shape.code;
        for (const QString &n : shape.names)
            f.groupBy << columnOf(n);
        for (const QString &n : shape.names)
            f.orderBy << columnOf(n);
        f.orderBy << shape.code;
    } else {
        f.items = QStringList{s("a.DeptName AS DeptName"), s("a.CusName AS CusName"), s("a.PersonName AS PersonName"),
                              s("a.MName AS MName"), s("a.Model AS Model"), s("a.SaleUnitName AS SaleUnitName")};
        const char *names[] = {"DeptName", "CusName", "PersonName", "MName", "Model", "SaleUnitName"};
        for (int i = 0; i < 6; ++i)
            st.cells.append({all.at(i), s(names[i])});
        for (int i = 0; i < 3; ++i)
            st.cells.append({all.at(6 + i), s(names[i])});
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
        f.groupBy = QStringList{s("a.DeptCode"), s("a.DeptName"), s("a.CusCode"), s("a.CusName"), s("a.PersonCode"),
                                s("a.PersonName"), s("a.WareCode"), s("a.MName"), s("a.Model"), s("a.SaleUnitName")};
        for (const QString &n : shape.names)
            f.orderBy << columnOf(n);
        f.orderBy << shape.code;
        for (const char *rest : {"a.DeptName", "a.DeptCode", "a.CusName", "a.CusCode", "a.PersonName",
                                 "a.PersonCode", "a.MName", "a.WareCode"})
            if (!f.orderBy.contains(s(rest)))
                f.orderBy << s(rest);
    }
    for (const QString &k : all)
        if (!st.shownKeys.contains(k))
            st.hiddenKeys << k;
    return f;
}

} // namespace

QStringList SalesReportQuery::saleThingKeys() { return groupedKeys(22); }
QStringList SalesReportQuery::generalAccountKeys() { return groupedKeys(34); }

SalesReportStatement SalesReportQuery::saleThing(const SalesReportConditions &c, SalesReportMode mode,
                                                 SalesDimension dimension) const
{
    Terms t(dialect_);
    t.date(QStringLiteral("a.XsDate"), c);
    t.code(QStringLiteral("a.DeptCode"), c.department);
    t.code(QStringLiteral("a.CusCode"), c.customer);
    t.code(QStringLiteral("a.PersonCode"), c.salesperson);
    t.text(QStringLiteral("a.WareCode"), c.goodsCode);

    SalesReportStatement st;
    const GroupedFrame f = groupedFrame(st, mode, dimension, 22);
    QStringList items = f.items;
    static constexpr Figure figures[] = {
        {"007", "OrderQuantity", "a.OrderQuantity", false}, {"008", "OrderMoney", "a.OrderMoney", true},
        {"009", "ConsignQuantity", "a.ConsignQuantity", false}, {"010", "ConsignMoney", "a.ConsignMoney", true},
        {"011", "QuitQuantity", "a.QuitQuantity", false}, {"012", "QuitMoney", "a.QuitMoney", true},
        {"013", "OutQuantity", "a.OutQuantity", false}, {"014", "OutMoney", "a.OutMoney", true},
        {"019", "RetMoney", "a.RetMoney", true}, {"020", "InvQuantity", "a.InvQuantity", false},
        {"021", "InvMoney", "a.InvMoney", true},
    };
    for (const Figure &fg : figures) {
        items << QStringLiteral("NULLIF(%1, 0) AS %2").arg(sum(s(fg.column), fg.amount), s(fg.field));
        st.cells.append({s(fg.key), s(fg.field)});
    }
    items << QStringLiteral("%1 AS RetQuantity").arg(sum(s("a.RetQuantity"), false));
    // What was issued and not invoiced, or invoiced beyond what was issued:
    // the quantity decides which pair is written, the money follows it
    // whatever its sign.
    const QString out = sum(s("a.OutQuantity"), false), inv = sum(s("a.InvQuantity"), false);
    const QString outMoney = sum(s("a.OutMoney"), true), invMoney = sum(s("a.InvMoney"), true);
    items << QStringLiteral("CASE WHEN %1 > %2 THEN %1 - %2 END AS UninvQuantity").arg(out, inv)
          << QStringLiteral("CASE WHEN %1 > %2 THEN %3 - %4 END AS UninvMoney").arg(out, inv, outMoney, invMoney)
          << QStringLiteral("CASE WHEN %2 > %1 THEN %2 - %1 END AS OverQuantity").arg(out, inv)
          << QStringLiteral("CASE WHEN %2 > %1 THEN %4 - %3 END AS OverMoney").arg(out, inv, outMoney, invMoney);
    st.cells.append({s("015"), s("UninvQuantity")});
    st.cells.append({s("016"), s("UninvMoney")});
    st.cells.append({s("017"), s("OverQuantity")});
    st.cells.append({s("018"), s("OverMoney")});
    st.query = {QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM Xs_V_SaleThing a") +
                    t.sql() + QStringLiteral(" GROUP BY ") + f.groupBy.join(QStringLiteral(", ")) +
                    QStringLiteral(" ORDER BY ") + f.orderBy.join(QStringLiteral(", ")),
                t.args()};
    return st;
}

SalesReportStatement SalesReportQuery::generalAccount(const SalesReportConditions &c, SalesReportMode mode,
                                                      SalesDimension dimension) const
{
    static constexpr Figure figures[] = {
        {"", "ConCount", "a.ConCount", false},           {"", "ConWholeMoneyCap", "a.ConWholeMoneyCap", true},
        {"", "OutCount", "a.OutCount", false},           {"", "OutWholeMoneyCap", "a.OutWholeMoneyCap", true},
        {"", "RecCount", "a.RecCount", false},           {"", "RecWholeMoneyCap", "a.RecWholeMoneyCap", true},
        {"", "InvCount", "a.InvCount", false},           {"", "InvWholeMoneyCap", "a.InvWholeMoneyCap", true},
        {"", "RetWholeMoneyCap", "a.RetWholeMoneyCap", true},
    };
    const int first = c.monthFrom > 0 ? c.monthFrom : 1;
    SalesReportStatement st;
    const GroupedFrame f = groupedFrame(st, mode, dimension, 34);
    QStringList items = f.items;
    QVariantList args;
    // One pass over the year up to the range's end: the periods before the
    // range are the opening, those in it the range, all of them the closing.
    const char *prefixes[] = {"Pre", "", "B"};
    int key = 7;
    for (int g = 0; g < 3; ++g)
        for (const Figure &fg : figures) {
            QString expr = s(fg.column);
            if (g == 0) {
                expr = QStringLiteral("CASE WHEN a.Period < ? THEN %1 ELSE 0 END").arg(expr);
                args << first;
            } else if (g == 1) {
                expr = QStringLiteral("CASE WHEN a.Period >= ? THEN %1 ELSE 0 END").arg(expr);
                args << first;
            }
            const QString field = s(prefixes[g]) + s(fg.field);
            items << QStringLiteral("NULLIF(%1, 0) AS %2").arg(sum(expr, fg.amount), field);
            st.cells.append({QStringLiteral("%1").arg(key++, 3, 10, QLatin1Char('0')), field});
        }
    Terms t(dialect_);
    t.raw(QStringLiteral("a.KjYear = ?"), {c.year});
    if (c.monthTo > 0)
        t.raw(QStringLiteral("a.Period <= ?"), {c.monthTo});
    t.code(QStringLiteral("a.DeptCode"), c.department);
    t.code(QStringLiteral("a.CusCode"), c.customer);
    t.code(QStringLiteral("a.PersonCode"), c.salesperson);
    t.text(QStringLiteral("a.WareCode"), c.goodsCode);
    args << t.args();
    st.query = {QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) +
                    QStringLiteral(" FROM Xs_V_CountAccount a") + t.sql() + QStringLiteral(" GROUP BY ") +
                    f.groupBy.join(QStringLiteral(", ")) + QStringLiteral(" ORDER BY ") +
                    f.orderBy.join(QStringLiteral(", ")),
                args};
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
