#pragma once
#include "support/DbTest.h"

// Plans, orders and notices of 2024 for the plan execution reports and the
// fund budget, written straight into the tables:
//   materials M1 (class 01, plan price 2.5, reference cost 3, no latest
//   cost), M2 (class 0101, plan price 4, no reference cost, latest cost 5),
//   M3 (class 02); planner P1, buyers B1 and B2;
//   PL1 issued, April: M1 10 (B1, arrives 04-20), M1 5 (B2, arrives 04-25), M2 8 (B1)
//   PL2 issued, May, urgent and finished: M1 4 (B1)
//   PL3 audited, not issued, April: M1 100
//   PL4 split (a source), not issued, April: M2 50; PL5 made by the split, April: M2 50
//   PL6 issued but in state 0, April: M3 7
//   orders: O1 audited from PL1 (M1 12, M2 3), O2 audited from PL2 in May
//   (M1 4), O3 from PL1 not audited (M1 100), O4 audited without a plan (M1 6)
//   notices: N1 audited from PL1 (M1 9, M2 3), a return of PL1 audited
//   (M1 -2), N2 from PL1 not audited (M1 50), N3 audited from PL2 in May (M1 4)
class DbPlanExec : public DbTest {
protected:
    void SetUp() override;
    void plan(qint64 id, const char *number, int period, const char *transmitter, int style, int splitFlag,
              int urgent, int finished);
    void planLine(qint64 plan, int sub, const char *material, const char *quantity, const char *buyer = nullptr,
                  const char *arrive = nullptr);
    void order(qint64 id, qint64 plan, int period, bool audited, const QVector<QPair<const char *, const char *>> &lines);
    void notice(qint64 id, const char *billCode, qint64 plan, int period, bool audited,
                const QVector<QPair<const char *, const char *>> &lines);
};
