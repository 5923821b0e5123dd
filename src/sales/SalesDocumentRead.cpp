#include "sales/SalesDocumentRead.h"

#include "core/Conversions.h"
#include "core/FieldChecks.h"
#include "core/LineArithmetic.h"
#include "core/OperatorRange.h"
#include "core/PeriodChecks.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/RowVersion.h"
#include "sales/SalesPeriodGuard.h"

namespace ly {

bool salesDocumentExists(Connection &conn, const SalesDocumentTables &tables, long long id)
{
    return conn.scalar(QStringLiteral("SELECT %2 FROM %1 WHERE %2 = ?").arg(tables.header, tables.idColumn), {id})
        .isValid();
}

std::optional<RecordSet> readStoredSalesDocument(Connection &conn, const SalesDocumentTables &tables,
                                                 const SalesDocumentView &view, long long id, long long &version)
{
    version = readRowVersion(conn, tables.header, tables.idColumn, id);
    if (version < 0)
        return std::nullopt;
    RecordSet rs = conn.query(QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY %3")
                                  .arg(view.view, tables.idColumn, view.lineIdColumn),
                              {id});
    if (rs.recordCount() == 0)
        return std::nullopt;
    rs.moveFirst();
    return rs;
}

BookingColumns salesDocumentBooking(const SalesDocumentTables &tables, const SalesDocumentView &view)
{
    return salesBooking(tables.header, tables.idColumn, view.dateColumn);
}

LockedSalesDocument lockStoredSalesDocument(Connection &conn, const SalesDocumentTables &tables,
                                            const SalesDocumentView &view, long long id,
                                            const DocumentBooking &first, const QString &sourceColumn,
                                            const std::optional<QString> &rangeOf)
{
    const QString source = sourceColumn.isEmpty() ? QString() : QStringLiteral(", ") + sourceColumn;
    const QueryCondition range = operatorCustomerFlag(QStringLiteral("CusCode"), rangeOf);
    RecordSet rs = conn.query(QStringLiteral("SELECT Checker, %1, %2 AS InRange, ").arg(view.dateColumn, range.sql) +
                                  kStoredPeriodColumns + source +
                                  QStringLiteral(" FROM %1 WHERE %2 = ?").arg(tables.header, tables.idColumn) +
                                  conn.dialect().forUpdate(),
                              range.args + QVariantList{id});
    LockedSalesDocument doc;
    if (rs.recordCount() == 0)
        return doc;
    const StoredSalesPeriod booked = StoredSalesPeriod::of(rs, view.dateColumn);
    requireSameBooking(first, booked.booking());
    doc.found = true;
    doc.checker = rs.trimmed(u"Checker");
    doc.inCustomerRange = rs.toInt(u"InRange") != 0;
    if (!sourceColumn.isEmpty())
        doc.sourceId = rs.toInt64(sourceColumn);
    doc.period = salesStoredPeriodRow(conn, first, booked);
    return doc;
}

BillOutcome judgeStoredSalesDocument(const LockedSalesDocument &doc,
                                     const std::function<BillOutcome(const QString &)> &refuse,
                                     const QString &vanished, const QString &audited)
{
    if (!doc.found)
        return refuse(vanished).as(BillOutcome::Refusal::Gone);
    if (!doc.inCustomerRange)
        return BillOutcome::refused(kCustomerOutOfRangeMessage);
    if (doc.period.closed)
        return BillOutcome::refused(kSalesPeriodClosedMessage);
    if (!doc.checker.isEmpty())
        return refuse(audited).as(BillOutcome::Refusal::Audited);
    return BillOutcome::done();
}

BillOutcome lockUnauditedSalesDocument(Connection &conn, const SalesDocumentTables &tables,
                                       const SalesDocumentView &view, long long id,
                                       const std::function<BillOutcome(const QString &)> &refuse,
                                       const QString &vanished, const QString &audited,
                                       const std::optional<QString> &rangeOf)
{
    const DocumentBooking first = lockDocumentBooking(conn, salesDocumentBooking(tables, view), id);
    return judgeStoredSalesDocument(lockStoredSalesDocument(conn, tables, view, id, first, {}, rangeOf), refuse,
                                    vanished, audited);
}

BillOutcome storedSalesDocumentEditable(Connection &conn, const SalesDocumentTables &tables, long long id,
                                        const std::optional<QString> &rangeOf, const QString &audited)
{
    const QueryCondition range = operatorCustomerFlag(QStringLiteral("CusCode"), rangeOf);
    const RecordSet rs = conn.query(QStringLiteral("SELECT Checker, %1 AS InRange FROM %2 WHERE %3 = ?")
                                        .arg(range.sql, tables.header, tables.idColumn),
                                    range.args + QVariantList{id});
    if (rs.eof())
        return BillOutcome::done();
    if (rs.toInt(u"InRange") == 0)
        return BillOutcome::refused(kCustomerOutOfRangeMessage);
    if (!rs.trimmed(u"Checker").isEmpty())
        return BillOutcome::told(audited);
    return BillOutcome::done();
}

SalesEditRows lockSalesDocumentForEdit(Connection &conn, const SalesDocumentTables &tables,
                                       const SalesDocumentView &view, long long id, long long loadedVersion,
                                       int year, int period, const std::optional<QString> &rangeOf,
                                       const QString &sourceColumn)
{
    const DocumentBooking first =
        lockDocumentBooking(conn, salesDocumentBooking(tables, view), id, {WantedPeriod{year, period, {}}});
    SalesEditRows rows;
    if (!claimRowVersion(conn, tables.header, tables.idColumn, id, loadedVersion))
        return rows;
    rows.stored = lockStoredSalesDocument(conn, tables, view, id, first, sourceColumn, rangeOf);
    if (!rows.stored.found)
        return rows;
    rows.newPeriod = salesNewPeriodRow(conn, &first, year, period);
    return rows;
}

BillOutcome judgeSalesEditRows(const SalesEditRows &rows, const std::function<BillOutcome(const QString &)> &refuse,
                               const QString &vanished, const QString &audited, int dateField)
{
    if (BillOutcome o = judgeStoredSalesDocument(rows.stored, refuse, vanished, audited); !o)
        return o;
    if (BillOutcome o = salesPeriodVerdict(rows.newPeriod); !o)
        return o.atField(dateField);
    return BillOutcome::done();
}

void deleteSalesDocumentRows(Connection &conn, const SalesDocumentTables &tables, long long id)
{
    conn.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(tables.lines, tables.idColumn), {id});
    conn.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(tables.header, tables.idColumn), {id});
}

BillOutcome checkSalesLineFigures(const QString &quantity, const QString &price, int n)
{
    const Decimal q = storedNumber(quantity).value_or(Decimal()), p = storedNumber(price).value_or(Decimal());
    if (std::optional<BillOutcome> o = lineAmountBeyondColumn(n, q, p, QStringLiteral("009")))
        return *o;
    return BillOutcome::done();
}

BillOutcome checkPrepareDate(const QString &cell, int n, const QDate &documentDate, const QDate &businessDate,
                             const QString &beforeMessage)
{
    const QString prepare = cell.trimmed();
    if (prepare.isEmpty())
        return BillOutcome::done();
    const QDate d = storedDate(prepare).value_or(QDate());
    if (!d.isValid())
        return BillOutcome::refused(lineMessage(n, invalidDateMessage(businessDate))).atCell(n, QStringLiteral("012"));
    if (documentDate.isValid() && d < documentDate)
        return BillOutcome::refused(lineMessage(n, beforeMessage)).atCell(n, QStringLiteral("012"));
    return BillOutcome::done();
}

QString readCell(const RecordSet &rs, const LineCellColumn &c)
{
    switch (c.read) {
    case CellRead::Text:
        return rs.text(c.column);
    case CellRead::Number:
        return storedNumberText(rs, c.column);
    case CellRead::Date:
        return storedDateText(rs, c.column);
    case CellRead::Trimmed:
        break;
    }
    return rs.trimmed(c.column);
}

SalesOrderLine readSalesOrderLineBase(const RecordSet &rs, QStringView moneyColumn)
{
    SalesOrderLine l;
    l.WareCode = rs.trimmed(u"WareCode");
    l.MName = rs.trimmed(u"MName");
    l.Model = rs.trimmed(u"Model");
    l.SaleUnitName = rs.trimmed(u"SaleUnitName");
    l.Quantity = storedNumberText(rs, u"Quantity");
    l.TaxUnitPrice = storedNumberText(rs, u"TaxUnitPrice");
    l.TaxMoney = storedNumberText(rs, u"TaxMoney");
    l.TaxRate = storedNumberText(rs, u"TaxRate");
    l.WholeMoney = storedNumberText(rs, u"WholeMoney");
    l.UnitPrice = storedNumberText(rs, u"UnitPrice");
    l.OrderMoney = storedNumberText(rs, moneyColumn);
    l.PrepareDate = storedDateText(rs, u"PrepareDate");
    l.Remark = rs.trimmed(u"Remarksub");
    return l;
}

namespace {

// Reads `select` followed by an IN list of the distinct codes (trimmed,
// without the empty one), a chunk of codes at a time, giving `row` each row.
void readByMaterialCodes(Connection &conn, const QStringList &codes, const QString &select,
                         const std::function<void(const RecordSet &)> &row)
{
    queryInChunks(conn, select, distinctCodeKeys(codes), QString(), [&row](RecordSet &rs) {
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            row(rs);
    }, 400);
}

} // namespace

QHash<QString, bool> readMaterialShortFlags(Connection &conn, const QStringList &codes)
{
    QHash<QString, bool> flags;
    readByMaterialCodes(conn, codes, QStringLiteral("SELECT MNumber, isfew FROM Xs_V_material WHERE MNumber IN "),
                        [&flags](const RecordSet &rs) {
                            flags.insert(rs.trimmed(u"MNumber").toLower(), rs.toInt(u"isfew") != 0);
                        });
    return flags;
}

QSet<QString> readKnownMaterials(Connection &conn, const QStringList &codes)
{
    QSet<QString> known;
    readByMaterialCodes(conn, codes, QStringLiteral("SELECT MNumber FROM gy_material WHERE MNumber IN "),
                        [&known](const RecordSet &rs) { known.insert(rs.trimmed(u"MNumber").toLower()); });
    return known;
}

} // namespace ly
