#pragma once
// The close and the undo procedures of every module take the same steps
// under the calendar's lock; a module names its flag and adds its own checks
// and what it writes beside the flag.
#include "db/RecordSet.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <initializer_list>

namespace ly {

class Connection;

// A kind of document whose unaudited rows in a period keep the period open:
// its header table (one of a fixed list), any further condition on it
// (fixed text, never a value) and the refusal it gives.
struct UnauditedDocuments {
    const char *table;
    const char *extraCondition;
    const QString &refusal;
};
// The refusal of the first kind with an unaudited document in (year,
// period), one count a kind in the order given; empty when none has one.
QString unauditedDocumentsRefusal(Connection &conn, int year, int period,
                                  std::initializer_list<UnauditedDocuments> kinds);

// One module's close: its flag, the check of the periods before, the
// check of the period's documents and what is written before the flag moves.
struct PeriodCloseSteps {
    const char *procedure;
    QString flagColumn;
    std::function<bool(Connection &, int year, int period)> earlierOpen;
    std::function<QString(Connection &, int year, int period)> documentsBlock;
    std::function<void(Connection &, int year, int period)> beforeFlag; // may be empty
};
// Under the lock: refuses a period closed already, one after an open period
// and one whose documents block it; then the module's write and the flag.
RecordSet closePeriod(Connection &conn, const QVariantList &args, const PeriodCloseSteps &steps);

struct PeriodUndoSteps {
    const char *procedure;
    QString flagColumn;
    std::function<void(Connection &, int year, int period)> beforeFlag; // may be empty
};
// Under the lock: refuses a period not closed, one before a closed period
// and one before the account set's starting period; then the module's write
// and the flag.
RecordSet undoPeriod(Connection &conn, const QVariantList &args, const PeriodUndoSteps &steps);

} // namespace ly
