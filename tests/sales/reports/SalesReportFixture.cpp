/*
 * Fills the test database with a small set of linked sales documents and turns a report statement
 * into plain text that tests can compare. SetUp writes master data first, then orders, purchases,
 * deliveries, the goods issue, invoices, their links and the write-offs. The documents refer to
 * one another by literal ids, so a changed id or amount has to be followed through the later
 * blocks and into the expected rows of the tests. rowsOf and totalsOf each run the statement
 * themselves, so both see the tables as they stand at the moment of the call.
 */
#include "sales/reports/SalesReportFixture.h"

#include "db/Decimal.h"
#include "db/RecordSet.h"
#include "sales/reports/SalesReportQuery.h"

#include <QDate>

#include <algorithm>
#include <iterator>

using namespace ly;

namespace {

// A null pointer gives an invalid QVariant, while "" gives an empty string, which is what the
// unaudited documents carry as their Checker. The literals are read as UTF-8 because many of them
// are Chinese.
QVariant v(const char *t) { return t ? QVariant(QString::fromUtf8(t)) : QVariant(); }
// Takes yyyy-MM-dd; a text in another form gives an invalid QDate without a message here.
QDate d(const char *t) { return QDate::fromString(QString::fromLatin1(t), Qt::ISODate); }

// Gives one cell the form the expected rows are written in, so that the number of decimals a
// column is stored with does not matter to a test.
QString shown(const RecordSet &rs, int row, int field)
{
    // Null and blank both become "-", so a test cannot tell them apart, but a zero stays "0". The
    // order execution test depends on that difference: 0 bought reads "0 0", nothing bought reads
    // "- -".
    if (rs.isNull(row, field))
        return QStringLiteral("-");
    const QString t = rs.text(row, field).trimmed();
    if (t.isEmpty())
        return QStringLiteral("-");
    // A text that does not parse as a number, such as FH001 or a date, is returned as it stands.
    bool ok = false;
    const Decimal n = Decimal::fromString(t, &ok);
    return ok ? n.toString() : t;
}

} // namespace

void DbSalesReports::SetUp()
{
    // The base set-up has to run first, since the lines below work on the session_ and the
    // connection that come with it.
    DbSessionTest::SetUp();
    // These go to the session. DbSalesReportQuery passes its own literal {2, 2} to the query
    // instead of reading them, so a change here does not reach its expected rows.
    session_.params.Int_AmountDecimals = 2;
    session_.params.Int_QuantityDecimals = 2;
    session_.params.Int_PriceDecimals = 2;
    // The delivery list window starts with this date in its first field and then finds just FH003,
    // so this date and FH003's have to stay equal.
    session_.ctx.Dat_BusinessDate = QDate(2024, 3, 15);
    session_.ctx.Int_AccYear = 2024;
    Connection &c = conn();
    // The pairs are gathered in a map, so a column named twice in one call would keep its last
    // value, and a column left out is not passed to the insert.
    const auto row = [&c](const char *table, std::initializer_list<std::pair<const char *, QVariant>> values) {
        QVariantMap m;
        for (const auto &[k, val] : values)
            m.insert(QString::fromLatin1(k), val);
        c.insertRow(QString::fromLatin1(table), m);
    };
    // In the documents below D1 goes with C1 and P1, and D2 with C2 and P2. A report grouped by
    // department, customer or salesperson therefore splits the figures at the same place.
    row("Gy_Department", {{"DeptCode", v("D1")}, {"DeptName", v("销售1部")}});
    row("Gy_Department", {{"DeptCode", v("D2")}, {"DeptName", v("销售2部")}});
    row("Gy_Customer", {{"CusCode", v("C1")}, {"CusName", v("客户A")}});
    row("Gy_Customer", {{"CusCode", v("C2")}, {"CusName", v("客户B")}});
    row("Gy_Person", {{"PersonCode", v("P1")}, {"PersonName", v("业务员1")}, {"DeptCode", v("D1")}});
    row("Gy_Person", {{"PersonCode", v("P2")}, {"PersonName", v("业务员2")}, {"DeptCode", v("D2")}});
    row("gy_warehouse", {{"WhCode", v("W1")}, {"WhName", v("成品库")}});
    row("Xs_SellType", {{"SellTypeCode", v("T1")}, {"SellTypeName", v("普通销售")}});
    row("gy_material", {{"MNumber", v("M1")}, {"MName", v("元件A")}, {"model", v("R0603")}, {"saleunitname", v("PCS")}});
    row("gy_material", {{"MNumber", v("M2")}, {"MName", v("元件B")}, {"model", v("C0805")}, {"saleunitname", v("PCS")}});

    // Orders.
    row("XS_OrderBillMain", {{"OrderBillMainId", 1}, {"KjYear", 2024}, {"Period", 3}, {"OrderCode", v("XS001")},
                             {"OrderDate", d("2024-03-01")}, {"ContractCode", v("HT01")}, {"CusCode", v("C1")},
                             {"SellTypeCode", v("T1")}, {"DeptCode", v("D1")}, {"PersonCode", v("P1")},
                             {"Checker", v("经理")}, {"Closer", v("")}});
    // The filled Closer is what separates this order from XS001: a search for Done orders finds
    // XS002, one for Open orders finds XS001.
    row("XS_OrderBillMain", {{"OrderBillMainId", 2}, {"KjYear", 2024}, {"Period", 3}, {"OrderCode", v("XS002")},
                             {"OrderDate", d("2024-03-10")}, {"CusCode", v("C2")}, {"SellTypeCode", v("T1")},
                             {"DeptCode", v("D2")}, {"PersonCode", v("P2")}, {"Checker", v("经理")},
                             {"Closer", v("经理")}});
    // Quantities and amounts are held as text so that they go to the insert digit for digit
    // instead of through a double.
    struct OrderLine {
        int main, sub;
        const char *ware, *qty, *whole, *cq, *cm, *ret, *iq, *im;
    };
    // XS001's first line keeps no money received: FH001, delivered from it,
    // was paid by a write-off, which posts to the delivery line alone.
    const OrderLine orderLines[] = {
        {1, 1, "M1", "100", "1000", "60", "600", "0", "40", "400"},
        {1, 2, "M1", "20", "240", "0", "0", "0", "0", "0"},
        {1, 3, "M2", "50", "500", "50", "500", "0", "40", "400"},
        {2, 1, "M1", "10", "120", "0", "0", "0", "0", "0"},
    };
    for (const OrderLine &l : orderLines)
        row("XS_OrderBillSub", {{"OrderBillMainId", l.main}, {"OrderBillSubId", l.sub}, {"WareCode", v(l.ware)},
                                {"Quantity", v(l.qty)}, {"capitalWholeMoney", v(l.whole)},
                                {"ConsignQuantity", v(l.cq)}, {"CapConsignMoney", v(l.cm)},
                                {"CapReturnMoney", v(l.ret)}, {"InvoiceQuantity", v(l.iq)},
                                {"CapInvoiceMoney", v(l.im)}});
    row("Cg_OrderFormMain", {{"OrderFormMainID", 1}, {"OrderFormNum", v("CG001")}, {"OrderFormDate", d("2024-03-02")},
                             {"OrderCode", v("XS001")}, {"Checker", v("经理")}});
    row("Cg_OrderFormSub", {{"OrderFormMainID", 1}, {"OrderFormSubID", 1}, {"MNumber", v("M1")}, {"Quantity", v("30")},
                            {"MoneyTotalBb", v("210")}, {"XsOrderBillMainId", 1}, {"XsOrderBillSubId", 1}});
    // A purchase row of zero, so that "bought 0" can be told from "no purchase row".
    row("Cg_OrderFormSub", {{"OrderFormMainID", 1}, {"OrderFormSubID", 2}, {"MNumber", v("M2")}, {"Quantity", v("0")},
                            {"MoneyTotalBb", v("0")}, {"XsOrderBillMainId", 1}, {"XsOrderBillSubId", 3}});

    // Deliveries and the return.
    struct Head {
        long long id;
        const char *code, *date;
        // The period is written next to the date and has to agree with its month, as 2 does with
        // 2024-02-20: the general ledger is asked by year and month, the lists by dates. A type of
        // 1 marks a return.
        int period, type;
        const char *dept, *cus, *person, *checker;
        // 0 means that the delivery names no order; of the rows below, FH001 alone names one.
        long long order = 0;
    };
    // FH002 lies in February to give the March ledger an opening balance. FH003 has an empty
    // checker, so it must drop out wherever audited documents are asked for.
    const Head heads[] = {
        {11, "FH001", "2024-03-05", 3, 0, "D1", "C1", "P1", "经理", 1},
        {12, "FH002", "2024-02-20", 2, 0, "D2", "C2", "P2", "经理"},
        {13, "FH003", "2024-03-15", 3, 0, "D1", "C1", "P1", ""},
        {14, "TH001", "2024-03-12", 3, 1, "D1", "C1", "P1", "经理"},
    };
    for (const Head &h : heads)
        row("Xs_ConsignBillMain", {{"ConsignBillMainID", h.id}, {"ConsignCode", v(h.code)}, {"ConsignDate", d(h.date)},
                                   {"kjyear", 2024}, {"period", h.period}, {"BillType", h.type},
                                   {"deptCode", v(h.dept)}, {"cusCode", v(h.cus)}, {"personCode", v(h.person)},
                                   {"storagecode", v("W1")}, {"SellTypeCode", v("T1")}, {"Checker", v(h.checker)},
                                   {"OrderBillMainID", h.order}});
    struct DLine {
        long long main;
        int sub;
        const char *ware, *qty, *rec, *price, *whole, *money, *tax, *cost;
        // 0 means no order line, in step with the order of 0 in the head.
        int orderLine = 0;
        const char *received = "0";
    };
    const DLine dlines[] = {
        {11, 1, "M1", "60", "60", "10", "600", "512.82", "87.18", "6", 1, "300"},
        {11, 2, "M2", "50", "40", "10", "500", "427.35", "72.65", "7", 3},
        {12, 1, "M1", "10", "10", "12", "120", "102.56", "17.44", "6.5"},
        {13, 1, "M1", "5", "0", "10", "50", "42.74", "7.26", "6"},
        {14, 1, "M1", "-5", "0", "10", "-50", "-42.74", "-7.26", "6"},
    };
    // Each main must be an id listed in heads, since the result of the search is dereferenced at
    // once.
    for (const DLine &l : dlines) {
        // Each line with its delivery's date, as the stores write it.
        const Head &h = *std::find_if(std::begin(heads), std::end(heads), [&](const Head &x) { return x.id == l.main; });
        // One price fills both unit price columns, with and without tax, so a test on these rows
        // cannot tell which of the two a report reads.
        row("Xs_ConsignBillSub", {{"ConsignBillMainID", l.main}, {"ConsignBillSubID", l.sub}, {"wareCode", v(l.ware)},
                                  {"quantity", v(l.qty)}, {"Recquantity", v(l.rec)},
                                  {"CapitalTaxUnitPrice", v(l.price)}, {"capitalUnitPrice", v(l.price)},
                                  {"capitalWhole", v(l.whole)}, {"capitalMoney", v(l.money)},
                                  {"capitalTax", v(l.tax)}, {"consultcost", v(l.cost)}, {"ConsignDate", d(h.date)},
                                  {"OrderBillSubId", l.orderLine}, {"CapReturnMoney", v(l.received)}});
    }

    // The issue of FH001.
    row("Gy_InOutMain", {{"InOutMainID", 21}, {"BillCode", v("1205")}, {"BillNum", v("CK001")},
                         {"BillDate", d("2024-03-06")}, {"kjYear", 2024}, {"Period", 3}, {"InOutFlag", 0},
                         {"RedBlueFlag", 0}, {"KFChecker", v("库管")}, {"ConsignBillID", 11},
                         {"CusCode", v("C1")}, {"DeptCode", v("D1")}});
    row("Gy_InoutSub", {{"InOutMainID", 21}, {"InOutSubID", 1}, {"MNumber", v("M1")}, {"FactIssueQuan", v("60")},
                        {"ConsignQuan", v("60")}, {"ConsignBillSubID", 1}});
    // 30 issued against 50 delivered and 40 signed for: three different quantities on one line, so
    // that a report which mixes up the three shows a wrong figure.
    row("Gy_InoutSub", {{"InOutMainID", 21}, {"InOutSubID", 2}, {"MNumber", v("M2")}, {"FactIssueQuan", v("30")},
                        {"ConsignQuan", v("30")}, {"ConsignBillSubID", 2}});

    // Invoices and their links to delivery lines.
    struct IHead {
        long long id;
        const char *code, *date;
        // The two flags together make the kind of invoice: 0/0 ordinary, 1/0 special VAT, 0/1 red
        // ordinary. The fourth pair, 1/1, is made by a window test with an update.
        int type, red;
        const char *dept, *cus, *person, *checker;
    };
    const IHead iheads[] = {
        {31, "FP001", "2024-03-08", 0, 0, "D1", "C1", "P1", "经理"},
        {32, "FP002", "2024-03-09", 1, 0, "D1", "C1", "P1", "经理"},
        {33, "FP003", "2024-03-13", 0, 1, "D1", "C1", "P1", "经理"},
        {34, "FP004", "2024-03-14", 0, 0, "D2", "C2", "P2", ""},
    };
    for (const IHead &h : iheads)
        row("Xs_InvoiceBillMain", {{"InvoiceBillMainID", h.id}, {"InvoiceCode", v(h.code)}, {"InvoiceDate", d(h.date)},
                                   {"InvoiceType", h.type}, {"ReturnFlag", h.red}, {"kjyear", 2024}, {"period", 3},
                                   {"deptCode", v(h.dept)}, {"cusCode", v(h.cus)}, {"personCode", v(h.person)},
                                   {"SellTypeCode", v("T1")}, {"Checker", v(h.checker)}});
    struct ILine {
        long long main;
        int sub;
        const char *ware, *qty, *price, *whole, *money, *tax;
    };
    const ILine ilines[] = {
        {31, 1, "M1", "40", "8.55", "400", "341.88", "58.12"}, {31, 2, "M2", "40", "8.55", "400", "341.88", "58.12"},
        {32, 1, "M1", "20", "8.55", "200", "170.94", "29.06"}, {33, 1, "M1", "-5", "8.55", "-50", "-42.74", "-7.26"},
        {34, 1, "M1", "2", "10.26", "24", "20.51", "3.49"},
    };
    // As with the deliveries, each main must be found in iheads. FP004 has a line here but no link
    // below, which is the case of an invoice without a delivery.
    for (const ILine &l : ilines) {
        // Each line keeps its invoice's number, codes and date, as the store writes them.
        const IHead &h = *std::find_if(std::begin(iheads), std::end(iheads), [&](const IHead &x) { return x.id == l.main; });
        row("Xs_InvoiceBillSub", {{"InvoiceBillMainID", l.main}, {"InvoiceBillSubID", l.sub}, {"wareCode", v(l.ware)},
                                  {"quantity", v(l.qty)}, {"capitalUnitPrice", v(l.price)},
                                  {"capitalWhole", v(l.whole)}, {"capitalMoney", v(l.money)},
                                  {"capitalTax", v(l.tax)}, {"InvoiceCode", v(h.code)}, {"deptCode", v(h.dept)},
                                  {"cusCode", v(h.cus)}, {"personCode", v(h.person)}, {"InvoiceDate", d(h.date)}});
    }
    struct Link {
        long long invoice;
        int no, line;
        long long delivery;
        int dline;
        const char *ware, *qty;
    };
    const Link links[] = {
        {31, 1, 1, 11, 1, "M1", "30"}, {31, 2, 1, 12, 1, "M1", "10"}, {31, 3, 2, 11, 2, "M2", "40"},
        {32, 1, 1, 11, 1, "M1", "20"}, {33, 1, 1, 14, 1, "M1", "-5"},
    };
    for (const Link &l : links)
        row("Xs_Invoice_Consign", {{"InvoiceBillMainID", l.invoice}, {"LinkNo", l.no}, {"InvoiceBillSubid", l.line},
                                   {"ConsignBillMainID", l.delivery}, {"ConsignBillSubID", l.dline},
                                   {"warecode", v(l.ware)}, {"Quantity", v(l.qty)}});

    // The write-off.
    row("Xs_MoneyWare", {{"MoneyWareID", 41}, {"MoneyWareCode", v("HX001")}, {"kjyear", 2024}, {"period", 3},
                         {"billtype", 1}, {"billid", 11}, {"ConsignBillSubID", 1}, {"cuscode", v("C1")},
                         {"warecode", v("M1")}, {"CapitalUsedMoney", v("300")}, {"verifierdate", d("2024-03-10")}});
    // The other half of the same write-off, with the same code and amount but no delivery line. A
    // report that added both halves would show 600 received where the tests expect 300.
    row("Xs_MoneyWare", {{"MoneyWareID", 42}, {"MoneyWareCode", v("HX001")}, {"kjyear", 2024}, {"period", 3},
                         {"billtype", 0}, {"billid", 99}, {"ConsignBillSubID", 0}, {"cuscode", v("C1")},
                         {"CapitalUsedMoney", v("300")}, {"verifierdate", d("2024-03-10")}});
}

// The rows come back in the order of the statement, so comparing the list checks the sorting too.
QStringList DbSalesReports::rowsOf(const SalesReportStatement &st)
{
    const RecordSet rs = conn().query(st.query.sql, st.query.args);
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r) {
        QStringList cells;
        // The cells give the order of the columns; the key of each pair is not used here, so the
        // texts do not show which grid column a value goes to.
        for (const auto &[key, field] : st.cells)
            cells << shown(rs, r, rs.fieldIndex(field));
        // One space parts the cells, and the tests pick cells by counting spaces. A name with a
        // space inside would shift the cells behind it.
        out << cells.join(u' ');
    }
    return out;
}

// Adds in Decimal, so the sums can be compared as exact texts without a tolerance.
QString DbSalesReports::totalsOf(const SalesReportStatement &st, const QStringList &fields)
{
    const RecordSet rs = conn().query(st.query.sql, st.query.args);
    QStringList cells;
    for (const QString &f : fields) {
        const int field = rs.fieldIndex(f);
        Decimal sum;
        // An empty cell has to add nothing: FP004 has no cost, and the ledger's expected cost is
        // 245 + 280 + 120 - 30 = 615.
        for (int r = 0; r < rs.recordCount(); ++r)
            sum += rs.dec(r, field);
        cells << sum.toString();
    }
    return cells.join(u' ');
}
