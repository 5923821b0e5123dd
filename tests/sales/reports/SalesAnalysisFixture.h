#pragma once
#include "support/DbTest.h"

#include <QString>
#include <QVariantMap>

// One small sales history that every analysis reads (money in the standard
// currency; tax 13 per cent). Names begin with a Latin letter so that both
// engines order them alike.
//   customers C1 "A甲电子" (area 0101 "A上海", trade T1 "A电子"),
//             C2 "B乙汽车" (area 02 "C华南", trade T2 "B汽车"),
//             C3 "C丙科技" (area 01 "B华东", trade T1);
//   departments D1 "A销售一部", D2 "B销售二部", D3 "C销售三部";
//   salespeople P1 "A张三", P2 "B李四"; goods M1 LM358, M2 NE555.
// Deliveries (audited unless said; quantity, money without tax, with tax, cost):
//   K1 03-01 C1 D1 P1  1: M1 10 100 113 @6   2: M2 5 50 56.5 @4   3: M1 4 40 45.2 @8
//   K2 03-10 C2 D2 P2  1: M1 20 200 226 @7
//   K3 03-05 C1 unaudited  1: M1 100 1000 1130
//   R1 03-12 C1 D1 P1  return of K1/1: M1 -2 -20 -22.6 @6
//   K4 02-15 C3 D1 P1  1: M2 4 40 45.2 @4
//   K5 03-31 C3 D1 P1  1: M1 1 10 11.3 @6
//   K6 02-29 C2 D2 P2  1: M2 1 10 10 @4
//   K7 02-20 C3 D3 P1  1: M2 3 30 33.9 @4
// Invoices (audited unless said; quantity, money, tax, with tax; links):
//   V1 03-15 VAT C1 D1 P1  M1 8 80 10.4 90.4   from K1/1 5 (56.5) and K1/3 3 (33.9)
//   V2 03-20     C1 D1 P1  M1 4 40 5.2 45.2    from K1/1 4 (45.2): K1/1 invoiced twice
//   V3 03-22 red C1 D1 P1  M1 -2 -20 -2.6 -22.6 from R1/1 -2 (-22.6)
//   V4 03-18     C2 D2 P2  M1 20 200 26 226    from K2/1 20 (226)
//   V5 03-18 unaudited C2  M1 1 999            from K2/1
//   V6 03-18 voided C2     M1 5 500            from K2/1
class SalesAnalysisDbTest : public DbTest {
protected:
    void SetUp() override;
    void row(const char *table, const QVariantMap &values);
};
