#pragma once
// The stock journal without a window: every line of the stock-moving
// receipts and issues that the conditions select, in the order the documents
// were created, with the receipt and issue amounts. The journal window
// (KF_FrmGliad) shows what this reads, its totals row summing the amounts it
// shows; tests drive it on a connection.
#include "core/QueryCondition.h"
#include "db/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace ly {

class Connection;
class Dialect;

// The document types of the journal's condition dialog, in its box order:
// 采购入库, 材料出库, 产品入库, 销售出库, 其它入库, 其它出库.
const QStringList &journalBillCodes();

// The conditions of one journal query, as the dialog's OK leaves them. A
// coded condition is present when its field holds a text; its value is the
// code found for it, which may be empty (a text no lookup or check turned
// into a code then finds nothing, as a code nobody has).
struct StockJournalConditions {
    enum class Audit { All, Unaudited, Audited };

    std::optional<QString> whCode{};
    QString billNumFrom{};   // compared as text
    QString billNumTo{};
    QDate dateFrom{};        // invalid: no bound
    QDate dateTo{};
    std::optional<QString> invSortCode{}; // the class and its sub-classes
    QString mnumber{};
    std::optional<QString> inOutClassCode{};
    std::optional<QString> cusCode{};
    std::optional<QString> supplierCode{};
    std::optional<QString> deptCode{};
    std::optional<QString> personCode{};
    QString batchNum{};
    std::optional<QString> marea{};
    std::optional<QString> costObjectCode{};
    std::optional<QString> projectCode{};
    QString maker{};
    Audit audit = Audit::All;
    QStringList billCodes = journalBillCodes(); // the ticked types; none selects nothing
};

// " WHERE ..." on KF_V_InOutJournal under the alias a, every value bound. A blank
// warehouse means the operator's warehouses and the lines that carry none
// (a NULL or an empty code alike).
QueryCondition journalCondition(const Dialect &dialect, const StockJournalConditions &c);

// The statement of one query: the rows in document order (a total order,
// so that its first screen may be read alone). A side's price and amount
// show only on a line that moves a quantity on that side.
struct StockJournalStatements {
    QueryCondition rows{};
};
StockJournalStatements journalStatements(const Dialect &dialect, const StockJournalConditions &c);

// The grid columns of the journal: layout key and the field of the rows
// statement that fills it ("001" BillDate ... "024" SupplierName).
struct JournalColumn {
    const char *key;
    const char *field;
    bool date = false;
};
const QVector<JournalColumn> &journalColumns();

} // namespace ly
