#pragma once
// What the warehouse document benchmarks (the purchase receipt's and the
// sales issue's) share: their account set's start, their operator, their
// materials' codes and the prepared statement their bare loops run.
#include "BenchSupport.h"
#include "warehouse/posting/WarehouseDocumentState.h"

#include <QElapsedTimer>
#include <QSqlQuery>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace ly::bench {

// Material n's code: M0001, M0002, ...
QString stockMaterial(int n);

// Operator 001 (张仓管) with every right, the 2026 calendar, batches managed,
// and warehouse 01 named `warehouseName`, his range holding it and every
// customer (grantOperatorRange: again for a warehouse made later).
void startStockAccountSet(Connection &c, const QString &warehouseName);

// Operator 001 working with batches managed.
WarehouseContext stockOperator();

// A statement prepared once and run for every set of values.
class Prepared {
public:
    Prepared(const QSqlDatabase &db, const QString &sql);
    QSqlQuery &run(const QVariantList &args);

private:
    QSqlQuery q_;
};

// How many of one document's updates of the materials' rows stayed on their
// page (PostgreSQL's heap-only updates, which write none of the table's index
// entries): `post` runs inside a transaction that is rolled back. Kept per
// "<word> <engine>" and printed by printMaterialPageUpdates; nothing on SQLite,
// whose update of a column no index holds writes no index entry anyway.
void measureMaterialPageUpdates(Connection &c, const std::string &what, const std::function<void()> &post);
// The same counted over what `run` commits, added to "<what>" at each call:
// a side's measured rounds (the counters are read around `run`, untimed).
void countMaterialPageUpdates(Connection &c, const std::string &what, const std::function<void()> &run);
void printMaterialPageUpdates();

// A store's re-save of document `id` against its bare side `bareRun(id, q)`,
// taken in pairs: every round, by either side, gives every line the quantity
// 24 or 25 by turns, the store's through the draft it loads (money following
// the price).
template <class Store, class BareRun>
Pairs pairResaves(Store &store, long long id, BareRun bareRun, const PairPlan &plan = {})
{
    int resaves = 0;
    const auto nextQuantity = [&] { return Decimal(++resaves % 2 ? 24 : 25); };
    const auto storeResave = [&] {
        auto d = store.load(id);
        if (!d)
            throw std::runtime_error("the document is gone");
        const Decimal q = nextQuantity();
        for (auto &l : d->lines) {
            l.quantity = q;
            l.money = l.price * q;
        }
        return timed([&] {
            if (const BillOutcome o = store.save(*d); !o)
                throw std::runtime_error("resave: " + o.message.toStdString());
        });
    };
    const auto bareResave = [&] {
        const Decimal q = nextQuantity();
        return timed([&] { bareRun(id, q); });
    };
    return takePairs(storeResave, bareResave, plan);
}

} // namespace ly::bench
