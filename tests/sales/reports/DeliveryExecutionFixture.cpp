/*
 * Loads the data that the delivery execution tests start from: two-decimal account settings, a
 * business date, master records, and four deliveries with five lines. After the base class set-up,
 * the session values are changed and the rows are inserted directly, master data first, then
 * headers, then lines. Headers and lines stand in two constant arrays joined by the delivery id.
 * The expected texts in the tests are worked out from these figures, so a changed figure here
 * changes sums there too.
 */
#include "sales/reports/DeliveryExecutionFixture.h"

#include <QDate>

#include <algorithm>
#include <iterator>

using namespace ly;

namespace {

// A null pointer in dept, cus, person, wh or sellType stands for a delivery without that code. The
// columns code and date go through the plain text conversion and must be set.
struct Header {
    long long id;
    const char *code, *date, *dept, *cus, *person, *wh, *sellType;
};

// Quantities and amounts are text, so a figure such as 120.10 reaches the insert without passing
// through a binary double.
struct Line {
    long long main;
    int sub;
    const char *ware, *quantity, *received, *invoiced, *whole, *paid, *invoicedMoney;
    int settled;
};

// Keeps a missing code apart from an empty one: nullptr gives an invalid QVariant, while "" would
// give an empty string. The conditions for lines without a code rest on FH003 and FH004 being
// stored this way.
QVariant code(const char *c) { return c ? QVariant(QString::fromUtf8(c)) : QVariant(); }

} // namespace

void DbDeliveryExecution::SetUp()
{
    DbSessionTest::SetUp();
    session_.params.Int_AmountDecimals = 2;
    session_.params.Int_QuantityDecimals = 2;
    session_.params.Int_PriceDecimals = 2;
    // Five days after the last delivery, 2024-04-10, so a report that starts from the business
    // date finds nothing until its from date is cleared.
    session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
    Connection &c = conn();
    const auto row = [&c](const char *table, std::initializer_list<std::pair<const char *, QVariant>> values) {
        QVariantMap m;
        for (const auto &[k, v] : values)
            m.insert(QString::fromLatin1(k), v);
        c.insertRow(QString::fromLatin1(table), m);
    };
    const auto s = [](const char *t) { return QString::fromUtf8(t); };
    row("Gy_Department", {{"DeptCode", s("D1")}, {"DeptName", s("销售一部")}});
    row("Gy_Department", {{"DeptCode", s("D2")}, {"DeptName", s("销售二部")}});
    row("Xs_AreaSet", {{"AreaCode", s("A1")}, {"AreaName", s("华南")}});
    row("Xs_AreaSet", {{"AreaCode", s("A2")}, {"AreaName", s("华北")}});
    row("Gy_Customer", {{"CusCode", s("C1")}, {"CusName", s("华强电子")}, {"AreaCode", s("A1")}});
    row("Gy_Customer", {{"CusCode", s("C2")}, {"CusName", s("中兴通讯")}, {"AreaCode", s("A2")}});
    // AreaCode is left out of the insert, which makes C3 the customer for the area condition
    // without a code.
    row("Gy_Customer", {{"CusCode", s("C3")}, {"CusName", s("无地区客户")}});
    row("Gy_Person", {{"PersonCode", s("P1")}, {"PersonName", s("李丽")}});
    row("Gy_Person", {{"PersonCode", s("P2")}, {"PersonName", s("王强")}});
    row("gy_warehouse", {{"WhCode", s("W1")}, {"WhName", s("成品库")}});
    row("gy_warehouse", {{"WhCode", s("W2")}, {"WhName", s("备件库")}});
    row("Xs_SellType", {{"SellTypeCode", s("T1")}, {"SellTypeName", s("普通销售")}});
    row("gy_material", {{"MNumber", s("M1")}, {"MName", s("电阻")}, {"model", s("0603")}, {"caizhi", s("a")},
                        {"saleunitname", s("PCS")}});
    // Differs from M1 in code and caizhi only, so a summary grouped by the shown texts would
    // wrongly merge 120 and 50 into 170.
    row("gy_material", {{"MNumber", s("M2")}, {"MName", s("电阻")}, {"model", s("0603")}, {"caizhi", s("b")},
                        {"saleunitname", s("PCS")}});
    row("gy_material", {{"MNumber", s("M3")}, {"MName", s("电容")}, {"model", s("0805")}, {"saleunitname", s("PCS")}});

    const Header headers[] = {
        {11, "FH001", "2024-03-05", "D1", "C1", "P1", "W1", "T1"},
        {12, "FH002", "2024-03-20", "D2", "C2", "P2", "W2", "T1"},
        {13, "FH003", "2024-04-02", "D1", "C2", "P1", "W2", nullptr},
        {14, "FH004", "2024-04-10", nullptr, "C3", "P2", "W2", nullptr},
    };
    for (const Header &h : headers)
        row("Xs_ConsignBillMain", {{"ConsignBillMainID", h.id}, {"ConsignCode", s(h.code)},
                                   {"ConsignDate", QDate::fromString(s(h.date), Qt::ISODate)}, {"BillType", 0},
                                   {"deptCode", code(h.dept)}, {"cusCode", code(h.cus)}, {"personCode", code(h.person)},
                                   {"storagecode", code(h.wh)}, {"SellTypeCode", code(h.sellType)},
                                   {"Checker", s("张经理")}});
    const Line lines[] = {
        {11, 1, "M1", "100", "60", "40", "1000", "300", "400", 0},
        {11, 2, "M2", "50", "50", "50", "500.50", "500.50", "500.50", 1},
        {12, 1, "M3", "10", "0", "0", "200", "0", "0", 0},
        {13, 1, "M1", "20", "20", "10", "240.25", "100", "120.10", 2},
        {14, 1, "M3", "5", "5", "5", "100", "100", "100", 1},
    };
    for (const Line &l : lines) {
        // Each line with its delivery's date, as the stores write it.
        const Header &h = *std::find_if(std::begin(headers), std::end(headers), [&](const Header &x) { return x.id == l.main; });
        row("Xs_ConsignBillSub", {{"ConsignBillMainID", l.main}, {"ConsignBillSubID", l.sub}, {"wareCode", s(l.ware)},
                                  {"quantity", s(l.quantity)}, {"Recquantity", s(l.received)},
                                  {"InvQuantity", s(l.invoiced)}, {"capitalWhole", s(l.whole)},
                                  {"CapReturnMoney", s(l.paid)}, {"CapInvoiceMoney", s(l.invoicedMoney)},
                                  {"settleallflag", l.settled}, {"ConsignDate", QDate::fromString(s(h.date), Qt::ISODate)}});
    }
}
