/*
 * Fills the test database with a small sales history whose sums can be checked by hand. SetUp
 * writes the code tables, then deliveries and their lines, then invoices and their lines, and last
 * the links that tie an invoiced quantity to a delivery line. Rows refer to each other by the
 * literal ids and codes used here, so an id changed in one table must be changed in the lines and
 * links too.
 */
#include "sales/reports/SalesAnalysisFixture.h"

#include <QDate>

namespace {

// Builds the column map of one row. Keys are read as Latin-1, so they must be plain ASCII column
// names; a name given twice keeps its last value.
QVariantMap m(std::initializer_list<std::pair<const char *, QVariant>> pairs)
{
    QVariantMap out;
    for (const auto &[k, v] : pairs)
        out.insert(QString::fromLatin1(k), v);
    return out;
}

QString u(const char *s) { return QString::fromUtf8(s); }

} // namespace

void SalesAnalysisDbTest::row(const char *table, const QVariantMap &values)
{
    conn().insertRow(QString::fromLatin1(table), values);
}

void SalesAnalysisDbTest::SetUp()
{
    DbTest::SetUp();
    row("Xs_AreaSet", m({{"AreaCode", "01"}, {"AreaName", u("B华东")}, {"CodeLevel", 1}, {"EndFlag", 0}}));
    // Customers hang on both levels, C1 on 0101 and C3 on its parent 01, so the prefix 01 finds
    // two customers in two different areas.
    row("Xs_AreaSet", m({{"AreaCode", "0101"}, {"AreaName", u("A上海")}, {"ParentCode", "01"}, {"CodeLevel", 2}}));
    row("Xs_AreaSet", m({{"AreaCode", "02"}, {"AreaName", u("C华南")}, {"CodeLevel", 1}}));
    row("Xs_TradeSet", m({{"TradeCode", "T1"}, {"TradeName", u("A电子")}}));
    row("Xs_TradeSet", m({{"TradeCode", "T2"}, {"TradeName", u("B汽车")}}));
    row("Xs_SellType", m({{"SellTypeCode", "S1"}, {"SellTypeName", u("普通销售")}}));
    for (const auto &[code, name] : {std::pair{"D1", "A销售一部"}, std::pair{"D2", "B销售二部"}, std::pair{"D3", "C销售三部"}})
        row("Gy_Department", m({{"DeptCode", code}, {"DeptName", u(name)}, {"CodeLevel", 1}}));
    for (const auto &[code, name] : {std::pair{"P1", "A张三"}, std::pair{"P2", "B李四"}})
        row("Gy_Person", m({{"PersonCode", code}, {"PersonName", u(name)}}));
    row("Gy_Customer", m({{"CusCode", "C1"}, {"CusName", u("A甲电子")}, {"AreaCode", "0101"}, {"TradeCode", "T1"}}));
    row("Gy_Customer", m({{"CusCode", "C2"}, {"CusName", u("B乙汽车")}, {"AreaCode", "02"}, {"TradeCode", "T2"}}));
    row("Gy_Customer", m({{"CusCode", "C3"}, {"CusName", u("C丙科技")}, {"AreaCode", "01"}, {"TradeCode", "T1"}}));
    row("gy_material", m({{"MNumber", "M1"}, {"MName", "LM358"}, {"model", "SOP8"}, {"saleunitname", "PCS"}, {"issale", 1}}));
    row("gy_material", m({{"MNumber", "M2"}, {"MName", "NE555"}, {"model", "DIP8"}, {"saleunitname", "PCS"}, {"issale", 1}}));

    // A billType of 1 marks the return. Ids run on through it: id 4 is the R1 of the header's
    // table and ids 5 to 8 are its K4 to K7, while ConsignCode is K with the id.
    struct Delivery {
        int id;
        QDate date;
        const char *customer, *dept, *person;
        int billType;
        bool audited;
    };
    // 03-01 and 03-31 are the first and last day of March, 02-29 the last day before it, so a
    // range that loses or gains a day at either end changes the sums. Id 3 has no Checker; if it
    // counted, C1's March deliveries would rise from 170 to 1170.
    for (const Delivery &d : {Delivery{1, {2024, 3, 1}, "C1", "D1", "P1", 0, true},
                              Delivery{2, {2024, 3, 10}, "C2", "D2", "P2", 0, true},
                              Delivery{3, {2024, 3, 5}, "C1", "D1", "P1", 0, false},
                              Delivery{4, {2024, 3, 12}, "C1", "D1", "P1", 1, true},
                              Delivery{5, {2024, 2, 15}, "C3", "D1", "P1", 0, true},
                              Delivery{6, {2024, 3, 31}, "C3", "D1", "P1", 0, true},
                              Delivery{7, {2024, 2, 29}, "C2", "D2", "P2", 0, true},
                              Delivery{8, {2024, 2, 20}, "C3", "D3", "P1", 0, true}})
        row("Xs_ConsignBillMain",
            m({{"ConsignBillMainID", d.id}, {"ConsignCode", QStringLiteral("K%1").arg(d.id)}, {"ConsignDate", d.date},
               {"kjyear", d.date.year()}, {"period", d.date.month()}, {"BillType", d.billType}, {"SellTypeCode", "S1"},
               {"cusCode", d.customer}, {"deptCode", d.dept}, {"personCode", d.person},
               {"Checker", d.audited ? u("张经理") : QString()}}));
    struct Line {
        int main, sub;
        const char *ware, *quantity, *money, *whole, *cost;
    };
    for (const Line &l : {Line{1, 1, "M1", "10", "100", "113", "6"}, Line{1, 2, "M2", "5", "50", "56.5", "4"},
                          Line{1, 3, "M1", "4", "40", "45.2", "8"}, Line{2, 1, "M1", "20", "200", "226", "7"},
                          Line{3, 1, "M1", "100", "1000", "1130", "6"}, Line{4, 1, "M1", "-2", "-20", "-22.6", "6"},
                          Line{5, 1, "M2", "4", "40", "45.2", "4"}, Line{6, 1, "M1", "1", "10", "11.3", "6"},
                          Line{7, 1, "M2", "1", "10", "10", "4"}, Line{8, 1, "M2", "3", "30", "33.9", "4"}}) {
        QVariantMap v = m({{"ConsignBillMainID", l.main}, {"ConsignBillSubID", l.sub}, {"wareCode", l.ware},
                           {"quantity", l.quantity}, {"consignMoney", l.money}, {"capitalMoney", l.money},
                           {"wholeMoney", l.whole}, {"capitalWhole", l.whole}, {"consultcost", l.cost}});
        if (l.main == 4) {
            v.insert(QStringLiteral("SourceConsignMainID"), 1);
            v.insert(QStringLiteral("SourceConsignSubID"), 1);
        }
        row("Xs_ConsignBillSub", v);
    }

    // red goes to ReturnFlag, voided fills InvalideMaker. Counting the unaudited invoice 5 or the
    // voided 6 would turn C2's 226 with tax into 1225 or 726.
    struct Invoice {
        int id, type, red;
        QDate date;
        const char *customer, *dept, *person;
        bool audited, voided;
    };
    for (const Invoice &i : {Invoice{1, 1, 0, {2024, 3, 15}, "C1", "D1", "P1", true, false},
                             Invoice{2, 0, 0, {2024, 3, 20}, "C1", "D1", "P1", true, false},
                             Invoice{3, 0, 1, {2024, 3, 22}, "C1", "D1", "P1", true, false},
                             Invoice{4, 0, 0, {2024, 3, 18}, "C2", "D2", "P2", true, false},
                             Invoice{5, 0, 0, {2024, 3, 18}, "C2", "D2", "P2", false, false},
                             Invoice{6, 0, 0, {2024, 3, 18}, "C2", "D2", "P2", true, true}})
        row("Xs_InvoiceBillMain",
            m({{"InvoiceBillMainID", i.id}, {"InvoiceCode", QStringLiteral("V%1").arg(i.id)}, {"InvoiceType", i.type},
               {"ReturnFlag", i.red}, {"InvoiceDate", i.date}, {"kjyear", 2024}, {"period", 3}, {"cusCode", i.customer},
               {"SellTypeCode", "S1"}, {"deptCode", i.dept}, {"personCode", i.person},
               {"Checker", i.audited ? u("张经理") : QString()}, {"InvalideMaker", i.voided ? u("张经理") : QString()}}));
    // Each invoice has a single line of M1 numbered 1, the number that the links below repeat.
    struct InvLine {
        int main;
        const char *quantity, *money, *tax, *whole;
    };
    for (const InvLine &l : {InvLine{1, "8", "80", "10.4", "90.4"}, InvLine{2, "4", "40", "5.2", "45.2"},
                             InvLine{3, "-2", "-20", "-2.6", "-22.6"}, InvLine{4, "20", "200", "26", "226"},
                             InvLine{5, "1", "999", "0", "999"}, InvLine{6, "5", "500", "0", "500"}})
        row("Xs_InvoiceBillSub", m({{"InvoiceBillMainID", l.main}, {"InvoiceBillSubID", 1}, {"wareCode", "M1"},
                                    {"quantity", l.quantity}, {"InvoiceMoney", l.money}, {"capitalMoney", l.money},
                                    {"taxMoney", l.tax}, {"capitalTax", l.tax}, {"wholeMoney", l.whole},
                                    {"capitalWhole", l.whole}}));
    struct Link {
        int invoice, link, delivery, deliveryLine;
        const char *quantity, *money;
    };
    for (const Link &l : {Link{1, 1, 1, 1, "5", "56.5"}, Link{1, 2, 1, 3, "3", "33.9"}, Link{2, 1, 1, 1, "4", "45.2"},
                          Link{3, 1, 4, 1, "-2", "-22.6"}, Link{4, 1, 2, 1, "20", "226"}, Link{5, 1, 2, 1, "1", "999"},
                          Link{6, 1, 2, 1, "5", "500"}})
        row("Xs_Invoice_Consign", m({{"InvoiceBillMainID", l.invoice}, {"LinkNo", l.link}, {"InvoiceBillSubid", 1},
                                     {"ConsignBillMainID", l.delivery}, {"ConsignBillSubID", l.deliveryLine},
                                     {"warecode", "M1"}, {"Quantity", l.quantity}, {"Money", l.money},
                                     {"CapMoney", l.money}}));
}
