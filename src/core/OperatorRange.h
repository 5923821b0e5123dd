#pragma once
#include "core/BillOutcome.h"
#include "core/QueryCondition.h"
#include "core/RangeTerms.h"
#include "core/ReadRange.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace ly {

class Connection;

// What an operator may reach besides his function rights, one judgement per
// right, asked by every door to its rows: the lookup offers what the typed
// check takes, a list shows what the save would take, and every action on a
// document outside the range refuses it in the words of the field that
// names it, as one that does not exist.
//
// What he may see of the buyer's answer is sales/platform/SupplierMasking.h.

// ---- warehouses: the ones he holds a right on (gy_whlimit) ----------------

inline const QString kWarehouseOutOfRangeMessage = QStringLiteral("此仓库不存在!");

// The same for the warehouses of one row (a transfer names two), each
// passing when it names none, as a column of a read that the row's own
// statement reads beside its columns (1: every one his, 0: not), so that an
// action asks it without a statement of its own.
QueryCondition operatorWarehousesFlag(const QStringList &columns, const QString &operatorCode);
// His own rows of the warehouse rights (gy_whlimit): "czybm = ?", his
// trimmed code bound; for a read or a lock of the rights themselves.
QueryCondition operatorRightRows(const QString &operatorCode);
// Whether he may use every warehouse of `codes` (an empty code passes): one
// statement, none when no code is named.
bool operatorMayUseWarehouses(Connection &conn, const QString &operatorCode, const QStringList &codes);

// ---- customers: a salesperson outside management keeps to his own ---------

inline const QString kCustomerOutOfRangeMessage = QStringLiteral("此客户不存在!");

// The customers an operator whose Gy_Czygl.Explain is not "管理层" takes:
// his own that are not stopped (operatorCustomers, Take), with their names
// (CusCode, CusName), his code bound. What his customer lookup lists.
QueryCondition ownCustomersQuery(const QString &operatorCode);

// ---- customers of a stored document: his by ownership ---------------------

// The same as a column of a read the action sends anyway (1: in his range,
// 0: refused as kCustomerOutOfRangeMessage); with no operator (`rangeOf`
// empty: an action the range does not hold) the constant 1 without values.
QueryCondition operatorCustomerFlag(const QString &column, const std::optional<QString> &rangeOf);

// ---- customers of a new document: the new-entry range --------------------

// Whether the save of a new document may name customer `customerCode` for
// operator `rangeOf`, whatever filled it in (typed, or a source's values):
// the customers his lookup offers (operatorCustomers, Take) when he is outside
// management, every one otherwise. One statement, inside the save's
// transaction, his standing read within it; none without an operator or a
// customer. Refused as kCustomerOutOfRangeMessage.
BillOutcome confirmNewEntryCustomer(Connection &conn, const QString &customerCode,
                                    const std::optional<QString> &rangeOf);

} // namespace ly
