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

// Locks the stored header's period (lockDocumentBooking, unless the caller
// did with its new one: `lockedFirst`), then the header, and reads it again:
// done while it is there, unaudited and booked in an open sales period, else
// the period guard's refusal or one `refuse` makes of the vanished or
// audited message.
BillOutcome lockUnauditedSalesDocument(Connection &conn, const SalesDocumentTables &tables,
                                       const SalesDocumentView &view, long long id,
                                       const std::function<BillOutcome(const QString &)> &refuse,
                                       const QString &vanished, const QString &audited,
                                       const DocumentBooking *lockedFirst = nullptr);

// Under the header's lock, inside the caller's transaction: lines first,
// then the header.
void deleteSalesDocumentRows(Connection &conn, const SalesDocumentTables &tables, long long id);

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
    const SalesLineAmounts a = roundedLineAmounts(num(u"006"), num(u"010"), num(u"007"), num(u"009"), num(u"011"),
                                                  ctx.priceDecimals, ctx.amountDecimals);
    QVariantMap line{
        {QStringLiteral("Quantity"), num(u"005").rounded(ctx.quantityDecimals).toVariant()},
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
