// The stock query of 50,000 stock rows into the stock query window's grid,
// against the same view read into a vector by the bare Qt SQL loop; and the
// virtual stock import of a 2,000-line, 12-column workbook in add mode,
// against reading the sheet once through the spreadsheet layer and inserting
// the lines by one prepared statement in one transaction; each taken in
// pairs.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "print/XlsxWorkbook.h"
#include "warehouse/stock/StockQueryWindows.h"
#include "warehouse/stock/VirtualStock.h"
#include "widgets/Grid.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace bench = ly::bench;

// 50 warehouses times 1,000 materials give the 50,000 stock rows. BM_Query checks the grid against
// this product, while the "grid50000" label is plain text and does not follow a change here.
constexpr int kWarehouses = 50;
constexpr int kMaterials = 1000;
// Shared by the workbook writer, the bare loop and the check on the written count, so the three
// stay in step when the size changes.
constexpr int kImportLines = 2000;

// Built on first call and shared by both benchmarks, whose pairs are told apart by their label
// until printQueryRatios reads them.
bench::Times &queryTimes()
{
    static bench::Times times;
    return times;
}

// Pads to five digits, so 7 gives M00007 and 1000 gives M01000. With the fixed width the text
// order of the numbers is also their numeric order.
QString material(int n) { return QStringLiteral("M%1").arg(n, 5, 10, QLatin1Char('0')); }

void fill(ly::Session &s)
{
    ly::Connection &c = s.DataConnect();
    QSqlDatabase db = c.rawDatabase();
    db.transaction();
    // Each statement is prepared once and bound again per row. Qt starts again at the first
    // placeholder after an exec, so addBindValue must supply the whole row in column order.
    QSqlQuery wh(db), m(db), q(db);
    wh.prepare(QStringLiteral("INSERT INTO gy_warehouse (WhCode, WhName) VALUES (?, ?)"));
    m.prepare(QStringLiteral("INSERT INTO gy_material (MNumber, MName, model, primaryunitname) VALUES (?, ?, ?, '个')"));
    // Area and batch are empty strings, so warehouse and material alone tell one stock row from
    // another. The quantity of 25 lies between the low limit of 10 and the high limit of 100.
    q.prepare(QStringLiteral("INSERT INTO Kf_NowQuan (WhCode, MArea, MNumber, BatchNum, EndQuan, HighQuan, LowQuan, "
                             "SafeQuan) VALUES (?, '', ?, '', 25, 100, 10, 20)"));
    for (int w = 1; w <= kWarehouses; ++w) {
        wh.addBindValue(QStringLiteral("W%1").arg(w, 2, 10, QLatin1Char('0')));
        wh.addBindValue(QStringLiteral("仓库%1").arg(w));
        wh.exec();
    }
    for (int n = 1; n <= kMaterials; ++n) {
        m.addBindValue(material(n));
        m.addBindValue(QStringLiteral("物料%1").arg(n));
        m.addBindValue(QStringLiteral("SOP-%1").arg(n));
        m.exec();
        for (int w = 1; w <= kWarehouses; ++w) {
            q.addBindValue(QStringLiteral("W%1").arg(w, 2, 10, QLatin1Char('0')));
            q.addBindValue(material(n));
            // A failed stock row stops the fill at once, with the driver's text, instead of
            // surfacing later as a wrong row count.
            if (!q.exec())
                throw std::runtime_error(q.lastError().text().toStdString());
        }
    }
    db.commit();
    bench::readAsOperatorOfEveryWarehouse(s);
}

bench::BenchAccountSets &querySets()
{
    static bench::BenchAccountSets sets(QStringLiteral("stockquerybench"), "stock query", fill);
    return sets;
}

// The workbook of the import: the installed template's sheet with the
// dictionary's titles and 2,000 lines, plus one column the import does not read.
QString workbookPath()
{
    // Both statics last until the program ends: the directory has to outlive every reader of the
    // file, and the kept path lets the second engine reuse the workbook built for the first.
    static QTemporaryDir dir;
    static QString path;
    if (!path.isEmpty())
        return path;
    // Resolved from the executable's directory, not the working directory, so the benchmark can be
    // started from anywhere as long as the template lies in the sibling src directory.
    const QString templ = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/上传库存模板.xlsx");
    std::unique_ptr<ly::XlsxWorkbook> book = ly::XlsxWorkbook::open(templ);
    ly::XlsxSheet *sheet = book->sheet(QStringLiteral("虚拟库存"));
    sheet->setText(1, 12, QStringLiteral("附注"));
    // Row 1 holds the titles, so the 2,000 lines occupy rows 2 to 2001. The bare loop in BM_Import
    // runs over the same bounds.
    for (int r = 2; r <= kImportLines + 1; ++r) {
        // Row 100 gets LM100, batch B3 (100 % 97), quantity 100.5 and second quantity 2 (100 % 7).
        // The added 0.5 keeps the first quantity above zero even at row 500, while the second is
        // zero at row 7. Column 10 stays empty because both import arms supply the operator's name
        // themselves.
        const QStringList line{QStringLiteral("LM%1").arg(r), QStringLiteral("TI"), QStringLiteral("B%1").arg(r % 97),
                               QStringLiteral("SOP8"), QStringLiteral("T&R"), QStringLiteral("一号库"),
                               QString::number(r % 500 + 0.5), QString::number(r % 7), QStringLiteral("备注%1").arg(r),
                               QString(), QStringLiteral("2024-03-05"), QStringLiteral("x")};
        // The list counts from 0 and the sheet's columns from 1, hence the shift by one.
        for (int c = 0; c < line.size(); ++c)
            sheet->setValue(r, c + 1, line[c]);
    }
    path = dir.filePath(QStringLiteral("import.xlsx"));
    book->saveAs(path);
    return path;
}

// Runs as a Qt post routine, after the benchmarks. The ratios are printed and flushed before the
// account sets are closed.
void printQueryRatios()
{
    bench::printRatio(queryTimes(), "stock-query grid50000", "grid", "vector", 3);
    bench::printRatio(queryTimes(), "stock-query import2000", "import", "bare", 2);
    std::fflush(stdout);
    querySets().close();
}

void BM_Query(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = querySets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    // Lives outside the timed lambda, so all rounds of the bare arm share one set of statements.
    bench::PreparedSet prepared(s->DataConnect().rawDatabase());
    const auto vector = [&] {
        // The rows read are passed to DoNotOptimize, which keeps the compiler from dropping a
        // result that nothing else uses.
        return bench::timed([&] {
            benchmark::DoNotOptimize(prepared.rows(
                QStringLiteral("SELECT WhCode, WhName, MArea, MAreaName, MNumber, MName, Model, PrimaryUnitName, BatchNum, "
                               "EndQuan, HighQuan, LowQuan, SafeQuan FROM KF_V_NowQuan "
                               "ORDER BY MNumber, WhCode, MArea, BatchNum"),
                {}));
        });
    };
    // Declared before the window, so it is in force while the window is built and loaded and ends
    // after the window is destroyed.
    ly::SessionScope scope(*s);
    ly::KF_FrmNowQuan window;
    window.loadWindow();
    const auto grid = [&] {
        // The clock covers the query and the filling of the grid. The row check below comes after
        // the time is taken and adds nothing to it.
        const double took = bench::timed([&] { window.Sub_Query(); });
        // Rows() counts the heading rows too, so FixedRows() is added to the expected 50,000.
        if (window.WglrGrid->Rows() != window.WglrGrid->FixedRows() + kWarehouses * kMaterials)
            state.SkipWithError("the grid holds another number of rows");
        return took;
    };
    // The names "grid" and "vector" stand in the same order as the two lambdas given to takePairs;
    // exchange both or neither.
    for (auto _ : state)
        bench::keepPair(queryTimes(), "stock-query grid50000", "grid", "vector", engine.c_str(), bench::takePairs(grid, vector));
}

// Empties the whole table after a run of either arm, outside the measured time, so the next run
// does not insert on top of earlier lines. The bare arm also reuses the IDs 2 to 2001 each time.
void clearLines(ly::Connection &c)
{
    c.execute(QStringLiteral("DELETE FROM Kf_Xnikucun"));
}

void BM_Import(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Connection *c = querySets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    // Fetched before the loop, so that building the workbook on the first call is not charged to
    // an arm.
    const QString path = workbookPath();
    QSqlDatabase db = c->rawDatabase();
    // Prepared once, as the data layer keeps its statements.
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO Kf_Xnikucun (ID, Mname, pinpai, batch, fengzhuang, baozhuang, whname, "
                             "endquan, ztendquan, beizhu, gengxin, gengxinDate) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const auto bare = [&] {
        // Opening and parsing the workbook belongs to the measured time, because the import arm
        // reads the same file within its own.
        const double took = bench::timed([&] {
            std::unique_ptr<ly::XlsxWorkbook> book = ly::XlsxWorkbook::open(path);
            ly::XlsxSheet *sheet = book->sheet(QStringLiteral("虚拟库存"));
            db.transaction();
            for (int r = 2; r <= kImportLines + 1; ++r) {
                q.addBindValue(r);
                // With the ID these eleven columns fill the twelve placeholders. Column 10 takes
                // the operator's name that the import arm passes as well, and column 12 of the
                // sheet is left out.
                for (int col = 1; col <= 11; ++col)
                    q.addBindValue(col == 10 ? QStringLiteral("操作员") : sheet->text(r, col).trimmed());
                if (!q.exec())
                    throw std::runtime_error(q.lastError().text().toStdString());
            }
            db.commit();
        });
        clearLines(*c);
        return took;
    };
    const auto import = [&] {
        ly::VirtualImportResult r;
        const double took = bench::timed([&] {
            // The three steps depend on each other: the dictionary is needed to read the sheet,
            // and the sheet read is what gets imported. All three are timed.
            const ly::VirtualDictionary dict = ly::readVirtualDictionary(*c);
            const ly::VirtualSheetRead read = ly::readVirtualSheet(path, dict);
            // A sheet that could not be read is absent and its reason stands in failure, so this
            // test must come before the dereference below.
            if (!read.sheet)
                throw std::runtime_error(read.failure.toStdString());
            r = ly::importVirtualSheet(*c, *read.sheet, ly::VirtualImportMode::Add, {}, QStringLiteral("操作员"));
        });
        if (r.written != kImportLines)
            throw std::runtime_error("not every line was written");
        clearLines(*c);
        return took;
    };
    // Either arm may throw on a failed insert, an unreadable sheet or a short import. The text
    // ends up as this benchmark's error instead of leaving the function as an exception.
    try {
        for (auto _ : state)
            bench::keepPair(queryTimes(), "stock-query import2000", "import", "bare", engine.c_str(),
                            bench::takePairs(import, bare));
    } catch (const std::exception &ex) {
        state.SkipWithError(ex.what());
    }
}

struct QueryRegistrar {
    QueryRegistrar()
    {
        // The constructor runs during static initialisation, before main, so it does no more than
        // hand over function pointers; the account sets are first built when a benchmark asks for
        // them.
        qAddPostRoutine(printQueryRatios);
        bench::registerAlternated("stock-query grid50000", BM_Query);
        bench::registerAlternated("stock-query import2000", BM_Import);
    }
};

// Nothing reads this object. It exists for its constructor, and without it neither benchmark would
// be registered.
const QueryRegistrar queryRegistrar;

} // namespace
