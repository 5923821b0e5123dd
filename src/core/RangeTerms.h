#pragma once
#include "core/QueryCondition.h"
#include "core/ReadRange.h"

#include <QString>

namespace ly {

// The terms of an operator's range, as SQL with his code bound: the one
// place they are written. What a door asks of them is core/OperatorRange.h;
// how a read carries them, core/OperatorReads.h.

// The management test on the operator row's role column `explainColumn` (a
// qualified name of the program's own), as SQL: the text, null as empty and
// trimmed of blanks, is "管理层" (bound). What operatorStanding reads, and
// what a statement that judges the operator within itself asks.
QueryCondition managementExplainTest(const QString &explainColumn);

// The operator may use the warehouse whose code `column` holds: "<column>
// IN (his warehouses)", his code bound. With `alsoNone` a row naming none
// (NULL or '') passes too, as a document without a warehouse is no one's.
// `column` is the program's own text (a name, optionally qualified:
// "a.WhCode"); anything else throws std::invalid_argument.
QueryCondition operatorWarehouseCondition(const QString &column, const QString &operatorCode, bool alsoNone = false);

// His customers, the one rule every door keeps: those whose salesperson
// (Gy_Customer.PersonCode) he is; a stopped one stays his to see (its
// documents, his lists, his mailing list) but not to take into a new entry.
// A statement of their codes (CusCode), his code bound.
QueryCondition operatorCustomers(const QString &operatorCode, ReadPurpose purpose);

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

// The customer a warehouse document names, in a list of those documents: a
// salesperson (an operator outside management who is the salesperson of
// some customer) is kept to the rows that name one of his customers, stopped
// or not, or none; an operator who is no customer's salesperson (a
// warehouse keeper, a buyer) is kept to warehouses alone there, as the
// documents are his by warehouse and his customer range is empty. Judged
// within the statement, his code bound.
QueryCondition salespersonCustomerCondition(const QString &column, const QString &operatorCode);

} // namespace ly
