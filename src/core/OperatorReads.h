#pragma once
#include "core/QueryCondition.h"
#include "core/ReadRange.h"
#include "db/RecordSet.h"
#include "db/StoredQuery.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

namespace ly {

class Connection;

// An operator's range as a property of the read, as a database's row rules
// are: every statement that reads rows an operator's range limits for him
// to see or take passes through withinRange, which adds his range to each
// relation the statement reads its rows from, chosen by what that relation
// is (rangedRelations), never by the door that asks. The doors (lookups,
// typed checks, lists, reports, ledgers, pickers, fills, panels, the open
// of a document, prints and exports) hand their statements here; what the
// judgement is lives in core/OperatorRange.h.
//
// A statement read on purpose without the range (the administrator's
// tools, the period closes, stock arithmetic that must see every row, a
// store's own reads under its locks) does not come here, and says so where
// it is written.

// What a ranged relation names.
enum class RangeKind { Customer, Warehouse };

// A table or view whose rows an operator's range limits, with the columns
// that name its customer or warehouses (a transfer names two: each must be
// his, or name none). A master (the customers, the warehouses) names its
// own code; a document naming none is no one's and passes.
struct RangedRelation {
    QString name;
    RangeKind kind = RangeKind::Customer;
    QStringList columns;
    bool master = false;
    // A list of warehouse documents that also names their customer: a
    // salesperson is kept to his customers' rows there as well
    // (salespersonCustomerCondition), where the stock's own arithmetic
    // reads every customer's issues.
    QStringList customerColumns{};
    // A relation that names no warehouse of its own and is ranged through
    // the documents it stands on: the term for its row under `qualifier`,
    // for the operator of that code. `columns` then names the key the term
    // judges.
    QueryCondition (*through)(const QString &qualifier, const QString &operatorCode) = nullptr;
};

// The ranged relations, one row each. A relation not listed is read whole:
// the sales documents are kept to customers, the warehouse documents, the
// receipt and return notices, the stock and its ledgers to warehouses.
const QVector<RangedRelation> &rangedRelations();
// The relation of that name (compared without case), or nullptr.
const RangedRelation *rangedRelation(const QString &name);

// The tables and views that name a customer or a warehouse and are read
// whole on purpose, each with why: every other relation that names one is
// ranged (the registry's own test holds it so).
struct WholeRelation {
    QString name;
    QString why;
};
const QVector<WholeRelation> &wholeRelations();
// The relations kept to warehouses that name a customer as well and are
// read whole over customers on purpose, each with why: every other one
// keeps a salesperson to his customers too (customerColumns).
const QVector<WholeRelation> &wholeOverCustomers();

// The term that keeps a row of `relation`, qualified by `qualifier` (its
// alias, or its name), to the range; nothing when the range does not hold
// for that relation's kind.
std::optional<QueryCondition> rangeTerm(const RangedRelation &relation, const QString &qualifier,
                                        const ReadRange &range);

// The codes a field or a cell of lookup `helpCode` takes for the operator,
// besides what its own check finds, decided by what the lookup's installed
// definition reads: for a lookup of the customers, a statement of the codes
// (CusCode) of those he takes (his own that are not stopped, for an
// operator outside management; every one for management, judged within the
// statement); for a lookup of the warehouses, of the warehouses he holds a
// right on (WhCode); nothing for every other lookup. One statement: the
// lookup's definition.
std::optional<QueryCondition> operatorCodeRange(Connection &conn, const QString &helpCode,
                                                const QString &operatorCode);

// The codes of the master of `kind` (the customers' CusCode, the
// warehouses' WhCode) within the range, as a statement with its values;
// nothing when the range does not hold for that kind.
std::optional<QueryCondition> codesInRange(RangeKind kind, const ReadRange &range);

// The statement with the range added to every relation it reads its rows
// from: the first relation of each SELECT's FROM (each branch of a union, a
// derived table there, each WITH part), gets the range as the first term of
// that SELECT's WHERE, its values bound in place. A relation joined to it,
// and a subquery within a condition, are read as they are: they add columns
// or judge the rows already ranged. A statement that is no SELECT comes
// back as it went.
QueryCondition withinRange(const QueryCondition &statement, const ReadRange &range);
StoredQuery withinRange(const StoredQuery &statement, const ReadRange &range);

// The relations `sql` reads its rows from, as withinRange finds them
// (upper-cased), ranged or not.
QStringList rowSources(const QString &sql);

// A statement that reads a ranged relation whole on purpose, where it is
// written (a number kept unique over every document, whoever's it is): it
// carries a mark that no range is added to, a door's scope included. Marked
// at its end, so that it still begins as the read it is.
QueryCondition readWhole(QueryCondition statement);
bool readsWhole(const QString &sql);

// A read within the range on `conn`.
RecordSet readWithinRange(Connection &conn, const QueryCondition &statement, const ReadRange &range);
QVariant scalarWithinRange(Connection &conn, const QueryCondition &statement, const ReadRange &range);

// While it lives, every statement `conn` reads (query, scalar, stream) is
// read within `range`: what a door reads for the operator (a list's or a
// report's run, a panel, a picker, the open of a document from a row, a
// print or an export), whatever copy of the door sends it.
class ReadsWithinRange {
public:
    ReadsWithinRange(Connection &conn, const ReadRange &range);
    ~ReadsWithinRange();
    ReadsWithinRange(const ReadsWithinRange &) = delete;
    ReadsWithinRange &operator=(const ReadsWithinRange &) = delete;

private:
    Connection &conn_;
    std::function<void(QString &, QVariantList &)> previous_;
};

// For tests: statements for which `leaveOut` answers true are read without
// their range, as a door that forgot it would read them (none: every
// statement keeps it).
void setRangeLeftOut(std::function<bool(const QString &sql)> leaveOut);

} // namespace ly
