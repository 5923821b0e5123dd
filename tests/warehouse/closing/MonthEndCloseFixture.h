/*
 * Builds a small stock world for closing tests: two calendar years, three warehouses, three
 * materials and one operator, to which a test adds documents and opening stock by direct inserts.
 * A test calls document() and then line() with the returned id, or opening() alone, and next
 * closes or undoes periods through run(). It reads the outcome back with flag(), closedPeriods()
 * and ledger(). Ids come from one counter shared by documents and openings, while line numbers are
 * counted per document.
 */
#pragma once
#include "db/Decimal.h"
#include "db/RecordSet.h"
#include "support/DbTest.h"
#include "warehouse/closing/MonthEndClose.h"
#include "warehouse/posting/StockProcedures.h"

#include <QStringList>
#include <map>
#include <tuple>

// An initialised account set whose stock year 2025 starts in period 1, with
// warehouses, materials, an operator allowed the first two warehouses, and
// warehouse documents written as the saves leave them (header and lines).
class MonthEndCloseDb : public DbTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the statements below already use its
        // connections. The procedures are registered here so that closeWarehouseMonth and
        // undoWarehouseMonth can be run by the tests.
        DbTest::SetUp();
        ly::registerWarehouseProcedures();
        conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'KF' "
                                      "AND ItemCode = 'KFInit'"));
        // The calendar is emptied first, so that it holds exactly the 24 periods inserted below
        // and closedPeriods() counts among those alone. With 2026 present, even period 12 of 2025
        // has a period after it.
        conn().execute(QStringLiteral("DELETE FROM gy_kjrlb"));
        for (int year : {2025, 2026})
            for (int p = 1; p <= 12; ++p) {
                // The last day is found by going one month on and one day back, which copes with
                // months of differing length: 2025-02-01 becomes 2025-03-01 and then 2025-02-28.
                const QDate first(year, p, 1);
                conn().insertRow(QStringLiteral("gy_kjrlb"),
                                 {{"KjYear", year}, {"Period", p}, {"qsrq", first},
                                  {"zzrq", first.addMonths(1).addDays(-1)},
                                  {"BeginFlag", year == 2025 && p == 1 ? 1 : 0}});
            }
        for (const QString &w : warehouses)
            conn().insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", w}, {"WhName", QStringLiteral("仓库") + w}});
        for (const QString &m : materials)
            conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", m}, {"MName", m}});
        owner().insertRow(QStringLiteral("Gy_Czygl"), {{"czybm", op}, {"czymc", opName}});
        for (const QString &w : {warehouses.at(0), warehouses.at(1)})
            conn().insertRow(QStringLiteral("gy_whlimit"), {{"czybm", op}, {"whcode", w}});
    }

    // A document of `billCode` in `wh` dated in period `p` of `year`.
    long long document(const QString &billCode, const QString &wh, int year, int p)
    {
        const long long id = ++lastId_;
        // Codes are compared as text, which orders four-digit codes like numbers: "1203" and
        // "1212" give a receipt, "1204" to "1210" an issue. line() repeats this test, and the two
        // must agree, or the header's InOutFlag would contradict the column the quantity is in.
        const bool receipt = billCode < QStringLiteral("1204") || billCode >= QStringLiteral("1211");
        conn().insertRow(QStringLiteral("Gy_InOutMain"),
                         {{"InOutMainID", id}, {"BillCode", billCode}, {"BillNum", QString::number(id)},
                          {"BillDate", QDate(year, p, 10)}, {"kjYear", year}, {"Period", p}, {"WhCode", wh},
                          {"InOutFlag", receipt ? 1 : 0}});
        lines_[id] = 0;
        return id;
    }
    // A line of document `id`: its quantity goes where its bill code moves it.
    void line(long long id, const QString &m, const QString &quantity, const QString &area = {},
              const QString &batch = {})
    {
        // The code is read back from the stored header, so document() must have been called for
        // this id on the same database.
        const QString code = conn().scalar(QStringLiteral("SELECT BillCode FROM Gy_InOutMain WHERE InOutMainID = ?"),
                                           {id}).toString();
        const bool receipt = code < QStringLiteral("1204") || code >= QStringLiteral("1211");
        // Only one of the two quantity columns is written. An omitted batch arrives as a null
        // QString and is stored as an empty string instead.
        conn().insertRow(QStringLiteral("Gy_InoutSub"),
                         {{"InOutMainID", id}, {"InOutSubID", ++lines_[id]}, {"MNumber", m}, {"MArea", area},
                          {"BatchNum", batch.isNull() ? QStringLiteral("") : batch},
                          {receipt ? "FactReceiptQuan" : "FactIssueQuan", quantity}});
    }
    void opening(const QString &wh, const QString &m, const QString &quantity, const QString &area = {},
                 const QString &batch = {})
    {
        // Each call writes its own header with a single line, so two calls for the same place give
        // two opening bills, such as QC1001 and QC1002, not one bill with two lines.
        const long long id = ++lastId_;
        conn().insertRow(QStringLiteral("Kf_StartMain"), {{"StartMainId", id}, {"BillCode", "1213"},
                                                          {"BillNum", QStringLiteral("QC%1").arg(id)}, {"WhCode", wh}});
        conn().insertRow(QStringLiteral("Kf_StartSub"),
                         {{"StartMainId", id}, {"StartSubId", 1}, {"MNumber", m}, {"MArea", area},
                          {"BatchNum", batch.isNull() ? QStringLiteral("") : batch}, {"Quan", quantity}});
    }

    // A run of the close (or undo) over `codes`, in one transaction as the
    // window runs it; throws what a procedure threw, after the rollback.
    void run(bool close, const ly::StockPeriod &p, const QStringList &codes, ly::Connection *on = nullptr)
    {
        // A test may pass its own connection in `on`, for instance to work beside conn().
        ly::Connection &c = on ? *on : conn();
        ly::Transaction t(c);
        // Warehouses are handled in the order given and committed together: if the second one
        // throws, the first one's change is rolled back too.
        for (const QString &w : codes)
            close ? ly::closeWarehouseMonth(c, opName, p, w) : ly::undoWarehouseMonth(c, opName, p, w);
        t.commit();
    }
    void closeMonth(const ly::StockPeriod &p, const QStringList &codes) { run(true, p, codes); }
    void undoMonth(const ly::StockPeriod &p, const QStringList &codes) { run(false, p, codes); }

    int flag(const QString &wh)
    {
        return conn().scalar(QStringLiteral("SELECT EndDealFlagWh FROM gy_warehouse WHERE WhCode = ?"), {wh}).toInt();
    }
    int closedPeriods()
    {
        return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM gy_kjrlb WHERE kfjzbz <> 0")).toInt();
    }
    // The ledger's rows as "wh year.period material area batch start/in/out",
    // in key order.
    QStringList ledger(const QString &table = QStringLiteral("KF_Ledger"))
    {
        // Any name other than KF_Ledger reads KF_MateLedger, which has no batch, so an empty one
        // is selected to keep the column positions equal for both.
        const bool stock = table == u"KF_Ledger";
        const ly::RecordSet rs = conn().query(
            QStringLiteral("SELECT WhCode, KjYear, Period, MNumber, MArea, %1 AS BatchNum, StartQuan, ReceiptQuan, "
                           "IssueQuan FROM %2 ORDER BY WhCode, KjYear, Period, MNumber, MArea, BatchNum")
                .arg(stock ? QStringLiteral("BatchNum") : QStringLiteral("''"), stock ? table : QStringLiteral("KF_MateLedger")));
        QStringList out;
        // Empty areas and batches keep their separators: a row without either reads "W1 2025.1 M1
        // 10/5/3", with three spaces before the quantities.
        for (int r = 0; r < rs.recordCount(); ++r)
            out << QStringLiteral("%1 %2.%3 %4 %5 %6 %7/%8/%9")
                       .arg(rs.text(r, 0), rs.text(r, 1), rs.text(r, 2), rs.text(r, 3), rs.text(r, 4), rs.text(r, 5),
                            rs.dec(r, 6).toString(), rs.dec(r, 7).toString(), rs.dec(r, 8).toString());
        return out;
    }

    const QStringList warehouses{QStringLiteral("W1"), QStringLiteral("W2"), QStringLiteral("W3")};
    const QStringList materials{QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3")};
    const QString op = QStringLiteral("007");
    const QString opName = QStringLiteral("O'Neil"); // a quote in the name travels as a value

private:
    long long lastId_ = 1000;
    std::map<long long, int> lines_;
};
