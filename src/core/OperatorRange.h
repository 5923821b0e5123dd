#pragma once
#include "core/BillOutcome.h"
#include "core/QueryCondition.h"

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

// The operator may use the warehouse whose code `column` holds: "<column>
// IN (his warehouses)", his code bound. With `alsoNone` a row naming none
// (NULL or '') passes too, as a document without a warehouse is no one's.
// `column` is the program's own text (a name, optionally qualified:
// "a.WhCode"); anything else throws std::invalid_argument.
QueryCondition operatorWarehouseCondition(const QString &column, const QString &operatorCode, bool alsoNone = false);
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

// What a read is for: to see what is on file (a list, a report, a document
// opened from a row), or to take it into a new entry (a lookup, a code
// typed, a source filled from).
enum class ReadPurpose { See, Take };

// His customers, the one rule every door keeps: those whose salesperson
// (Gy_Customer.PersonCode) he is; a stopped one stays his to see (its
// documents, his lists, his mailing list) but not to take into a new entry.
// A statement of their codes (CusCode), his code bound.
QueryCondition operatorCustomers(const QString &operatorCode, ReadPurpose purpose);

// The customers an operator whose Gy_Czygl.Explain is not "管理层" takes:
// his own that are not stopped (operatorCustomers, Take), with their names
// (CusCode, CusName), his code bound. What his customer lookup lists.
QueryCondition ownCustomersQuery(const QString &operatorCode);

// The codes a field or a cell of lookup `helpCode` takes for the operator,
// besides what its own check finds, decided by what the lookup's installed
// definition reads (core/OperatorReads.h): for a lookup of the customers
// and an operator outside management, a statement of the codes (CusCode)
// of his own that are not stopped; for a lookup of the warehouses, of the
// warehouses he holds a right on (WhCode); nothing for management, for a
// code without an operator row and for every other lookup. Reads the
// lookup's definition and the operator's standing.
std::optional<QueryCondition> operatorCodeRange(Connection &conn, const QString &helpCode,
                                                const QString &operatorCode);

// ---- customers of a stored document: his by ownership ---------------------

// An action on a stored document (its save, delete and every state action)
// and the list that offers it keep an operator outside management to the
// documents whose customer, in `column`, is one of his: a customer whose
// salesperson (Gy_Customer.PersonCode) he is, stopped or not, since a stored
// row is never judged by the new-entry rules. A document naming no customer
// is no one's and passes. Management and a code without an operator row pass
// everything, as the lookup offers them every customer. His standing is
// read within the same statement (managementExplainTest), his code bound;
// `column` is the program's own text, as for operatorWarehouseCondition.
QueryCondition operatorCustomerCondition(const QString &column, const QString &operatorCode);
// The same for a read of `purpose` (a new entry takes none of his stopped
// customers), a row naming none passing only with `alsoNone`.
QueryCondition operatorCustomerCondition(const QString &column, const QString &operatorCode, ReadPurpose purpose,
                                         bool alsoNone);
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
