/*
 * Holds the database steps that purchase documents share: looking up purchasable materials,
 * writing or replacing a header, deleting a document and turning a thrown error into an outcome.
 * The statements on documents are built from the names in PurchaseDocumentTables, while ids are
 * bound as arguments. Deleting runs in a transaction of its own, but writePurchaseHeader opens
 * none and inserts no lines, so its caller provides both.
 */
#include "purchasing/PurchaseDocumentChecks.h"

#include "core/Numbering.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "templates/DocumentEntryGrid.h"

namespace ly {

void readPurchasableMaterials(Connection &conn, const QStringList &codes, const QString &columns,
                              const std::function<void(RecordSet &)> &each)
{
    constexpr int chunk = 400;
    // 900 codes are read as 400, 400 and 100. An empty list runs no query and never calls `each`.
    for (qsizetype i = 0; i < codes.size(); i += chunk) {
        const QStringList part = codes.mid(i, chunk);
        QVariantList args;
        for (const QString &c : part)
            args.append(c);
        RecordSet rs = conn.query(QStringLiteral("SELECT %1 FROM gy_material WHERE ispurchase = 1 AND MNumber IN ")
                                          .arg(columns) +
                                      Dialect::inList(int(part.size())),
                                  args);
        each(rs);
    }
}

// A code missing from the result is not purchasable or does not exist; one that maps to false is
// purchasable without the flag. Callers must not read the two alike.
QHash<QString, bool> purchasableMaterialCodes(Connection &conn, const QStringList &codes)
{
    QHash<QString, bool> found;
    readPurchasableMaterials(conn, codes, QStringLiteral("MNumber, ispcgl"), [&](RecordSet &rs) {
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            found.insert(rs.trimmed(u"MNumber"), rs.toInt(u"ispcgl") != 0);
    });
    return found;
}

QString storedPurchaseDate(const RecordSet &rs, QStringView column)
{
    const QDate d = rs.date(column);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString storedPurchaseNumber(const RecordSet &rs, QStringView column)
{
    // NULL is tested first, so that it stays apart from a stored zero.
    return rs.isNull(column) ? QString() : plainNumberText(rs.dec(column));
}

namespace {

// The names come from the store's fixed tables, never from data.
QString linesDelete(const PurchaseDocumentTables &t)
{
    return QStringLiteral("DELETE FROM ") + t.lines + QStringLiteral(" WHERE ") + t.idColumn + QStringLiteral(" = ?");
}

// The condition is part of the statement, so a header that no longer meets it is simply not
// matched, which the caller sees in the row count.
QString headerDelete(const PurchaseDocumentTables &t)
{
    return QStringLiteral("DELETE FROM ") + t.header + QStringLiteral(" WHERE ") + t.idColumn +
           QStringLiteral(" = ? AND ") + t.deletableWhen;
}

} // namespace

BookingColumns purchaseBooking(const QString &table, const QString &idColumn)
{
    return BookingColumns{table, idColumn, QStringLiteral("KjYear"), QStringLiteral("Period"), {}, {}};
}

BillOutcome deletePurchaseDocument(Connection &conn, long long id, const PurchaseDocumentTables &tables,
                                   const PurchaseDocumentDelete &d)
{
    try {
        // The body may run more than once, so the transaction and the guard are inside it and each
        // attempt judges the document afresh.
        return againWhenMovedMeanwhile(conn, [&]() -> BillOutcome {
            Transaction t(conn);
            if (BillOutcome o = d.guard(); !o)
                return o;
            conn.execute(linesDelete(tables), {id});
            // Anything but one deleted header returns before the commit, so the removal of the
            // lines just above is not committed either.
            if (conn.execute(headerDelete(tables), {id}) != 1)
                return BillOutcome::told(d.stillLocked).as(BillOutcome::Refusal::Audited);
            t.commit();
            return BillOutcome::done();
        });
    } catch (const std::exception &e) {
        return storeFailure(e, d.failed, d.texts);
    }
}

BillOutcome purchaseSaveFailure(const std::exception &e, int line, const QString &failed,
                                const StoreFailureTexts &texts)
{
    if (std::optional<BillOutcome> o = outOfRangeRefusal(e, line))
        return *o;
    return storeFailure(e, failed, texts);
}

void writePurchaseHeader(Connection &conn, const PurchaseDocumentTables &tables, const QString &billCode,
                         SaveMode mode, QVariantMap &header, long long &id, QString &number, long long expectedRowVer,
                         const std::function<void()> &beforeLinesGo)
{
    if (mode == SaveMode::New) {
        // A typed value the header cannot hold fails before the counters are
        // taken: a shared server's id is not given back.
        requireRowFits(conn, tables.header, header);
        const NewBill bill = takeNewBill(conn, billCode);
        number = bill.number;
        id = bill.id;
        // The id and number go into the caller's map as well, so `header` afterwards holds the row
        // as inserted.
        header.insert(tables.idColumn, id);
        header.insert(tables.numberColumn, number);
        if (!tables.billCodeColumn.isEmpty())
            header.insert(tables.billCodeColumn, billCode);
        conn.insertRow(tables.header, header);
        return;
    }
    header.insert(tables.numberColumn, number);
    requireLoadedVersion(expectedRowVer);
    conn.updateRow(tables.header, {{tables.idColumn, id}}, header, expectedRowVer);
    // Runs while the old lines are still stored, the last moment at which they can be read.
    if (beforeLinesGo)
        beforeLinesGo();
    conn.execute(linesDelete(tables), {id});
}

// An unknown table and an unknown column both end in the same fallback.
int purchaseColumnScale(const Connection &conn, QStringView table, const QString &column)
{
    const TableDef *t = conn.catalog().table(table);
    const ColumnDef *c = t ? t->column(column) : nullptr;
    return c ? c->scale : 4;
}

} // namespace ly
