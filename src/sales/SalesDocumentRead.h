#pragma once
#include "core/BillOutcome.h"
#include "core/PeriodGuard.h"
#include "db/RecordSet.h"
#include "sales/orders/SalesOrder.h"
#include "sales/SalesDocumentSave.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace ly {

class Connection;

// Where a quotation or contract is read back from: the view of its header
// and lines, the line id the view is ordered by and the header's date
// column. The store's own fixed names, never a value from data.
struct SalesDocumentView {
    QString view;
    QString lineIdColumn;
    QString dateColumn;
};

// Whether the header of `id` is stored.
bool salesDocumentExists(Connection &conn, const SalesDocumentTables &tables, long long id);

// The rows of stored document `id` in line order, the header's row version
// read first into `version` (a save between the two reads then refuses the
// loaded copy's edit rather than let it keep older lines); nullopt when the
// header or its rows are gone.
std::optional<RecordSet> readStoredSalesDocument(Connection &conn, const SalesDocumentTables &tables,
                                                 const SalesDocumentView &view, long long id, long long &version);

// Where the header keeps its booking (salesBooking).
BookingColumns salesDocumentBooking(const SalesDocumentTables &tables, const SalesDocumentView &view);

// A stored quotation's or contract's header as a save or a delete finds it
// under its lock, with the calendar row of the period it is booked in.
struct LockedSalesDocument {
    bool found = false; // gone (also when an edit's claim found no row)
    QString checker;    // trimmed; "" = not audited
    // The source the header names in the column the caller asked (0: none).
    long long sourceId = 0;
    LockedPeriod period;
    // Whether its customer (CusCode) is in the range of the operator it was
    // read for (operatorCustomerFlag); true when read for no one.
    bool inCustomerRange = true;
};

// The read step, once the calendar rows are locked (`first`,
// lockDocumentBooking): the header locked and read, `sourceColumn` with it
// when one is named (a fixed name of the store: a save then need not read
// the header again to know whether it named its source already), and for
// the operator `rangeOf` whether its customer is his; its booking held to
// the one read first (requireSameBooking); then its period's row
// (salesStoredPeriodRow), which on PostgreSQL `first` holds already.
LockedSalesDocument lockStoredSalesDocument(Connection &conn, const SalesDocumentTables &tables,
                                            const SalesDocumentView &view, long long id,
                                            const DocumentBooking &first, const QString &sourceColumn = {},
                                            const std::optional<QString> &rangeOf = std::nullopt);

// The verdict step on what that read, in the order the operator has always
// been told: gone (`refuse` of `vanished`), its customer outside the
// operator's range (kCustomerOutOfRangeMessage), booked in a closed sales period
// (kSalesPeriodClosedMessage; a period the calendar does not hold is no
// closed one), audited (`refuse` of `audited`).
BillOutcome judgeStoredSalesDocument(const LockedSalesDocument &doc,
                                     const std::function<BillOutcome(const QString &)> &refuse,
                                     const QString &vanished, const QString &audited);

// The two steps together for an action that locks nothing else first (a
// delete): the stored header's period locked (lockDocumentBooking), then the
// header read and judged.
BillOutcome lockUnauditedSalesDocument(Connection &conn, const SalesDocumentTables &tables,
                                       const SalesDocumentView &view, long long id,
                                       const std::function<BillOutcome(const QString &)> &refuse,
                                       const QString &vanished, const QString &audited,
                                       const std::optional<QString> &rangeOf);

// The window's early check before an edit or a delete, read afresh in one
// statement without a lock (the save or delete judges again under its
// own): the document's customer in the range of the operator `rangeOf`
// (kCustomerOutOfRangeMessage), then not audited (`audited`, told); a
// document that is gone passes, its save or delete tells it.
BillOutcome storedSalesDocumentEditable(Connection &conn, const SalesDocumentTables &tables, long long id,
                                        const std::optional<QString> &rangeOf, const QString &audited);

// What an edit save of a quotation or contract judges of its own rows, read
// before any of it is judged: the stored header and its period's row, and the
// row of the period it books into now.
struct SalesEditRows {
    LockedSalesDocument stored;
    LockedPeriod newPeriod;
};

// The edit's reads, in the lock order: the calendar rows of the stored
// period and of the new one (`year`, `period`) with the booking, in one
// statement on PostgreSQL; the claim of the version the editor loaded (an
// update that locks the header before it is read, so an audit or another
// save waits for this one and this one sees what they committed; a copy
// saved over since throws kDocumentChangedMessage); the header
// (lockStoredSalesDocument); the new period's row (salesNewPeriodRow). A
// header gone reads nothing further.
SalesEditRows lockSalesDocumentForEdit(Connection &conn, const SalesDocumentTables &tables,
                                       const SalesDocumentView &view, long long id, long long loadedVersion,
                                       int year, int period, const std::optional<QString> &rangeOf,
                                       const QString &sourceColumn = {});

// The verdicts on those rows in their old order: the stored document's
// (judgeStoredSalesDocument), then the new period's (salesPeriodVerdict),
// told at the date field `dateField`.
BillOutcome judgeSalesEditRows(const SalesEditRows &rows, const std::function<BillOutcome(const QString &)> &refuse,
                               const QString &vanished, const QString &audited, int dateField);

// Under the header's lock, inside the caller's transaction: lines first,
// then the header.
void deleteSalesDocumentRows(Connection &conn, const SalesDocumentTables &tables, long long id);

// Line `n`'s quantity (005) at its price with tax (006) within the column of
// its amount with tax (009), else refused there (lineAmountBeyondColumn: a
// figure its cell refused). Texts that are no number read 0.
BillOutcome checkSalesLineFigures(const QString &quantity, const QString &price, int n);

// A planned delivery date (cell 012) of line `n`: empty, or a date not
// before the document's own; else refused at its cell with `beforeMessage`.
BillOutcome checkPrepareDate(const QString &cell, int n, const QDate &documentDate, const QDate &businessDate,
                             const QString &beforeMessage);

// Whether each material is marked short (isfew) in Xs_V_material, by its
// lower-cased code; a code the view does not know is left out.
QHash<QString, bool> readMaterialShortFlags(Connection &conn, const QStringList &codes);
// Which of the codes are materials of gy_material, by lower-cased code.
QSet<QString> readKnownMaterials(Connection &conn, const QStringList &codes);

// The known materials among the codes (cell 001) of the lines, in one read.
template <class Line>
QSet<QString> knownLineMaterials(Connection &conn, const QVector<Line> &lines)
{
    QStringList codes;
    for (const Line &l : lines)
        codes.append(l.cell(u"001"));
    return readKnownMaterials(conn, codes);
}

// The header fields the documents' views carry under the same columns, by
// the field indexes of one document.
struct SalesViewFields {
    int customer, sellType, department, salesperson, currency, exchangeRate;
    int consignAddress, payment, transferWay, remark, maker;
};

template <class Header>
void readSalesViewFields(const RecordSet &rs, const SalesViewFields &f, Header &h)
{
    const auto t = [&rs](QStringView c) { return rs.trimmed(c); };
    h.setField(f.customer, t(u"CusName"), t(u"CusCode"));
    h.setField(f.sellType, t(u"SellTypeName"), t(u"SellTypeCode"));
    h.setField(f.department, t(u"DeptName"), t(u"DeptCode"));
    h.setField(f.salesperson, t(u"PersonName"), t(u"PersonCode"));
    h.setField(f.currency, t(u"ForeignCurrName"), t(u"ForeignCurrCode"));
    h.setField(f.exchangeRate, storedNumberText(rs, u"exchrate"), QString::number(rs.toInt(u"ConVertFlag")));
    h.setField(f.consignAddress, t(u"ConsignAddress"));
    h.setField(f.payment, t(u"PayName"), t(u"PayCode"));
    h.setField(f.transferWay, t(u"TransferWayName"), t(u"TransferWayCode"));
    h.setField(f.remark, t(u"Remark"));
    h.setField(f.maker, t(u"Maker"));
}

// How a grid cell is read from its view column: trimmed text, text as
// stored, a stored number or a stored date.
enum class CellRead { Trimmed, Text, Number, Date };

struct LineCellColumn {
    const char16_t *code;
    const char16_t *column;
    CellRead read = CellRead::Trimmed;
};

QString readCell(const RecordSet &rs, const LineCellColumn &c);

// The line of the view's current row, one cell per column of `columns`.
template <class Line, class Columns>
Line readLineCells(const RecordSet &rs, const Columns &columns)
{
    Line l;
    for (const LineCellColumn &c : columns)
        l.setCell(c.code, readCell(rs, c));
    return l;
}

// The cells of an order line its own view, a quotation's and a contract's
// give alike; the amount without tax is the view's `moneyColumn`.
SalesOrderLine readSalesOrderLineBase(const RecordSet &rs, QStringView moneyColumn);

// The amounts a quotation, contract or order line stores alike, from the
// cells 005 (quantity) to 011 (amount without tax) as `num` reads them; the
// amount without tax goes under `moneyColumn`, and the amounts in the
// standard currency with them.
template <class Num>
QVariantMap salesLineAmountValues(Num num, const QString &moneyColumn, const SalesOrderContext &ctx,
                                  const Decimal &rate, const QString &flag)
{
    const SalesLineAmounts a =
        roundedLineAmounts(num(u"006"), num(u"010"), num(u"009"), num(u"011"), ctx.priceDecimals, ctx.amountDecimals);
    // The quantity as typed: a store's checks refused one its cell would not take.
    QVariantMap line{
        {QStringLiteral("Quantity"), num(u"005").toVariant()},
        {QStringLiteral("TaxUnitPrice"), a.taxUnitPrice.toVariant()},
        {QStringLiteral("TaxMoney"), a.tax.toVariant()},
        {QStringLiteral("TaxRate"), num(u"008").toVariant()},
        {QStringLiteral("WholeMoney"), a.whole.toVariant()},
        {QStringLiteral("UnitPrice"), a.unitPrice.toVariant()},
        {moneyColumn, a.net.toVariant()},
    };
    a.insertStandardValues(line, rate, flag);
    return line;
}

} // namespace ly
