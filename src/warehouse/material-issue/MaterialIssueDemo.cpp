/*
 * Builds its demo documents through the same MaterialIssueStore calls for both: fill a draft from
 * a requisition, put each line on a stock place with placeLine, then save. The second draft is
 * filled and placed after the first has been saved and audited, so it is worked out from what the
 * tables hold by then. Any refused store call goes through require.
 */
#include "warehouse/material-issue/MaterialIssueDemo.h"

#include "db/Connection.h"
#include "warehouse/material-issue/MaterialIssue.h"


namespace ly {

namespace {

void require(const BillOutcome &o) { requireDemoOutcome("material issue demo documents", o); }

// What can be issued of `wanted` of a line's material in its warehouse: the
// line takes its fullest place (area and batch) and at most what it holds.
bool placeLine(Connection &conn, const QString &warehouse, MaterialIssueLine &l, const Decimal &wanted)
{
    // One row is read, so a line is never spread over several places: with 6 in one batch and 5 in
    // another, a wish for 10 takes 6.
    const RecordSet rs = conn.query(QStringLiteral("SELECT MArea, BatchNum, EndQuan FROM Kf_NowQuan WHERE WhCode = ? "
                                                   "AND MNumber = ? AND EndQuan > 0 ORDER BY EndQuan DESC") +
                                        Dialect::limit(1),
                                    {warehouse, l.material});
    if (rs.eof())
        return false;
    l.area = rs.trimmed(u"MArea");
    l.batch = rs.trimmed(u"BatchNum");
    // Whole units only. A wish of 0.4 rounds to 0 and the line is turned down, with its area and
    // batch already overwritten, so a caller must drop a line that returns false.
    l.quantity = std::min(wanted, rs.dec(u"EndQuan")).rounded(0);
    if (l.quantity.sign() <= 0)
        return false;
    l.money = l.price * l.quantity;
    return true;
}

} // namespace

void addMaterialIssueDemoData(Connection &conn, const QDate &today)
{
    if (conn.scalar(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillCode = ?"), {kMaterialIssueBillCode})
            .isValid())
        return;
    const QVariant req = conn.scalar(QStringLiteral("SELECT m.IssueMainId FROM Kf_IssueMain m WHERE m.Checker <> '' "
                                                    "AND EXISTS (SELECT 1 FROM Kf_IssueSub s WHERE s.IssueMainId = "
                                                    "m.IssueMainId AND s.IssueQuan > s.factIssueQuan) "
                                                    "ORDER BY m.IssueMainId") +
                                     Dialect::limit(1));
    if (!req.isValid() || req.isNull())
        return;
    const WarehouseContext ctx = accountSetWarehouseContext(conn, QStringLiteral("004"), QStringLiteral("刘总"));
    MaterialIssueStore store(conn, ctx);
    MaterialIssueDraft d;
    require(store.fillFromRequisition(req.toLongLong(), d));
    d.date = today;
    d.remark = QStringLiteral("车间领料");
    QVector<MaterialIssueLine> lines;
    // The loop works on copies; d.lines stays as filled until the placed lines replace it, and
    // lines without stock fall out.
    for (MaterialIssueLine l : d.lines) {
        l.price = *Decimal::parse(QStringLiteral("0.35"));
        if (placeLine(conn, d.warehouse, l, (l.quantity / Decimal(2)).rounded(0)))
            lines.append(l);
    }
    if (lines.isEmpty())
        return;
    d.lines = lines;
    require(store.save(d));
    // The audit is addressed by the draft's id, so the save has to come first.
    require(store.audit(d.id));

    MaterialIssueDraft more;
    require(store.fillFromRequisition(req.toLongLong(), more));
    more.date = today;
    more.remark = QStringLiteral("补领");
    if (more.lines.isEmpty())
        return;
    // The check for empty lines above makes this only ever shorten the list, to the one line that
    // asks for a single unit.
    more.lines.resize(1);
    more.lines[0].price = *Decimal::parse(QStringLiteral("0.35"));
    if (placeLine(conn, more.warehouse, more.lines[0], Decimal(1)))
        require(store.save(more));
}

} // namespace ly
