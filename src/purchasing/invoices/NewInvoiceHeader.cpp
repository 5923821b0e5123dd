#include "purchasing/invoices/NewInvoiceHeader.h"

#include "core/Numbering.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <QStringList>

namespace ly {

namespace {

// SupplierApAccount's two reads (the supplier's own account, then the
// default AP_ApAccCode where it has none) as one value of the insert; the
// code column keeps NULL for none, as a bound '' is written.
const QString kPayableAccount = QStringLiteral(
    "NULLIF(COALESCE((SELECT CASE WHEN TRIM(COALESCE(s.ApAccCode, '')) <> '' THEN TRIM(s.ApAccCode) "
    "ELSE (SELECT TRIM(d.Ccode) FROM Rp_InputCode d WHERE d.ItemCode = ?) END "
    "FROM Gy_Supplier s WHERE s.SupplierCode = ? OR s.SupplierName = ? "
    "ORDER BY CASE WHEN s.SupplierCode = ? THEN 0 ELSE 1 END%1), ''), '')");

} // namespace

void insertNewInvoiceHeader(Connection &conn, const QString &billCode, QVariantMap header, const QString &supplier,
                            long long &id, QString &number)
{
    static const QString table = QStringLiteral("Cg_InvoiceMain");
    requireRowFits(conn, table, header);
    const NewBill bill = takeNewBill(conn, billCode);
    number = bill.number;
    id = bill.id;
    header.insert(QStringLiteral("InvoiceMainID"), id);
    header.insert(QStringLiteral("InvoiceNum"), number);
    const TableDef *t = conn.catalog().table(table);
    QStringList columns, values;
    QVariantList args;
    for (auto it = header.constBegin(); it != header.constEnd(); ++it) {
        const ColumnDef *c = t ? t->column(it.key()) : nullptr;
        if (!c)
            throw DbError(DbError::NotFound, QStringLiteral("unknown column ") + it.key());
        columns << c->name;
        values << QStringLiteral("?");
        args << it.value(); // the column rules apply where execute binds it
    }
    columns << QStringLiteral("ApAccCode");
    values << kPayableAccount.arg(Dialect::limit(1));
    args << QStringLiteral("AP_ApAccCode") << supplier << supplier << supplier;
    conn.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %3")
                     .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
                 args);
}

} // namespace ly
