/*
 * Fills the test database with one connected purchase history, writing master data, orders,
 * notices and invoices straight into the tables through row(). The documents stand in small struct
 * tables that loops turn into rows; a null pointer, a 0 or a false there leaves a column out or
 * blank. The notice and invoice arrays have names because they are read again at the end, where
 * the audited documents run through the posting procedures under one transaction. Rows refer to
 * each other by number, so a changed id must be followed through the later tables.
 */
#include "purchasing/reports/PurchaseReportFixture.h"

#include "purchasing/invoices/PurchaseInvoiceProcs.h"
#include "purchasing/notices/ReceiptNoticeProc.h"

#include "db/Connection.h"
#include "db/Decimal.h"

#include <QDate>

namespace {

// Turns a braced list of column and value pairs into the map that row() takes, so that a table row
// can be written as one expression. A column named twice keeps the later value, since insert()
// replaces the earlier entry, and the map holds the columns sorted by name, not in the order
// written.
QVariantMap m(std::initializer_list<std::pair<const char *, QVariant>> pairs)
{
    QVariantMap out;
    for (const auto &[k, v] : pairs)
        out.insert(QString::fromLatin1(k), v);
    return out;
}

QDate march(int day) { return QDate(2024, 3, day); }

// The Chinese names are narrow literals holding UTF-8 bytes. Read as Latin-1, the way m() reads
// its keys, each byte would turn into a character of its own.
QString utf8(const char *s) { return QString::fromUtf8(s); }

} // namespace

// Inserts one row by table and column name without going through the classes that save and audit
// documents, which is why SetUp has to post the audited ones itself at its end.
void PurchaseReportDbTest::row(const char *table, const QVariantMap &values)
{
    conn().insertRow(QString::fromLatin1(table), values);
}

void PurchaseReportDbTest::SetUp()
{
    // The base fixture goes first because row() works through the conn() inherited from it.
    DbSessionTest::SetUp();
    for (const auto &[code, name] : {std::pair{"S1", "艾睿电子"}, std::pair{"S2", "大联大"}})
        row("Gy_Supplier", m({{"SupplierCode", code}, {"SupplierName", utf8(name)}}));
    for (const auto &[code, name] : {std::pair{"D1", "采购一部"}, std::pair{"D2", "采购二部"}})
        row("Gy_Department", m({{"DeptCode", code}, {"DeptName", utf8(name)}, {"CodeLevel", 1}}));
    for (const auto &[code, name] : {std::pair{"B1", "王采购"}, std::pair{"B2", "李采购"}})
        row("Gy_Person", m({{"PersonCode", code}, {"PersonName", utf8(name)}}));
    // Class 01 is the parent and 0101 its child on level 2. M1 hangs on the child and no material
    // on 01 itself, so M1 belongs to 01 through ParentCode alone.
    row("Cg_PurSort", m({{"PurSortCode", "01"}, {"PurSortName", utf8("集成电路")}, {"CodeLevel", 1}, {"EndFlag", 0}}));
    row("Cg_PurSort", m({{"PurSortCode", "0101"}, {"PurSortName", utf8("运放")}, {"ParentCode", "01"}, {"CodeLevel", 2}}));
    row("Cg_PurSort", m({{"PurSortCode", "02"}, {"PurSortName", utf8("被动元件")}, {"CodeLevel", 1}}));
    row("Cg_PurSort", m({{"PurSortCode", "03"}, {"PurSortName", utf8("费用")}, {"CodeLevel", 1}}));
    row("gy_material", m({{"MNumber", "M1"}, {"MName", "LM358"}, {"model", "SOP8"}, {"purunitname", "PCS"},
                          {"pursortcode", "0101"}, {"PurInvCon1", 1}, {"PurInvCon2", 1}}));
    row("gy_material", m({{"MNumber", "M2"}, {"MName", "NE555"}, {"model", "DIP8"}, {"purunitname", "PCS"},
                          {"pursortcode", "02"}, {"PurInvCon1", 1}, {"PurInvCon2", 1}}));
    // The charge items are marked by ischarge and have no model or purchase unit, unlike M1 and
    // M2. Their invoice lines repeat the mark in IsCharge, so the two have to agree.
    row("gy_material", m({{"MNumber", "C1"}, {"MName", utf8("运费")}, {"pursortcode", "03"}, {"ischarge", 1}}));
    row("gy_material", m({{"MNumber", "C2"}, {"MName", utf8("保险费")}, {"pursortcode", "03"}, {"ischarge", 1}}));
    // Rates, like the quantities and amounts further down, are handed over as text, so a figure
    // such as 6.8 or 10.2 does not pass through a binary double on its way to the insert.
    for (const auto &[code, name, rate] : {std::tuple{"RMB", "人民币", "1"}, std::tuple{"USD", "美元", "7"}})
        row("Gy_ForeignCurrency", m({{"ForeignCurrCode", code}, {"ForeignCurrName", utf8(name)}, {"AccRate", rate},
                                     {"ConvertFlag", 0}}));
    row("Cg_OrderType", m({{"OrderTypeCode", "01"}, {"OrderTypeName", utf8("普通采购")}}));
    row("Cg_OrderType", m({{"OrderTypeCode", "02"}, {"OrderTypeName", utf8("紧急采购")}}));

    // Checker tells an audited document from an unaudited one: it gets this name when the audited
    // flag is true and a null string otherwise.
    const QString boss = utf8("张经理");
    struct Order {
        int id, day;
        const char *supplier, *dept, *person, *type, *currency, *rate;
        bool audited;
    };
    for (const Order &o : {Order{1, 1, "S1", "D1", "B1", "01", "RMB", "1", true},
                           Order{2, 2, "S2", "D2", "B2", "02", "USD", "7", true},
                           Order{3, 3, "S1", nullptr, nullptr, "01", "RMB", "1", true},
                           Order{4, 4, "S1", "D1", "B1", "01", "RMB", "1", false}}) {
        QVariantMap v = m({{"OrderFormMainID", o.id}, {"OrderFormNum", QStringLiteral("O%1").arg(o.id)},
                           {"OrderFormDate", march(o.day)}, {"SupplierCode", o.supplier}, {"OrderTypeCode", o.type},
                           {"ForeignCurrCode", o.currency}, {"AccRate", o.rate}, {"Checker", o.audited ? boss : QString()}});
        // O3 has neither department nor buyer, so its row does not name these two columns at all.
        // The other pointers of an Order go into the row unchecked and have to be set.
        if (o.dept)
            v.insert(QStringLiteral("DeptCode"), o.dept);
        if (o.person)
            v.insert(QStringLiteral("PersonCode"), o.person);
        row("Cg_OrderFormMain", v);
    }
    struct OrderLine {
        int order, line;
        const char *material, *quantity, *money;
    };
    for (const OrderLine &l : {OrderLine{1, 1, "M1", "10", "100"}, OrderLine{1, 2, "M2", "4", "40"},
                               OrderLine{2, 1, "M1", "5", "70"}, OrderLine{3, 1, "M2", "2", "20"},
                               OrderLine{4, 1, "M1", "100", "1000"}})
        row("Cg_OrderFormSub", m({{"OrderFormMainID", l.order}, {"OrderFormSubID", l.line}, {"MNumber", l.material},
                                  {"Quantity", l.quantity}, {"MoneyTotalBb", l.money}}));

    struct Notice {
        int id, day, order;
        const char *bill;
        bool audited;
    };
    // BillCode 1105 stands on the return R2 and 1104 on the receipts. R4 gets its rows like the
    // others, but the posting loop at the end passes over it.
    const Notice notices[] = {{1, 5, 1, "1104", true}, {2, 6, 1, "1105", true}, {3, 7, 2, "1104", true},
                              {4, 8, 1, "1104", false}};
    for (const Notice &n : notices)
        row("Cg_PurReciptMain", m({{"PurReciptMainID", n.id}, {"PurReciptNum", QStringLiteral("R%1").arg(n.id)},
                                   {"PurReciptDate", march(n.day)}, {"BillCode", n.bill}, {"OrderFormMainID", n.order},
                                   {"OrderFormNum", QStringLiteral("O%1").arg(n.order)},
                                   {"Checker", n.audited ? boss : QString()}}));
    struct NoticeLine {
        int notice, line, orderLine;
        const char *material, *quantity, *money;
    };
    for (const NoticeLine &l : {NoticeLine{1, 1, 1, "M1", "8", "80"}, NoticeLine{1, 2, 2, "M2", "4", "40"},
                                NoticeLine{2, 1, 1, "M1", "-2", "-20"}, NoticeLine{3, 1, 1, "M1", "5", "10"},
                                NoticeLine{4, 1, 1, "M1", "1", "10"}})
        row("Cg_PurReciptSub", m({{"PurReciptMainID", l.notice}, {"PurReciptSubID", l.line}, {"MNumber", l.material},
                                  {"Quantity", l.quantity}, {"PurReciptMoney", l.money}, {"OrderFormSubID", l.orderLine}}));

    // sort is 0 for an ordinary invoice and 1 for a VAT one; red is 1 for a red invoice, whose
    // lines have negative quantities and amounts; order is 0 when the invoice belongs to no order.
    struct Invoice {
        int id, day;
        const char *supplier, *dept, *person, *currency, *rate;
        int sort, red, order;
        bool audited, settled;
    };
    // The ids have to run 1, 2, 3 and on in array order, because the line loop below finds an
    // invoice's order at index id - 1.
    const Invoice invoices[] = {{1, 10, "S1", "D1", "B1", "RMB", "1", 0, 0, 1, true, true},
                                {2, 12, "S2", "D2", "B2", "USD", "7", 1, 0, 2, true, false},
                                {3, 15, "S1", "D1", "B1", "RMB", "1", 0, 1, 1, true, false},
                                {4, 16, "S1", "D1", "B1", "RMB", "1", 0, 0, 0, false, false},
                                {5, 18, "S2", "D2", "B2", "USD", "6.8", 1, 0, 0, true, false}};
    for (const Invoice &i : invoices) {
        QVariantMap v = m({{"InvoiceMainID", i.id}, {"InvoiceNum", QStringLiteral("I%1").arg(i.id)},
                           {"InvoiceNumZs", QStringLiteral("ZS%1").arg(i.id)}, {"InvoiceDate", march(i.day)},
                           {"SupplierCode", i.supplier}, {"DeptCode", i.dept}, {"PersonCode", i.person},
                           {"ForeignCurrCode", i.currency}, {"AccRate", i.rate}, {"InvoiceSort", i.sort},
                           {"InvoiceKind", i.red}, {"PeriodStarFlag", 0}, {"Maker", utf8("李会计")},
                           {"Checker", i.audited ? boss : QString()}});
        // I4 and I5 have no order, so both order columns stay out of their rows.
        if (i.order) {
            v.insert(QStringLiteral("OrderFormMainID"), i.order);
            v.insert(QStringLiteral("OrderFormNum"), QStringLiteral("O%1").arg(i.order));
        }
        if (i.settled)
            v.insert(QStringLiteral("BanlanceDate"), march(20));
        row("Cg_InvoiceMain", v);
    }
    struct InvoiceLine {
        int invoice, line;
        const char *material;
        int charge, orderLine;
        const char *quantity, *money, *tax, *total;
    };
    // The total is written out, not computed, so a change to money or tax has to be carried into
    // it: 60 + 10.2 = 70.2. I1 names the charge C1 on two lines, 5 and 3, which makes 8 for that
    // item on one invoice.
    for (const InvoiceLine &l :
         {InvoiceLine{1, 1, "M1", 0, 1, "6", "60", "10.2", "70.2"}, InvoiceLine{1, 2, "M2", 0, 2, "3", "30", "5.1", "35.1"},
          InvoiceLine{1, 3, "C1", 1, 0, "1", "5", "0", "5"}, InvoiceLine{1, 4, "C1", 1, 0, "1", "3", "0", "3"},
          InvoiceLine{2, 1, "M1", 0, 1, "5", "70", "11.9", "81.9"}, InvoiceLine{2, 2, "C2", 1, 0, "1", "2", "0", "2"},
          InvoiceLine{3, 1, "M1", 0, 1, "-1", "-10", "-1.7", "-11.7"},
          InvoiceLine{3, 2, "M2", 0, 2, "-3", "-30", "-5.1", "-35.1"},
          InvoiceLine{4, 1, "M1", 0, 0, "100", "1000", "0", "1000"}, InvoiceLine{4, 2, "C1", 1, 0, "1", "50", "0", "50"},
          InvoiceLine{5, 1, "M1", 0, 0, "2", "13.6", "2", "15.6"}}) {
        QVariantMap v = m({{"InvoiceMainID", l.invoice}, {"InvoiceSubID", l.line}, {"Mnumber", l.material},
                           {"IsCharge", l.charge}, {"Quantity", l.quantity}, {"MoneyBb", l.money},
                           {"TaxMoneyBb", l.tax}, {"TotalMoneyBb", l.total}});
        // Charge lines and the lines of invoices without an order have 0 here and stay unlinked,
        // even where the invoice itself names an order, as with C1 on I1.
        if (l.orderLine) {
            v.insert(QStringLiteral("OrderFormMainID"), invoices[l.invoice - 1].order);
            v.insert(QStringLiteral("OrderFormSubID"), l.orderLine);
        }
        // The price is money divided by quantity, kept to 4 places: 13.6 / 2 = 6.8. On a red line
        // both are negative and the price comes out positive, as -30 / -3 = 10. A zero quantity
        // would divide by zero, so such a line gets no price.
        if (!ly::Decimal::fromString(QString::fromLatin1(l.quantity)).isZero())
            v.insert(QStringLiteral("PriceBb"),
                     (ly::Decimal::fromString(QString::fromLatin1(l.money)) / ly::Decimal::fromString(QString::fromLatin1(l.quantity)))
                         .rounded(4)
                         .toVariant());
        row("Cg_InvoiceSub", v);
    }

    // The audited notices and invoices post to their orders as their audits do.
    ly::Transaction t(conn());
    for (const Notice &n : notices)
        if (n.audited)
            ly::Cg_sp_PurReciptAssociateOrderForm(conn(), {n.id});
    // An invoice needs both a checker and an order to be posted, which leaves I1, I2 and I3: I4 is
    // unaudited, and I5 is audited but has no order to post to.
    for (const Invoice &i : invoices)
        if (i.audited && i.order)
            ly::Cg_sp_InvoiceAssociateOrderFormAndSupplier(conn(), {i.id});
    t.commit();
}
