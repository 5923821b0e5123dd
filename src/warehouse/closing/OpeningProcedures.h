#pragma once
#include "db/DbError.h"
#include "db/RecordSet.h"

#include <QString>
#include <QVariantList>

namespace ly {

class Connection;

// The procedures of the opening phase, registered under their names. Each runs
// on the caller's connection inside its transaction and refuses by throwing an
// OpeningRefusal, a database error whose text is what the operator reads.
class OpeningRefusal : public DbError {
public:
    explicit OpeningRefusal(const QString &message) : DbError(DbError::Other, message) {}
};

// KF_SP_JudgeStart(warehouse [, operator code]): whether opening stock may be
// entered for the warehouse: not after the initialisation is complete, not
// for a warehouse whose opening is closed, not for one the operator may not
// use (the operator is the second argument, or the logged-in operator when
// the caller gives none). Nothing is returned; the warehouse row is not locked
// (a save that calls it locks what it writes against).
RecordSet KF_SP_JudgeStart(Connection &conn, const QVariantList &args);

// KF_SP_InitWareHouse(operator code, kind): the warehouses to offer as rows
// of whcode and whname in code order: kind 1 the operator's warehouses whose
// opening is open, kind 0 those whose opening is closed. None once the
// initialisation is complete.
RecordSet KF_SP_InitWareHouse(Connection &conn, const QVariantList &args);

// KF_SP_StartCheck(warehouse, operator name, flag): flag 1 closes the
// warehouse's opening, 0 undoes the close. The initialisation flag row is
// locked first (a completion and a close queue on it), then the warehouse
// row; the flag moves by a conditional update. A close refuses while an
// opening line of the warehouse lacks a batch the account set's options ask
// of a batch-managed material, or an area they ask in an area-managed
// warehouse.
RecordSet KF_SP_StartCheck(Connection &conn, const QVariantList &args);

// KF_SP_StartIntoQuan(): takes every opening stock line into the stock on
// hand and the materials' NowStorage, once the initialisation flag is set
// (the completion sets it first, in the same transaction). Opening purchase
// receipts never reach stock.
RecordSet KF_SP_StartIntoQuan(Connection &conn, const QVariantList &args);

// Whether the initialisation is complete (KF/KFInit a number not 0, or
// True), read without a lock; no row counts as not complete.
bool stockInitialisationDone(Connection &conn);

// The completion flag (KF/KFInit) read under its row lock: whether the
// initialisation is complete, and the text stored, for a conditional update
// of it. Throws OpeningRefusal when the row is missing.
struct InitialisationFlag {
    bool done = false;
    QString stored;
};
InitialisationFlag lockInitialisationFlag(Connection &conn);

inline const QString kInitialisationDoneMessage = QStringLiteral("系统已经完成初始化操作!");

void registerOpeningProcedures();

} // namespace ly
