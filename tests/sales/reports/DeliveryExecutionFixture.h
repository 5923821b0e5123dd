#pragma once
#include "support/DbSessionTest.h"

// Four deliveries written straight into their tables with what their
// invoices and write-offs posted to the lines (the execution report only
// reads them):
//   FH001 2024-03-05 销售一部 华强电子(华南) 李丽 成品库 普通销售
//     1 M1 电阻 0603 PCS  100 delivered, 60 received, 40 invoiced, 1000 of which 300 paid, 400 invoiced, not settled
//     2 M2 电阻 0603 PCS   50, 50, 50, 500.50 all paid, 500.50 invoiced, settled
//   FH002 2024-03-20 销售二部 中兴通讯(华北) 王强 备件库 普通销售
//     1 M3 电容 0805 PCS   10, nothing received, invoiced or paid, 200, not settled
//   FH003 2024-04-02 销售一部 中兴通讯 李丽 备件库, no sales type
//     1 M1                 20, 20, 10, 240.25 of which 100 paid, 120.10 invoiced, settle flag 2 (neither)
//   FH004 2024-04-10 no department, 无地区客户 (no area) 王强 备件库, no sales type
//     1 M3                  5, 5, 5, 100 all paid, 100 invoiced, settled
// M1 and M2 share name, model and unit. Quantities and amounts have two decimals.
class DbDeliveryExecution : public DbSessionTest {
protected:
    void SetUp() override;
};
