// What one period costs after five years: an account set whose calendar
// starts in 2021, every stock month closed from 2021.01 to 2025.12 and
// 2026.01 the first open one, with two warehouses of 1,000 batch keys (200
// materials in 5 batches) carried through every month of both ledgers
// (122,000 stock and 24,400 material ledger rows), 40 warehouse documents of
// 50 lines a month (126,000 lines up to 2026.03), 500 purchase invoices of 4
// lines a month (every second one settled the month after) with a snapshot
// of what was in transit at 2026.01, and 200 deliveries and 200 invoices of
// 4 lines a month, each invoice line drawn from its delivery line. Each
// report of 2026 (the stock summary, the batch summary and a stock ledger
// page of warehouse 01 for 2026.02-2026.03, the goods in transit balance of
// 2026.02-2026.03, the sales detail ledger of 2026.03; the stock summary
// and the ledger page read as their windows read them, in a snapshot on a
// reader of the account set) and the month-end close of warehouse 01 for
// 2026.01 against the key-range statement: what
// the engine reads for the same question through the conditions
// `KjYear = ? AND Period BETWEEN ? AND ?` (or the dates) on the base tables,
// read to the end; the ledger page's side finds the page's keys first, as
// the ledger does for every page. And the stock summary, the stock ledger
// page and the month-end close themselves against the same report or close
// in an account set made the same way with one closed year (2025) before
// 2026. Taken in pairs on the same engine.
//
// And the cash sale's audit among 1,000,000 delivery lines (250,000 audited
// deliveries of 4 lines): the statements with which the audit marks the
// delivery lines settled and the delivery paid, as the audit sent them
// (taken from one audit by the statement trace), against the keyed update
// of those rows by their keys.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "StockBenchSupport.h"
#include "app/AdminSteps.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/SnapshotRead.h"
#include "purchasing/closing/InTransitBalance.h"
#include "sales/invoices/InvoiceKind.h"
#include "sales/invoices/InvoicePosting.h"
#include "sales/reports/SalesReportQuery.h"
#include "warehouse/books/BatchSummary.h"
#include "warehouse/closing/MonthEndClose.h"
#include "warehouse/books/StockLedger.h"
#include "warehouse/posting/StockProcedures.h"
#include "warehouse/books/StockSummaries.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>

namespace {

namespace bench = ly::bench;

// How far back an account set's history goes: its calendar from firstYear,
// every stock month closed up to 2025.12 and 2026.01 the first open one.
struct History {
    // The year must not be later than 2026. Month indexes everywhere count from January of this
    // year as 0, so 2026.01 has the index closed(): 60 for kFiveYears and 12 for kOneYear.
    int firstYear;
    int closed() const { return (2026 - firstYear) * 12; } // the closed months
    // Ledger rows run to index closed() inclusive: 61 months after five years, 13 after one. The
    // last month carries its start quantities and no movements, since 2026.01 is still open.
    int ledger() const { return closed() + 1; }             // with 2026.01's start rows
    // Documents and invoices go two months past the first open one, so 63 months after five years
    // and 15 after one. The reports of 2026.02-2026.03 find their lines in those last two.
    int documents() const { return closed() + 3; }          // up to 2026.03
};
constexpr History kFiveYears{2021}, kOneYear{2025};
constexpr int kMaterials = 200;
constexpr int kBatches = 5;
// The number of (material, batch) pairs in one warehouse. fillStock splits a key number 0 to 999
// back into its pair: key / 5 + 1 is the material, key % 5 the batch, so 919 is material 184 with
// batch B4.
constexpr int kKeys = kMaterials * kBatches;
// fillStock uses a document's number within the month plus one as its day, here 1 to 20. A value
// above 28 would give dates that February does not have.
constexpr int kDocumentsPerMonth = 20; // per warehouse
constexpr int kLinesPerDocument = 50;
constexpr int kInvoicesPerMonth = 500;
constexpr int kSalesPerMonth = 200;
// Shared by purchase invoices, deliveries and sales invoices, and by the deliveries of the cash
// audit. The keyed update in BM_CashAudit writes the four line numbers out, so it has to change
// together with this.
constexpr int kLines = 4;
constexpr int kScreenRows = 41; // the rows a list's grid shows at once

bench::Times &historyTimes()
{
    // Made on first use and kept to the end of the run: BM_History puts its pairs in here, and
    // printHistoryRatios reads them after the benchmarks are done.
    static bench::Times times;
    return times;
}

void run(QSqlQuery &q, const QString &sql)
{
    // A failed exec only returns false, so it is turned into an exception here; otherwise the
    // fixture would go on with missing rows. The SQL is cut to 300 characters to keep the message
    // readable.
    if (!q.exec(sql))
        throw std::runtime_error((q.lastError().text() + QStringLiteral(": ") + sql.left(300)).toStdString());
}

// SQL of period index `k` (0: the history's first month): its year, its
// period, one of its days.
QString yearOf(const History &h, const QString &k)
{
    // The division is integer division on both engines: with 2021 as the first year, index 61
    // gives 2021 + 5 = 2026. The brackets around k matter because callers pass sums such as "(i -
    // 1) / 500 + 1", which would otherwise bind wrongly to the division.
    return QStringLiteral("(%1 + (").arg(h.firstYear) + k + QStringLiteral(") / 12)");
}
// The month within the year, 1 to 12: index 61 gives 61 % 12 + 1 = 2, so together with yearOf it
// is 2026.02.
QString periodOf(const QString &k) { return QStringLiteral("((") + k + QStringLiteral(") % 12 + 1)"); }
QString dayOf(bool pg, const History &h, const QString &k, const QString &day)
{
    // PostgreSQL gets a real date, SQLite the text YYYY-MM-DD, which sorts and compares like a
    // date because its parts have fixed widths. That SQLite text has percent signs directly before
    // digits, which QString::arg could take for place markers, so callers join this piece with +
    // and call arg() only on the pieces around it.
    return pg ? QStringLiteral("make_date(") + yearOf(h, k) + QStringLiteral(", ") + periodOf(k) + QStringLiteral(", ") +
                    day + QStringLiteral(")")
              : QStringLiteral("printf('%04d-%02d-%02d', ") + yearOf(h, k) + QStringLiteral(", ") + periodOf(k) +
                    QStringLiteral(", ") + day + QStringLiteral(")");
}
// Material n's code as stockMaterial writes it.
QString materialOf(bool pg, const QString &n)
{
    // Gives M0001 for 1 on both engines. As with dayOf, the SQLite form holds a percent sign
    // before digits and must stay out of any string that arg() is called on.
    return pg ? QStringLiteral("'M' || lpad(CAST(") + n + QStringLiteral(" AS text), 4, '0')")
              : QStringLiteral("printf('M%04d', ") + n + QStringLiteral(")");
}

// Writes the warehouse side from the numbers in bench_n: both ledgers, then document heads, then
// their lines. Each INSERT works its columns out from the row number i alone, so the same history
// gives the same rows on both engines. bench_n must hold at least as many numbers as the largest
// of these tables has rows.
void fillStock(QSqlQuery &q, bool pg, const History &h)
{
    run(q, QStringLiteral("INSERT INTO gy_warehouse (WhCode, WhName) VALUES ('02', '二号库')"));
    run(q, QStringLiteral("INSERT INTO gy_material (MNumber, MName, MNameInitials, model, primaryunitname, purunitname, "
                          "saleunitname) SELECT ") +
               materialOf(pg, QStringLiteral("i")) +
               QStringLiteral(", 'PART' || i, 'PART' || i, 'SOP8', 'PCS', 'PCS', 'PCS' FROM bench_n WHERE i <= ") +
               QString::number(kMaterials));
    // Row i of a ledger: period x / (2 * keys), warehouse, key.
    const QString k = QStringLiteral("(i - 1) / %1").arg(2 * kKeys);
    // The remainder sign is written with a space after it throughout, so that arg() does not
    // mistake it for a place marker. Example for the ledger: i = 3001 gives month 3000 / 2000 = 1,
    // warehouse 3000 / 1000 % 2 = 1 and so '02', and key 3000 % 1000 = 0.
    const QString wh = QStringLiteral("CASE WHEN (i - 1) / %1 % 2 = 0 THEN '01' ELSE '02' END").arg(kKeys);
    // Bracketed because it is put in front of a further / and % below; key 0 becomes M0001 with
    // batch B0.
    const QString key = QStringLiteral("((i - 1) % %1)").arg(kKeys);
    // A closed month receives 10 and issues 10, so every month can start with the same 100 and the
    // carry from one month to the next adds up. The row of 2026.01 (month index equal to closed())
    // gets zeros instead, as that month has not been closed yet.
    run(q, QStringLiteral("INSERT INTO KF_Ledger (WhCode, KjYear, Period, MNumber, MArea, BatchNum, StartQuan, ReceiptQuan, "
                          "IssueQuan) SELECT ") +
               wh + QStringLiteral(", ") + yearOf(h, k) + QStringLiteral(", ") + periodOf(k) + QStringLiteral(", ") +
               materialOf(pg, key + QStringLiteral(" / %1 + 1").arg(kBatches)) +
               QStringLiteral(", '', 'B' || (%1 % %2), 100, CASE WHEN %3 < %4 THEN 10 ELSE 0 END, "
                              "CASE WHEN %3 < %4 THEN 10 ELSE 0 END FROM bench_n WHERE i <= %5")
                   .arg(key)
                   .arg(kBatches)
                   .arg(k)
                   .arg(h.closed())
                   .arg(h.ledger() * 2 * kKeys));
    // The material ledger is laid out in the same way without batches: 400 rows a month, the first
    // 200 for warehouse 01. Its start quantity of 500 is the five batches of 100 taken together.
    const QString mk = QStringLiteral("(i - 1) / %1").arg(2 * kMaterials);
    const QString mwh = QStringLiteral("CASE WHEN (i - 1) / %1 % 2 = 0 THEN '01' ELSE '02' END").arg(kMaterials);
    run(q, QStringLiteral("INSERT INTO KF_MateLedger (WhCode, KjYear, Period, MNumber, MArea, StartQuan, ReceiptQuan, "
                          "IssueQuan) SELECT ") +
               mwh + QStringLiteral(", ") + yearOf(h, mk) + QStringLiteral(", ") + periodOf(mk) + QStringLiteral(", ") +
               materialOf(pg, QStringLiteral("(i - 1) % %1 + 1").arg(kMaterials)) +
               QStringLiteral(", '', 500, CASE WHEN %1 < %2 THEN 10 ELSE 0 END, CASE WHEN %1 < %2 THEN 10 ELSE 0 END "
                              "FROM bench_n WHERE i <= %3")
                   .arg(mk)
                   .arg(h.closed())
                   .arg(h.ledger() * 2 * kMaterials));
    // Document i: period, warehouse, number j within the month; its kind
    // by j: a purchase receipt, a sales issue, a material receipt, a material issue.
    const QString dk = QStringLiteral("(i - 1) / %1").arg(2 * kDocumentsPerMonth);
    // Documents come 40 to a month, the first 20 for warehouse 01. Document 25 has month index 24
    // / 40 = 0, warehouse 24 / 20 % 2 = 1 and so '02', and number j = 4, which makes it a '1201'
    // dated the 5th.
    const QString dwh =
        QStringLiteral("CASE WHEN (i - 1) / %1 % 2 = 0 THEN '01' ELSE '02' END").arg(kDocumentsPerMonth);
    const QString j = QStringLiteral("((i - 1) % %1)").arg(kDocumentsPerMonth);
    // Even j receive and odd j issue; the InOutFlag below and the receipt test for the lines both
    // rest on that. '1212' is not among the codes in kMoving, so a quarter of the documents stay
    // out of the stock reports. They count as the receipts of the material ledger in the close.
    const QString code = QStringLiteral("CASE %1 % 4 WHEN 0 THEN '1201' WHEN 1 THEN '1205' WHEN 2 THEN '1212' "
                                        "ELSE '1204' END")
                             .arg(j);
    // Documents of the closed months are written with CheckFlag 1, those from 2026.01 on with 0.
    // This leaves the month-end close 20 documents of warehouse 01 to mark.
    run(q, QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, BillDate, kjYear, Period, WhCode, "
                          "InOutFlag, KFChecker, CheckFlag) SELECT i, ") +
               code + QStringLiteral(", 'D' || i, ") + dayOf(pg, h, dk, j + QStringLiteral(" + 1")) + QStringLiteral(", ") +
               yearOf(h, dk) + QStringLiteral(", ") + periodOf(dk) + QStringLiteral(", ") + dwh +
               QStringLiteral(", CASE WHEN %1 % 2 = 0 THEN 1 ELSE 0 END, '张仓管', CASE WHEN %2 < %3 THEN 1 ELSE 0 END "
                              "FROM bench_n WHERE i <= %4")
                   .arg(j, dk)
                   .arg(h.closed())
                   .arg(h.documents() * 2 * kDocumentsPerMonth));
    const QString doc = QStringLiteral("((i - 1) / %1 + 1)").arg(kLinesPerDocument);
    // Finds the document's j again from its number and tests whether it is even. It has to agree
    // with the code and InOutFlag of the head, or a receipt would carry issue quantities.
    const QString receipt = QStringLiteral("((%1 - 1) % %2 % 2 = 0)").arg(doc).arg(kDocumentsPerMonth);
    const QString lineKey = QStringLiteral("((i * 7919) % %1)").arg(kKeys);
    // One of the two quantities is zero and the other at least 1, by the kind of the document. The
    // remainders of 9 and 7 make the quantities vary from line to line.
    run(q, QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, BatchNum, FactReceiptQuan, "
                          "FactIssueQuan) SELECT %1, (i - 1) % %2 + 1, ")
                   .arg(doc)
                   .arg(kLinesPerDocument) +
               materialOf(pg, lineKey + QStringLiteral(" / %1 + 1").arg(kBatches)) +
               QStringLiteral(", 'B' || (%1 % %2), CASE WHEN %3 THEN 1 + i % 9 ELSE 0 END, "
                              "CASE WHEN %3 THEN 0 ELSE 1 + i % 7 END FROM bench_n WHERE i <= %4")
                   .arg(lineKey)
                   .arg(kBatches)
                   .arg(receipt)
                   .arg(h.documents() * 2 * kDocumentsPerMonth * kLinesPerDocument));
}

// Writes the purchase side: suppliers, invoices with their settlement, lines, and the opening
// snapshot. With 500 invoices of 4 lines over 63 months it needs 126,000 numbers in bench_n, as
// many as the warehouse lines do.
void fillPurchases(QSqlQuery &q, bool pg, const History &h)
{
    // Makes S101 to S200, the range both the invoices (101 + i % 100) and the snapshot rows draw
    // their supplier codes from.
    run(q, QStringLiteral("INSERT INTO Gy_Supplier (SupplierCode, SupplierName) SELECT 'S' || (100 + i), '供应商' || i "
                          "FROM bench_n WHERE i <= 100"));
    // Invoice i of period (i - 1) / 500; every second one settled the period after.
    const QString k = QStringLiteral("(i - 1) / %1").arg(kInvoicesPerMonth);
    // The month after k, also across a year's end: invoice 6000 lies in month index 11, which is
    // 2021.12, and index 12 makes its settlement 2022.01.
    const QString next = k + QStringLiteral(" + 1");
    // Odd invoices get NULL in both BanlanKjYear and BanlanPeriod, because the CASE has no ELSE. A
    // comparison with a year or period then leaves them out, which is what keeps them in transit.
    // The day stays within 1 to 28 so that it exists in every month.
    run(q, QStringLiteral("INSERT INTO Cg_InvoiceMain (InvoiceMainID, InvoiceNum, InvoiceDate, SupplierCode, KjYear, "
                          "Period, PeriodStarFlag, Checker, BanlanKjYear, BanlanPeriod) SELECT i, 'I' || (1000000 + i), ") +
               dayOf(pg, h, k, QStringLiteral("1 + i % 28")) + QStringLiteral(", 'S' || (101 + i % 100), ") + yearOf(h, k) +
               QStringLiteral(", ") + periodOf(k) + QStringLiteral(", 0, '张经理', CASE WHEN i % 2 = 0 THEN ") +
               yearOf(h, next) + QStringLiteral(" END, CASE WHEN i % 2 = 0 THEN ") + periodOf(next) +
               QStringLiteral(" END FROM bench_n WHERE i <= %1").arg(h.documents() * kInvoicesPerMonth));
    // One settlement head serves for all the settled invoices; the relation rows below point to
    // it.
    run(q, QStringLiteral("INSERT INTO Kf_BalanceMain (BalanceMainId, BillNum) VALUES (1, 'JS1')"));
    // Relations are written for the even invoices, the same ones that got a settlement month
    // above. kSettledBy asks for both facts, so the two conditions have to stay alike.
    run(q, QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, InOutSubId) "
                          "SELECT 1, i, 0, 0 FROM bench_n WHERE i <= %1 AND i % 2 = 0")
               .arg(h.documents() * kInvoicesPerMonth));
    const QString invoice = QStringLiteral("((i - 1) / %1 + 1)").arg(kLines);
    // Within one invoice the first term of the material formula is fixed and i moves by one, so
    // its four lines have four different materials. The amount is 11.3 for each unit, the price
    // the snapshot uses as well: 3 units for 33.9.
    run(q, QStringLiteral("INSERT INTO Cg_InvoiceSub (InvoiceMainID, InvoiceSubID, Mnumber, Quantity, TotalMoneyBb, "
                          "DistributeCharge, InreasonWasteQuan, NotinreasonWasteQuan, NotinreasonWasteMoney) "
                          "SELECT %1, (i - 1) % %2 + 1, ")
                   .arg(invoice)
                   .arg(kLines) +
               materialOf(pg, QStringLiteral("(%1 * 7 + i) % %2 + 1").arg(invoice).arg(kMaterials)) +
               QStringLiteral(", 1 + i % 7, 11.3 * (1 + i % 7), 0.5, 0.01, 0, 0.02 FROM bench_n WHERE i <= %1")
                   .arg(h.documents() * kInvoicesPerMonth * kLines));
    // What was in transit at the opening of 2026.01: one row per supplier
    // and material of its first 20.
    run(q, QStringLiteral("INSERT INTO Cg_Account (Kjyear, Period, SupplierCode, MNumber, StartWayQuan, StartWayMoney) "
                          "SELECT 2026, 1, 'S' || (100 + (i - 1) / 20 + 1), ") +
               materialOf(pg, QStringLiteral("(i - 1) % 20 + 1")) + QStringLiteral(", 3, 33.9 FROM bench_n WHERE i <= 2000"));
}

// Writes the sales side so that invoice n draws on delivery n, line by line. Both heads take date,
// customer and department from the same formulas, and the lines of both use the same material
// formula, so a link's two ends agree.
void fillSales(QSqlQuery &q, bool pg, const History &h)
{
    // Makes C100 to C199, matching the 100 + i % 100 used in the heads and again in the invoice
    // lines.
    run(q, QStringLiteral("INSERT INTO Gy_Customer (CusCode, CusName) SELECT 'C' || (99 + i), '客户' || i FROM bench_n "
                          "WHERE i <= 100"));
    // D1 to D5, matching 1 + i % 5 in the heads.
    run(q, QStringLiteral("INSERT INTO Gy_Department (DeptCode, DeptName) SELECT 'D' || i, '部门' || i FROM bench_n "
                          "WHERE i <= 5"));
    const QString k = QStringLiteral("(i - 1) / %1").arg(kSalesPerMonth);
    // The common end of both head INSERTs; with 63 months it stops at 12,600 deliveries and as
    // many invoices.
    const QString heads = QStringLiteral(" FROM bench_n WHERE i <= %1").arg(h.documents() * kSalesPerMonth);
    run(q, QStringLiteral("INSERT INTO Xs_ConsignBillMain (ConsignBillMainID, ConsignCode, ConsignDate, kjyear, period, "
                          "BillType, cusCode, deptCode, storagecode, Checker) SELECT i, 'FH' || (1000000 + i), ") +
               dayOf(pg, h, k, QStringLiteral("1 + i % 28")) + QStringLiteral(", ") + yearOf(h, k) + QStringLiteral(", ") +
               periodOf(k) + QStringLiteral(", 0, 'C' || (100 + i % 100), 'D' || (1 + i % 5), NULL, '张经理'") + heads);
    // The document that line i belongs to, used as the key of the delivery, the invoice and the
    // link alike.
    const QString doc = QStringLiteral("((i - 1) / %1 + 1)").arg(kLines);
    const QString lines = QStringLiteral(" FROM bench_n WHERE i <= %1").arg(h.documents() * kSalesPerMonth * kLines);
    // Only the first 50 materials are sold, in turn. The cost in consultcost varies with i, so the
    // cost worked out in the sales detail ledger differs between lines.
    run(q, QStringLiteral("INSERT INTO Xs_ConsignBillSub (ConsignBillMainID, ConsignBillSubID, ConsignCode, wareCode, "
                          "quantity, Recquantity, CapitalTaxUnitPrice, capitalWhole, capitalMoney, consultcost) "
                          "SELECT %1, (i - 1) % %2 + 1, 'FH' || (1000000 + %1), ")
                   .arg(doc)
                   .arg(kLines) +
               materialOf(pg, QStringLiteral("(i - 1) % 50 + 1")) +
               QStringLiteral(", 100, 60, 10.5, 1050, 897.44, 6.25 + i % 7") + lines);
    run(q, QStringLiteral("INSERT INTO Xs_InvoiceBillMain (InvoiceBillMainID, InvoiceCode, InvoiceDate, InvoiceType, "
                          "ReturnFlag, kjyear, period, cusCode, deptCode, Checker) SELECT i, 'FP' || (1000000 + i), ") +
               dayOf(pg, h, k, QStringLiteral("1 + i % 28")) + QStringLiteral(", i % 2, 0, ") + yearOf(h, k) +
               QStringLiteral(", ") + periodOf(k) + QStringLiteral(", 'C' || (100 + i % 100), 'D' || (1 + i % 5), '张经理'") +
               heads);
    // Each line with its invoice's codes and date, as the store writes them.
    run(q, QStringLiteral("INSERT INTO Xs_InvoiceBillSub (InvoiceBillMainID, InvoiceBillSubID, InvoiceCode, wareCode, "
                          "quantity, capitalUnitPrice, capitalMoney, capitalTax, capitalWhole, cusCode, deptCode, "
                          "InvoiceDate) SELECT %1, (i - 1) % %2 + 1, 'FP' || (1000000 + %1), ")
                   .arg(doc)
                   .arg(kLines) +
               materialOf(pg, QStringLiteral("(i - 1) % 50 + 1")) +
               QStringLiteral(", 40 + i % 3, 8.97, 358.97, 61.03, 420, 'C' || (100 + %1 % 100), 'D' || (1 + %1 % 5), ")
                   .arg(doc) +
               dayOf(pg, h, QStringLiteral("(%1 - 1) / %2").arg(doc).arg(kSalesPerMonth),
                     QStringLiteral("1 + %1 % 28").arg(doc)) +
               lines);
    run(q, QStringLiteral("INSERT INTO Xs_Invoice_Consign (InvoiceBillMainID, LinkNo, InvoiceBillSubid, ConsignBillMainID, "
                          "ConsignBillSubID, warecode, Quantity) SELECT %1, (i - 1) % %2 + 1, (i - 1) % %2 + 1, %1, "
                          "(i - 1) % %2 + 1, ")
                   .arg(doc)
                   .arg(kLines) +
               materialOf(pg, QStringLiteral("(i - 1) % 50 + 1")) + QStringLiteral(", 40 + i % 3") + lines);
}

// Builds one account set. The calendar and the account set's start come first, then the closed
// flags, then the rows. The calendar loop asks for 2021, 2023 and 2025 and not for 2026 itself, so
// it depends on a call covering the following year too. The rows then rely on bench_n, which is
// gone again at the end.
void fill(ly::Session &s, const History &h)
{
    QElapsedTimer t;
    t.start();
    ly::Connection &c = s.DataConnect();
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    ly::registerWarehouseProcedures();
    s.ctx.Int_AccYear = 2026;
    s.params.Int_QuantityDecimals = 2;
    s.params.Int_AmountDecimals = 2;
    // The calendar from the history's first year (its first period the
    // account set's start).
    for (int year = h.firstYear; year <= 2026; year += 2)
        ly::ensureAccountingCalendar(c, year);
    bench::startStockAccountSet(c, QStringLiteral("成品库"));
    {
        // The start of the stock system and the closed months are set together, so the account set
        // cannot be left with one and not the other.
        ly::Transaction tx(c);
        c.execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'KF' AND ItemCode = 'KFInit'"));
        // Marks the months before 2026 closed for both stock and purchasing, which leaves 2026.01
        // as the first open month. reopen() later clears kfjzbz for 2026 and leaves these years
        // alone.
        c.execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1, cgjzbz = 1 WHERE KjYear < 2026"));
        tx.commit();
    }
    // The same connection throughout, because a temporary table can be seen only by the connection
    // that made it.
    QSqlQuery q(c.rawDatabase());
    // The row count of the largest tables: 63 * 2 * 20 * 50 = 126,000 warehouse lines, and as many
    // purchase invoice lines. The INSERTs select WHERE i <= their own count, so a table that
    // outgrows this number would be cut short without an error.
    const int most = h.documents() * 2 * kDocumentsPerMonth * kLinesPerDocument;
    run(q, QStringLiteral("CREATE TEMPORARY TABLE bench_n (i INTEGER NOT NULL)"));
    run(q, QStringLiteral("INSERT INTO bench_n (i) VALUES (1)"));
    // Doubles the table each round by adding n to the numbers already there: 1, then 1-2, 1-4,
    // 1-8. For 126,000 this takes 17 statements, and the WHERE trims the last round so that the
    // numbers stop exactly at most, without gaps or duplicates.
    for (int n = 1; n < most; n *= 2)
        run(q, QStringLiteral("INSERT INTO bench_n (i) SELECT i + %1 FROM bench_n WHERE i + %1 <= %2").arg(n).arg(most));
    fillStock(q, pg, h);
    fillPurchases(q, pg, h);
    fillSales(q, pg, h);
    run(q, QStringLiteral("DROP TABLE bench_n"));
    // Gives the planner statistics of the filled tables; run before them, or left out, it would
    // let both sides of a pair be planned without knowing the table sizes.
    run(q, QStringLiteral("ANALYZE"));
    std::fprintf(stderr, "history fixture on %s made in %.1f s\n", pg ? "postgresql" : "sqlite",
                 double(t.nsecsElapsed()) / 1e9);
}

bench::BenchAccountSets &historySets()
{
    // Kept in a static so that BM_History and printHistoryRatios work on the same sets; the latter
    // closes them.
    static bench::BenchAccountSets sets(QStringLiteral("historybench"), "history",
                                        [](ly::Session &s) { fill(s, kFiveYears); });
    return sets;
}

// The same months of 2026 after one closed year, for what the five years
// before them cost.
bench::BenchAccountSets &oneYearSets()
{
    // Here closed() is 12, so there are 13 ledger months and 15 document months. The months of
    // 2026 hold as many rows as after five years, but the quantities differ: the row numbers are
    // 96,000 lower, which is no multiple of 9 or 7. Comparisons between the two histories can
    // therefore count rows but not add them up.
    static bench::BenchAccountSets sets(QStringLiteral("historyoneyear"), "history of one year",
                                        [](ly::Session &s) { fill(s, kOneYear); });
    return sets;
}

// The names under which BM_History files its times. printHistoryRatios looks them up with the same
// name and the same two side labels, so a label changed in one place has to be changed in the
// other.
const char *const kSummary = "history stock-summary";
const char *const kBatch = "history batch-summary";
const char *const kLedger = "history stock-ledger-page";
const char *const kLedgerGrowth = "history stock-ledger-page-growth";
const char *const kInTransit = "history goods-in-transit";
const char *const kSummaryGrowth = "history stock-summary-growth";
const char *const kClose = "history month-end-close";
const char *const kCloseGrowth = "history month-end-close-growth";
const char *const kSalesLedger = "history sales-detail-ledger";
const char *const kSalesListGrowth = "history sales-detail-first-screen-growth";

// Runs as a Qt post routine, when the application object is destroyed and the benchmarks are over.
// The ratios are printed before the account sets are closed. If no history benchmark ran, the
// calls below make the two set objects just to close them.
void printHistoryRatios()
{
    bench::printRatio(historyTimes(), kSummary, "summary", "key-range", 2);
    bench::printRatio(historyTimes(), kSummaryGrowth, "5 years", "1 year", 1.3);
    bench::printRatio(historyTimes(), kBatch, "summary", "key-range", 2);
    bench::printRatio(historyTimes(), kLedger, "page", "key-range", 2);
    bench::printRatio(historyTimes(), kLedgerGrowth, "5 years", "1 year", 1.3);
    bench::printRatio(historyTimes(), kInTransit, "balance", "key-range", 2);
    bench::printRatio(historyTimes(), kClose, "close", "key-range", 2);
    bench::printRatio(historyTimes(), kCloseGrowth, "5 years", "1 year", 1.3);
    bench::printRatio(historyTimes(), kSalesLedger, "report", "key-range", 2);
    bench::printRatio(historyTimes(), kSalesListGrowth, "5 years", "1 year", 1.3);
    // Pushes the ratios out before the closing starts, so they are not held back in the buffer or
    // mixed up with later messages.
    std::fflush(stdout);
    historySets().close();
    oneYearSets().close();
}

using bench::seconds;

// The stock codes that move stock, and those of them that receive.
const QString kMoving = QStringLiteral("('1201', '1202', '1203', '1204', '1205', '1206')");
// The aliases m (head) and s (line) are what the statements below rely on. These strings are built
// at program start in the order they stand in the file, so this one and kMoving have to stay above
// the statements made from them.
const QString kLinesOf = QStringLiteral("FROM Gy_InOutMain m JOIN Gy_InoutSub s ON s.InOutMainID = m.InOutMainID ");

// The summary of warehouse 01 for 2026.02-2026.03 by material: 2026.01's
// start rows, what 2026.01 moved and what the range moved by class.
const QString kSummaryKeyRange = QStringLiteral(
    "SELECT t.MNumber, g.MName, g.model, g.primaryunitname, t.InOutClassCode, SUM(t.q), SUM(t.r), SUM(t.i) FROM ("
    "SELECT MNumber, '' AS InOutClassCode, StartQuan AS q, 0 AS r, 0 AS i FROM KF_Ledger "
    "WHERE WhCode = '01' AND KjYear = 2026 AND Period = 1 "
    "UNION ALL SELECT s.MNumber, '', s.FactReceiptQuan - s.FactIssueQuan, 0, 0 ") +
    kLinesOf +
    QStringLiteral("WHERE m.WhCode = '01' AND m.kjYear = 2026 AND m.Period = 1 AND m.BillCode IN ") + kMoving +
    QStringLiteral(" UNION ALL SELECT s.MNumber, COALESCE(m.InOutClassCode, ''), 0, s.FactReceiptQuan, s.FactIssueQuan ") +
    kLinesOf +
    QStringLiteral("WHERE m.WhCode = '01' AND m.kjYear = 2026 AND m.Period BETWEEN 2 AND 3 AND m.BillCode IN ") + kMoving +
    QStringLiteral(") t LEFT JOIN gy_material g ON g.MNumber = t.MNumber GROUP BY t.MNumber, g.MName, g.model, "
                   "g.primaryunitname, t.InOutClassCode ORDER BY t.MNumber, t.InOutClassCode");

// The batch summary likewise, by batch and material.
const QString kBatchKeyRange = QStringLiteral(
    "SELECT t.BatchNum, t.MNumber, g.MName, g.model, g.primaryunitname, SUM(t.q), SUM(t.r), SUM(t.i) FROM ("
    "SELECT BatchNum, MNumber, StartQuan AS q, 0 AS r, 0 AS i FROM KF_Ledger "
    "WHERE WhCode = '01' AND KjYear = 2026 AND Period = 1 AND BatchNum <> '' "
    "UNION ALL SELECT s.BatchNum, s.MNumber, CASE WHEN m.Period = 1 THEN s.FactReceiptQuan - s.FactIssueQuan ELSE 0 END, "
    "CASE WHEN m.Period > 1 THEN s.FactReceiptQuan ELSE 0 END, CASE WHEN m.Period > 1 THEN s.FactIssueQuan ELSE 0 END ") +
    kLinesOf +
    QStringLiteral("WHERE m.WhCode = '01' AND m.kjYear = 2026 AND m.Period BETWEEN 1 AND 3 AND s.BatchNum <> '' "
                   "AND m.BillCode IN ") +
    kMoving +
    QStringLiteral(") t LEFT JOIN gy_material g ON g.MNumber = t.MNumber GROUP BY t.BatchNum, t.MNumber, g.MName, "
                   "g.model, g.primaryunitname ORDER BY t.MNumber, t.BatchNum");

// The pages of one material: its keys (it has one here, no batch kept
// apart) with the names the page heads show, from 2026.01's start rows and
// the range's lines, as the ledger finds its pages before it reads one.
const QString kLedgerKeys = QStringLiteral(
    "SELECT k.MNumber, MAX(g.MName), MAX(g.model), MAX(g.primaryunitname), MAX(c.InvSortName) FROM ("
    "SELECT MNumber FROM KF_Ledger WHERE WhCode = '01' AND KjYear = 2026 AND Period = 1 AND MNumber = ? "
    "UNION SELECT s.MNumber ") +
    kLinesOf +
    QStringLiteral("WHERE m.WhCode = '01' AND m.kjYear = 2026 AND m.Period BETWEEN 1 AND 3 AND s.MNumber = ? "
                   "AND m.BillCode IN ") +
    kMoving +
    QStringLiteral(") k LEFT JOIN gy_material g ON g.MNumber = k.MNumber LEFT JOIN Kf_InvSort c "
                   "ON c.InvSortCode = g.invsortcode GROUP BY k.MNumber");

// One material's page: its opening and its lines in order.
const QString kLedgerOpening = QStringLiteral(
    "SELECT SUM(x.q) FROM (SELECT StartQuan AS q FROM KF_Ledger WHERE WhCode = '01' AND KjYear = 2026 AND Period = 1 "
    "AND MNumber = ? UNION ALL SELECT s.FactReceiptQuan - s.FactIssueQuan ") +
    kLinesOf +
    QStringLiteral("WHERE m.WhCode = '01' AND m.kjYear = 2026 AND m.Period = 1 AND s.MNumber = ? AND m.BillCode IN ") +
    kMoving + QStringLiteral(") x");
// Takes one bound value, the material. Ordering by document and line after the date settles the
// order of lines with the same date, which a running balance needs.
const QString kLedgerLines =
    QStringLiteral("SELECT m.Period, m.InOutMainID, m.BillDate, m.BillNum, s.FactReceiptQuan, s.FactIssueQuan ") +
    kLinesOf +
    QStringLiteral("WHERE m.WhCode = '01' AND m.kjYear = 2026 AND m.Period BETWEEN 2 AND 3 AND s.MNumber = ? "
                   "AND m.BillCode IN ") +
    kMoving + QStringLiteral(" ORDER BY m.Period, m.BillDate, m.InOutMainID, s.InOutSubID");

// The goods in transit of 2026.02-2026.03: the latest snapshot not after
// 2026.02 (that of 2026.01) with what 2026.01 invoiced and settled, what the
// range invoiced, what it settled, each grouped set with its supplier's and
// material's names as the balance shows them.
const QString kInvoiceLines =
    QStringLiteral("FROM Cg_InvoiceSub s JOIN Cg_InvoiceMain m ON m.InvoiceMainID = s.InvoiceMainID ");
// Refers to the alias m of the statement it is put into. EXISTS keeps an invoice with several
// settlement relations from having its lines counted several times, as a join would.
const QString kSettledBy =
    QStringLiteral("EXISTS (SELECT 1 FROM Kf_BalanceRelation r WHERE r.InvoiceMainID = m.InvoiceMainID)");
// The latest snapshot not after 2026.02, which the opening starts from.
const QString kInTransitSnapshot = QStringLiteral(
    "SELECT Kjyear, Period FROM Cg_Account WHERE Kjyear <= 2026 AND (Kjyear < 2026 OR Period <= 2) "
    "ORDER BY Kjyear DESC, Period DESC LIMIT 1");
// A grouped set (supplier k, material mn, sums) with the names the balance
// shows beside each of its rows.
QString withNames(const QString &grouped)
{
    // The inner statement has to name its columns k and mn, as both joins use them. They are left
    // joins with empty text for a missing name, so a supplier or material without a master row
    // keeps its sums.
    return QStringLiteral("SELECT t.*, COALESCE(sp.SupplierName, ''), COALESCE(g.MName, ''), COALESCE(g.model, ''), "
                          "COALESCE(g.purunitname, '') FROM (") +
           grouped +
           QStringLiteral(") t LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = t.k LEFT JOIN gy_material g "
                          "ON g.MNumber = t.mn");
}
const QString kInTransitOpening = withNames(QStringLiteral(
    "SELECT u.k, u.mn, SUM(u.q), SUM(u.mo) FROM (SELECT SupplierCode AS k, MNumber AS mn, StartWayQuan AS q, "
    "StartWayMoney AS mo FROM Cg_Account WHERE Kjyear = ? AND Period = ? "
    "UNION ALL SELECT m.SupplierCode, s.Mnumber, s.Quantity, s.TotalMoneyBb ") +
    kInvoiceLines +
    QStringLiteral("WHERE m.Checker <> '' AND m.KjYear = 2026 AND m.Period = 1 "
                   "UNION ALL SELECT m.SupplierCode, s.Mnumber, -(s.Quantity + s.InreasonWasteQuan + s.NotinreasonWasteQuan), "
                   "-(s.TotalMoneyBb + s.NotinreasonWasteMoney + s.DistributeCharge) ") +
    kInvoiceLines +
    QStringLiteral("WHERE m.Checker <> '' AND m.BanlanKjYear = 2026 AND m.BanlanPeriod = 1 AND ") + kSettledBy +
    QStringLiteral(") u GROUP BY u.k, u.mn"));
// Goes by the month of the invoice, whether or not it has been settled since.
const QString kInTransitInvoiced = withNames(
    QStringLiteral("SELECT m.SupplierCode AS k, s.Mnumber AS mn, SUM(s.Quantity), SUM(s.TotalMoneyBb) ") + kInvoiceLines +
    QStringLiteral("WHERE m.Checker <> '' AND m.KjYear = 2026 AND m.Period BETWEEN 2 AND 3 "
                   "GROUP BY m.SupplierCode, s.Mnumber"));
// Goes by the month of settlement, so it takes in invoices of 2026.01 settled in 2026.02. The even
// invoices of 2026.03 carry settlement month 4 and fall outside.
const QString kInTransitSettled = withNames(
    QStringLiteral("SELECT m.SupplierCode AS k, s.Mnumber AS mn, SUM(s.Quantity), SUM(s.TotalMoneyBb), "
                   "SUM(s.DistributeCharge), SUM(s.InreasonWasteQuan) + SUM(s.NotinreasonWasteQuan), "
                   "SUM(s.NotinreasonWasteMoney) ") +
    kInvoiceLines +
    QStringLiteral("WHERE m.Checker <> '' AND m.BanlanKjYear = 2026 AND m.BanlanPeriod BETWEEN 2 AND 3 AND ") + kSettledBy +
    QStringLiteral(" GROUP BY m.SupplierCode, s.Mnumber"));

// The invoice lines of 2026.03 with the cost of what each invoiced.
const QString kSalesKeyRange = QStringLiteral(
    "SELECT m.InvoiceBillMainID, m.InvoiceDate, m.InvoiceCode, g.MName, g.model, g.saleunitname, s.quantity, "
    "s.capitalUnitPrice, s.capitalMoney, k.Cost, s.capitalMoney - k.Cost, s.capitalWhole, s.capitalTax "
    "FROM Xs_InvoiceBillSub s JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = s.InvoiceBillMainID "
    "LEFT JOIN gy_material g ON g.MNumber = s.wareCode "
    "LEFT JOIN (SELECT l.InvoiceBillMainID, l.InvoiceBillSubid, SUM(l.Quantity * d.consultcost) AS Cost "
    "FROM Xs_InvoiceBillMain h JOIN Xs_Invoice_Consign l ON l.InvoiceBillMainID = h.InvoiceBillMainID "
    "JOIN Xs_ConsignBillSub d ON d.ConsignBillMainID = l.ConsignBillMainID AND d.ConsignBillSubID = l.ConsignBillSubID "
    "WHERE h.InvoiceDate >= ? AND h.InvoiceDate <= ? GROUP BY l.InvoiceBillMainID, l.InvoiceBillSubid) k "
    "ON k.InvoiceBillMainID = s.InvoiceBillMainID AND k.InvoiceBillSubid = s.InvoiceBillSubID "
    "WHERE m.InvoiceDate >= ? AND m.InvoiceDate <= ? ORDER BY m.InvoiceDate, m.InvoiceCode, s.wareCode");

// The close of warehouse 01 for 2026.01 in the fewest statements: for each
// ledger one insert of the grouped movements and of 2026.02's start rows
// taken from them, and one update of the documents.
QString keyRangeLedgerClose(const ly::Dialect &d, const QString &table, bool batch, const QString &receipts,
                            const QString &codes)
{
    // The stock ledger has the batch in its key and the material ledger does not. These four
    // pieces add the batch column, with its leading comma, in the four forms the statement needs:
    // plain, from the lines, from the grouped set and from the ledger. For the material ledger
    // they are empty.
    const QString b = batch ? QStringLiteral(", BatchNum") : QString();
    const QString sb = batch ? QStringLiteral(", COALESCE(s.BatchNum, '')") : QString();
    const QString gb = batch ? QStringLiteral(", g.BatchNum") : QString();
    const QString lb = batch ? QStringLiteral(", l.BatchNum") : QString();
    // The month's movements summed for each ledger key. A document whose code is in receipts adds
    // its received quantity to R, any other its issued quantity to I. The sums are rounded to 6
    // places so that floating-point remainders neither reach the ledger nor make a zero balance
    // look like stock.
    const QString g = QStringLiteral("SELECT s.MNumber, COALESCE(s.MArea, '') AS MArea") + sb +
                      (batch ? QStringLiteral(" AS BatchNum") : QString()) + QStringLiteral(", ") +
                      d.round(QStringLiteral("SUM(CASE WHEN m.BillCode IN %1 THEN s.FactReceiptQuan ELSE 0 END)")
                                  .arg(receipts),
                              6) +
                      QStringLiteral(" AS R, ") +
                      d.round(QStringLiteral("SUM(CASE WHEN m.BillCode IN %1 THEN 0 ELSE s.FactIssueQuan END)")
                                  .arg(receipts),
                              6) +
                      QStringLiteral(" AS I ") + kLinesOf +
                      QStringLiteral("WHERE m.WhCode = '01' AND m.kjYear = 2026 AND m.Period = 1 AND m.BillCode IN ") +
                      codes + QStringLiteral(" GROUP BY s.MNumber, s.MArea") + (batch ? QStringLiteral(", s.BatchNum") : QString());
    // Matches a ledger row to its group. The area is compared as empty text, which is why g turns
    // a NULL area into '' first: NULL would equal nothing and the start quantity would be missed.
    const QString on = QStringLiteral("l.MNumber = g.MNumber AND l.MArea = g.MArea") +
                       (batch ? QStringLiteral(" AND l.BatchNum = g.BatchNum") : QString());
    const QString keys = QStringLiteral("MNumber, MArea") + b;
    // Three sets go in at once: the 2026.01 movements, the 2026.02 start of keys that moved, and
    // that of keys that did not. An existing 2026.01 row conflicts and gets only its receipts and
    // issues, so its start stays. A key starting at 100 with a receipt of 4 ends with 100/4/0 in
    // 2026.01 and 104 as the start of 2026.02. MATERIALIZED makes the grouping run once, though g
    // is read three times.
    return QStringLiteral("WITH g AS MATERIALIZED (") + g + QStringLiteral(") INSERT INTO ") + table +
           QStringLiteral(" (WhCode, KjYear, Period, ") + keys +
           QStringLiteral(", StartQuan, ReceiptQuan, IssueQuan) SELECT '01', 2026, 1, g.MNumber, g.MArea") + gb +
           QStringLiteral(", 0, g.R, g.I FROM g WHERE true UNION ALL SELECT '01', 2026, 2, g.MNumber, g.MArea") + gb +
           QStringLiteral(", ") + d.round(QStringLiteral("COALESCE(l.StartQuan, 0) + g.R - g.I"), 6) +
           QStringLiteral(", 0, 0 FROM g LEFT JOIN ") + table +
           QStringLiteral(" l ON l.WhCode = '01' AND l.KjYear = 2026 AND l.Period = 1 AND ") + on +
           QStringLiteral(" WHERE COALESCE(l.StartQuan, 0) + g.R - g.I <> 0 UNION ALL SELECT '01', 2026, 2, l.MNumber, "
                          "l.MArea") +
           lb + QStringLiteral(", l.StartQuan, 0, 0 FROM ") + table +
           QStringLiteral(" l WHERE l.WhCode = '01' AND l.KjYear = 2026 AND l.Period = 1 AND l.StartQuan <> 0 AND NOT "
                          "EXISTS (SELECT 1 FROM g WHERE ") +
           on + QStringLiteral(") ON CONFLICT (WhCode, KjYear, Period, ") + keys +
           QStringLiteral(") DO UPDATE SET ReceiptQuan = excluded.ReceiptQuan, IssueQuan = excluded.IssueQuan");
}

// Warehouse 01's 2026.01 open again, with its start rows only.
void reopen(ly::Connection &c)
{
    // Puts back the state the close started from, in one transaction. Both sides of the close
    // pairs call it before their clock starts, so neither pays for it and both begin with the same
    // rows.
    ly::Transaction t(c);
    for (const char *table : {"KF_Ledger", "KF_MateLedger"}) {
        const QString name = QLatin1String(table);
        // The rows of 2026.02 exist only through a close. They have to go, because on a conflict
        // the key-range statement does not write StartQuan, so an old start quantity would stay.
        c.execute(QStringLiteral("DELETE FROM %1 WHERE WhCode = '01' AND KjYear = 2026 AND Period = 2").arg(name));
        // Removes rows a close adds for keys that moved without any opening stock. The fixture's
        // own rows start with 100 or 500 and are not touched.
        c.execute(QStringLiteral("DELETE FROM %1 WHERE WhCode = '01' AND KjYear = 2026 AND Period = 1 AND StartQuan = 0")
                      .arg(name));
        // Back to start quantities alone, as fillStock wrote 2026.01.
        c.execute(QStringLiteral("UPDATE %1 SET ReceiptQuan = 0, IssueQuan = 0 WHERE WhCode = '01' AND KjYear = 2026 "
                                 "AND Period = 1")
                      .arg(name));
    }
    // Makes the 20 documents open to marking again; the key-range update picks its rows by
    // CheckFlag = 0 and would find none otherwise.
    c.execute(QStringLiteral("UPDATE Gy_InOutMain SET CheckFlag = 0 WHERE WhCode = '01' AND kjYear = 2026 AND Period = 1"));
    c.execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 0"));
    c.execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 0 WHERE KjYear = 2026"));
    t.commit();
    // Comes after the commit, and before the caller starts to measure.
    bench::settle(c);
}

QString closedRows(ly::Connection &c)
{
    // Builds one text from totals of both ledgers and the marked documents. The two sides of the
    // close hand it over to be compared, so they have to leave the same result and not just take a
    // comparable time.
    QString out;
    for (const char *table : {"KF_Ledger", "KF_MateLedger"}) {
        // The last sum weights each start quantity with its month: 100 counts as 100 in period 1
        // and as 200 in period 2. A start quantity put in the wrong month would leave the plain
        // totals unchanged but shows here.
        const ly::RecordSet rs = c.query(QStringLiteral("SELECT COUNT(*), SUM(StartQuan), SUM(ReceiptQuan), SUM(IssueQuan), "
                                                        "SUM(Period * StartQuan) FROM %1 WHERE KjYear = 2026")
                                             .arg(QLatin1String(table)));
        for (int i = 0; i < 5; ++i)
            out += rs.dec(0, i).toString() + u'/';
    }
    // CheckFlag is 0 or 1, so the sum is the number of marked documents: 0 after reopen(), 20 once
    // the key-range side has marked those of warehouse 01.
    return out + c.scalar(QStringLiteral("SELECT SUM(CheckFlag) FROM Gy_InOutMain WHERE kjYear = 2026")).toString();
}

// Measures each question in pairs, one side through the program's own report or close and the
// other through the key-range SQL or the one-year set. The reports come first and the close last,
// because the close changes the rows the reports read. It ends by opening 2026.01 again, so the
// next round meets the same data.
void BM_History(benchmark::State &state, ly::Engine e, std::string engine)
{
    // There may be no session for this engine; that is settled before anything else uses the
    // pointer.
    ly::Session *s = historySets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::SessionScope scope(*s);
    ly::Connection &c = s->DataConnect();
    ly::registerWarehouseProcedures();
    const QSqlDatabase db = c.rawDatabase();
    // The key-range statements are prepared on the same connection the reports use, so both sides
    // see the same database and connection settings.
    bench::PreparedSet prepared(db);
    bench::settle(c);
    const auto timed = [](const std::function<void()> &part) { return bench::timed(part); };
    // A report's reads, as its window runs them: one snapshot on a reader,
    // its statements planned as the report's definition asks.
    const auto inSnapshot = [](ly::Session &at, const std::function<void(ly::Connection &)> &read,
                               bool plansOnce = false) {
        // Both the finding of the keys and the reading of the sections or pages happen inside one
        // snapshot, so its opening and finish count towards the report's time. Callers pass the
        // report's own plansOnce(); where nothing is passed, the plans are made for the values.
        ly::SnapshotRead snapshot(at.env, plansOnce ? ly::SnapshotPlans::Once : ly::SnapshotPlans::ForValues);
        read(snapshot.connection());
        snapshot.finish();
    };

    ly::SummaryConditions range;
    range.from = {2026, 2};
    range.to = {2026, 3};
    range.whCode = QStringLiteral("01");
    const ly::PeriodSummary summary(ly::SummaryPivot::ReceiveIssueClass, ly::PeriodSummary::Opening::Shown);
    const ly::BatchSummary batches(ly::BatchSummary::Blocks::ByMaterial);
    ly::LedgerConditions ledgerRange;
    ledgerRange.from = {2026, 2};
    ledgerRange.to = {2026, 3};
    ledgerRange.whCode = QStringLiteral("01");
    // Narrows the ledger to one material. The key-range side binds the same value, so the two
    // sides read the same page.
    ledgerRange.mnumber = bench::stockMaterial(7);
    const ly::StockLedger ledger(ly::StockLedger::Kind::Stock);
    ly::SalesReportConditions month;
    // The sales reports go by dates and not by year and period, so March is given as its first and
    // last day.
    month.dateFrom = QDate(2026, 3, 1);
    month.dateTo = QDate(2026, 3, 31);
    const ly::SalesReportStatement sales = ly::SalesReportQuery(c.dialect(), {}).saleAccount(month);
    // The two dates appear twice because kSalesKeyRange uses them twice: first in the inner query
    // for the cost, then for the invoice lines themselves.
    const QVariantList salesDates{month.dateFrom, month.dateTo, month.dateFrom, month.dateTo};
    const ly::SalesReportStatement salesList =
        ly::SalesReportQuery(c.dialect(), {}).saleList(month, ly::SalesDimension::Department);

    // Set by the two sides of the pair being taken and read by check() straight after it. Each
    // side sets its count anew on every run, so no number is left over from an earlier report.
    long long aRows = 0, bRows = 0;
    const auto check = [&](const char *what) {
        // The sides shape their rows differently, so the counts need not be equal. But a side that
        // found nothing would look very fast, and the pair would mean nothing.
        if (aRows == 0 || bRows == 0)
            throw std::runtime_error(std::string(what) + ": a side found nothing");
    };
    // A read after five closed years against the same read after one (as
    // many lines, in the same months of 2026): what the years cost it.
    const auto keepGrowth = [&](const char *what, const char *differs, bool plansOnce,
                                const std::function<void(ly::Connection &, long long &)> &read) {
        // Without a one-year set for this engine the growth is simply not measured; the other
        // pairs still are.
        ly::Session *one = oneYearSets().session(e);
        if (!one)
            return;
        const auto side = [&](ly::Session &at, long long &rows) {
            // Makes the session being read the current one for the length of the read, since
            // BM_History itself runs in the scope of the five-year set.
            const ly::SessionScope in(at);
            return timed([&] {
                rows = 0;
                inSnapshot(at, [&](ly::Connection &conn) { read(conn, rows); }, plansOnce);
            });
        };
        long long fiveRows = 0, oneRows = 0;
        bench::keepPair(historyTimes(), what, "5 years", "1 year", engine.c_str(),
                        bench::takePairs([&] { return side(*s, fiveRows); }, [&] { return side(*one, oneRows); }));
        // The months of 2026 have the same number of lines in both histories, so another count
        // means the two sides did not answer the same question. Quantities are not compared, as
        // they differ between the histories.
        if (fiveRows != oneRows)
            throw std::runtime_error(differs);
    };
    try {
        for (auto _ : state) {
            bench::keepPair(historyTimes(), kSummary, "summary", "key-range", engine.c_str(),
                            bench::takePairs([&] {
                                    // The sections' rows are added up over all keys, inside the
                                    // snapshot, so the measured time covers the complete summary.
                                    return timed([&] {
                                        aRows = 0;
                                        inSnapshot(*s, [&](ly::Connection &rc) {
                                            for (const ly::SummaryKey &k : summary.keys(rc, range))
                                                aRows += summary.section(rc, range, k).rowCount();
                                        }, summary.plansOnce());
                                    });
                                },
                                [&] { return timed([&] { bRows = prepared.rows(kSummaryKeyRange, {}); }); }));
            check(kSummary);
            // The same summary after one closed year: what five years cost it.
            keepGrowth(kSummaryGrowth, "the summary after one year shows other rows", summary.plansOnce(),
                       [&](ly::Connection &conn, long long &rows) {
                           for (const ly::SummaryKey &k : summary.keys(conn, range))
                               rows += summary.section(conn, range, k).rowCount();
                       });
            bench::keepPair(historyTimes(), kBatch, "summary", "key-range", engine.c_str(),
                            bench::takePairs([&] {
                                    // Read directly on the session's connection, without the
                                    // snapshot the stock summary and the ledger page use.
                                    return timed([&] { aRows = batches.section(c, range, {}).rowCount(); });
                                },
                                [&] { return timed([&] { bRows = prepared.rows(kBatchKeyRange, {}); }); }));
            check(kBatch);
            bench::keepPair(historyTimes(), kLedger, "page", "key-range", engine.c_str(),
                            bench::takePairs([&] {
                                    return timed([&] {
                                        aRows = 0;
                                        inSnapshot(*s, [&](ly::Connection &rc) {
                                            for (const ly::LedgerKey &k : ledger.keys(rc, ledgerRange))
                                                aRows += ledger.page(rc, ledgerRange, k, {}).rows.size();
                                        }, ledger.plansOnce());
                                    });
                                },
                                [&] {
                                    return timed([&] {
                                        // Three statements make up one page: its key and names,
                                        // its opening and its lines. The first two are read as
                                        // well so that their time counts, but bRows takes the
                                        // lines, as these show whether the page is empty.
                                        const QString m = ledgerRange.mnumber;
                                        prepared.rows(kLedgerKeys, {m, m});
                                        prepared.rows(kLedgerOpening, {m, m});
                                        bRows = prepared.rows(kLedgerLines, {m});
                                    });
                                }));
            check(kLedger);
            // The same page after one closed year (as many lines, in the same
            // months): what five years cost the page itself.
            keepGrowth(kLedgerGrowth, "the page after one year shows other rows", ledger.plansOnce(),
                       [&](ly::Connection &conn, long long &rows) {
                           for (const ly::LedgerKey &k : ledger.keys(conn, ledgerRange))
                               rows += ledger.page(conn, ledgerRange, k, {}).rows.size();
                       });
            bench::keepPair(historyTimes(), kInTransit, "balance", "key-range", engine.c_str(),
                            bench::takePairs([&] {
                                    return timed([&] {
                                        aRows = ly::queryInTransitBalance(c, {2026, 2, 2026, 3, {}, {}}).size();
                                    });
                                },
                                [&] {
                                    return timed([&] {
                                        QSqlQuery &snap = prepared.run(kInTransitSnapshot, {});
                                        // Without a snapshot there would be no month to start the
                                        // opening from, and the values bound below would be empty.
                                        if (!snap.next())
                                            throw std::runtime_error("goods in transit: no snapshot");
                                        // Both values are copied before finish(), after which the
                                        // query has no current row to take them from.
                                        const QVariantList at{snap.value(0), snap.value(1)};
                                        snap.finish();
                                        // The balance joins opening, invoiced and settled amounts
                                        // itself; here they stay three grouped sets, and their
                                        // rows are added up only to show that something was found.
                                        bRows = prepared.rows(kInTransitOpening, at);
                                        bRows += prepared.rows(kInTransitInvoiced, {});
                                        bRows += prepared.rows(kInTransitSettled, {});
                                    });
                                }));
            check(kInTransit);
            bench::keepPair(historyTimes(), kSalesLedger, "report", "key-range", engine.c_str(),
                            bench::takePairs([&] {
                                    return timed([&] {
                                        // The finished SQL and its values come from
                                        // SalesReportQuery, made once before the loop, so the time
                                        // is that of running the statement and reading its rows.
                                        aRows = c.query(sales.query.sql, sales.query.args).recordCount();
                                    });
                                },
                                [&] { return timed([&] { bRows = prepared.rows(kSalesKeyRange, salesDates); }); }));
            check(kSalesLedger);
            // The sales detail list of 2026.03 by department to its first
            // screen, as its window reads it (the rows with a department, a
            // screen's worth with a limit), after five years and after one.
            keepGrowth(kSalesListGrowth, "the list's first screen after one year shows other rows", false,
                       [&](ly::Connection &conn, long long &rows) {
                           // Runs the first piece of the list alone, cut to a screen by the limit.
                           // The limit also caps the count at 41, so the test below asks for a
                           // full screen; March has 800 invoice lines to fill it from.
                           const ly::QueryCondition &first = salesList.pieces.first();
                           rows = conn.query(first.sql + ly::Dialect::limit(kScreenRows), first.args).recordCount();
                           if (rows != kScreenRows)
                               throw std::runtime_error("the sales detail list showed less than a screen");
                       });

            const ly::Dialect &d = c.dialect();
            // The stock ledger is kept by batch and counts the codes of kMoving, of which the
            // first three receive.
            const QString stock = keyRangeLedgerClose(d, QStringLiteral("KF_Ledger"), true,
                                                      QStringLiteral("('1201', '1202', '1203')"), kMoving);
            // The material ledger has no batch and its own set of codes: '1212' receives, while
            // '1204' to '1206' issue. '1201' plays no part here, though it does in the stock
            // ledger.
            const QString material = keyRangeLedgerClose(d, QStringLiteral("KF_MateLedger"), false,
                                                         QStringLiteral("('1212')"),
                                                         QStringLiteral("('1212', '1204', '1205', '1206')"));
            // Marks just the documents that are still open, and raises RowVer on those it marks.
            const QString documents = QStringLiteral("UPDATE Gy_InOutMain SET CheckFlag = 1, RowVer = RowVer + 1 "
                                                     "WHERE WhCode = '01' AND kjYear = 2026 AND Period = 1 "
                                                     "AND CheckFlag = 0");
            // Opening the month again and reading back the result stay outside the measured part,
            // which covers the transaction with its commit.
            const auto closeSide = [&](QString &rows) {
                reopen(c);
                const double sec = timed([&] {
                    ly::Transaction tx(c);
                    ly::closeWarehouseMonth(c, QStringLiteral("张仓管"), {2026, 1}, QStringLiteral("01"));
                    tx.commit();
                });
                rows = closedRows(c);
                return sec;
            };
            // Does the same work in three statements within one transaction. It follows the same
            // order as closeSide (reopen, measure, read back), so that the two texts in rows can
            // be compared.
            const auto keyRangeSide = [&](QString &rows) {
                reopen(c);
                const double sec = bench::timedTransaction(db, [&] {
                    prepared.run(stock, {});
                    prepared.run(material, {});
                    prepared.run(documents, {});
                });
                rows = closedRows(c);
                return sec;
            };
            bench::keepPair(historyTimes(), kClose, "close", "key-range", engine.c_str(),
                            bench::takePairsSameRows(closeSide, keyRangeSide, "rows"));
            // The last side to run leaves 2026.01 closed. Without this the reports of the next
            // round would read an account set with the month closed and start rows in 2026.02.
            reopen(c);
            // The same close after one closed year: what five years cost it.
            if (ly::Session *one = oneYearSets().session(e)) {
                // Closes in whichever account set it is given, five years or one. The results are
                // not compared, because the quantities of the two histories differ.
                const auto close = [&](ly::Session &at) {
                    const ly::SessionScope in(at);
                    ly::Connection &conn = at.DataConnect();
                    reopen(conn);
                    return timed([&] {
                        ly::Transaction tx(conn);
                        ly::closeWarehouseMonth(conn, QStringLiteral("张仓管"), {2026, 1}, QStringLiteral("01"));
                        tx.commit();
                    });
                };
                bench::keepPair(historyTimes(), kCloseGrowth, "5 years", "1 year", engine.c_str(),
                                bench::takePairs([&] { return close(*s); }, [&] { return close(*one); }));
                {
                    // The one-year set is opened again in its own scope, as the summary and the
                    // page read it again in the next round.
                    const ly::SessionScope in(*one);
                    reopen(one->DataConnect());
                }
                reopen(c);
            }
        }
    } catch (const std::exception &ex) {
        // Reports the failure for this engine and ends the benchmark, so that an exception from a
        // query or a check does not end the whole program.
        state.SkipWithError(ex.what());
    }
}

// --- the cash sale's audit among 1,000,000 delivery lines ---------------------

const int kDeliveries = bench::sized(250000, 2500);
// A delivery from the middle of the table, number 125,000 of 250,000, so that a search from either
// end would have to pass many rows before it. Its four lines are the ones the audit marks.
const long long kInvoiced = kDeliveries / 2; // the delivery the cash invoice draws on
const char *const kCashAudit = "history cash-invoice-audit";

// Kept apart from the history times, as printCashRatios prints and closes this benchmark on its
// own.
bench::Times &cashTimes()
{
    static bench::Times times;
    return times;
}

// Builds the large delivery tables and one unaudited cash invoice. The order matters: the
// operator, his range, the calendar and the currency come before the rows, and the invoice is
// written last because it reads its materials from the delivery it draws on.
void fillCash(ly::Session &s)
{
    QElapsedTimer t;
    t.start();
    ly::Connection &c = s.DataConnect();
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    c.execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES (?, ?, ?)"),
              {QStringLiteral("001"), QStringLiteral("张经理"), QString(2000, u'1')});
    bench::grantOperatorRange(c);
    ly::ensureAccountingCalendar(c, 2026);
    ly::ensureStandardCurrency(c);
    QSqlQuery q(c.rawDatabase());
    // The line count, 1,000,000 at full size. The line INSERT below has no WHERE because it takes
    // every number in bench_n, so the table must stop exactly here.
    const int most = kDeliveries * kLines;
    run(q, QStringLiteral("CREATE TEMPORARY TABLE bench_n (i INTEGER NOT NULL)"));
    run(q, QStringLiteral("INSERT INTO bench_n (i) VALUES (1)"));
    for (int n = 1; n < most; n *= 2)
        run(q, QStringLiteral("INSERT INTO bench_n (i) SELECT i + %1 FROM bench_n WHERE i + %1 <= %2").arg(n).arg(most));
    run(q, QStringLiteral("INSERT INTO Gy_Customer (CusCode, CusName) VALUES ('C100', '客户100')"));
    // 50 materials, as many as the delivery lines go through in turn.
    run(q, QStringLiteral("INSERT INTO gy_material (MNumber, MName, model, saleunitname) SELECT ") +
               materialOf(pg, QStringLiteral("i")) + QStringLiteral(", 'PART' || i, 'SOP8', 'PCS' FROM bench_n WHERE i <= 50"));
    // Spreads the deliveries over the twelve months of one year. Adding 60 for the date moves them
    // from 2021 to 2026: delivery 1 has index 60 and is dated 2026-01-02. The period can leave the
    // 60 out, since it is a multiple of 12.
    const QString k = QStringLiteral("(i - 1) % 12");
    run(q, QStringLiteral("INSERT INTO Xs_ConsignBillMain (ConsignBillMainID, ConsignCode, ConsignDate, kjyear, period, "
                          "BillType, cusCode, storagecode, Checker) SELECT i, 'FH' || (1000000 + i), ") +
               dayOf(pg, kFiveYears, k + QStringLiteral(" + 60"), QStringLiteral("1 + i % 28")) +
               QStringLiteral(", 2026, ") + periodOf(k) +
               QStringLiteral(", 0, 'C100', NULL, '张经理' FROM bench_n WHERE i <= %1").arg(kDeliveries));
    const QString doc = QStringLiteral("((i - 1) / %1 + 1)").arg(kLines);
    // Quantity and Recquantity are both 100, and the invoice below covers the same 100, so the
    // delivery lines have nothing left open once it is audited.
    run(q, QStringLiteral("INSERT INTO Xs_ConsignBillSub (ConsignBillMainID, ConsignBillSubID, ConsignCode, wareCode, "
                          "quantity, Recquantity, CapitalTaxUnitPrice, capitalWhole, capitalMoney, consultcost) "
                          "SELECT %1, (i - 1) % %2 + 1, 'FH' || (1000000 + %1), ")
                   .arg(doc)
                   .arg(kLines) +
               materialOf(pg, QStringLiteral("(i - 1) % 50 + 1")) +
               QStringLiteral(", 100, 100, 10.5, 1050, 897.44, 6.25 FROM bench_n"));
    run(q, QStringLiteral("DROP TABLE bench_n"));
    // The cash invoice of delivery kInvoiced's four lines, in full.
    ly::Transaction tx(c);
    // Written without a Checker, so it is there to be audited; BM_CashAudit refers to it by its
    // number 1.
    c.execute(QStringLiteral("INSERT INTO Xs_InvoiceBillMain (InvoiceBillMainID, InvoiceCode, InvoiceDate, InvoiceType, "
                             "ReturnFlag, InvoiceFlag, kjyear, period, cusCode, foreigncurrcode, exchrate, ConVertFlag, "
                             "maker) VALUES (1, 'FP1', ?, 0, 0, 0, 2026, 3, 'C100', 'RMB', 1, 0, '张经理')"),
              {QDate(2026, 3, 15)});
    for (int l = 1; l <= kLines; ++l) {
        // The material is read back from the delivery line instead of being worked out again, so
        // invoice line, link and delivery line carry the same code whatever the size of the
        // fixture.
        const QString ware = c.scalar(QStringLiteral("SELECT wareCode FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ? "
                                                     "AND ConsignBillSubID = ?"),
                                      {kInvoiced, l})
                                 .toString();
        c.execute(QStringLiteral("INSERT INTO Xs_InvoiceBillSub (InvoiceBillMainID, InvoiceBillSubID, InvoiceCode, "
                                 "wareCode, quantity, capitalUnitPrice, capitalMoney, capitalTax, capitalWhole) "
                                 "VALUES (1, ?, 'FP1', ?, 100, 8.97, 897.44, 152.56, 1050)"),
                  {l, ware});
        // Each link takes a complete delivery line, 100 units for 1050, equal to the line's
        // capitalWhole. Only when all four are covered in full can the audit mark the lines
        // settled and the delivery paid.
        c.execute(QStringLiteral("INSERT INTO Xs_Invoice_Consign (InvoiceBillMainID, LinkNo, InvoiceBillSubid, "
                                 "InvoiceCode, ConsignBillMainID, ConsignBillSubID, ConsignCode, warecode, Quantity, "
                                 "Money, CapMoney) VALUES (1, ?, ?, 'FP1', ?, ?, ?, ?, 100, 1050, 1050)"),
                  {l, l, kInvoiced, l, QStringLiteral("FH%1").arg(1000000 + kInvoiced), ware});
    }
    tx.commit();
    QSqlQuery(c.rawDatabase()).exec(QStringLiteral("ANALYZE"));
    std::fprintf(stderr, "cash audit fixture on %s made in %.1f s\n", pg ? "postgresql" : "sqlite",
                 double(t.nsecsElapsed()) / 1e9);
}

bench::BenchAccountSets &cashSets()
{
    // One object for the whole run, used by BM_CashAudit and closed by printCashRatios.
    static bench::BenchAccountSets sets(QStringLiteral("cashauditbench"), "cash invoice audit", fillCash);
    return sets;
}

void printCashRatios()
{
    bench::printRatio(cashTimes(), kCashAudit, "audit", "keyed", 2);
    std::fflush(stdout);
    cashSets().close();
}

// Audits the invoice once for real to catch its two flag updates, takes the audit back, and then
// replays those updates against keyed ones. Each replay is rolled back, so the two sides and all
// the rounds start from unmarked rows.
void BM_CashAudit(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = cashSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::SessionScope scope(*s);
    ly::Connection &c = s->DataConnect();
    // The operator is the one fillCash created with its rights, and the business date is the
    // invoice's own.
    ly::InvoiceContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张经理");
    ctx.businessDate = QDate(2026, 3, 15);
    ctx.priceDecimals = 2;
    ctx.quantityDecimals = 2;
    ly::InvoicePosting posting(c, ly::ordinaryInvoice(), ctx);
    try {
        // The flag updates of one real audit, as they reached the engine.
        QVector<ly::TracedStatement> marks;
        // Picks the statements by how their text begins, so other spelling or another order of the
        // columns in the audit would not be caught; the count below then stops the benchmark. The
        // values are kept with each statement for the replay.
        c.setStatementTrace([&](const ly::TracedStatement &st) {
            if (st.sql.startsWith(u"UPDATE Xs_ConsignBillSub SET settleallflag") ||
                st.sql.startsWith(u"UPDATE Xs_ConsignBillMain SET returnmoneyflag"))
                marks.append(st);
        });
        const ly::BillOutcome audited = posting.audit(1);
        // The trace ends before the unaudit, whose own flag updates would otherwise be collected
        // too. It also holds a reference to marks, which lives only inside this block.
        c.setStatementTrace({});
        if (!audited)
            throw std::runtime_error("the audit failed: " + audited.message.toStdString());
        // One update for the lines and one for the head are expected. With fewer, the replay would
        // do less work than the keyed side and the comparison would be false.
        if (marks.size() != 2)
            throw std::runtime_error("the audit sent another number of flag updates");
        // Takes the audit back so that the replayed updates find unmarked rows; on rows already
        // marked they would not show what the marking costs.
        if (const ly::BillOutcome o = posting.unaudit(1); !o)
            throw std::runtime_error("the unaudit failed: " + o.message.toStdString());
        // The links keep the audit's marks, which its statements read.
        c.execute(QStringLiteral("UPDATE Xs_Invoice_Consign SET SettleSet = 1, PaidSet = 1 WHERE InvoiceBillMainID = 1"));
        bench::settle(c);

        QSqlDatabase db = c.rawDatabase();
        bench::PreparedSet prepared(db);
        // Sums up what the updates did to the delivery: "4/1" means four settled lines and a paid
        // head. Both sides have to show the same text.
        const auto marked = [&] {
            return c.scalar(QStringLiteral("SELECT SUM(settleallflag) FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ?"),
                            {kInvoiced})
                       .toString() +
                   u'/' +
                   c.scalar(QStringLiteral("SELECT returnmoneyflag FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"),
                            {kInvoiced})
                       .toString();
        };
        // The updates inside the write transaction, as in the audit; what
        // they marked is read there and rolled back, so that every round
        // starts from the same rows (the commit is the same for both).
        const auto inTransaction = [&](QString &rows, const std::function<void()> &updates) {
            if (!db.transaction())
                throw std::runtime_error("no transaction");
            // Only the updates are measured. Reading the marks has to come before the rollback,
            // since afterwards there is nothing left to see.
            const double sec = bench::timed(updates);
            rows = marked();
            db.rollback();
            return sec;
        };
        const auto audit = [&](QString &rows) {
            return inTransaction(rows, [&] {
                // Sends the traced statements with their own values, in the order the audit sent
                // them.
                for (const ly::TracedStatement &st : marks)
                    prepared.run(st.sql, st.values);
            });
        };
        const auto keyed = [&](QString &rows) {
            return inTransaction(rows, [&] {
                // Names the rows by delivery and line number, so the engine has no links or other
                // lines to look through. The list stands for the kLines lines of the delivery.
                prepared.run(QStringLiteral("UPDATE Xs_ConsignBillSub SET settleallflag = 1 WHERE ConsignBillMainID = ? "
                                            "AND ConsignBillSubID IN (1, 2, 3, 4)"),
                             {kInvoiced});
                prepared.run(QStringLiteral("UPDATE Xs_ConsignBillMain SET returnmoneyflag = 1 WHERE ConsignBillMainID = ?"),
                             {kInvoiced});
            });
        };
        for (auto _ : state)
            bench::keepPair(cashTimes(), kCashAudit, "audit", "keyed", engine.c_str(),
                            bench::takePairsSameRows(audit, keyed, "marks"));
    } catch (const std::exception &ex) {
        // An exception may come while the trace is still set, for example from the audit itself.
        // It is cleared here because marks, which it refers to, no longer exists.
        c.setStatementTrace({});
        state.SkipWithError(ex.what());
    }
}

struct HistoryRegistrar {
    // Runs at program start, before main, which is what puts the benchmarks on the list without
    // main knowing them.
    HistoryRegistrar()
    {
        // Qt calls post routines in the reverse order of adding, so the cash ratios are printed
        // before those of the history.
        qAddPostRoutine(printHistoryRatios);
        qAddPostRoutine(printCashRatios);
        bench::registerAlternated("history", BM_History);
        bench::registerAlternated("history cash audit", BM_CashAudit);
    }
};

// Stands last so that the constants and SQL texts above it are already built when its constructor
// runs.
const HistoryRegistrar historyRegistrar;

} // namespace
