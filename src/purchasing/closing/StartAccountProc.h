#pragma once
#include "db/RecordSet.h"

#include <QVariantList>

namespace ly {

class Connection;

// Cg_Sp_StartAccount: the purchase opening close.
//  - with two arguments, 1 and the operator's name: closes the opening
//    invoices, leaving Cg/Cg_StartAccount at "1";
//  - without arguments: reopens them, leaving it at "0"; refused while a
//    purchase month stands closed (purchaseOpeningUndoRefusal).
// Runs inside the caller's transaction and re-checks the state there, so two
// workstations cannot both close (or both reopen): a refusal is thrown as a
// DbError whose message tells the operator why.
RecordSet Cg_Sp_StartAccount(Connection &conn, const QVariantList &args);

// Registers the stored procedures of purchasing.
void registerPurchasingProcedures();

} // namespace ly
