/*
 * Fills the database with one small purchasing history before a test body runs, so that expected
 * figures can be worked out by hand. SetUp lets the base fixture prepare itself, registers the
 * analysis procedures, then inserts master data, invoices, notices, orders and requests for
 * quotation. The rows travel as column maps built by m() and handed to the connection by row().
 * Document heads and their lines are tied together by the ids written here, so an id changed in
 * one table must change in the other.
 */
#include "purchasing/reports/PurchaseAnalysisFixture.h"

#include "app/AdminSteps.h"
#include "purchasing/reports/PurchaseAnalyses.h"

#include <QDate>

namespace {

// Names are read as Latin-1, which suits plain ASCII column names but would garble Chinese text. A
// name given twice keeps its last value, because insert replaces the earlier one.
QVariantMap m(std::initializer_list<std::pair<const char *, QVariant>> pairs)
{
    QVariantMap out;
    for (const auto &[k, v] : pairs)
        out.insert(QString::fromLatin1(k), v);
    return out;
}

// A day outside 1 to 31 gives an invalid QDate, not a date in the neighbouring month.
QDate march(int day) { return QDate(2024, 3, day); }

} // namespace

void PurchaseAnalysisDbTest::row(const char *table, const QVariantMap &values)
{
    conn().insertRow(QString::fromLatin1(table), values);
}

void PurchaseAnalysisDbTest::SetUp()
{
    DbTest::SetUp();
    ly::registerPurchaseAnalysisProcedures();
    for (const auto &[code, name] : {std::pair{"S1", "艾睿电子"}, std::pair{"S2", "大联大"}})
        row("Gy_Supplier", m({{"SupplierCode", code}, {"SupplierName", QString::fromUtf8(name)}}));
    for (const auto &[code, name] : {std::pair{"D1", "采购一部"}, std::pair{"D2", "采购二部"}})
        row("Gy_Department", m({{"DeptCode", code}, {"DeptName", QString::fromUtf8(name)}, {"CodeLevel", 1}}));
    for (const auto &[code, name] : {std::pair{"B1", "王采购"}, std::pair{"B2", "李采购"}})
        row("Gy_Person", m({{"PersonCode", code}, {"PersonName", QString::fromUtf8(name)}}));
    // Class 0101 hangs under 01 both by ParentCode and by its code prefix, and M1 is filed under
    // 0101, not 01. A filter on 01 therefore finds M1 only if subclasses are included.
    row("Cg_PurSort", m({{"PurSortCode", "01"}, {"PurSortName", QStringLiteral("集成电路")}, {"CodeLevel", 1}, {"EndFlag", 0}}));
    row("Cg_PurSort", m({{"PurSortCode", "0101"}, {"PurSortName", QStringLiteral("运放")}, {"ParentCode", "01"}, {"CodeLevel", 2}}));
    row("Cg_PurSort", m({{"PurSortCode", "02"}, {"PurSortName", QStringLiteral("被动元件")}, {"CodeLevel", 1}}));
    row("Cg_PurSort", m({{"PurSortCode", "03"}, {"PurSortName", QStringLiteral("费用")}, {"CodeLevel", 1}}));
    // Figures are passed as text, so no binary floating-point value is involved here. The
    // reference cost of 11 meets 13 audited pieces in the material price test: 13 * 11 = 143.
    row("gy_material", m({{"MNumber", "M1"}, {"MName", "LM358"}, {"model", "SOP8"}, {"purunitname", "PCS"},
                          {"pursortcode", "0101"}, {"consultcost", "11"}}));
    row("gy_material", m({{"MNumber", "M2"}, {"MName", "NE555"}, {"model", "DIP8"}, {"purunitname", "PCS"},
                          {"pursortcode", "02"}}));
    row("gy_material", m({{"MNumber", "C1"}, {"MName", QStringLiteral("运费")}, {"pursortcode", "03"}, {"ischarge", 1}}));

    // An empty checker leaves the invoice unaudited, and red is stored as InvoiceKind. A null
    // currency is passed on as an empty QVariant, not as an empty string.
    struct Inv {
        int id;
        int day;
        const char *supplier, *dept, *person, *currency;
        int red;
        const char *checker;
    };
    ly::ensureStandardCurrency(conn());
    // Rate 7 agrees with invoice I2, whose line has 10 in dollars and 70 in the standard currency.
    // Both amounts are typed in by hand below, so a new rate here would not recompute them.
    row("Gy_ForeignCurrency", m({{"ForeignCurrCode", "USD"}, {"ForeignCurrName", QStringLiteral("美元")},
                                 {"AccRate", "7"}, {"ConvertFlag", 0}, {"i_id", 2}}));
    for (const Inv &i : {Inv{1, 5, "S1", "D1", "B1", "RMB", 0, "张经理"}, Inv{2, 10, "S2", "D1", "B2", "USD", 0, "张经理"},
                         Inv{3, 15, "S1", "D1", "B1", "RMB", 1, "张经理"}, Inv{4, 12, "S2", "D1", "B2", "RMB", 0, ""},
                         Inv{5, 20, "S2", "D2", "B2", nullptr, 0, "张经理"}, Inv{6, 21, "S2", "D2", "B2", "RMB", 1, "张经理"}})
        row("Cg_InvoiceMain", m({{"InvoiceMainID", i.id}, {"InvoiceNum", QStringLiteral("I%1").arg(i.id)},
                                 {"InvoiceDate", march(i.day)}, {"SupplierCode", i.supplier}, {"DeptCode", i.dept},
                                 {"PersonCode", i.person}, {"InvoiceKind", i.red}, {"PeriodStarFlag", 0},
                                 {"ForeignCurrCode", i.currency ? QVariant(QString::fromLatin1(i.currency)) : QVariant()},
                                 {"Checker", QString::fromUtf8(i.checker)}}));
    struct Line {
        int invoice, line;
        const char *material;
        int charge;
        const char *quantity, *yb, *bb, *distributed;
    };
    // Audited M1 lines sum to 10 + 5 - 2 = 13 pieces and 100 + 70 - 20 = 150 in MoneyBb; M2 gives
    // 4 + 3 - 3 = 4 pieces and 40 + 30 - 6 = 64. With 5 for C1 the total is 219, the divisor of
    // the unfiltered money shares. Counting the unaudited 1000 of I4 would upset all of these.
    for (const Line &l : {Line{1, 1, "M1", 0, "10", "100", "100", "6"}, Line{1, 2, "M2", 0, "4", "40", "40", nullptr},
                          Line{1, 3, "C1", 1, "1", "5", "5", nullptr}, Line{2, 1, "M1", 0, "5", "10", "70", nullptr},
                          Line{3, 1, "M1", 0, "-2", "-20", "-20", nullptr}, Line{4, 1, "M1", 0, "100", "1000", "1000", nullptr},
                          Line{5, 1, "M2", 0, "3", "30", "30", nullptr}, Line{6, 1, "M2", 0, "-3", "-6", "-6", nullptr}}) {
        QVariantMap v = m({{"InvoiceMainID", l.invoice}, {"InvoiceSubID", l.line}, {"Mnumber", l.material},
                           {"IsCharge", l.charge}, {"Quantity", l.quantity}, {"MoneyYb", l.yb}, {"MoneyBb", l.bb}});
        // The key is left out altogether when there is no charge to record, so the inserted row
        // does not name the column. The single 6 on I1 turns the M1 cost of 150 into 156.
        if (l.distributed)
            v.insert(QStringLiteral("DistributeCharge"), l.distributed);
        row("Cg_InvoiceSub", v);
    }

    struct Notice {
        int id;
        int day;
        const char *bill, *supplier, *dept, *person, *checker;
    };
    for (const Notice &n : {Notice{1, 3, "1104", "S1", "D1", "B1", "张经理"}, Notice{2, 4, "1104", "S2", "D2", "B2", "张经理"},
                            Notice{3, 6, "1105", "S1", "D1", "B1", "张经理"}, Notice{4, 7, "1104", "S1", "D1", "B1", ""}})
        row("Cg_PurReciptMain", m({{"PurReciptMainID", n.id}, {"PurReciptNum", QStringLiteral("R%1").arg(n.id)},
                                   {"PurReciptDate", march(n.day)}, {"BillCode", n.bill}, {"SupplierCode", n.supplier},
                                   {"DeptCode", n.dept}, {"PersonCode", n.person}, {"Checker", QString::fromUtf8(n.checker)}}));
    struct NoticeLine {
        int notice, line;
        const char *material, *quantity, *money;
    };
    // A return carries its minus sign in the line itself, so plain addition nets it off: S1 has 10
    // - 1 = 9 pieces of M1 for 100 - 10 = 90.
    for (const NoticeLine &l : {NoticeLine{1, 1, "M1", "10", "100"}, NoticeLine{1, 2, "M2", "4", "40"},
                                NoticeLine{2, 1, "M1", "6", "84"}, NoticeLine{3, 1, "M1", "-1", "-10"},
                                NoticeLine{4, 1, "M1", "500", "5000"}})
        row("Cg_PurReciptSub", m({{"PurReciptMainID", l.notice}, {"PurReciptSubID", l.line}, {"MNumber", l.material},
                                  {"Quantity", l.quantity}, {"PurReciptMoney", l.money}}));

    row("Cg_OrderType", m({{"OrderTypeCode", "01"}, {"OrderTypeName", QStringLiteral("普通采购")}}));
    row("Cg_OrderType", m({{"OrderTypeCode", "02"}, {"OrderTypeName", QStringLiteral("紧急采购")}}));
    // Head and line share one struct because an order here has a single line, inserted with
    // OrderFormSubID 1. An empty closer leaves the order open.
    struct Order {
        int id, day;
        const char *supplier, *type, *checker, *closer, *material, *quantity, *money;
    };
    // O2 is both the closed order and the one of type 02, so those two filters select the same
    // row. O4 has zero quantity and money, which exercises a division without a divisor.
    for (const Order &o : {Order{1, 1, "S1", "01", "张经理", "", "M1", "3", "10"},
                           Order{2, 2, "S2", "02", "张经理", "张经理", "M1", "7", "90"},
                           Order{3, 2, "S1", "01", "", "", "M1", "100", "1000"},
                           Order{4, 3, "S2", "01", "张经理", "", "M2", "0", "0"}}) {
        row("Cg_OrderFormMain", m({{"OrderFormMainID", o.id}, {"OrderFormNum", QStringLiteral("O%1").arg(o.id)},
                                   {"OrderFormDate", march(o.day)}, {"SupplierCode", o.supplier},
                                   {"OrderTypeCode", o.type}, {"Checker", QString::fromUtf8(o.checker)},
                                   {"CloseMan", QString::fromUtf8(o.closer)}}));
        row("Cg_OrderFormSub", m({{"OrderFormMainID", o.id}, {"OrderFormSubID", 1}, {"MNumber", o.material},
                                  {"Quantity", o.quantity}, {"MoneyTotalBb", o.money}}));
    }

    struct Ask {
        int id, day;
        const char *supplier;
    };
    // The numbers share the beginning XJ00, which lets a test ask for part of a number and expect
    // no match.
    for (const Ask &a : {Ask{1, 1, "S1"}, Ask{2, 2, "S2"}, Ask{3, 5, "S1"}})
        row("Cg_AskPriceMain", m({{"AskPriceMainID", a.id}, {"AskPriceNum", QStringLiteral("XJ00%1").arg(a.id)},
                                  {"AskPriceDate", march(a.day)}, {"SupplierCode", a.supplier}}));
    struct AskLine {
        int ask, line;
        const char *material, *price;
    };
    // M1 is quoted at 10, 12 and 14, so its average is 12 and its lowest price 10. For M2 the zero
    // stands for no price, which leaves 5 as both figures.
    for (const AskLine &l : {AskLine{1, 1, "M1", "10"}, AskLine{2, 1, "M1", "12"}, AskLine{2, 2, "M2", "0"},
                             AskLine{3, 1, "M1", "14"}, AskLine{3, 2, "M2", "5"}})
        row("Cg_AskPriceSub", m({{"AskPriceMainID", l.ask}, {"AskPriceSubID", l.line}, {"MNumber", l.material},
                                 {"Price", l.price}, {"Quantity", "100"}, {"GiveDate", march(20)}}));
}
