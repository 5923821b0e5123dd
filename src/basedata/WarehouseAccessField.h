#pragma once

#include <QString>

namespace ly {

class EntryField;

// A warehouse field of a document or a query whose layout checks the typed
// text against every warehouse takes it, by code or by name, only among the
// operator's warehouses, the ones his lookups offer; any other is refused
// with the field's own message ("此仓库不存在!"), on leaving the field and by
// the save's check alike. A field whose layout checks otherwise (or not at
// all) is left as it is. Call it once the field's layout is applied.
void limitToOperatorWarehouses(EntryField &field);

// The check itself, on the session's connection and operator: the operator's
// warehouse the text names is shown (name and code) and true is answered;
// otherwise the field's message is told, the focus goes back to the field
// and false is answered.
bool takeOperatorWarehouse(EntryField &field);

// The save's word on the warehouse a field holds, however it came there
// (typed, chosen, copied from a source document, loaded): true when `whCode`
// is empty or one of the operator's; otherwise told as takeOperatorWarehouse
// tells it, and false.
bool keepsOperatorWarehouse(EntryField &field, const QString &whCode);

} // namespace ly
