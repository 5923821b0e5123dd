#pragma once
#include "core/BillOutcome.h"
#include "core/DocumentSaveRules.h"
#include "core/FieldChecks.h"
#include "db/Decimal.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>
#include <functional>

namespace ly {

class Connection;

// The checks a sales document's save makes of its header fields and line
// columns, read from the window's layouts.
struct SalesOrderSaveRules {
    QVector<HeaderFieldRule> header;
    QVector<LineColumnRule> columns;
};

// The tables a quotation, contract or order save writes: the header, keyed
// by its id column and numbered in its code column, and the lines, which
// name the header by a column of the same id. The store's own fixed names.
struct SalesDocumentTables {
    QString header;
    QString idColumn;
    QString codeColumn;
    QString lines;
};

// The first of the grid's column rules that line `n` breaks (1: not empty,
// 2: not zero), refused at its cell.
template <class Line>
BillOutcome checkLineColumnRules(const QVector<LineColumnRule> &rules, const Line &line, int n)
{
    for (const LineColumnRule &r : rules) {
        const QString cell = line.cell(r.code).trimmed();
        if ((r.notAllowEmpty == 1 && cell.isEmpty()) || (r.notAllowEmpty == 2 && leadingDecimal(cell).isZero()))
            return BillOutcome::refused(lineMessage(n, r.emptyMessage)).atCell(n, r.code);
    }
    return BillOutcome::done();
}

// The five amounts of a line as a save stores them, the prices rounded to
// the price decimals and the totals to the amount decimals, the tax their
// difference (lineMoney), so that net + tax is the total in either currency.
struct SalesLineAmounts {
    Decimal taxUnitPrice, unitPrice, tax, whole, net;
    int priceDecimals = 0, amountDecimals = 0;

    // The amounts in the standard currency, in the order of the line
    // columns capitalTaxUnitPrice, capitalUnitPrice, capitalTax,
    // capitalWholeMoney and capitalMoney; the tax the difference of the
    // totals there too (standardLineMoney).
    QVariantList standardValues(const Decimal &rate, const QString &flag) const;
    // The same, put into `line` under those columns.
    void insertStandardValues(QVariantMap &line, const Decimal &rate, const QString &flag) const;
};

SalesLineAmounts roundedLineAmounts(const Decimal &taxUnitPrice, const Decimal &unitPrice, const Decimal &whole,
                                    const Decimal &net, int priceDecimals, int amountDecimals);

// What a save writes under: the document's id and number (a new one's are
// taken inside the transaction), and the header's row version once written.
struct SalesDocumentKey {
    long long id = 0;
    QString number;
    long long rowVersion = -1;
};

// A new document's header: takes the number and id of `billCode` into `key`
// and inserts `header` with them and `maker`; a header that does not fit its
// columns fails before anything is taken (DbError::OutOfRange).
void insertNewSalesHeader(Connection &conn, const SalesDocumentTables &tables, const QString &billCode,
                          const QString &maker, QVariantMap &header, SalesDocumentKey &key);

// An edited document's header, under the lock its store took: rewritten,
// and the stored lines dropped for the save to write again.
void rewriteSalesHeader(Connection &conn, const SalesDocumentTables &tables, long long id, const QVariantMap &header);

// One save in one transaction: `header` inserts or rewrites the header (a
// refusal ends the save with nothing written), `lines` writes the lines,
// keeping in `lineNo` the one it writes, then the header's row version goes
// into `key` and the transaction commits. A failure rolls everything back
// and is told at the line being written, `failed` where nothing names it.
BillOutcome writeSalesDocument(Connection &conn, const SalesDocumentTables &tables, const QString &failed,
                               SalesDocumentKey &key, const std::function<BillOutcome()> &header,
                               const std::function<void(int &lineNo)> &lines);

// What a completed save tells.
QString salesDocumentSavedMessage(const QString &number);

} // namespace ly
