// The invoices' line picker for one customer with 5,000 open delivery lines
// over 500 materials (query, select all, the OK check of each material's
// total), against the bare Qt SQL loop that runs the same query and copies
// every row into a plain vector of structs, taken in pairs.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "app/AdminSteps.h"
#include "db/Connection.h"
#include "sales/deliveries/DeliveryPicker.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

namespace bench = ly::bench;

// 50 deliveries of 100 lines give the 5,000 rows that both sides check for after each run, so the
// row count follows from these two constants. The 5000 in the benchmark's labels is plain text and
// has to be changed by hand with them.
constexpr int kDeliveries = 50;
constexpr int kLinesEach = 100;
constexpr int kMaterials = 500;
const QDate kDate(2026, 12, 17);

// The one placeholder is the customer code. ABS lets negative quantities count as open by size:
// -10 received and -3 invoiced leaves 7, the same as 10 and 3.
const QString kQuery = QStringLiteral("SELECT * FROM Xs_V_ConsignBill WHERE cusCode = ? AND Checker <> '' "
                                      "AND ABS(Recquantity) - ABS(InvQuantity) > 0 AND ConsignFlag = 0 "
                                      "ORDER BY wareCode, ConsignDate, ConsignBillMainID, ConsignBillSubID");

// Built on first use and shared: BM_Picker adds its pairs here and printPickerRatios reads them at
// exit.
bench::Times &pickerTimes()
{
    static bench::Times times;
    return times;
}

// Zero-padded to four digits, so 7 becomes M0007 and text order by wareCode matches numeric order.
QString material(int n) { return QStringLiteral("M%1").arg(n, 4, 10, QLatin1Char('0')); }

void fill(ly::Session &s)
{
    ly::Connection &c = s.DataConnect();
    ly::ensureAccountingCalendar(c, 2026);
    c.insertRow(QStringLiteral("Gy_Customer"),
                {{QStringLiteral("CusCode"), QStringLiteral("C001")}, {QStringLiteral("CusName"), QStringLiteral("客户")}});
    ly::Transaction t(c);
    for (int n = 1; n <= kMaterials; ++n)
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), material(n)},
                                                    {QStringLiteral("MName"), QStringLiteral("PART%1").arg(n)},
                                                    {QStringLiteral("issale"), 1}});
    for (int d = 1; d <= kDeliveries; ++d) {
        c.insertRow(QStringLiteral("Xs_ConsignBillMain"),
                    {{QStringLiteral("ConsignBillMainID"), d}, {QStringLiteral("ConsignCode"), QStringLiteral("FHD%1").arg(d)},
                     {QStringLiteral("ConsignDate"), kDate}, {QStringLiteral("cusCode"), QStringLiteral("C001")},
                     {QStringLiteral("Checker"), QStringLiteral("张经理")}});
        for (int l = 1; l <= kLinesEach; ++l)
            c.insertRow(QStringLiteral("Xs_ConsignBillSub"),
                        {{QStringLiteral("ConsignBillMainID"), d}, {QStringLiteral("ConsignBillSubID"), l},
                         {QStringLiteral("ConsignCode"), QStringLiteral("FHD%1").arg(d)},
                         {QStringLiteral("wareCode"), material((d * kLinesEach + l) % kMaterials + 1)},
                         {QStringLiteral("quantity"), 10}, {QStringLiteral("Recquantity"), 10},
                         {QStringLiteral("InvQuantity"), 3}, {QStringLiteral("taxUnitPrice"), QStringLiteral("11.7")},
                         {QStringLiteral("taxrate"), QStringLiteral("0.17")}});
    }
    t.commit();
    // Statistics and caches warm before either side is timed.
    c.execute(QStringLiteral("ANALYZE"));
    // The rows are dropped; the call is made only for its warming effect.
    c.query(kQuery, {QStringLiteral("C001")});
}

bench::BenchAccountSets &pickerSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("invoicepickerbench"), "invoice picker", fill);
    return sets;
}

// Runs as a Qt post routine, while the QCoreApplication is being destroyed, so the account sets
// are closed there and not left to static destruction after main. The labels are the ones keepPair
// stores under.
void printPickerRatios()
{
    bench::printRatio(pickerTimes(), "invoice picker5000", "picker", "bare", 3);
    std::fflush(stdout);
    pickerSets().close();
}

// Filled by position from a braced list, so the field order must match the push_back in the bare
// loop. Swapping received and invoiced would still compile.
struct PlainRow {
    long long id;
    int sub;
    QString code, ware, name;
    double received, invoiced, price;
};

void BM_Picker(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Connection *c = pickerSets().connection(e);
    // The connection is used only after this check, which ends the run for an engine that can't be
    // measured.
    if (!bench::engineAvailable(state, c))
        return;
    const QSqlDatabase db = c->rawDatabase();
    // Prepared once, as the data layer keeps its statements.
    QSqlQuery q = bench::bareQuery(db);
    q.prepare(kQuery);
    const auto bare = [&] {
        // Declared outside the timed lambda, so freeing 5,000 rows is not counted, while growing
        // the vector is.
        std::vector<PlainRow> rows;
        const double took = bench::timed([&] {
            q.bindValue(0, QStringLiteral("C001"));
            q.exec();
            // Columns found once by name, then read by position.
            const QSqlRecord r = q.record();
            const int id = r.indexOf(QStringLiteral("ConsignBillMainID")), sub = r.indexOf(QStringLiteral("ConsignBillSubID")),
                      code = r.indexOf(QStringLiteral("ConsignCode")), ware = r.indexOf(QStringLiteral("wareCode")),
                      mname = r.indexOf(QStringLiteral("MName")), rec = r.indexOf(QStringLiteral("Recquantity")),
                      inv = r.indexOf(QStringLiteral("InvQuantity")), price = r.indexOf(QStringLiteral("taxUnitPrice"));
            while (q.next())
                rows.push_back({q.value(id).toLongLong(), q.value(sub).toInt(), q.value(code).toString(),
                                q.value(ware).toString(), q.value(mname).toString(), q.value(rec).toDouble(),
                                q.value(inv).toDouble(), q.value(price).toDouble()});
        });
        // The result of exec is not looked at, so a failed query shows up here as too few rows.
        if (rows.size() != std::size_t(kDeliveries * kLinesEach))
            throw std::runtime_error("unexpected row count");
        return took;
    };
    const auto pick = [&] {
        // The optional lets the picker be constructed inside the timed part yet destroyed after
        // it, matching how the bare side treats its rows.
        std::optional<ly::DeliveryPicker> picker;
        ly::PickResult result;
        ly::BillOutcome ok;
        const double took = bench::timed([&] {
            picker.emplace(ly::ordinaryInvoice());
            picker->load(*c, QStringLiteral("C001"), {}, true);
            picker->selectAll();
            ok = picker->accept(false, result);
        });
        if (!ok || result.lines.size() != kDeliveries * kLinesEach)
            throw std::runtime_error(ok.message.toStdString());
        return took;
    };
    try {
        // Each benchmark iteration takes pairs of both sides, so the framework's own time covers
        // the two together; the separate figures are those kept in pickerTimes.
        for (auto _ : state)
            bench::keepPair(pickerTimes(), "invoice picker5000", "picker", "bare", engine.c_str(),
                            bench::takePairs(pick, bare));
    } catch (const std::exception &ex) {
        // A throw from either side marks this benchmark as failed with its message, and the other
        // benchmarks can still run.
        state.SkipWithError(ex.what());
    }
}

struct PickerRegistrar {
    PickerRegistrar()
    {
        qAddPostRoutine(printPickerRatios);
        bench::registerAlternated("invoice picker5000", BM_Picker);
    }
};

// Constructed during static initialization, so registration happens before main starts.
const PickerRegistrar pickerRegistrar;

} // namespace
