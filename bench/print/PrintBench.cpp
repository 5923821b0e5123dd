// Laying out a grid report of 10,000 rows by 12 columns into pages and
// writing it to PDF. Prints the report pages per second, the ratio of the
// layout's time to bare QPainter drawing of the same texts into a PDF, and
// how the layout grows with the rows (10,000 against 100,000).
#include "print/FontMeasurer.h"
#include "print/GridReport.h"
#include "print/PageRenderer.h"
#include "print/PrintGrid.h"
#include "print/PrinterAccess.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

namespace {

constexpr int kCols = 12;

ly::PrintGrid makeGrid(int rows)
{
    ly::PrintGrid g;
    g.setFixedRows(1);
    g.resize(rows + 1, kCols);
    for (int c = 0; c < kCols; ++c) {
        g.setText(0, c, QStringLiteral("列标题%1").arg(c));
        g.column(c).width = 900;
        if (c >= 8) {
            g.column(c).alignment = 7;
            g.column(c).format = QStringLiteral("#,##0.00");
        }
    }
    for (int r = 1; r <= rows; ++r) {
        for (int c = 0; c < kCols; ++c)
            g.setText(r, c, c >= 8 ? QString::number(r * 1.25 + c, 'f', 2) : QStringLiteral("物料%1-%2").arg(r).arg(c));
        g.setRowHeight(r, 300);
    }
    g.setRowHeight(0, 300);
    return g;
}

ly::PageSettings settings()
{
    ly::PageSettings s;
    s.bbmc = QStringLiteral("物料档案");
    s.setup.paper.landscape = true;
    return s;
}

const ly::GridReportTexts &texts()
{
    static const ly::GridReportTexts t{QStringLiteral("物料档案"), {{QStringLiteral(" "), 0}}, {}};
    return t;
}

ly::GridReportLayout layout(ly::PrintGrid &grid)
{
    return ly::layoutGridReport(grid, settings(), ly::pdfPrinterName(), texts(),
                                ly::FooterTexts::make(QStringLiteral("张丽"), QStringLiteral("演示公司"), QDate(2026, 1, 1)),
                                ly::defaultMeasurer());
}

QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

std::map<std::string, double> g_seconds; // per iteration, by benchmark

void record(const char *name, benchmark::State &state, double total)
{
    g_seconds[name] = total / double(state.iterations());
}

using Clock = std::chrono::steady_clock;

void BM_Layout(benchmark::State &state)
{
    const int rows = int(state.range(0));
    double total = 0;
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ly::PrintGrid grid = makeGrid(rows);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        ly::GridReportLayout l = layout(grid);
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        pages = l.document.pageCount();
        benchmark::DoNotOptimize(l);
    }
    state.counters["pages"] = pages;
    record("layout10k", state, total);
}
BENCHMARK(BM_Layout)->Arg(10000)->Unit(benchmark::kMillisecond);

// How the layout grows with the rows: 10,000 and 100,000 rows laid out
// alternately, nine samples each (a linear layout gives 10). The ratio takes
// the best sample of each side: other work on the machine only ever adds
// time, and more of it to the long run, whose pages never stay in the cache,
// so the best of each is the nearest to the layout's own cost. The medians
// are printed beside it.
void BM_LayoutGrowth(benchmark::State &state)
{
    const ly::PrintGrid small = makeGrid(10000);
    const ly::PrintGrid large = makeGrid(100000);
    std::vector<double> a, b;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 9; ++i) {
            for (auto [grid, out] : {std::pair{&small, &a}, std::pair{&large, &b}}) {
                ly::PrintGrid g = *grid;
                const auto t0 = Clock::now();
                ly::GridReportLayout l = layout(g);
                out->push_back(std::chrono::duration<double>(Clock::now() - t0).count());
                benchmark::DoNotOptimize(l);
            }
        }
        state.ResumeTiming();
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    g_seconds["growth10k"] = a.empty() ? 0.0 : *std::min_element(a.begin(), a.end());
    g_seconds["growth100k"] = b.empty() ? 0.0 : *std::min_element(b.begin(), b.end());
    g_seconds["growth10k-median"] = median(a);
    g_seconds["growth100k-median"] = median(b);
}
BENCHMARK(BM_LayoutGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LayoutAndPdf(benchmark::State &state)
{
    double total = 0;
    int pages = 0;
    const QString path = tempDir().filePath(QStringLiteral("report.pdf"));
    for (auto _ : state) {
        state.PauseTiming();
        ly::PrintGrid grid = makeGrid(10000);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        ly::GridReportLayout l = layout(grid);
        pages = l.document.pageCount();
        if (!ly::writePdf(l.document, path, 1, pages))
            state.SkipWithError("PDF not written");
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    record("pdf10k", state, total);
    g_seconds["pdfpages"] = pages;
}
BENCHMARK(BM_LayoutAndPdf)->Unit(benchmark::kMillisecond);

// The same texts at the same places, drawn straight with QPainter into a PDF:
// what any printing of this report costs at the least.
void BM_BarePainter(benchmark::State &state)
{
    ly::PrintGrid grid = makeGrid(10000);
    const ly::GridReportLayout l = layout(grid);
    struct Text {
        QPointF at;
        QString text;
    };
    QVector<QVector<Text>> pages;
    for (const ly::Page &p : l.document.pages) {
        QVector<Text> texts;
        for (const ly::PageItem &item : p.items) {
            if (const auto *t = std::get_if<ly::TextItem>(&item)) {
                texts.append({t->box.topLeft(), t->text});
            } else if (const auto *tb = std::get_if<ly::TableItem>(&item)) {
                double y = tb->origin.y();
                for (int r = 0; r < tb->rows.size(); ++r) {
                    double x = tb->origin.x();
                    for (int c = 0; c < tb->columns.size(); ++c) {
                        texts.append({QPointF(x, y + 200), tb->rows[r][c]});
                        x += tb->columns[c].width;
                    }
                    y += tb->rowHeights[r];
                }
            }
        }
        pages.append(texts);
    }
    const QString path = tempDir().filePath(QStringLiteral("bare.pdf"));
    const QFont font = ly::twipsFont(ly::FontSpec{QStringLiteral("宋体"), 9, false});
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        QPdfWriter writer(path);
        writer.setResolution(1440);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.setFont(font);
        bool first = true;
        for (const QVector<Text> &page : pages) {
            if (!first)
                writer.newPage();
            first = false;
            for (const Text &t : page)
                painter.drawText(t.at, t.text);
        }
        painter.end();
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    record("bare10k", state, total);
}
BENCHMARK(BM_BarePainter)->Unit(benchmark::kMillisecond);

void printRatio(const char *what, const char *ab, double a, double b, double target)
{
    if (a <= 0 || b <= 0)
        return;
    std::printf("ratio print %s: %s = %.3f (target <= %.2f)\n", what, ab, a / b, target);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        // Font loading and caches are paid once, not by the first run measured.
        ly::PrintGrid warm = makeGrid(200);
        layout(warm);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_seconds.count("pdf10k"))
        std::printf("print pages per second (layout and PDF, 10,000 rows x 12 columns): %.1f\n",
                    g_seconds["pdfpages"] / g_seconds["pdf10k"]);
    printRatio("layout vs bare drawing", "layout/bare", g_seconds["layout10k"], g_seconds["bare10k"], 0.5);
    printRatio("rows 100k vs 10k", "layout100k/layout10k", g_seconds["growth100k"], g_seconds["growth10k"], 12);
    if (g_seconds["growth10k-median"] > 0)
        std::printf("print rows 100k vs 10k, medians (no target): %.1f ms / %.1f ms = %.3f\n",
                    g_seconds["growth100k-median"] * 1e3, g_seconds["growth10k-median"] * 1e3,
                    g_seconds["growth100k-median"] / g_seconds["growth10k-median"]);
    return 0;
}
