// The other issue list over 50,000 issue lines (10,000 issues of five lines,
// beside as many lines of other receipts), its dialog's conditions a date
// range, a warehouse, a material class and its subclasses, and the audited
// state: from the query to the grid filled, against one hand-written
// statement of the same rows on the tables' indexes, read to the end.
// Taken in pairs on the same engine.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "templates/QueryDialog.h"
#include "warehouse/no-source/NoSourceList.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

constexpr int kIssues = 10000;
constexpr int kLinesPerIssue = 5;
constexpr int kMaterials = 10;
const std::string kWhat = "warehouse-nosource list";

bench::Times &listTimes()
{
    static bench::Times times;
    return times;
}

void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

// Issues and receipts made by the server itself from a numbers table, one
// statement per table: two warehouses with two areas each, materials of the
// classes 0101 and 0201 by turns, a document a day over 2024, every second
// one audited.
void fill(ly::Connection &c)
{
    const auto row = [&c](const char *table, std::initializer_list<std::pair<const char *, QVariant>> values) {
        QVariantMap m;
        for (const auto &[k, v] : values)
            m.insert(QString::fromLatin1(k), v);
        c.insertRow(QString::fromLatin1(table), m);
    };
    for (const char *wh : {"01", "02"}) {
        row("gy_warehouse", {{"WhCode", QString::fromLatin1(wh)}, {"WhName", QStringLiteral("仓库") + QLatin1String(wh)},
                             {"ishqgl", 1}});
        for (const char *a : {"1", "2"}) {
            const QString area = QLatin1String(wh) + QLatin1String(a);
            row("KF_MArea", {{"WhCode", QString::fromLatin1(wh)}, {"MArea", area},
                             {"MAreaName", QStringLiteral("货区") + area}, {"endflag", 1}});
        }
    }
    for (const auto &[code, name, level] :
         {std::tuple{"01", "电子", 1}, {"0101", "芯片", 2}, {"02", "五金", 1}, {"0201", "结构件", 2}})
        row("Kf_InvSort", {{"InvSortCode", QString::fromLatin1(code)}, {"InvSortName", QString::fromUtf8(name)},
                           {"CodeLevel", level}});
    row("Gy_Department", {{"DeptCode", QStringLiteral("D1")}, {"DeptName", QStringLiteral("生产部")}});
    for (int m = 1; m <= kMaterials; ++m)
        row("gy_material", {{"MNumber", QStringLiteral("M%1").arg(m, 2, 10, QLatin1Char('0'))},
                            {"MName", QStringLiteral("物料%1").arg(m)},
                            {"model", QStringLiteral("SOP8")},
                            {"invsortcode", m % 2 ? QStringLiteral("0101") : QStringLiteral("0201")}});

    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    QSqlQuery q(c.rawDatabase());
    const int documents = 2 * kIssues;
    const int lines = documents * kLinesPerIssue;
    run(q, QStringLiteral("CREATE TEMPORARY TABLE bench_n (i INTEGER NOT NULL)"));
    run(q, QStringLiteral("INSERT INTO bench_n (i) VALUES (1)"));
    for (int n = 1; n < lines; n *= 2)
        run(q, QStringLiteral("INSERT INTO bench_n (i) SELECT i + %1 FROM bench_n WHERE i + %1 <= %2").arg(n).arg(lines));
    const QString day = pg ? QStringLiteral("DATE '2024-01-01' + (i % 366)")
                           : QStringLiteral("date('2024-01-01', '+' || (i % 366) || ' days')");
    // Odd ids are other issues, even ones other receipts.
    run(q, QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, BillDate, kjYear, Period, "
                          "OperType, OperbillNum, InOutFlag, RedBlueFlag, WhCode, DeptCode, Maker, KFChecker) "
                          "SELECT i, CASE WHEN i % 2 = 1 THEN '1206' ELSE '1203' END, 'QT' || (100000 + i), %1, "
                          "2024, 1, CASE WHEN i % 2 = 1 THEN '其它出库' ELSE '其它入库' END, 'YW' || i, 1 - i % 2, 0, "
                          "CASE WHEN i % 4 < 2 THEN '01' ELSE '02' END, 'D1', '张仓管', "
                          "CASE WHEN i % 3 = 0 THEN '张仓管' ELSE '' END FROM bench_n WHERE i <= %2")
               .arg(day)
               .arg(documents));
    run(q, QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, MArea, BatchNum, "
                          "FactReceiptQuan, FactIssueQuan, Price, EMoney, IssueMoney) "
                          "SELECT (i - 1) / %1 + 1, (i - 1) % %1 + 1, "
                          "'M' || CASE WHEN i % %2 + 1 < 10 THEN '0' ELSE '' END || (i % %2 + 1), "
                          "CASE WHEN ((i - 1) / %1 + 1) % 4 < 2 THEN '01' ELSE '02' END || CASE WHEN i % 2 = 0 THEN '1' ELSE '2' END, 'B' || (i % 7), 10, 10, 2.5, 25, 25 "
                          "FROM bench_n")
               .arg(kLinesPerIssue)
               .arg(kMaterials));
    run(q, QStringLiteral("DROP TABLE bench_n"));
    run(q, QStringLiteral("ANALYZE"));
}

bench::BenchAccountSets &listSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("nosourcelistbench"), "other issue list", [](ly::Session &s) {
        s.ctx.Str_OperatorCode = QStringLiteral("001");
        s.ctx.Str_OperatorName = QStringLiteral("张仓管");
        s.ctx.Dat_BusinessDate = QDate(2024, 12, 31);
        fill(s.DataConnect());
        bench::readAsOperatorOfEveryWarehouse(s);
    });
    return sets;
}

void printListRatios()
{
    bench::printRatio(listTimes(), kWhat, "list", "indexed", 2);
    std::fflush(stdout);
    listSets().close();
}

using bench::seconds;

// The rows the list shows, written by hand: the issue lines of the date
// range on the header's (BillCode, BillDate) index, their warehouse and the
// material class as a range of codes, and the names beside the codes.
const QString kIndexed = QStringLiteral(
    "SELECT m.InOutMainID, m.BillDate, w.WhName, m.BillNum, d.DeptName, m.OperType, m.OperbillNum, s.MNumber, "
    "g.MName, g.model, s.BatchNum, a.MAreaName, s.FactIssueQuan, s.Price, s.IssueMoney, m.Maker, m.KFChecker, "
    "m.ChalkitupMan, m.RedBlueFlag "
    "FROM Gy_InOutMain m JOIN Gy_InoutSub s ON s.InOutMainID = m.InOutMainID "
    "JOIN gy_material g ON g.MNumber = s.MNumber "
    "LEFT JOIN gy_warehouse w ON w.WhCode = m.WhCode LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode "
    "LEFT JOIN KF_MArea a ON a.WhCode = m.WhCode AND a.MArea = s.MArea "
    "WHERE m.BillCode = '1206' AND m.BillDate >= ? AND m.BillDate <= ? AND m.WhCode = ? "
    "AND g.invsortcode >= ? AND g.invsortcode < ? AND m.KFChecker <> '' "
    "ORDER BY m.InOutMainID, s.InOutSubID");

void BM_OtherIssueList(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = listSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::SessionScope scope(*s);
    ly::WindowRegistry registry;
    ly::registerNoSourceListWindows(registry);
    ly::WindowRegistryScope registryScope(registry);
    ly::KF_FrmOtherOutList list;
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.loadWindow();
    ly::QueryDialog *q = list.queryDialog();
    using F = ly::NoSourceQuery;
    q->field(F::DateFrom)->setValue(QStringLiteral("2024-02-01"));
    q->field(F::DateTo)->setValue(QStringLiteral("2024-09-30"));
    q->field(F::Warehouse)->setValue(QStringLiteral("仓库01"), QStringLiteral("01"));
    q->field(F::MaterialClass)->setValue(QStringLiteral("电子"), QStringLiteral("01"));
    q->Opt_Check[2]->setChecked(true);

    const QVariantList args{QStringLiteral("2024-02-01"), QStringLiteral("2024-09-30"), QStringLiteral("01"),
                            QStringLiteral("01"), QStringLiteral("02")};
    long long listed = -1;
    auto shown = [&] {
        QElapsedTimer t;
        t.start();
        list.runQuery(0);
        const double sec = seconds(t);
        listed = list.CxbbGrid->Rows() - list.CxbbGrid->FixedRows();
        return sec;
    };
    // Prepared once, as the data layer keeps its statements.
    bench::PreparedSet prepared(s->DataConnect().rawDatabase());
    auto indexed = [&] {
        QElapsedTimer t;
        t.start();
        const long long rows = prepared.rows(kIndexed, args);
        const double sec = seconds(t);
        if (rows != listed)
            state.SkipWithError("the indexed statement did not find the list's rows");
        return sec;
    };
    shown();
    if (listed < 1000)
        state.SkipWithError("the conditions leave too few lines");
    for (auto _ : state)
        bench::keepPair(listTimes(), kWhat, "list", "indexed", engine.c_str(), bench::takePairs(shown, indexed));
    list.close();
    for (const QString &kind : registry.liveKinds())
        registry.release(kind);
}

struct ListRegistrar {
    ListRegistrar()
    {
        qAddPostRoutine(printListRatios);
        bench::registerAlternated(kWhat, BM_OtherIssueList);
    }
};

const ListRegistrar listRegistrar;

} // namespace
