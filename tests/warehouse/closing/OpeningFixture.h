#pragma once
#include "core/Session.h"
#include "warehouse/opening/OpeningStock.h"
#include "warehouse/sell-out/SellOutFixture.h"

#include <QStringList>
#include <memory>

// The sales issue's account set (warehouse 01 with areas A1 and A2 kept by
// area, 02 without; M1 plain, M2 batch-managed, M3; the area and batch
// options on) with operator 001 (张仓管) allowed into 01 and 02, logged in on
// a session of the test's own, and opening stock bills written straight into
// their tables.
class OpeningDbTest : public SellOutDbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    struct OpeningLine {
        const char *material;
        const char *quantity;
        const char *area = "";
        const char *batch = "";
    };
    // An opening stock bill "QC<id>" of the warehouse written straight into
    // the tables (lines the store would refuse), with a register row (isqc 0)
    // for every batch line.
    void openingBill(long long id, const char *warehouse, const QVector<OpeningLine> &lines);
    // The same saved through the opening stock store; its id.
    long long savedBill(const char *warehouse, const QVector<OpeningLine> &lines);

    // The warehouses KF_SP_InitWareHouse offers 001 for the kind, as codes.
    QStringList listed(int kind, ly::Connection *c = nullptr);
    // Closes (flag 1) or undoes (flag 0) the warehouses in one run of the
    // opening close, every one chosen; the run's message.
    QString run(int flag, const QStringList &warehouses, ly::Connection *c = nullptr);
    // "01=1 02=0": each warehouse's EndDealFlagWh in code order.
    QString flags();
    QString initFlag();

    ly::Session session_;
    std::unique_ptr<ly::SessionScope> scope_;
};
