#include "sales/reports/DeliveryExecutionQuery.h"

#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"

namespace ly {

namespace {

// What a dimension groups and orders by, and where it shows.
struct DimensionShape {
    QString code;        // the view's code column: summary groups and detail orders by it
    QStringList names;   // "<view column> AS <field>" of the summary's shown values
    QStringList groupBy; // the view columns a summary groups by
    QStringList front;   // keys the dimension shows in both modes
    QString twin;        // the detail column the front column stands for (hidden in detail)
};

DimensionShape shapeOf(DeliveryDimension d)
{
    switch (d) {
    case DeliveryDimension::Department:
        return {QStringLiteral("a.deptCode"), {QStringLiteral("a.deptname AS DeptName")},
                {QStringLiteral("a.deptCode"), QStringLiteral("a.deptname")}, {QStringLiteral("001")},
                QStringLiteral("017")};
    case DeliveryDimension::Customer:
        return {QStringLiteral("a.cusCode"), {QStringLiteral("a.cusname AS CusName")},
                {QStringLiteral("a.cusCode"), QStringLiteral("a.cusname")}, {QStringLiteral("002")},
                QStringLiteral("018")};
    case DeliveryDimension::Salesperson:
        return {QStringLiteral("a.personCode"), {QStringLiteral("a.personname AS PersonName")},
                {QStringLiteral("a.personCode"), QStringLiteral("a.personname")}, {QStringLiteral("003")},
                QStringLiteral("019")};
    case DeliveryDimension::Warehouse:
        return {QStringLiteral("a.WhCode"), {QStringLiteral("a.Whname AS WhName")},
                {QStringLiteral("a.WhCode"), QStringLiteral("a.Whname")}, {QStringLiteral("004")},
                QStringLiteral("020")};
    case DeliveryDimension::Delivery:
        return {QStringLiteral("a.ConsignCode"), {QStringLiteral("a.ConsignCode AS ConsignCode")},
                {QStringLiteral("a.ConsignCode")}, {QStringLiteral("005")}, QStringLiteral("021")};
    case DeliveryDimension::Goods:
        // Two materials of one name, model and unit are two goods: the code
        // groups as well.
        return {QStringLiteral("a.wareCode"),
                {QStringLiteral("a.MName AS MName"), QStringLiteral("a.Model AS Model"),
                 QStringLiteral("a.saleUnitName AS SaleUnitName")},
                {QStringLiteral("a.wareCode"), QStringLiteral("a.MName"), QStringLiteral("a.Model"),
                 QStringLiteral("a.saleUnitName")},
                {QStringLiteral("006"), QStringLiteral("007"), QStringLiteral("008")},
                QString()};
    }
    return {};
}

// The measures, each filling one column and blank when it is 0.
struct Measure {
    const char *key;
    const char *field;
    const char *column;   // the view's column (a difference: minuend)
    const char *minus;    // the subtrahend of a difference, or nullptr
    bool amount;          // rounded to the amount decimals, else the quantity decimals
};

constexpr Measure kMeasures[] = {
    {"009", "Quantity", "a.quantity", nullptr, false},
    {"010", "RecQuantity", "a.Recquantity", nullptr, false},
    {"011", "CapitalWhole", "a.capitalWhole", nullptr, true},
    {"012", "CapReturnMoney", "a.CapReturnMoney", nullptr, true},
    {"013", "Outstanding", "a.capitalWhole", "a.CapReturnMoney", true},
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
    : dialect_(dialect), scales_(scales)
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

void DeliveryExecutionQuery::addFilter(const DeliveryExecutionConditions &c, QStringList &terms,
                                       QVariantList &args) const
{
    if (c.unreadableDate) {
        terms << QStringLiteral("1=2");
        return;
    }
    if (c.dateFrom.isValid()) {
        terms << QStringLiteral("a.ConsignDate >= ?");
        args << c.dateFrom;
    }
    if (c.dateTo.isValid()) {
        terms << QStringLiteral("a.ConsignDate <= ?");
        args << c.dateTo;
    }
    // A code names nothing as NULL (the data layer stores an empty code so).
    const auto code = [&](const QString &column, const std::optional<QString> &value) {
        if (!value)
            return;
        const QString v = value->trimmed();
        if (v.isEmpty()) {
            terms << QStringLiteral("(%1 IS NULL OR %1 = '')").arg(column);
        } else {
            terms << column + QStringLiteral(" = ?");
            args << v;
        }
    };
    code(QStringLiteral("a.deptCode"), c.department);
    code(QStringLiteral("a.cusCode"), c.customer);
    code(QStringLiteral("a.personCode"), c.salesperson);
    code(QStringLiteral("a.WhCode"), c.warehouse);
    if (const QString prefix = c.deliveryPrefix.trimmed(); !prefix.isEmpty()) {
        terms << dialect_.likeClause(QStringLiteral("a.ConsignCode"));
        args << Dialect::likePrefix(prefix);
    }
    if (const QString goods = c.goodsCode.trimmed(); !goods.isEmpty()) {
        terms << QStringLiteral("a.wareCode = ?");
        args << goods;
    }
    code(QStringLiteral("a.SellTypeCode"), c.sellType);
    if (c.area) {
        // The area is the customer's: a line without a customer has none.
        const QString v = c.area->trimmed();
        terms << QStringLiteral("COALESCE((SELECT ar.AreaCode FROM Gy_Customer ar WHERE ar.CusCode = a.cusCode), '') = ?");
        args << v;
    }
    const QString received = QStringLiteral("COALESCE(a.Recquantity, 0)");
    const QString invoiced = QStringLiteral("COALESCE(a.InvQuantity, 0)");
    switch (c.invoicing) {
    case InvoicingState::All:
        break;
    case InvoicingState::Complete:
        terms << received + QStringLiteral(" = ") + invoiced;
        break;
    case InvoicingState::Open:
        terms << dialect_.compare(received + QStringLiteral(" - ") + invoiced, u">", QStringLiteral("0"),
                                  Dialect::kQuantityScale);
        break;
    }
    switch (c.payment) {
    case PaymentState::All:
        break;
    case PaymentState::Paid:
        terms << QStringLiteral("a.settleallflag = 1");
        break;
    case PaymentState::Unpaid:
        terms << QStringLiteral("a.settleallflag = 0");
        break;
    }
}

// Sums and differences in the decimal type, rounded to the account's
// decimals: a line's value, or a group's sum.
QString DeliveryExecutionQuery::measure(int index, bool summary) const
{
    const Measure &m = kMeasures[index];
    const int scale = m.amount ? scales_.amount : scales_.quantity;
    const auto value = [summary](const char *c) {
        return (summary ? QStringLiteral("COALESCE(SUM(%1), 0)") : QStringLiteral("COALESCE(%1, 0)"))
            .arg(QString::fromLatin1(c));
    };
    return dialect_.round(m.minus ? value(m.column) + QStringLiteral(" - ") + value(m.minus) : value(m.column), scale);
}

QString DeliveryExecutionQuery::fromWhere(const DeliveryExecutionConditions &c, QVariantList &args) const
{
    QStringList terms;
    addFilter(c, terms, args);
    return QStringLiteral(" FROM Xs_V_ConsignBill a") +
           (terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND ")));
}

DeliveryReportStatement DeliveryExecutionQuery::statement(const DeliveryExecutionConditions &conditions,
                                                          DeliveryReportMode mode, DeliveryDimension dimension) const
{
    const DimensionShape shape = shapeOf(dimension);
    const bool summary = mode == DeliveryReportMode::Summary;
    DeliveryReportStatement st;
    QStringList items;

    if (summary) {
        items << shape.names;
        for (const QString &n : shape.names)
            st.cells.append({shape.front.at(int(st.cells.size())), fieldOfName(n)});
        st.shownKeys = shape.front;
    } else {
        items << QStringLiteral("a.ConsignDate AS ConsignDate");
        st.cells.append({QStringLiteral("022"), QStringLiteral("ConsignDate")});
        for (const DetailText &t : kDetailTexts) {
            items << QString::fromLatin1(t.select);
            st.cells.append({QString::fromLatin1(t.frontKey), QString::fromLatin1(t.field)});
            if (t.detailKey)
                st.cells.append({QString::fromLatin1(t.detailKey), QString::fromLatin1(t.field)});
        }
        st.shownKeys = shape.front;
        for (const char *k : {"017", "018", "019", "020", "021"})
            if (shape.twin != QLatin1String(k))
                st.shownKeys << QString::fromLatin1(k);
    }
    for (const QString &k : dimensionKeys())
        if (!st.shownKeys.contains(k))
            st.hiddenKeys << k;

    for (const Measure &m : kMeasures) {
        items << QStringLiteral("NULLIF(%1, 0) AS %2").arg(measure(int(&m - kMeasures), summary), QString::fromLatin1(m.field));
        st.cells.append({QString::fromLatin1(m.key), QString::fromLatin1(m.field)});
    }
    st.sql = QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + fromWhere(conditions, st.args);
    // Codes that name nothing are NULL: they come last on both engines, and
    // an index of the code column can still give the order.
    const QString orderCode = shape.code + QStringLiteral(" NULLS LAST");
    if (summary) {
        st.sql += QStringLiteral(" GROUP BY ") + shape.groupBy.join(QStringLiteral(", "));
        QStringList order{orderCode};
        for (int i = 1; i < shape.groupBy.size(); ++i)
            order << shape.groupBy.at(i);
        st.sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    } else {
        // A total order: lines of one code by date, number and line.
        st.sql += QStringLiteral(" ORDER BY %1, a.ConsignDate, a.ConsignCode, a.ConsignBillMainID, a.ConsignBillSubID")
                      .arg(orderCode);
    }
    return st;
}

RecordSet DeliveryExecutionQuery::run(Connection &conn, const DeliveryExecutionConditions &conditions,
                                      DeliveryReportMode mode, DeliveryDimension dimension) const
{
    const DeliveryReportStatement st = statement(conditions, mode, dimension);
    return conn.query(st.sql, st.args);
}

} // namespace ly
