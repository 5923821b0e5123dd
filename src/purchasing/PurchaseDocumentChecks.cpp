#include "purchasing/PurchaseDocumentChecks.h"

#include "core/Numbering.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "templates/DocumentEntryGrid.h"

namespace ly {

QHash<QString, bool> purchasableMaterialCodes(Connection &conn, const QStringList &codes)
{
    QHash<QString, bool> found;
    constexpr int chunk = 400;
    for (qsizetype i = 0; i < codes.size(); i += chunk) {
        const QStringList part = codes.mid(i, chunk);
        QVariantList args;
        for (const QString &c : part)
            args.append(c);
        RecordSet rs = conn.query(QStringLiteral("SELECT MNumber, ispcgl FROM gy_material WHERE ispurchase = 1 "
                                                 "AND MNumber IN ") +
                                      Dialect::inList(int(part.size())),
                                  args);
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            found.insert(rs.trimmed(u"MNumber"), rs.toInt(u"ispcgl") != 0);
    }
    return found;
}

QString storedPurchaseDate(const RecordSet &rs, QStringView column)
{
    const QDate d = rs.date(column);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString storedPurchaseNumber(const RecordSet &rs, QStringView column)
{
    return rs.isNull(column) ? QString() : plainNumberText(rs.dec(column));
}

BillOutcome deletePurchaseDocument(Connection &conn, long long id, const PurchaseDocumentDelete &d)
{
    try {
        Transaction t(conn);
        if (BillOutcome o = d.guard(); !o)
            return o;
        conn.execute(d.linesDelete, {id});
        if (conn.execute(d.headerDelete, {id}) != 1)
            return BillOutcome::told(d.stillLocked);
        t.commit();
    } catch (const std::exception &e) {
        return storeFailure(e, d.failed, d.texts);
    }
    return BillOutcome::done();
}

void writePurchaseHeader(Connection &conn, const PurchaseHeaderWrite &w, SaveMode mode, QVariantMap &header,
                         long long &id, QString &number, long long expectedRowVer)
{
    if (mode == SaveMode::New) {
        const NewBill bill = takeNewBill(conn, w.billCode);
        number = bill.number;
        id = bill.id;
        header.insert(w.idColumn, id);
        header.insert(w.numberColumn, number);
        conn.insertRow(w.table, header);
    } else {
        header.insert(w.numberColumn, number);
        conn.updateRow(w.table, {{w.idColumn, id}}, header, expectedRowVer);
        conn.execute(w.linesDelete, {id});
    }
}

int purchaseColumnScale(const Connection &conn, QStringView table, const QString &column)
{
    const TableDef *t = conn.catalog().table(table);
    const ColumnDef *c = t ? t->column(column) : nullptr;
    return c ? c->scale : 4;
}

} // namespace ly
