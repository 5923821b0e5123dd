/*
 * Posts audited notices to the purchase order they came from and keeps the materials' quantity on
 * order in step. Both posting routines work alike: they lock and read the rows, sum the document's
 * lines per target row in an ordered map, then hand the sums to addToRows as one batch of deltas.
 * An unaudit runs the same path with the signs turned. The remaining functions serve a notice's
 * save: lockNoticeOrderRows takes a locked snapshot of the order, and judgeNoticeOrder and
 * targetOf then work from that snapshot without further queries. Everything here relies on the
 * caller's open transaction, since a throw leaves the rollback to it.
 */
#include "purchasing/notices/ReceiptNoticeProc.h"

#include "core/Conversions.h"
#include "core/LineArithmetic.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Procedures.h"
#include "purchasing/notices/NoticeOnOrder.h"

#include <QHash>
#include <algorithm>
#include <map>
#include <optional>

namespace ly {

namespace {

// Builds the plain refusals of the posting. The store's state action treats them as a general
// failure, whereas it tells the text of a NoticeOrderRefused unchanged.
DbError refusal(const QString &message)
{
    return DbError(DbError::Other, message);
}

// Reads the decimals of an order line column from the catalog, so that sums are rounded as the
// column stores them; 4 stands in when the table or column is not in the catalog.
int scaleOf(const Connection &conn, const QString &column)
{
    const TableDef *t = conn.catalog().table(u"Cg_OrderFormSub");
    const ColumnDef *c = t ? t->column(column) : nullptr;
    return c ? c->scale : 4;
}

} // namespace

RecordSet Cg_sp_PurReciptAssociateOrderForm(Connection &conn, const QVariantList &args)
{
    if (args.isEmpty() || args.size() > 2)
        throw refusal(QStringLiteral("Cg_sp_PurReciptAssociateOrderForm: expected the notice id and optionally 1"));
    const long long id = args.at(0).toLongLong();
    // Only a second argument of 1 reverses the posting; with any other value the call posts as an
    // audit.
    const bool reverse = args.size() == 2 && args.at(1).toInt() == 1;

    RecordSet notice = conn.query(QStringLiteral("SELECT OrderFormMainID, BillCode FROM Cg_PurReciptMain "
                                                 "WHERE PurReciptMainID = ?"),
                                  {id});
    notice.moveFirst();
    // Leaves before any order row is locked, both for a notice that does not exist and for one
    // that names no order.
    if (notice.eof() || notice.isNull(u"OrderFormMainID"))
        return RecordSet();
    const QVariant orderId = notice.value(u"OrderFormMainID");
    // Only chooses the wording of a refusal further down. The direction of the posting comes from
    // the stored quantities, which a return holds as negatives, and from `reverse`.
    const bool isReturn = notice.trimmed(u"BillCode") == returnNoticeKind().billCode;

    RecordSet order = conn.query(QStringLiteral("SELECT Checker, AccRate, ForeignCurrCode FROM Cg_OrderFormMain "
                                                "WHERE OrderFormMainID = ?") +
                                     conn.dialect().forUpdate(),
                                 {orderId});
    if (order.eof())
        throw refusal(QStringLiteral("此收料通知单对应的采购订单已被删除!"));
    if (order.trimmed(u"Checker").isEmpty())
        throw refusal(QStringLiteral("此收料通知单对应的采购订单尚未审核!"));
    const Decimal rate = order.dec(u"AccRate");
    if (rate.isZero())
        throw refusal(QStringLiteral("采购订单的汇率为零,不能折算本币金额!"));
    // Going through toInt gives the flag one spelling for toStandardCurrency; a currency without a
    // row, or with a null flag, yields "0".
    const QString flag = QString::number(
        conn.scalar(QStringLiteral("SELECT ConvertFlag FROM Gy_ForeignCurrency WHERE ForeignCurrCode = ?"),
                    {order.trimmed(u"ForeignCurrCode")})
            .toInt());

    // Order lines locked in key order, so that two notices of one order
    // queue, with what arrived on each as the lock finds it.
    RecordSet orderLines = conn.query(QStringLiteral("SELECT OrderFormSubID, AddupArriveQuan FROM Cg_OrderFormSub "
                                                     "WHERE OrderFormMainID = ? ORDER BY OrderFormSubID") +
                                          conn.dialect().forUpdate(),
                                      {orderId});
    // What each order line held before this posting. The values stay true until the update because
    // the rows are locked.
    std::map<long long, Decimal> arrived;
    for (orderLines.moveFirst(); !orderLines.eof(); orderLines.moveNext())
        arrived[orderLines.toInt64(u"OrderFormSubID")] = orderLines.dec(u"AddupArriveQuan");

    // Each stored line with the order line it posts to: its own, else the
    // first of its material.
    RecordSet lines = conn.query(
        QStringLiteral("SELECT s.PurReciptSubID, s.Quantity, s.PurReciptMoney, s.MNumber, s.OrderFormSubID, "
                       "c.MNumber AS LineMaterial, "
                       "%1 AS Target "
                       "FROM Cg_PurReciptSub s LEFT JOIN Cg_OrderFormSub c ON c.OrderFormMainID = ? "
                       "AND c.OrderFormSubID = s.OrderFormSubID "
                       "WHERE s.PurReciptMainID = ? ORDER BY Target, s.PurReciptSubID")
            .arg(noticeLineTarget(QStringLiteral("s"), QStringLiteral("?"))),
        {orderId, orderId, id});
    const int moneyScale = scaleOf(conn, QStringLiteral("AddupArriveMoneyBb"));
    const int quantityScale = scaleOf(conn, QStringLiteral("AddupArriveQuan"));
    // Quantity and standard-currency money summed per order line, so that several notice lines on
    // one order line are judged and posted as a single change.
    std::map<long long, std::pair<Decimal, Decimal>> byLine;
    std::map<long long, int> firstLine; // the notice's first line on each order line
    for (lines.moveFirst(); !lines.eof(); lines.moveNext()) {
        // A copied line posts to its own order line only while that holds its material.
        if (!lines.isNull(u"OrderFormSubID") &&
            lines.trimmed(u"LineMaterial").compare(lines.trimmed(u"MNumber"), Qt::CaseInsensitive) != 0)
            throw refusal(kNoticeOrderLineChanged);
        if (lines.isNull(u"Target"))
            continue;
        const long long target = lines.toInt64(u"Target");
        std::pair<Decimal, Decimal> &sum = byLine[target];
        sum.first += lines.dec(u"Quantity");
        // Money is converted and rounded line by line before it is summed. The unaudit repeats the
        // same steps, so with the same rate and flag it takes off exactly what the audit added.
        sum.second += toStandardCurrency(lines.dec(u"PurReciptMoney"), rate, flag, moneyScale);
        // try_emplace keeps the first entry, and the query sorts by PurReciptSubID within a
        // target, so this is the lowest notice line on that order line.
        firstLine.try_emplace(target, lines.toInt(u"PurReciptSubID"));
    }
    QVector<RowDelta> deltas;
    std::optional<int> shortLine; // the notice's earliest line on an order line it takes below zero
    for (const auto &[line, sum] : byLine) {
        const Decimal quantity = (reverse ? -sum.first : sum.first).rounded(quantityScale);
        const auto held = arrived.find(line);
        // Only a lowering change is tested, so a line already below zero can still be raised. With
        // 5 arrived, a return of 8 is stored as -8 and gives -3, which is refused; unauditing that
        // return turns -8 into +8 and skips the test.
        if (quantity.sign() < 0 && held != arrived.end() && (held->second + quantity).rounded(quantityScale).sign() < 0)
            shortLine = std::min(shortLine.value_or(firstLine.at(line)), firstLine.at(line));
        deltas.append({line, reverse ? QVector<Decimal>{-sum.first, -sum.second} : QVector<Decimal>{sum.first, sum.second}});
    }
    if (shortLine)
        throw NoticeOrderRefused(isReturn ? lineMessage(*shortLine, kNoticeOverArrived) : kNoticeReturned);
    // The extra condition confines the update to lines of this order. Fewer rows changed than
    // deltas given means that an order line was not there to take its share, and the throw undoes
    // the whole action.
    if (addToRows(conn, QStringLiteral("Cg_OrderFormSub"), QStringLiteral("OrderFormSubID"), true,
                  {QStringLiteral("AddupArriveQuan"), QStringLiteral("AddupArriveMoneyBb")}, deltas,
                  QStringLiteral("Cg_OrderFormSub.OrderFormMainID = ?"), {orderId}) != deltas.size())
        throw refusal(QStringLiteral("此收料通知单对应的采购订单分录已被删除!"));
    return RecordSet();
}

// The audit computes stock quantities from the current factors, while the unaudit reads back
// OnOrderQuan, so a factor edited in between cannot leave a remainder on the material.
void moveQuantityOnOrder(Connection &conn, const OnOrderLines &lines, long long id, bool audit, int materialSign)
{
    // Table and column names cannot be bound as parameters, so they are spliced in from `lines`;
    // the id is bound.
    RecordSet rs = conn.query(QStringLiteral("SELECT s.%1 AS LineId, s.MNumber, s.Quantity, s.OnOrderQuan, "
                                             "g.MNumber AS Known, g.PurInvCon1, g.PurInvCon2 "
                                             "FROM %2 s LEFT JOIN gy_material g ON g.MNumber = s.MNumber "
                                             "WHERE s.%3 = ? ORDER BY s.%1")
                                  .arg(lines.lineId, lines.table, lines.headerId),
                              {id});
    const TableDef *t = conn.catalog().table(lines.table);
    const ColumnDef *c = t ? t->column(QStringLiteral("OnOrderQuan")) : nullptr;
    const int scale = c ? c->scale : 6;
    std::map<QString, Decimal> byMaterial;
    QVector<RowDelta> kept;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        // The material table's own spelling is the key where the join found one, so lines that
        // join to the same material fall into one sum.
        const QString code = rs.isNull(u"Known") ? rs.trimmed(u"MNumber") : rs.trimmed(u"Known");
        Decimal qty;
        if (audit) {
            const Decimal f1 = rs.dec(u"PurInvCon1"), f2 = rs.dec(u"PurInvCon2");
            // Tested before the division below, and only for an audit: an unaudit must still work
            // when the factors have since been cleared.
            if (rs.isNull(u"Known") || rs.isNull(u"PurInvCon1") || rs.isNull(u"PurInvCon2") || f2.isZero())
                throw ConversionError(purchaseFactorMissingMessage(code));
            // Multiplied before dividing, so rounding to the column's scale comes last: a quantity
            // of 10 with factors 12 and 5 gives 24 in stock units.
            qty = (rs.dec(u"Quantity") * f1 / f2).rounded(scale);
        } else {
            qty = rs.dec(u"OnOrderQuan");
        }
        if (audit)
            kept.append({rs.toInt(u"LineId"), {qty}});
        byMaterial[code] += qty;
    }
    // A document without lines moves nothing; past this point the code list and byMaterial.begin()
    // have at least one entry.
    if (byMaterial.empty())
        return;
    QVariantList codes;
    QVector<RowDelta> deltas;
    // An audit with a positive sign raises and its unaudit lowers; with a negative sign the audit
    // lowers and the unaudit raises.
    const bool raise = audit == (materialSign > 0);
    for (const auto &[code, qty] : byMaterial) {
        codes << code;
        deltas.append({code, {raise ? qty : -qty}});
    }
    // The materials locked in key order, with the lock their update takes, so
    // that a document inserting lines naming them in another order never
    // waits for it; SQLite's writing transaction holds the whole file already.
    if (conn.dialect().isPostgres())
        conn.query(QStringLiteral("SELECT MNumber FROM gy_material WHERE MNumber IN ") +
                       Dialect::inList(int(codes.size())) + QStringLiteral(" ORDER BY MNumber") +
                       conn.dialect().forNoKeyUpdate(),
                   codes);
    // The unaudit does not stop at a missing material while reading, so a material deleted since
    // the audit first shows here, as a row count below the number of deltas.
    if (addToRows(conn, QStringLiteral("gy_material"), QStringLiteral("MNumber"), false, {QStringLiteral("speakquan")},
                  deltas) != deltas.size())
        throw ConversionError(purchaseFactorMissingMessage(byMaterial.begin()->first));
    if (audit) {
        // This adds to OnOrderQuan rather than setting it, so it counts on the column being zero
        // before an audit, the state the unaudit's update below restores.
        addToRows(conn, lines.table, lines.lineId, true, {QStringLiteral("OnOrderQuan")}, kept,
                  QStringLiteral("%1.%2 = ?").arg(lines.table, lines.headerId), {id});
        return;
    }
    // The unaudit takes back all each line recorded, under the header's lock
    // that every move of the record takes: none is left.
    conn.execute(QStringLiteral("UPDATE %1 SET OnOrderQuan = 0 WHERE %2 = ?").arg(lines.table, lines.headerId), {id});
}

NoticeOrderRows lockNoticeOrderRows(Connection &conn, long long orderId)
{
    NoticeOrderRows o;
    RecordSet order = conn.query(QStringLiteral("SELECT Checker, CloseMan, SupplierCode FROM Cg_OrderFormMain "
                                                "WHERE OrderFormMainID = ?") +
                                     conn.dialect().forUpdate(),
                                 {orderId});
    // When the header is gone, `found` stays false and the other fields stay empty;
    // judgeNoticeOrder refuses on that before it looks at any line.
    if (!order.eof()) {
        o.found = true;
        o.checker = order.trimmed(u"Checker");
        o.closeMan = order.trimmed(u"CloseMan");
        o.supplier = order.trimmed(u"SupplierCode");
    }
    RecordSet rs = conn.query(QStringLiteral("SELECT OrderFormSubID, MNumber, AddupArriveQuan FROM Cg_OrderFormSub "
                                             "WHERE OrderFormMainID = ? ORDER BY OrderFormSubID") +
                                  conn.dialect().forUpdate(),
                              {orderId});
    const int scale = scaleOf(conn, QStringLiteral("AddupArriveQuan"));
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        o.materialOf.insert(rs.toInt(u"OrderFormSubID"), rs.trimmed(u"MNumber"));
        o.arrived.insert(rs.toInt(u"OrderFormSubID"), rs.dec(u"AddupArriveQuan").rounded(scale));
    }
    return o;
}

int NoticeOrderRows::targetOf(const ReceiptNoticeLine &l) const
{
    // A linked line whose order line has gone gives 0 and does not fall back to another line of
    // the same material.
    if (l.orderSubId > 0)
        return materialOf.contains(l.orderSubId) ? l.orderSubId : 0;
    // The lowest line of the material, as the audit's posting finds it.
    int first = 0;
    for (auto it = materialOf.constBegin(); it != materialOf.constEnd(); ++it)
        if (it->compare(l.material(), Qt::CaseInsensitive) == 0 && (first == 0 || it.key() < first))
            first = it.key();
    return first;
}

BillOutcome judgeNoticeOrder(const NoticeOrderRows &order, const QVector<ReceiptNoticeLine> &lines, int orderField,
                             bool refuseClosed)
{
    if (!order.found || order.checker.isEmpty())
        return BillOutcome::refused(kNoticeOrderRefused).atField(orderField);
    if (refuseClosed && !order.closeMan.isEmpty())
        return BillOutcome::refused(kNoticeOrderClosed).atField(orderField);
    int n = 0;
    for (const ReceiptNoticeLine &l : lines) {
        // Counted before the skip below, so hand-typed lines keep their place and a refusal names
        // the row as the grid numbers it, from 1.
        ++n;
        if (l.orderSubId <= 0)
            continue;
        const auto it = order.materialOf.constFind(l.orderSubId);
        if (it == order.materialOf.constEnd() || it->compare(l.material(), Qt::CaseInsensitive) != 0)
            return BillOutcome::refused(lineMessage(n, kNoticeOrderLineChanged)).atCell(n, QStringLiteral("001"));
    }
    return BillOutcome::done();
}

void registerReceiptNoticeProcedures()
{
    // The store's audit and unaudit call the procedure by this name through callProc, so the
    // registration has to come before the first of them, and the name must match the store's
    // constant.
    ProcedureRegistry::instance().add(QStringLiteral("Cg_sp_PurReciptAssociateOrderForm"),
                                      &Cg_sp_PurReciptAssociateOrderForm);
}

} // namespace ly
