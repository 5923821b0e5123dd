/*
 * Fills an empty account set with a few sample warehouse documents, going through the same store a
 * user's save goes through, so checks and stock posting run on them too. The lambdas build a
 * store, a draft header and a line from shared warehouse, area and batch values. The order
 * matters: receipts come first, because the closing issue draws on the batch they bring in.
 */
#include "warehouse/no-source/NoSourceDemo.h"

#include "db/Connection.h"
#include "warehouse/no-source/NoSource.h"


namespace ly {

namespace {

void require(const BillOutcome &o) { requireDemoOutcome("warehouse demo documents", o); }

} // namespace

void addNoSourceDemoData(Connection &conn, const QDate &today)
{
    // One existing document of the three bill codes is enough to stop here, so a second run adds
    // nothing.
    if (conn.scalar(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillCode IN (?, ?, ?)"),
                    {kProductInBillCode, kOtherInBillCode, kOtherOutBillCode})
            .isValid())
        return;
    const RecordSet wh = conn.query(QStringLiteral("SELECT WhCode, ishqgl FROM gy_warehouse ORDER BY WhCode") +
                                    Dialect::limit(1));
    RecordSet materials = conn.query(QStringLiteral("SELECT MNumber, ispcgl FROM gy_material "
                                                    "WHERE isSale = 1 OR isproduce = 1 OR isinthemill = 1 "
                                                    "ORDER BY MNumber") +
                                     Dialect::limit(2));
    if (wh.eof() || materials.eof())
        return;
    const QString warehouse = wh.trimmed(u"WhCode");
    QString area;
    // Without the area flag, or when no leaf area is found, the area stays empty on the lines.
    if (wh.toInt(u"ishqgl") != 0)
        area = conn.scalar(QStringLiteral("SELECT MArea FROM KF_MArea WHERE WhCode = ? AND endflag = 1 ORDER BY MArea") +
                               Dialect::limit(1),
                           {warehouse})
                   .toString()
                   .trimmed();
    const WarehouseContext ctx = accountSetWarehouseContext(conn, QStringLiteral("004"), QStringLiteral("刘总"));
    const auto storeOf = [&](const NoSourceDocumentKind &kind) {
        NoSourceStore s(conn, ctx, kind);
        s.setBusinessDate(today);
        return s;
    };
    const auto draft = [&](const QString &operType, const QString &remark) {
        NoSourceDraft d;
        d.date = today;
        d.warehouse = warehouse;
        d.operType = operType;
        d.remark = remark;
        return d;
    };
    // One batch number serves all the documents, which lets the issue name the batch the receipts
    // created.
    const QString batch = QStringLiteral("C") + today.toString(QStringLiteral("yyMMdd"));
    const auto line = [&](const RecordSet &m, int quantity) {
        NoSourceLine l;
        l.material = m.trimmed(u"MNumber");
        l.area = area;
        if (m.toInt(u"ispcgl") != 0)
            l.batch = batch;
        l.quantity = Decimal(quantity);
        l.price = *Decimal::parse(QStringLiteral("0.35"));
        // 500 at 0.35 gives an amount of 175; the price is parsed from text so it stays an exact
        // decimal.
        l.money = l.price * l.quantity;
        l.invalidDate = today.addYears(2);
        return l;
    };

    NoSourceDraft produced = draft(QString(), QStringLiteral("生产车间交库"));
    produced.produceDate = today;
    for (materials.moveFirst(); !materials.eof(); materials.moveNext())
        produced.lines.append(line(materials, 500));
    NoSourceStore productIn = storeOf(productInKind());
    require(productIn.save(produced));
    // The save has put the new id into the draft, and the audit needs it.
    require(productIn.audit(produced.id));

    // The loop above left the record set past its end, while the line lambda reads the current
    // row.
    materials.moveFirst();
    NoSourceStore otherIn = storeOf(otherInKind());
    NoSourceDraft found = draft(otherInKind().operType, QStringLiteral("样品退回入库"));
    found.lines = {line(materials, 20)};
    require(otherIn.save(found));
    // Stocktaking writes its gains as other receipts of its own operation
    // type; the demo shows one as it would leave it.
    NoSourceDraft gain = draft(otherInKind().operType, QStringLiteral("盘点盈余"));
    gain.lines = {line(materials, 3)};
    require(otherIn.save(gain));
    conn.execute(QStringLiteral("UPDATE Gy_InOutMain SET OperType = ? WHERE InOutMainID = ?"),
                 {QStringLiteral("盘盈入库"), gain.id});

    NoSourceDraft issued = draft(otherOutKind().operType, QStringLiteral("领用样品"));
    // The first material has 500 + 20 + 3 = 523 received by now, so 30 is covered.
    issued.lines = {line(materials, 30)};
    require(storeOf(otherOutKind()).save(issued));
}

} // namespace ly
