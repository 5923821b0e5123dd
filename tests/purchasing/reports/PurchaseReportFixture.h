#pragma once
#include "support/DbSessionTest.h"

#include <QString>
#include <QVariantMap>

// One small purchase history in March 2024 that the order execution and the
// invoice reports read; the arrival and invoice totals of the order lines are
// posted by the audits' own procedures, so every figure follows from the
// documents below. Suppliers S1 艾睿电子 and S2 大联大, departments D1 and
// D2, buyers B1 and B2; materials M1 (class 0101), M2 (class 02) and the
// charge items C1 运费 and C2 保险费 (class 03); RMB (rate 1) and USD (7).
//
// Orders (audited unless said):
//   O1 03-01 S1 D1 B1 type 01 RMB   1: M1 10 for 100   2: M2 4 for 40
//   O2 03-02 S2 D2 B2 type 02 USD   1: M1 5 for 70 (10 dollars)
//   O3 03-03 S1, no department or buyer  1: M2 2 for 20
//   O4 03-04 S1 D1 B1 unaudited     1: M1 100 for 1000
// Receipt and return notices (audited unless said):
//   R1 03-05 of O1: M1 8 for 80 (line 1), M2 4 for 40 (line 2)
//   R2 03-06 of O1, a return: M1 -2 for -20 (line 1)
//   R3 03-07 of O2: M1 5 for 10 dollars
//   R4 03-08 of O1 unaudited: M1 1 for 10
// Invoices (audited unless said; amounts in RMB: quantity money tax total):
//   I1 03-10 S1 D1 B1 ordinary of O1, settled 03-20:
//        M1 6 60 10.2 70.2, M2 3 30 5.1 35.1, C1 1 5, C1 1 3
//   I2 03-12 S2 D2 B2 VAT USD 7 of O2: M1 5 70 11.9 81.9, C2 1 2
//   I3 03-15 S1 D1 B1 ordinary red of O1: M1 -1 -10 -1.7 -11.7, M2 -3 -30 -5.1 -35.1
//   I4 03-16 S1 unaudited: M1 100 1000, C1 1 50
//   I5 03-18 S2 D2 B2 VAT USD 6.8: M1 2 13.6 2 15.6
class PurchaseReportDbTest : public DbSessionTest {
protected:
    void SetUp() override;
    void row(const char *table, const QVariantMap &values);
};
