#pragma once
#include "support/DbSessionTest.h"

#include <QString>
#include <QStringList>

namespace ly {
struct SalesReportStatement;
}

// One month of sales written straight into the documents' tables (the
// reports only read them), business date 2024-03-15, year 2024, two
// decimals; D1 销售1部, D2 销售2部; C1 客户A, C2 客户B; P1 业务员1, P2 业务员2;
// M1 元件A R0603 PCS, M2 元件B C0805 PCS.
//   Orders (audited): XS001 03-01 D1 C1 P1 HT01 open: 1 M1 100 1000 (60 600 delivered, 300 received,
//     40 400 invoiced), 2 M1 20 240, 3 M2 50 500; XS002 03-10 D2 C2 P2 closed: 1 M1 10 120.
//     Purchase order CG001 bought 30 (210) of M1 for XS001 line 1, and 0 (0) for line 3.
//   Deliveries (audited): FH001 03-05 D1 C1 P1: 1 M1 60 (signed 60, price 10, 600 = 512.82 + 87.18,
//     cost 6), 2 M2 50 (signed 40, price 10, 500 = 427.35 + 72.65, cost 7);
//     FH002 02-20 D2 C2 P2: 1 M1 10 (signed 10, price 12, 120 = 102.56 + 17.44, cost 6.5);
//     FH003 03-15 not audited: 1 M1 5 (50). Return TH001 03-12 D1 C1 P1: 1 M1 -5 (-50 = -42.74 - 7.26, cost 6).
//   Issue CK001 03-06 of FH001: 60 M1, 30 M2 (audited).
//   Invoices: FP001 03-08 ordinary D1 C1 P1: 1 M1 40 (400 = 341.88 + 58.12), drawn 30 from FH001/1 and
//     10 from FH002/1; 2 M2 40 (400 = 341.88 + 58.12) from FH001/2.
//     FP002 03-09 special VAT: 1 M1 20 (200 = 170.94 + 29.06) from FH001/1 (invoiced a second time).
//     FP003 03-13 red ordinary: 1 M1 -5 (-50 = -42.74 - 7.26) from TH001/1.
//     FP004 03-14 ordinary, not audited, D2 C2 P2: 1 M1 2 (24 = 20.51 + 3.49), no delivery.
//   Write-off HX001 03-10: 300 against FH001/1 (and its receipt row).
class DbSalesReports : public DbSessionTest {
protected:
    void SetUp() override;

    // The statement's rows, one text per row: its cells' values in order,
    // "-" for an empty one, numbers in their shortest form.
    QStringList rowsOf(const ly::SalesReportStatement &st);
    // The sums of its rows over the given fields, as a totals row adds them.
    QString totalsOf(const ly::SalesReportStatement &st, const QStringList &fields);
};
