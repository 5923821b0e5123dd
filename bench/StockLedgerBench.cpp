// 库存台帐 of one material: 10,000 stock lines of it over the 12 periods of
// 2026 (among 30,000 lines of other materials) and its start row of period
// 1. The ledger's page (the key set, the opening, the lines with their
// running balance, 12 month and 12 cumulative rows, the grid filled by the
// window) against what the engine answers the same question with at the
// least: the ordered statement of the same lines read into a vector with a
// running sum.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "core/Session.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/Pinyin.h"
#include "warehouse/books/StockLedgerWindows.h"
#include "widgets/Grid.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

namespace bench = ly::bench;

// The line counts and the document size have to agree: 40,000 lines at 20 each make 2,000
// documents, and five lines of every document belong to the ledger's material, which gives exactly
// 10,000. BM_StockLedger checks that number, so changing one constant alone can make the run end
// in an error.
constexpr int kLines = 10000;     // of the ledger's material
constexpr int kOtherLines = 30000; // of 300 other materials
constexpr int kLinesPerDocument = 20;
const QString kWarehouse = QStringLiteral("W1");
// Has to equal the number that fill formats for n = 0, since the material row, the start row and
// the lines are joined only by this text.
const QString kMaterial = QStringLiteral("M00000");

bench::Times &ledgerTimes()
{
    // A local static, so it exists from its first use on and still holds the times when the exit
    // routine prints them.
    static bench::Times times;
    return times;
}

void fill(ly::Session &s)
{
    ly::Connection &c = s.DataConnect();
    s.ctx.Int_AccYear = 2026;
    s.ctx.Int_AccPeriod = 12;
    s.params.Int_QuantityDecimals = 2;
    ly::Transaction t(c);
    int rowNo = 0;
    QVector<QVariantList> rows;
    for (int p = 1; p <= 12; ++p) {
        // The last day is found by going one month on and one day back, which needs no table of
        // month lengths: 1 February leads to 1 March and then to 28 February. Only period 1 gets
        // the BeginFlag.
        const QDate first(2026, p, 1);
        rows.append({2026, p, first, first.addMonths(1).addDays(-1), p == 1 ? 1 : 0, 0});
    }
    ly::insertValueRows(c, QStringLiteral("gy_kjrlb"), {"KjYear", "Period", "qsrq", "zzrq", "BeginFlag", "kfjzbz"},
                        rows, rowNo);
    c.insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", kWarehouse}, {"WhName", QStringLiteral("总库")}});
    rows.clear();
    QVector<QVariantList> ledger;
    for (int n = 0; n <= 300; ++n) {
        const QString m = QStringLiteral("M%1").arg(n, 5, 10, QLatin1Char('0'));
        const QString name = QStringLiteral("物料%1").arg(n);
        rows.append({m, name, ly::PinyinInitial(name), QStringLiteral("SOP-%1").arg(n), QStringLiteral("个")});
        // Every material starts period 1 with 100,000. The ordered side begins its running sum
        // with the same figure, so the two have to be changed together. It also keeps the balance
        // well above zero: all issues of the ledger's material together come to 4,168.75.
        ledger.append({kWarehouse, 2026, 1, m, QString(), QString(), 100000, 0, 0});
    }
    ly::insertValueRows(c, QStringLiteral("gy_material"), {"MNumber", "MName", "MNameInitials", "model", "primaryunitname"}, rows,
                        rowNo);
    ly::insertValueRows(c, QStringLiteral("KF_Ledger"),
                        {"WhCode", "KjYear", "Period", "MNumber", "MArea", "BatchNum", "StartQuan", "ReceiptQuan",
                         "IssueQuan"},
                        ledger, rowNo);
    QVector<QVariantList> heads, lines;
    const int documents = (kLines + kOtherLines) / kLinesPerDocument;
    int ours = 0, others = 0;
    for (int d = 0; d < documents; ++d) {
        // Period and direction both come from d, and 12 is a multiple of 3, so each period has one
        // direction only: 1, 4, 7 and 10 issue, the other eight receive. Each period has
        // documents, so none of the 12 months is empty.
        const int period = d % 12 + 1;
        const bool receive = d % 3 != 0;
        heads.append({d + 1, receive ? QStringLiteral("1201") : QStringLiteral("1205"), QStringLiteral("B%1").arg(d + 1),
                      QDate(2026, period, 1 + d % 28), 2026, period, receive ? 1 : 0, kWarehouse,
                      receive ? QStringLiteral("采购入库") : QStringLiteral("销售出库")});
        for (int l = 1; l <= kLinesPerDocument; ++l) {
            // Every fourth line is the ledger's material.
            const bool mine = l % 4 == 0 && ours < kLines;
            // The other materials cycle through M00001 to M00300 and never reach M00000. Their
            // counter stands still on a line of the ledger's material, so the first document runs
            // M00001, M00002, M00003, M00000, M00004.
            const QString m = mine ? kMaterial : QStringLiteral("M%1").arg(others % 300 + 1, 5, 10, QLatin1Char('0'));
            (mine ? ours : others)++;
            lines.append({d + 1, l, m, QString(), receive ? QStringLiteral("3.5") : QStringLiteral("0"),
                          receive ? QStringLiteral("0") : QStringLiteral("1.25")});
        }
    }
    ly::insertValueRows(c, QStringLiteral("Gy_InOutMain"),
                        {"InOutMainID", "BillCode", "BillNum", "BillDate", "kjYear", "Period", "InOutFlag", "WhCode",
                         "OperType"},
                        heads, rowNo);
    ly::insertValueRows(c, QStringLiteral("Gy_InoutSub"),
                        {"InOutMainID", "InOutSubID", "MNumber", "BatchNum", "FactReceiptQuan", "FactIssueQuan"}, lines,
                        rowNo);
    t.commit();
    bench::readAsOperatorOfEveryWarehouse(s);
}

bench::BenchAccountSets &ledgerSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("stockledgerbench"), "stock ledger", fill);
    return sets;
}

// Registered as a Qt post routine, so it runs once the benchmarks are over and the application
// object is being destroyed, before the static account sets themselves are.
void printLedgerRatios()
{
    bench::printRatio(ledgerTimes(), "stock-ledger page", "page", "ordered", 3);
    std::fflush(stdout);
    ledgerSets().close();
}

using bench::seconds;

void BM_StockLedger(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = ledgerSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::SessionScope scope(*s);
    ly::KF_FrmStockAcc window;
    // The window lives on the stack. With this attribute set, Qt would delete it on closing, and
    // it would then be destroyed a second time at the end of the function.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.loadWindow();
    ly::LedgerConditions c;
    c.from = {2026, 1};
    c.to = {2026, 12};
    c.mnumber = kMaterial;
    const QSqlDatabase db = s->DataConnect().rawDatabase();
    bench::settle(s->DataConnect());

    long long pageRows = 0, orderedRows = 0;
    const auto page = [&] {
        QElapsedTimer t;
        t.start();
        window.runQuery(c);
        const double sec = seconds(t);
        // Read after the clock has stopped. The fixed header rows are left out, so the count is
        // 10,025: one opening, 10,000 lines and 24 total rows.
        pageRows = window.CxbbGrid->Rows() - window.CxbbGrid->FixedRows();
        return sec;
    };
    const auto ordered = [&] {
        QElapsedTimer t;
        t.start();
        QSqlQuery q(db);
        // Set before the statement is executed, so that the driver need not keep rows already
        // passed; the loop only moves forward.
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT Period, InOutMainID, BillDate, BillNum, WhName, MAreaName, FactReceiptQuan, "
                                 "FactIssueQuan FROM kf_v_inout WHERE MovesStock = 1 AND KjYear = ? "
                                 "AND Period BETWEEN ? AND ? AND MNumber = ? "
                                 "ORDER BY Period, BillDate, InOutMainID, InOutSubID"));
        // Bound by position: the year, the first and last period, then the material. The range
        // matches the conditions given to the window.
        for (const QVariant &v : QVariantList{2026, 1, 12, kMaterial})
            q.addBindValue(v);
        q.exec();
        struct Line {
            int period;
            long long id;
            QDate date;
            QString num, wh, area;
            ly::Decimal balance;
        };
        std::vector<Line> out;
        ly::Decimal balance = 100000;
        while (q.next()) {
            // Columns 6 and 7 are the received and issued quantities, so the balance depends on
            // their place in the SELECT list. A first receipt would give 100,003.5; after all
            // 10,000 lines the sum stands at 119,158.75.
            balance += ly::Decimal::fromVariant(q.value(6)) - ly::Decimal::fromVariant(q.value(7));
            out.push_back({q.value(0).toInt(), q.value(1).toLongLong(), q.value(2).toDate(), q.value(3).toString(),
                           q.value(4).toString(), q.value(5).toString(), balance});
        }
        // A statement that fails yields no rows, so this becomes 0 and the check after the loop
        // reports it.
        orderedRows = (long long)out.size();
        return seconds(t);
    };
    for (auto _ : state) {
        // The names given here are the ones printLedgerRatios asks for, so a change has to be made
        // in both places.
        bench::keepPair(ledgerTimes(), "stock-ledger page", "page", "ordered", engine.c_str(),
                        bench::takePairs(page, ordered));
    }
    // The opening, the lines, 12 month and 12 cumulative rows.
    if (pageRows != 1 + kLines + 24 || orderedRows != kLines)
        state.SkipWithError("the page shows another number of rows");
    state.counters["page_rows"] = double(pageRows);
    state.counters["ordered_rows"] = double(orderedRows);
}

struct LedgerRegistrar {
    LedgerRegistrar()
    {
        qAddPostRoutine(printLedgerRatios);
        bench::registerAlternated("stock ledger", BM_StockLedger);
    }
};

// Its constructor runs before main, which puts the benchmark on the list before the run starts;
// nothing else in the file refers to this object.
const LedgerRegistrar ledgerRegistrar;

} // namespace
