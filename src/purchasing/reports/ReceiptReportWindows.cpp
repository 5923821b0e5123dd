#include "purchasing/reports/ReceiptReportWindows.h"

#include "purchasing/ReportHeadings.h"
#include "purchasing/reports/ReceiptNoticeReports.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "templates/DocumentEntryGrid.h"
#include "templates/QueryRanges.h"

#include <QLabel>

namespace ly {

namespace {

// Price and amount in the standard currency at the order's stored rate; a
// notice without an order is in the standard currency already.
const QString kPriceShown = QStringLiteral("NULLIF(COALESCE(a.PriceBb, a.Price), 0) AS PriceShown");
const QString kMoneyShown = QStringLiteral("NULLIF(COALESCE(a.MoneyBb, a.PurReciptMoney), 0) AS MoneyShown");
const QString kMoneyBb = QStringLiteral("COALESCE(a.MoneyBb, a.PurReciptMoney)");

QString select(const ListWindowDesign &d, const QHash<QString, QString> &special)
{
    QStringList items{QStringLiteral("a.") + d.idField};
    for (const ListColumn &c : d.columns)
        items << special.value(c.field, ListWindow::columnExpression(c));
    return QStringLiteral("SELECT %1 FROM %2 a").arg(items.join(QStringLiteral(", ")), d.source);
}

} // namespace

// ---------------------------------------------------------------- detail

ReportWindowDesign Cg_PaymentList::detailDesign()
{
    using L = ListCell;
    ReportWindowDesign r;
    r.totalsRow = false;
    r.conditionCaptions = {QStringLiteral("收料日期:"), QStringLiteral("—"), QStringLiteral("供应商:"),
                           QStringLiteral("物料编码:")};
    ListWindowDesign &d = r.list;
    d.name = QStringLiteral("Cg_PaymentList");
    d.caption = QStringLiteral("采购收料明细表");
    d.printTitle = d.caption;
    d.gridCode = QStringLiteral("Cg_PaymentList");
    d.reportCode = QStringLiteral("Cg_PaymentList");
    d.queryKind = QStringLiteral("Cg_PaymentQuery");
    d.idField = QStringLiteral("PurReciptMainID");
    d.source = QStringLiteral("Cg_V_PurRecipt");
    d.order = QStringLiteral("a.PurReciptDate DESC, a.PurReciptMainID, a.PurReciptSubID");
    d.canOpen = d.canAdd = d.canDelete = false;
    const char *fields[] = {"PurReciptDate", "PurTypeName", "WhName",      "PurReciptNum", "SupplierName",
                            "DeptName",      "PersonName",  "OrderFormNum", "PurPlanNum",  "InOutClassName",
                            "Remark",        "Maker",       "Checker",     "ChalkitupMan", "MNumber",
                            "MName",         "Model",       "PurUnitName", "BatchNum",     "Quantity",
                            "PriceShown",    "MoneyShown",  "InvaildDate", "PurSortName",  "VehicleNum"};
    for (int i = 0; i < 25; ++i)
        d.columns.append({QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')), QString::fromLatin1(fields[i]),
                          (i == 0 || i == 22) ? L::Date : (i >= 19 && i <= 21) ? L::NonZero : L::Text});
    return r;
}

Cg_PaymentList::Cg_PaymentList(QWidget *parent) : ReportWindow(detailDesign(), parent) {}

QStringList Cg_PaymentList::conditionLabelValues()
{
    auto *q = qobject_cast<Cg_PaymentQuery *>(queryDialog());
    if (!q)
        return {};
    return {q->text(Cg_PaymentQuery::DateFrom), q->text(Cg_PaymentQuery::DateTo), q->text(Cg_PaymentQuery::Supplier),
            q->text(Cg_PaymentQuery::Material)};
}

QVector<ReportLine> Cg_PaymentList::printedHeading() const
{
    return {ReportLine{QString(), 0}, labelLine(*this, 0, {10, 20, 20, 20})};
}

RecordSet Cg_PaymentList::queryRows(Connection &conn, const QueryCondition &condition)
{
    const QString sql = select(design(), {{QStringLiteral("PriceShown"), kPriceShown},
                                          {QStringLiteral("MoneyShown"), kMoneyShown}});
    return conn.query(sql + condition.sql + QStringLiteral(" ORDER BY ") + design().order, condition.args);
}

QueryDialogDesign Cg_PaymentQuery::detailQueryDesign()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    using S = QueryValueSource;
    using P = QueryPreset;
    QueryDialogDesign d;
    d.name = QStringLiteral("Cg_PaymentQuery");
    d.caption = QStringLiteral("采购收料明细表查询条件");
    d.enterLimit = 30;
    d.columns = {QStringLiteral("a.Checker"),      QStringLiteral("a.PurReciptNum"), QStringLiteral("a.PurPlanNum"),
                 QStringLiteral("a.SupplierCode"), QStringLiteral("a.PurSortCode"),  QStringLiteral("a.MNumber"),
                 QStringLiteral("a.PurReciptDate"), QStringLiteral("a.Quantity"),    QStringLiteral("a.OrderFormNum")};
    const QueryRange dates{.from = DateFrom, .to = DateTo, .label = QStringLiteral("收料日期:"),
                           .toLabel = QStringLiteral("至"), .column = QStringLiteral("a.PurReciptDate"),
                           .kind = K::Date, .preset = P::BusinessDate};
    const QueryRange quantities{.from = QtyFrom, .to = QtyTo, .label = QStringLiteral("数量:"),
                                .toLabel = QStringLiteral("至"), .column = QStringLiteral("a.Quantity"),
                                .kind = K::Number};
    d.fields = {
        {.index = Number, .label = QStringLiteral("单据号:"), .column = QStringLiteral("a.PurReciptNum"), .compare = C::Equal},
        {.index = Plan, .label = QStringLiteral("计划号:"), .column = QStringLiteral("a.PurPlanNum"), .compare = C::Equal},
        {.index = Supplier, .label = QStringLiteral("供应商:"), .column = QStringLiteral("a.SupplierCode"),
         .compare = C::Equal, .source = S::Tag},
        {.index = PurSort, .label = QStringLiteral("采购物料分类:"), .column = QStringLiteral("a.PurSortCode"),
         .compare = C::CodePrefix, .source = S::Tag},
        {.index = Material, .label = QStringLiteral("物料编码:"), .column = QStringLiteral("a.MNumber"), .compare = C::Equal},
    };
    d.fields += dates.fields();
    d.fields += quantities.fields();
    d.fields += {
        {.index = MoneyFrom, .label = QStringLiteral("金额:")},
        {.index = MoneyTo, .label = QStringLiteral("至"), .besidePrevious = true},
        {.index = Order, .label = QStringLiteral("订单号:"), .column = QStringLiteral("a.OrderFormNum"), .compare = C::Equal},
    };
    return d;
}

Cg_PaymentQuery::Cg_PaymentQuery(QWidget *parent) : QueryDialog(detailQueryDesign(), parent) {}

void Cg_PaymentQuery::addConditionTerms(QueryConditionBuilder &builder)
{
    builder.add(QStringLiteral("a.Checker"), QueryCompare::NotBlank);
    // The amount range compares the standard-currency amount the report shows.
    const Dialect &dialect = Session::current().DataConnect().dialect();
    for (const auto &[field, op] : {std::pair{MoneyFrom, ">="}, std::pair{MoneyTo, "<="}})
        if (const QString t = text(field); !t.isEmpty())
            builder.addRaw({kMoneyBb + QLatin1Char(' ') + QLatin1String(op) + QLatin1Char(' ') +
                                dialect.castDecimal(QStringLiteral("?")),
                            {t}});
}

// ---------------------------------------------------------------- total

namespace {

// The average price is a full-precision number text of at most 15
// significant digits, what SQLite's double gives; PostgreSQL's numeric
// quotient carries more.
RecordSet withFifteenDigitAverages(const RecordSet &rs)
{
    const int avg = rs.fieldIndex(u"AveragePrice");
    if (avg < 0 || rs.recordCount() == 0)
        return rs;
    QStringList names;
    QVector<RecordSet::FieldKind> kinds;
    for (int c = 0; c < rs.fieldCount(); ++c) {
        names << rs.fieldName(c);
        kinds << rs.fieldKind(c);
    }
    QVector<QVariant> values;
    values.reserve(qsizetype(rs.recordCount()) * rs.fieldCount());
    for (int r = 0; r < rs.recordCount(); ++r)
        for (int c = 0; c < rs.fieldCount(); ++c)
            values << (c == avg && !rs.isNull(r, c) ? QVariant(plainNumberText(rs.dec(r, c)))
                                                    : rs.at(r, c));
    RecordSet out(names, values);
    out.setFieldKinds(kinds);
    return out;
}

} // namespace

ReportWindowDesign Cg_ReceiptTotalList::totalDesign()
{
    using L = ListCell;
    ReportWindowDesign r;
    r.totalsRow = false;
    r.conditionCaptions = {QStringLiteral("日期:"),     QStringLiteral("—"),    QStringLiteral("供应商:"),
                           QStringLiteral("物料名称:"), QStringLiteral("部门:"), QStringLiteral("业务员:")};
    ListWindowDesign &d = r.list;
    d.name = QStringLiteral("Cg_ReceiptTotalList");
    d.caption = QStringLiteral("采购收料统计表");
    d.printTitle = d.caption;
    d.gridCode = QStringLiteral("Cg_ReceiptTotal");
    d.reportCode = QStringLiteral("Cg_ReceiptTotal");
    d.queryKind = QStringLiteral("Cg_ReciptTotalQuery");
    d.idField = QStringLiteral("SupplierCode");
    d.source = QStringLiteral("Cg_V_PurRecipt");
    d.canOpen = d.canAdd = d.canDelete = false;
    d.columns = {{QStringLiteral("001"), QStringLiteral("SupplierCode")}, {QStringLiteral("002"), QStringLiteral("SupplierName")},
                 {QStringLiteral("003"), QStringLiteral("MNumber")},      {QStringLiteral("004"), QStringLiteral("MName")},
                 {QStringLiteral("005"), QStringLiteral("Model")},        {QStringLiteral("006"), QStringLiteral("PurUnitName")},
                 {QStringLiteral("007"), QStringLiteral("SumQuantity"), L::NonZero},
                 {QStringLiteral("008"), QStringLiteral("AveragePrice"), L::NonZero},
                 {QStringLiteral("009"), QStringLiteral("SumMoney"), L::NonZero}};
    return r;
}

Cg_ReceiptTotalList::Cg_ReceiptTotalList(QWidget *parent) : ReportWindow(totalDesign(), parent) {}

QStringList Cg_ReceiptTotalList::conditionLabelValues()
{
    return totalLabelValues<Cg_ReciptTotalQuery>(queryDialog());
}

QVector<ReportLine> Cg_ReceiptTotalList::printedHeading() const
{
    return {ReportLine{QString(), 0}, labelLine(*this, 0, {10, 20, 20, 20}), labelLine(*this, 4, {20, 20})};
}

RecordSet Cg_ReceiptTotalList::queryRows(Connection &conn, const QueryCondition &condition)
{
    // The average is blank for no quantity or a negative quotient; the factor
    // 1.0 keeps SQLite from dividing whole numbers as integers. The sums are
    // the decimals they stand for before they are compared or divided (the
    // money is a product of money and rate, rounded on both engines): a
    // quantity that comes to nothing is blank, never a tiny divisor.
    const Dialect &d = conn.dialect();
    const QString quantity = d.exact(QStringLiteral("SUM(a.Quantity)"), Dialect::kQuantityScale);
    const QString money = d.round(QStringLiteral("SUM(%1)").arg(kMoneyBb), Dialect::kAmountScale);
    const QString sql =
        QStringLiteral("SELECT a.SupplierCode, a.SupplierName, a.MNumber, a.MName, a.Model, a.PurUnitName, "
                       "NULLIF(%2, 0) AS SumQuantity, NULLIF(%1, 0) AS SumMoney, "
                       "CASE WHEN %2 <> 0 AND %1 * 1.0 / %2 >= 0 THEN %1 * 1.0 / %2 END "
                       "AS AveragePrice FROM Cg_V_PurRecipt a")
            .arg(money, quantity) +
        condition.sql +
        QStringLiteral(" GROUP BY a.SupplierCode, a.SupplierName, a.MNumber, a.MName, a.Model, a.PurUnitName "
                       "ORDER BY a.SupplierCode, a.MNumber");
    return withFifteenDigitAverages(conn.query(sql, condition.args));
}

QueryDialogDesign Cg_ReciptTotalQuery::totalQueryDesign()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    using S = QueryValueSource;
    using P = QueryPreset;
    QueryDialogDesign d;
    d.name = QStringLiteral("Cg_ReciptTotalQuery");
    d.caption = QStringLiteral("采购收料统计表查询条件");
    d.enterLimit = 30;
    d.columns = {QStringLiteral("a.Checker"),        QStringLiteral("a.PurReciptDate"),   QStringLiteral("a.SupplierCode"),
                 QStringLiteral("a.PurSortCode"),    QStringLiteral("a.MNumber"),         QStringLiteral("a.InOutClassCode"),
                 QStringLiteral("a.TransferWayCode"), QStringLiteral("a.DeptCode"),       QStringLiteral("a.PersonCode")};
    const auto byTag = [](int index, const char *label, const char *column, C compare = C::Equal) {
        return QueryFieldDesign{.index = index, .label = QString::fromUtf8(label), .column = QString::fromLatin1(column),
                                .compare = compare, .source = S::Tag};
    };
    const QueryRange dates{.from = DateFrom, .to = DateTo, .label = QStringLiteral("收料日期:"),
                           .toLabel = QStringLiteral("至"), .column = QStringLiteral("a.PurReciptDate"),
                           .kind = K::Date, .preset = P::BusinessDate};
    d.fields = dates.fields();
    d.fields += {
        byTag(Supplier, "供应商:", "a.SupplierCode"),
        byTag(PurSort, "采购物料分类:", "a.PurSortCode", C::CodePrefix),
        byTag(Material, "物料:", "a.MNumber"),
        byTag(InOutClass, "收发类别:", "a.InOutClassCode"),
        byTag(TransferWay, "运输方式:", "a.TransferWayCode"),
        byTag(Department, "部门:", "a.DeptCode"),
        byTag(Person, "业务员:", "a.PersonCode"),
    };
    return d;
}

Cg_ReciptTotalQuery::Cg_ReciptTotalQuery(QWidget *parent) : QueryDialog(totalQueryDesign(), parent) {}

void Cg_ReciptTotalQuery::addConditionTerms(QueryConditionBuilder &builder)
{
    builder.add(QStringLiteral("a.Checker"), QueryCompare::NotBlank);
}

void registerReceiptReportWindows(WindowRegistry &registry)
{
    registry.registerKind(Cg_PaymentListKind, [] { return new Cg_PaymentList; }, Placement::Workspace);
    registry.registerKind(Cg_PaymentQueryKind, [] { return new Cg_PaymentQuery; });
    registry.registerKind(Cg_ReceiptTotalListKind, [] { return new Cg_ReceiptTotalList; }, Placement::Workspace);
    registry.registerKind(Cg_ReciptTotalQueryKind, [] { return new Cg_ReciptTotalQuery; });
}

} // namespace ly
