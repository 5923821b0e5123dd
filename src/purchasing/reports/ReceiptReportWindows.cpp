/*
 * Builds the two receiving reports and their query dialogs as design values that the shared report
 * and dialog classes run. A dialog turns its fields into a condition on alias a of Cg_V_PurRecipt,
 * and ReceiptReport::queryRows either appends that condition to a plain select or hands it to
 * receiptTotalStatement for the grouped one. Condition captions are matched by position, so
 * caption order, conditionLabelValues and the widths in printedHeading must change together.
 */
#include "purchasing/reports/ReceiptReportWindows.h"

#include "purchasing/ReportHeadings.h"
#include "purchasing/reports/ReceiptNoticeReports.h"
#include "core/FieldChecks.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "templates/DocumentEntryGrid.h"
#include "templates/QueryRanges.h"
#include "warehouse/posting/WarehouseQueryFields.h"

#include <QLabel>

#include <stdexcept>

namespace ly {

namespace {

// Price and amount in the standard currency at the order's stored rate; a
// notice without an order is in the standard currency already.
const QString kPriceShown = QStringLiteral("NULLIF(COALESCE(a.PriceBb, a.Price), 0) AS PriceShown");
// COALESCE takes the converted MoneyBb and falls back to the notice's own amount only when it is
// NULL. NULLIF then turns a zero into NULL, so the row carries no value instead of 0.
const QString kMoneyShown = QStringLiteral("NULLIF(COALESCE(a.MoneyBb, a.PurReciptMoney), 0) AS MoneyShown");
// The same amount without NULLIF, for comparing: a zero amount must still satisfy a bound such as
// <= 100, which NULL would never do.
const QString kMoneyBb = QStringLiteral("COALESCE(a.MoneyBb, a.PurReciptMoney)");

// The start of both dialogs: the audited lines' columns they compare.
QueryDialogDesign receiptQuery(const char *name, const char *caption, QStringList columns)
{
    QueryDialogDesign d;
    d.name = QString::fromLatin1(name);
    // The captions are Chinese, so they need fromUtf8; fromLatin1 would turn each of their bytes
    // into a character of its own.
    d.caption = QString::fromUtf8(caption);
    d.enterLimit = 30;
    d.columns = std::move(columns);
    return d;
}

const QString kDatesReversed = QStringLiteral("查询收料日期范围应由小到大!");

// The notice dates, both the business date at load, each with its calendar.
QueryRange receiptDates(int from, int to, const QString &label)
{
    return {.from = from, .to = to, .label = label, .toLabel = QStringLiteral("—"), .lookupButtons = true,
            .column = QStringLiteral("a.PurReciptDate"), .kind = QueryValueKind::Date,
            .preset = QueryPreset::BusinessDate, .message = kDatesReversed};
}

// A field that shows a name and compares the code kept beside it.
QueryFieldDesign byTag(int index, const char *label, const char *column, QueryCompare compare = QueryCompare::Equal)
{
    return {.index = index, .label = QString::fromUtf8(label), .column = QString::fromLatin1(column),
            .compare = compare, .source = QueryValueSource::Tag};
}

// Puts the id first, then one expression per design column in design order. A field found in
// special takes that expression, which must bring its own AS name; the others use the list
// window's. The text ends at alias a, so whatever is appended has to start with its own blank and
// keyword.
QString select(const ListWindowDesign &d, const QHash<QString, QString> &special)
{
    QStringList items{QStringLiteral("a.") + d.idField};
    for (const ListColumn &c : d.columns)
        items << special.value(c.field, ListWindow::columnExpression(c));
    return QStringLiteral("SELECT %1 FROM %2 a").arg(items.join(QStringLiteral(", ")), d.source);
}

} // namespace

// ---------------------------------------------------------------- detail

ReportWindowDesign ReceiptReport::detailDesign()
{
    using L = ListCell;
    // The four captions pair with the values conditionLabelValues returns for this report: date
    // from, date to, supplier, material.
    ReportWindowDesign r = plainReportDesign("Cg_PaymentList", "采购收料明细表", "Cg_PaymentQuery",
                                             {QStringLiteral("收料日期:"), QStringLiteral("—"), QStringLiteral("供应商:"),
                                              QStringLiteral("物料编码:")});
    ListWindowDesign &d = r.list;
    // This is the notice's id, not the line's, so the rows of one notice share it.
    d.idField = QStringLiteral("PurReciptMainID");
    d.source = QStringLiteral("Cg_V_PurRecipt");
    // The two ids settle equal dates, which keeps the lines of one notice together and in a fixed
    // order.
    d.order = QStringLiteral("a.PurReciptDate DESC, a.PurReciptMainID, a.PurReciptSubID");
    const char *fields[] = {"PurReciptDate", "PurTypeName", "WhName",      "PurReciptNum", "SupplierName",
                            "DeptName",      "PersonName",  "OrderFormNum", "PurPlanNum",  "InOutClassName",
                            "Remark",        "Maker",       "Checker",     "ChalkitupMan", "MNumber",
                            "MName",         "Model",       "PurUnitName", "BatchNum",     "Quantity",
                            "PriceShown",    "MoneyShown",  "InvaildDate", "PurSortName",  "VehicleNum"};
    // Column codes come from the position, 001 to 025, so a field inserted in the middle renumbers
    // those after it. Index 0 and 22 are the two dates, 19 to 21 quantity, price and amount; these
    // numbers and the bound 25 must follow any change to the list.
    for (int i = 0; i < 25; ++i)
        d.columns.append({QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')), QString::fromLatin1(fields[i]),
                          (i == 0 || i == 22) ? L::Date : (i >= 19 && i <= 21) ? L::NonZero : L::Text});
    return r;
}

QueryDialogDesign Cg_PaymentQuery::detailQueryDesign()
{
    // a.Checker is listed though no field compares it, because addConditionTerms adds its term.
    // The amount columns are absent, since their terms go in as raw SQL.
    QueryDialogDesign d = receiptQuery(
        "Cg_PaymentQuery", "采购收料明细表查询条件",
        {QStringLiteral("a.Checker"), QStringLiteral("a.PurReciptNum"), QStringLiteral("a.PurPlanNum"),
         QStringLiteral("a.SupplierCode"), QStringLiteral("a.PurSortCode"), QStringLiteral("a.MNumber"),
         QStringLiteral("a.PurReciptDate"), QStringLiteral("a.Quantity"), QStringLiteral("a.OrderFormNum")});
    const QueryRange dates = receiptDates(DateFrom, DateTo, QStringLiteral("收料日期:"));
    const QueryRange quantities{.from = QtyFrom, .to = QtyTo, .label = QStringLiteral("数量:"),
                                .toLabel = QStringLiteral("—"), .column = QStringLiteral("a.Quantity"),
                                .kind = QueryValueKind::Number, .message = QStringLiteral("查询数量范围应由小到大!")};
    // No column: the amount's terms are the copy's own (addConditionTerms).
    const QueryRange amounts{.from = MoneyFrom, .to = MoneyTo, .label = QStringLiteral("金额:"),
                             .toLabel = QStringLiteral("—"), .kind = QueryValueKind::Number,
                             .message = QStringLiteral("查询金额范围应由小到大!")};
    // The purchase class compares by prefix so that its subclasses are found too: code 01 also
    // takes 0102. The other coded field, the supplier, must match exactly.
    d.fields = queryFields(queryTextField(Number, QStringLiteral("收料通知单号:"), QStringLiteral("a.PurReciptNum")),
                           queryTextField(Plan, QStringLiteral("计划单号:"), QStringLiteral("a.PurPlanNum")),
                           queryTextField(Order, QStringLiteral("订单号:"), QStringLiteral("a.OrderFormNum")),
                           byTag(Supplier, "供应商:", "a.SupplierCode"),
                           byTag(PurSort, "采购物料分类:", "a.PurSortCode", QueryCompare::CodePrefix),
                           queryTextField(Material, QStringLiteral("物料编码:"), QStringLiteral("a.MNumber")),
                           dates, quantities, amounts);
    // Only the first reversed range is told, in this order.
    d.ranges = {dates.check(), quantities.check(), amounts.check()};
    return d;
}

Cg_PaymentQuery::Cg_PaymentQuery(QWidget *parent) : QueryDialog(detailQueryDesign(), parent) {}

bool Cg_PaymentQuery::checkRanges()
{
    // The number check comes first and short-circuits: when a typed number does not fit, the
    // reversed-range check is not reached.
    return checkRangeNumbersFit(*this) && QueryDialog::checkRanges();
}

void Cg_PaymentQuery::addConditionTerms(QueryConditionBuilder &builder)
{
    // A line counts as audited when its checker is not blank. The term does not depend on any
    // field, so a dialog left empty still reads audited lines only.
    builder.add(QStringLiteral("a.Checker"), QueryCompare::NotBlank);
    // The amount range compares the standard-currency amount the report
    // shows with the number each text starts with; OK refuses one too long
    // to compare exactly, and none is ever compared as another.
    const Dialect &dialect = Session::current().DataConnect().dialect();
    // Each end is added on its own, so filling just one gives a range open at the other side.
    for (const auto &[field, op] : {std::pair{MoneyFrom, ">="}, std::pair{MoneyTo, "<="}}) {
        const QString t = text(field);
        if (t.isEmpty())
            continue;
        const std::optional<Decimal> bound = leadingExactDecimal(t);
        // Skipping the term here would silently widen the result to every amount, so building the
        // condition fails instead.
        if (!bound)
            throw std::out_of_range(outOfRangeMessage().toStdString());
        // The number travels as a bound argument, with the placeholder cast to decimal for the
        // comparison. A lower bound of 100 gives COALESCE(a.MoneyBb, a.PurReciptMoney) >= the cast
        // placeholder, with 100 in the arguments.
        builder.addRaw({kMoneyBb + QLatin1Char(' ') + QLatin1String(op) + QLatin1Char(' ') +
                            dialect.castDecimal(QStringLiteral("?")),
                        {bound->toVariant()}});
    }
}

// ---------------------------------------------------------------- total

namespace {

// The average price is a full-precision number text of at most 15
// significant digits, what SQLite's double gives; PostgreSQL's numeric
// quotient carries more.
RecordSet withFifteenDigitAverages(const RecordSet &rs)
{
    const int avg = rs.fieldIndex(u"AveragePrice");
    // Without an average column or any rows there is nothing to rewrite, and the set goes back as
    // it came.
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
    // The values form one flat list, row after row, so the column loop must stay the inner one:
    // with 9 columns, row 1 column 7 lands at 1 * 9 + 7 = 16. A null average is copied as null and
    // not read as a number.
    for (int r = 0; r < rs.recordCount(); ++r)
        for (int c = 0; c < rs.fieldCount(); ++c)
            values << (c == avg && !rs.isNull(r, c) ? QVariant(plainNumberText(rs.dec(r, c)))
                                                    : rs.at(r, c));
    RecordSet out(names, values);
    // The constructor receives only names and values, so the kinds are carried over separately,
    // the average's included although its values are now text.
    out.setFieldKinds(kinds);
    return out;
}

} // namespace

ReportWindowDesign ReceiptReport::totalDesign()
{
    using L = ListCell;
    ReportWindowDesign r = plainReportDesign("Cg_ReceiptTotalList", "采购收料统计表", "Cg_ReciptTotalQuery", kTotalCaptions);
    ListWindowDesign &d = r.list;
    // Grid and report share a code that differs from the window name, which ends in List.
    d.gridCode = d.reportCode = QStringLiteral("Cg_ReceiptTotal");
    // A row is a group and has no notice id; the supplier code stands in, and rows for several
    // materials of one supplier share it.
    d.idField = QStringLiteral("SupplierCode");
    d.source = QStringLiteral("Cg_V_PurRecipt");
    // The field names must match the columns of the grouped statement, and AveragePrice is also
    // the name withFifteenDigitAverages looks up. No order is set, because queryRows takes the
    // whole total statement from receiptTotalStatement.
    d.columns = numberedListColumns({{"SupplierCode", L::Text},
                                 {"SupplierName", L::Text},
                                 {"MNumber", L::Text},
                                 {"MName", L::Text},
                                 {"Model", L::Text},
                                 {"PurUnitName", L::Text},
                                 {"SumQuantity", L::Text},
                                 {"AveragePrice", L::NonZero},
                                 {"SumMoney", L::Text}});
    return r;
}

// ---------------------------------------------------------------- both

ReceiptReport::ReceiptReport(bool total, QWidget *parent)
    : ReportWindow(total ? totalDesign() : detailDesign(), parent), total_(total)
{
}

QStringList ReceiptReport::conditionLabelValues()
{
    if (total_)
        return totalLabelValues<Cg_ReciptTotalQuery>(queryDialog());
    // A missing dialog or one of another class gives no values at all.
    auto *q = qobject_cast<Cg_PaymentQuery *>(queryDialog());
    if (!q)
        return {};
    // For the supplier this is the name shown in the field, while the query compares the code kept
    // beside it.
    return {q->text(Cg_PaymentQuery::DateFrom), q->text(Cg_PaymentQuery::DateTo), q->text(Cg_PaymentQuery::Supplier),
            q->text(Cg_PaymentQuery::Material)};
}

QVector<ReportLine> ReceiptReport::printedHeading() const
{
    // A blank line comes first, then the captions from index 0 with one width each. The total
    // report has two more, from index 4, on a second line.
    QVector<ReportLine> lines{ReportLine{QString(), 0}, labelLine(*this, 0, {10, 20, 20, 20})};
    if (total_)
        lines.append(labelLine(*this, 4, {20, 20}));
    return lines;
}

RecordSet ReceiptReport::queryRows(Connection &conn, const QueryCondition &condition)
{
    if (!total_) {
        const QString sql = select(design(), {{QStringLiteral("PriceShown"), kPriceShown},
                                              {QStringLiteral("MoneyShown"), kMoneyShown}});
        // The select itself has no placeholders, so the condition's arguments fit as they are; a
        // placeholder added to a column expression would shift them.
        return conn.query(sql + condition.sql + QStringLiteral(" ORDER BY ") + design().order, condition.args);
    }
    const QueryCondition st = receiptTotalStatement(conn.dialect(), condition);
    return withFifteenDigitAverages(conn.query(st.sql, st.args));
}

QueryDialogDesign Cg_ReciptTotalQuery::totalQueryDesign()
{
    QueryDialogDesign d = receiptQuery(
        "Cg_ReciptTotalQuery", "采购收料统计表查询条件",
        {QStringLiteral("a.Checker"), QStringLiteral("a.PurReciptDate"), QStringLiteral("a.SupplierCode"),
         QStringLiteral("a.PurSortCode"), QStringLiteral("a.MNumber"), QStringLiteral("a.InOutClassCode"),
         QStringLiteral("a.TransferWayCode"), QStringLiteral("a.DeptCode"), QStringLiteral("a.PersonCode")});
    const QueryRange dates = receiptDates(DateFrom, DateTo, QStringLiteral("日期:"));
    d.fields = queryFields(dates, byTag(Supplier, "供应商:", "a.SupplierCode"),
                           byTag(PurSort, "采购物料分类:", "a.PurSortCode", QueryCompare::CodePrefix),
                           byTag(Material, "物料名称:", "a.MNumber"), byTag(InOutClass, "收发类别:", "a.InOutClassCode"),
                           byTag(TransferWay, "运输方式:", "a.TransferWayCode"), byTag(Department, "部门:", "a.DeptCode"),
                           byTag(Person, "业务员:", "a.PersonCode"));
    d.ranges = {dates.check()};
    return d;
}

Cg_ReciptTotalQuery::Cg_ReciptTotalQuery(QWidget *parent) : QueryDialog(totalQueryDesign(), parent)
{
    // Each page takes the run of fields between the two named, so the order of the Field enum
    // decides the page: 0 to 5 on the first, 6 to 8 on the second.
    SSTab1 = placeQueryFieldsOnPages(Frame1, {{QStringLiteral("基本条件"), DateFrom, InOutClass},
                                              {QStringLiteral("辅助条件"), TransferWay, Person}});
}

void Cg_ReciptTotalQuery::addConditionTerms(QueryConditionBuilder &builder)
{
    // Without this term, notices not yet audited would enter the sums and the average price.
    builder.add(QStringLiteral("a.Checker"), QueryCompare::NotBlank);
}

void registerReceiptReportWindows(WindowRegistry &registry)
{
    // The reports open in the workspace, while the dialogs are registered with the default
    // placement. The dialog kinds carry the same names the report designs give for their query
    // dialogs.
    registry.registerKind(Cg_PaymentListKind, [] { return new Cg_PaymentList; }, Placement::Workspace);
    registry.registerKind(Cg_PaymentQueryKind, [] { return new Cg_PaymentQuery; });
    registry.registerKind(Cg_ReceiptTotalListKind, [] { return new Cg_ReceiptTotalList; }, Placement::Workspace);
    registry.registerKind(Cg_ReciptTotalQueryKind, [] { return new Cg_ReciptTotalQuery; });
}

} // namespace ly
