#pragma once
#include <QString>
#include <QVariantMap>

namespace ly {

class Connection;

// A new invoice's header, numbered by `billCode` and given its id (into `id`
// and `number`), in one insert that also takes the payable account of the
// supplier `supplier` (a code or a name) as SupplierApAccount finds it: its
// own, else the account set's default, none for a supplier not found. A
// header that does not fit its columns fails before anything is taken.
void insertNewInvoiceHeader(Connection &conn, const QString &billCode, QVariantMap header, const QString &supplier,
                            long long &id, QString &number);

} // namespace ly
