/*
 * Files a small set of invoices whose audit, settlement period and settlement record differ, so
 * that a balance of goods in transit can be checked against known figures. SetUp writes the
 * calendar, the master data and one settlement first, then each invoice through invoice() followed
 * by line(). Tests read the balance over conn() and use call() to run the month-end procedures.
 */
#pragma once
#include "db/Connection.h"
#include "support/DbSessionTest.h"

#include <QDate>
#include <tuple>

// Suppliers S1 and S2, materials M1 and M2, the purchase calendar of 2024,
// and these invoices (standard-currency money with tax):
//   1  S1 M1  10 at 100, period 1, audited, settled in period 3
//   2  S1 M1   5 at  50, period 2, audited, settled in period 2 with
//              wastage 1 (reasonable), 2 of unreasonable money, charges 3
//   3  S2 M2   7 at  70, period 3, audited; a settlement period but no
//              settlement names it
//   4  S1 M1  99 at 990, period 3, not audited
class GoodsInTransitDbTest : public DbSessionTest {
protected:
    void SetUp() override
    {
        DbSessionTest::SetUp();
        // Purchasing closes its months once its opening is closed.
        conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'Cg' "
                                      "AND ItemCode = 'Cg_StartAccount'"));
        // The last day is found by going a month on and a day back, which copes with months of any
        // length: 1 February 2024 gives 1 March and then 29 February.
        for (int p = 1; p <= 12; ++p)
            conn().execute(QStringLiteral("INSERT INTO gy_kjrlb (KjYear, Period, qsrq, zzrq) VALUES (2024, ?, ?, ?)"),
                           {p, QDate(2024, p, 1), QDate(2024, p, 1).addMonths(1).addDays(-1)});
        for (const auto &[code, name] : {std::pair{"S1", "华强"}, std::pair{"S2", "赛格"}})
            conn().execute(QStringLiteral("INSERT INTO Gy_Supplier (SupplierCode, SupplierName) VALUES (?, ?)"),
                           {QString::fromUtf8(code), QString::fromUtf8(name)});
        for (const auto &[code, name, model] : {std::tuple{"M1", "LM358", "SOP8"}, std::tuple{"M2", "NE555", "DIP8"}})
            conn().execute(QStringLiteral("INSERT INTO gy_material (MNumber, MName, model, purunitname) "
                                          "VALUES (?, ?, ?, '只')"),
                           {QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(model)});
        // The one settlement that related invoices point to; invoice() writes its id 1 into each
        // relation.
        conn().execute(QStringLiteral("INSERT INTO Kf_BalanceMain (BalanceMainId, BillNum) VALUES (1, 'JS1')"));
        invoice(1, QStringLiteral("S1"), 1, QStringLiteral("李四"), 3, true);
        line(1, QStringLiteral("M1"), QStringLiteral("10"), QStringLiteral("100"));
        invoice(2, QStringLiteral("S1"), 2, QStringLiteral("李四"), 2, true);
        // At the end of period 2, S1 M1 stands at 10 + 5 - 5 - 1 = 9 in quantity and 100 + 50 - 50
        // - 3 - 2 = 95 in money. Settling invoice 1 in period 3 takes that to -1 and -5.
        line(2, QStringLiteral("M1"), QStringLiteral("5"), QStringLiteral("50"), QStringLiteral("3"),
             QStringLiteral("1"), QStringLiteral("2"));
        invoice(3, QStringLiteral("S2"), 3, QStringLiteral("李四"), 3, false);
        line(3, QStringLiteral("M2"), QStringLiteral("7"), QStringLiteral("70"));
        // The empty checker is what makes this invoice unaudited. Its large figures would stand
        // out at once in a balance that took it in.
        invoice(4, QStringLiteral("S1"), 3, QString(), 0, false);
        line(4, QStringLiteral("M1"), QStringLiteral("99"), QStringLiteral("990"));
    }

    // `settledIn` 0 stores null for both settlement year and period. `related` is separate from
    // it, so an invoice can carry a period without a settlement naming it, as invoice 3 does.
    void invoice(long long id, const QString &supplier, int period, const QString &checker, int settledIn,
                 bool related)
    {
        conn().execute(QStringLiteral("INSERT INTO Cg_InvoiceMain (InvoiceMainID, InvoiceNum, InvoiceDate, SupplierCode, "
                                      "KjYear, Period, Checker, BanlanKjYear, BanlanPeriod) "
                                      "VALUES (?, ?, ?, ?, 2024, ?, ?, ?, ?)"),
                       {id, QString::number(id), QDate(2024, period, 5), supplier, period, checker,
                        settledIn ? QVariant(2024) : QVariant(), settledIn ? QVariant(settledIn) : QVariant()});
        if (related)
            conn().execute(QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, "
                                          "InOutSubId) VALUES (1, ?, 0, 0)"),
                           {id});
    }
    // The line id is fixed at 1, so an invoice takes a single line. The charge and wastage default
    // to 0, and a settled line's wastage quantity comes off the balance on top of its own
    // quantity.
    void line(long long id, const QString &material, const QString &quantity, const QString &money,
              const QString &charge = QStringLiteral("0"), const QString &wastage = QStringLiteral("0"),
              const QString &wastageMoney = QStringLiteral("0"))
    {
        conn().execute(QStringLiteral("INSERT INTO Cg_InvoiceSub (InvoiceMainID, InvoiceSubID, Mnumber, Quantity, "
                                      "TotalMoneyBb, DistributeCharge, InreasonWasteQuan, NotinreasonWasteMoney) "
                                      "VALUES (?, 1, ?, ?, ?, ?, ?, ?)"),
                       {id, material, quantity, money, charge, wastage, wastageMoney});
    }
    // The procedure runs inside a transaction, and the commit is reached only when callProc
    // returns normally.
    void call(const QString &proc, const QVariantList &args)
    {
        ly::Transaction tx(conn());
        conn().callProc(proc, args);
        tx.commit();
    }
};
