#pragma once
#include "support/DbTest.h"

#include <QString>
#include <QVariantMap>

// One small purchasing history in March 2024 that every analysis reads:
// suppliers S1 and S2, departments D1 and D2, buyers B1 and B2;
// materials M1 (class 0101, reference cost 11), M2 (class 02, no reference
// cost) and the charge item C1 (class 03).
//
// Invoices (audited unless said; money in the standard currency):
//   I1 03-05 S1 D1 B1 RMB  M1 10 for 100 (charges 6), M2 4 for 40, C1 1 for 5
//   I2 03-10 S2 D1 B2 USD  M1 5 for 70 (10 in dollars)
//   I3 03-15 S1 D1 B1 RMB red  M1 -2 for -20
//   I4 03-12 S2 RMB unaudited  M1 100 for 1000
//   I5 03-20 S2 D2 B2 (no currency: the standard one)  M2 3 for 30
//   I6 03-21 S2 D2 B2 RMB red  M2 -3 for -6      (S2's M2 quantity sums to 0)
// Receipt and return notices (audited unless said):
//   R1 03-03 S1 D1 B1  M1 10 for 100, M2 4 for 40
//   R2 03-04 S2 D2 B2  M1 6 for 84
//   R3 03-06 S1 D1 B1  return of M1: -1 for -10
//   R4 03-07 S1 unaudited  M1 500 for 5000
// Orders (audited unless said):
//   O1 03-01 S1 type 01 open    M1 3 for 10
//   O2 03-02 S2 type 02 closed  M1 7 for 90
//   O3 03-02 S1 unaudited       M1 100 for 1000
//   O4 03-03 S2 type 01 open    M2 0 for 0
// Requests for quotation:
//   Q1 XJ001 03-01 S1  M1 at 10
//   Q2 XJ002 03-02 S2  M1 at 12, M2 at 0 (no price)
//   Q3 XJ003 03-05 S1  M1 at 14, M2 at 5
class PurchaseAnalysisDbTest : public DbTest {
protected:
    void SetUp() override;
    void row(const char *table, const QVariantMap &values);
};
