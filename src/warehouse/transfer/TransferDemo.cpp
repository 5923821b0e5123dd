/*
 * Seeds one transfer of ten units between the first two warehouses by code. It reads the
 * warehouses, looks for a material with enough stock in the sending one, and hands a one-line
 * draft to TransferStore. Each condition that cannot be met ends it quietly, while a refused save
 * is thrown.
 */
#include "warehouse/transfer/TransferDemo.h"

#include "db/Connection.h"
#include "warehouse/transfer/Transfer.h"

#include <stdexcept>

namespace ly {

void addTransferDemoData(Connection &conn, const QDate &today)
{
    if (conn.scalar(QStringLiteral("SELECT MoveMainID FROM KF_MoveMain") + Dialect::limit(1)).isValid())
        return;
    const RecordSet wh = conn.query(QStringLiteral("SELECT WhCode, ishqgl FROM gy_warehouse ORDER BY WhCode") +
                                    Dialect::limit(2));
    if (wh.recordCount() < 2)
        return;
    // An empty result has two meanings: the warehouse keeps no areas, or it keeps them but has no
    // leaf area.
    const auto leafArea = [&](int row) {
        if (wh.toInt64(row, wh.fieldIndex(u"ishqgl")) == 0)
            return QString();
        return conn.scalar(QStringLiteral("SELECT MArea FROM KF_MArea WHERE WhCode = ? AND endflag = 1 ORDER BY MArea") +
                               Dialect::limit(1),
                           {wh.text(row, wh.fieldIndex(u"WhCode")).trimmed()})
            .toString()
            .trimmed();
    };
    TransferDraft d;
    d.date = today;
    d.warehouse1 = wh.text(0, wh.fieldIndex(u"WhCode")).trimmed();
    d.warehouse2 = wh.text(1, wh.fieldIndex(u"WhCode")).trimmed();
    d.remark = QStringLiteral("门市补货");
    const QString area1 = leafArea(0), area2 = leafArea(1);
    // The place of the sending warehouse that holds most of one material.
    const RecordSet stock = conn.query(QStringLiteral("SELECT q.MNumber, q.BatchNum, q.EndQuan FROM Kf_NowQuan q "
                                                      "WHERE q.WhCode = ? AND q.MArea = ? AND q.EndQuan >= 10 "
                                                      "ORDER BY q.EndQuan DESC, q.MNumber") +
                                           Dialect::limit(1),
                                       {d.warehouse1, area1});
    // For the receiving side the two meanings of an empty area are told apart here: one that keeps
    // areas but has no leaf gives the goods no place, so nothing is saved.
    if (stock.eof() || (area2.isEmpty() && wh.toInt64(1, wh.fieldIndex(u"ishqgl")) != 0))
        return;
    TransferLine l;
    l.material = stock.trimmed(u"MNumber");
    l.batch = stock.trimmed(u"BatchNum");
    l.area1 = area1;
    l.area2 = area2;
    l.quantity = Decimal(10);
    l.price = *Decimal::parse(QStringLiteral("0.35"));
    // Money follows from the two values above: 0.35 × 10 = 3.50.
    l.money = l.price * l.quantity;
    d.lines = {l};
    TransferStore store(conn, accountSetWarehouseContext(conn, QStringLiteral("004"), QStringLiteral("刘总")));
    // A refusal becomes an exception carrying the store's message, so a failed seeding cannot pass
    // for a skipped one.
    if (const BillOutcome o = store.save(d); !o)
        throw std::runtime_error(("transfer demo: " + o.message).toStdString());
}

} // namespace ly
