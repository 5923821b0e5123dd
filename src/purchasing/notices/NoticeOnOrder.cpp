#include "purchasing/notices/NoticeOnOrder.h"

#include "core/Conversions.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"

#include <map>

namespace ly {

Decimal orderLineAwaits(const Decimal &putOnOrder, const Decimal &ordered, const Decimal &noticed, int scale)
{
    if (ordered.sign() <= 0)
        return putOnOrder;
    Decimal open = ordered - noticed;
    if (open.sign() < 0)
        open = Decimal();
    if (open > ordered)
        open = ordered; // returns beyond what arrived bring nothing back
    return (putOnOrder * open / ordered).rounded(scale);
}

QString noticeLineTarget(const QString &line, const QString &order)
{
    return QStringLiteral("COALESCE(%1.OrderFormSubID, (SELECT MIN(f.OrderFormSubID) FROM Cg_OrderFormSub f "
                          "WHERE f.OrderFormMainID = %2 AND f.MNumber = %1.MNumber))")
        .arg(line, order);
}

namespace {

// An order line as the notice's read finds it, and the quantity its audited
// notices bring, moved on as the notice's own lines are counted.
struct OrderLineOnOrder {
    QString material;
    Decimal putOnOrder;
    Decimal ordered;
    Decimal noticed;
    Decimal ownQuantity; // the notice's own lines on it
};

int onOrderScale(const Connection &conn)
{
    const TableDef *t = conn.catalog().table(u"Cg_PurReciptSub");
    const ColumnDef *c = t ? t->column(QStringLiteral("OnOrderQuan")) : nullptr;
    return c ? c->scale : Dialect::kQuantityScale;
}

} // namespace

void moveNoticeQuantityOnOrder(Connection &conn, long long noticeId, long long orderId, bool audit)
{
    // The notice's lines with their materials' factors, the order line each
    // posts to, and what the order's other audited notices brought of that
    // line (each of their lines on the order line it posts to), in one read.
    // PostgreSQL is held to one index probe of the material per line: left
    // to its estimates it hashes the whole material file for a long notice.
    const QString material = conn.dialect().isPostgres()
                                 ? QStringLiteral("LEFT JOIN LATERAL (SELECT gm.MNumber, gm.PurInvCon1, gm.PurInvCon2 "
                                                  "FROM gy_material gm WHERE gm.MNumber = s.MNumber) g ON TRUE ")
                                 : QStringLiteral("LEFT JOIN gy_material g ON g.MNumber = s.MNumber ");
    RecordSet rs = conn.query(
        QStringLiteral("SELECT s.PurReciptSubID AS LineId, s.MNumber, s.Quantity, g.MNumber AS Known, g.PurInvCon1, "
                       "g.PurInvCon2, o.OrderFormSubID AS OrderLine, o.MNumber AS OrderMaterial, o.Quantity AS Ordered, "
                       "o.OnOrderQuan AS PutOnOrder, n.Noticed "
                       "FROM (SELECT l.PurReciptSubID, l.MNumber, l.Quantity, %1 AS Target FROM Cg_PurReciptSub l "
                       "WHERE l.PurReciptMainID = ?) s ")
                .arg(noticeLineTarget(QStringLiteral("l"), QStringLiteral("?"))) +
            material +
            QStringLiteral("LEFT JOIN Cg_OrderFormSub o ON o.OrderFormMainID = ? AND o.OrderFormSubID = s.Target "
                           "LEFT JOIN (SELECT b.Line, %1 AS Noticed FROM (SELECT %2 AS Line, t.Quantity "
                           "FROM Cg_PurReciptSub t JOIN Cg_PurReciptMain m ON m.PurReciptMainID = t.PurReciptMainID "
                           "WHERE m.OrderFormMainID = ? AND m.PurReciptMainID <> ? AND m.Checker <> '') b "
                           "WHERE b.Line IS NOT NULL GROUP BY b.Line) n ON n.Line = s.Target "
                           "ORDER BY s.PurReciptSubID")
                .arg(conn.dialect().sum(QStringLiteral("b.Quantity"), Dialect::kQuantityScale),
                     noticeLineTarget(QStringLiteral("t"), QStringLiteral("m.OrderFormMainID"))),
        {orderId, noticeId, orderId, orderId, noticeId});
    const int scale = onOrderScale(conn);
    std::map<long long, OrderLineOnOrder> orderLines;
    QVector<RowDelta> kept;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        if (audit) {
            const QString code = rs.isNull(u"Known") ? rs.trimmed(u"MNumber") : rs.trimmed(u"Known");
            if (rs.isNull(u"Known") || rs.isNull(u"PurInvCon1") || rs.isNull(u"PurInvCon2") ||
                rs.dec(u"PurInvCon2").isZero())
                throw ConversionError(purchaseFactorMissingMessage(code));
        }
        if (rs.isNull(u"OrderLine"))
            continue; // on no line of the order: it takes nothing
        auto [it, first] = orderLines.try_emplace(rs.toInt64(u"OrderLine"));
        OrderLineOnOrder &line = it->second;
        if (first) {
            line.material = rs.trimmed(u"OrderMaterial");
            line.putOnOrder = rs.dec(u"PutOnOrder");
            line.ordered = rs.dec(u"Ordered");
            line.noticed = rs.dec(u"Noticed").rounded(Dialect::kQuantityScale);
        }
        const Decimal quantity = rs.dec(u"Quantity");
        if (audit) {
            // Each line in turn takes what the order line awaits less what it
            // awaits once the line is counted.
            const Decimal before = orderLineAwaits(line.putOnOrder, line.ordered, line.noticed + line.ownQuantity, scale);
            const Decimal after =
                orderLineAwaits(line.putOnOrder, line.ordered, line.noticed + line.ownQuantity + quantity, scale);
            if (before != after)
                kept.append({rs.toInt(u"LineId"), {before - after}});
        }
        line.ownQuantity += quantity;
    }
    std::map<QString, Decimal> byMaterial;
    for (const auto &[key, line] : orderLines) {
        const Decimal without = orderLineAwaits(line.putOnOrder, line.ordered, line.noticed, scale);
        const Decimal with = orderLineAwaits(line.putOnOrder, line.ordered, line.noticed + line.ownQuantity, scale);
        byMaterial[line.material] += audit ? with - without : without - with;
    }
    QVariantList codes;
    QVector<RowDelta> deltas;
    for (const auto &[code, move] : byMaterial)
        if (!move.isZero()) {
            codes << code;
            deltas.append({code, {move}});
        }
    if (!deltas.isEmpty()) {
        // The materials locked in key order, with the lock their update
        // takes, as the order's audit locks them; SQLite's writing
        // transaction holds the whole file already.
        if (conn.dialect().isPostgres())
            conn.query(QStringLiteral("SELECT MNumber FROM gy_material WHERE MNumber IN ") +
                           Dialect::inList(int(codes.size())) + QStringLiteral(" ORDER BY MNumber") +
                           conn.dialect().forNoKeyUpdate(),
                       codes);
        if (addToRows(conn, QStringLiteral("gy_material"), QStringLiteral("MNumber"), false,
                      {QStringLiteral("speakquan")}, deltas) != deltas.size())
            throw ConversionError(purchaseFactorMissingMessage(byMaterial.begin()->first));
    }
    if (audit) {
        if (!kept.isEmpty())
            addToRows(conn, QStringLiteral("Cg_PurReciptSub"), QStringLiteral("PurReciptSubID"), true,
                      {QStringLiteral("OnOrderQuan")}, kept, QStringLiteral("Cg_PurReciptSub.PurReciptMainID = ?"),
                      {noticeId});
        return;
    }
    // The unaudit leaves no line holding what it moved, under the header's
    // lock that every move of the notice takes.
    conn.execute(QStringLiteral("UPDATE Cg_PurReciptSub SET OnOrderQuan = 0 WHERE PurReciptMainID = ?"), {noticeId});
}

} // namespace ly
