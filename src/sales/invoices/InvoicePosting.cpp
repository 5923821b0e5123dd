#include "sales/invoices/InvoicePosting.h"

#include "core/DocumentFailure.h"
#include "core/Numbering.h"
#include "core/OperatorRange.h"
#include "core/Rights.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "sales/deliveries/Delivery.h"
#include "sales/orders/SalesOrder.h"
#include "sales/orders/SalesOrderStore.h"
#include "sales/orders/SalesOrderTotals.h"
#include "sales/SalesPeriodGuard.h"
#include "sales/invoices/InvoiceShares.h"
#include "sales/invoices/InvoicedOnFile.h"
#include "db/BulkRows.h"
#include "warehouse/posting/SourceHeader.h"

#include <QMap>
#include <QSet>

namespace ly {

namespace {

const QString kConnectionLost = QStringLiteral("帐套数据库连接失败!");
const QString kReceiptBillCode = QStringLiteral("1408");
const QString kWriteOffBillCode = QStringLiteral("1409");
// The delivery lines and deliveries a cash sale's audit marked on its links,
// found from the links by their keys: a condition correlated with the
// updated table would read every delivery line ever made.
const QString kMarkedLines = QStringLiteral(
    "WHERE (ConsignBillMainID, ConsignBillSubID) IN (SELECT l.ConsignBillMainID, l.ConsignBillSubID "
    "FROM Xs_Invoice_Consign l WHERE l.InvoiceBillMainID = ? AND l.SettleSet = 1)");
const QString kMarkedDeliveries = QStringLiteral(
    "WHERE ConsignBillMainID IN (SELECT l.ConsignBillMainID FROM Xs_Invoice_Consign l "
    "WHERE l.InvoiceBillMainID = ? AND l.PaidSet = 1)");

// The decimals of a running-total column, which a change is rounded to once
// before it is added.
int scaleOf(const Connection &conn, const char *table, const char *column)
{
    const TableDef *t = conn.catalog().table(QString::fromLatin1(table));
    const ColumnDef *c = t ? t->column(QString::fromLatin1(column)) : nullptr;
    return c ? c->scale : 6;
}

// A link of an invoice line to a delivery line, as stored (signed), with
// what its audit booked on the delivery line and the order line (none: not
// audited, or audited before that was kept).
struct Link {
    long long consignId = 0;
    long long consignSubId = 0;
    QString consignCode;
    QString wareCode;
    QString wareName;
    Decimal quantity;
    Decimal money;
    Decimal capital;
    int linkNo = 0;
    std::optional<Decimal> onLine = std::nullopt;
    std::optional<Decimal> onOrder = std::nullopt;
};

using LineKey = std::pair<long long, long long>;

QVector<Link> readLinks(Connection &conn, long long id)
{
    RecordSet rs = conn.query(QStringLiteral("SELECT l.ConsignBillMainID, l.ConsignBillSubID, l.ConsignCode, "
                                             "l.warecode, l.Quantity, l.Money, l.CapMoney, l.LinkNo, "
                                             "l.SourceMoney, l.OrderMoney, COALESCE(g.MName, '') AS warename "
                                             "FROM Xs_Invoice_Consign l LEFT JOIN gy_material g "
                                             "ON g.MNumber = l.warecode "
                                             "WHERE l.InvoiceBillMainID = ? ORDER BY l.LinkNo"),
                              {id});
    QVector<Link> links;
    const auto kept = [&rs](QStringView column) {
        return rs.isNull(column) ? std::nullopt : std::optional<Decimal>(rs.dec(column));
    };
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        links.append({rs.toInt64(u"ConsignBillMainID"), rs.toInt64(u"ConsignBillSubID"), rs.trimmed(u"ConsignCode"),
                      rs.trimmed(u"warecode"), rs.trimmed(u"warename"), rs.dec(u"Quantity"), rs.dec(u"Money"),
                      rs.dec(u"CapMoney"), rs.toInt(u"LinkNo"), kept(u"SourceMoney"), kept(u"OrderMoney")});
    return links;
}

struct DeliveryState {
    bool audited = false;
    long long orderId = 0;
    int paid = 0; // returnmoneyflag
    QString customer;
    HeaderCurrency currency; // what its lines' amounts are in
};

struct DeliveryLineState {
    QString wareCode;
    Decimal received;
    Decimal invoiced;
    long long orderSubId = 0;
    Decimal whole; // wholeMoney
    Decimal capitalWhole;
};

// The delivery headers, then their lines, of the links, locked in key order.
struct LockedSources {
    QMap<long long, DeliveryState> deliveries;   // missing: gone
    QMap<LineKey, DeliveryLineState> lines;       // missing: gone
};

// One statement per table, whatever the number of links: the headers by
// id, then every line of those deliveries by delivery and line, each in key
// order, so that two documents locking the same rows never wait on each
// other in a circle.
//
// Every sales posting takes its locks in one order: the document's own
// header, then its sources' headers, their lines, then the order's header
// and its lines (SalesOrderTotals). The source lines are only updated here,
// never given another key, so they are taken with the lock such an update
// takes (FOR NO KEY UPDATE): a return line updated a second time in one
// transaction (a red cash invoice's settle marks, after the order) has the
// server check its key to the delivery line it returns, which takes that
// line FOR KEY SHARE; a blue invoice or a receipt holding the delivery line
// FOR UPDATE while it waits for the order would close a circle with it.
LockedSources lockSources(Connection &conn, const QVector<Link> &links)
{
    QSet<long long> ids;
    QSet<LineKey> keys;
    for (const Link &l : links) {
        ids.insert(l.consignId);
        keys.insert({l.consignId, l.consignSubId});
    }
    LockedSources s;
    if (ids.isEmpty())
        return s;
    QList<long long> sortedIds(ids.begin(), ids.end());
    std::sort(sortedIds.begin(), sortedIds.end());
    QVariantList args;
    for (long long id : sortedIds)
        args << id;
    const QString in = Dialect::inList(int(args.size()));
    RecordSet heads = conn.query(QStringLiteral("SELECT ConsignBillMainID, Checker, OrderBillMainID, returnmoneyflag, "
                                                "cusCode, foreigncurrcode, exchrate, ConVertFlag "
                                                "FROM Xs_ConsignBillMain WHERE ConsignBillMainID IN ") + in +
                                     QStringLiteral(" ORDER BY ConsignBillMainID") + conn.dialect().forUpdate(),
                                 args);
    for (heads.moveFirst(); !heads.eof(); heads.moveNext()) {
        s.deliveries.insert(heads.toInt64(u"ConsignBillMainID"),
                            {!heads.trimmed(u"Checker").isEmpty(), heads.toInt64(u"OrderBillMainID"),
                             heads.toInt(u"returnmoneyflag"), heads.trimmed(u"cusCode"),
                             {heads.trimmed(u"foreigncurrcode"), heads.dec(u"exchrate"),
                              QString::number(heads.toInt(u"ConVertFlag"))}});
    }
    RecordSet lines = conn.query(QStringLiteral("SELECT ConsignBillMainID, ConsignBillSubID, wareCode, Recquantity, "
                                                "InvQuantity, OrderBillSubId, wholeMoney, capitalWhole "
                                                "FROM Xs_ConsignBillSub WHERE ConsignBillMainID IN ") +
                                     in + QStringLiteral(" ORDER BY ConsignBillMainID, ConsignBillSubID") +
                                     conn.dialect().forNoKeyUpdate(),
                                 args);
    for (lines.moveFirst(); !lines.eof(); lines.moveNext()) {
        const LineKey k{lines.toInt64(u"ConsignBillMainID"), lines.toInt64(u"ConsignBillSubID")};
        if (keys.contains(k))
            s.lines.insert(k, {lines.trimmed(u"wareCode"), lines.dec(u"Recquantity"), lines.dec(u"InvQuantity"),
                               lines.toInt64(u"OrderBillSubId"), lines.dec(u"wholeMoney"),
                               lines.dec(u"capitalWhole")});
    }
    return s;
}

// Why the locked source lines do not give what the links take of them: the
// link refused, and whether its line is gone (or its delivery no longer
// audited, or the line holds another material now) rather than short.
struct SourceRefusal {
    int link = 0;
    bool gone = false;
};

std::optional<SourceRefusal> refusalOfSources(const QVector<Link> &links, const LockedSources &sources,
                                              bool checkQuantities)
{
    QMap<LineKey, Decimal> taken;
    for (int i = 0; i < links.size(); ++i) {
        const Link &l = links.at(i);
        const auto line = sources.lines.constFind({l.consignId, l.consignSubId});
        if (!sources.deliveries.value(l.consignId).audited || line == sources.lines.constEnd() ||
            line->wareCode.compare(l.wareCode, Qt::CaseInsensitive) != 0)
            return SourceRefusal{i, true};
        taken[{l.consignId, l.consignSubId}] += l.quantity.abs();
    }
    if (!checkQuantities)
        return std::nullopt;
    for (int i = 0; i < links.size(); ++i) {
        const Link &l = links.at(i);
        const LineKey k{l.consignId, l.consignSubId};
        const DeliveryLineState &line = sources.lines[k];
        if (taken.value(k) > line.received.abs() - line.invoiced.abs())
            return SourceRefusal{i, false};
    }
    return std::nullopt;
}

QString redOverInvoicedMessage(const QString &materialName)
{
    return QStringLiteral("该发票中货物 ' ") + materialName.trimmed() +
           QStringLiteral(" ' 的红字发票数量不能大于销售订单的已开票数量!");
}

// A red kind counts a return gone or taken back as having nothing left.
QString refusalText(const Link &l, const SourceRefusal &r, bool red)
{
    if (r.gone && !red)
        return invoiceSourceGoneMessage(l.consignCode, l.wareName);
    return invoiceTooMuchMessage(l.wareName);
}

// The order lines of the links' deliveries, locked for the posting (by
// order id, in key order; nullopt: the order is gone).
using LockedOrders = QMap<long long, std::optional<LockedOrderLines>>;

// The orders of the deliveries whose lines the links book on, locked with
// their lines in key order: what a posting books on an order line is
// judged by every line of the order on file, read under this lock.
LockedOrders lockOrders(Connection &conn, const QVector<Link> &links, const LockedSources &sources)
{
    LockedOrders orders;
    for (const Link &l : links)
        if (const long long order = sources.deliveries.value(l.consignId).orderId;
            order != 0 && sources.lines.contains({l.consignId, l.consignSubId}))
            orders.insert(order, std::nullopt);
    for (auto it = orders.begin(); it != orders.end(); ++it)
        it.value() = lockSalesOrderLinesInvoiced(conn, it.key());
    return orders;
}

// The decimals a link's money converted into its line's (or order's)
// currency is rounded to: the account's, at most what the lines keep.
int shareDecimals(const Connection &conn, const PostingCurrency &currency)
{
    return std::min(scaleOf(conn, "Xs_ConsignBillSub", "invoiceMoney"), currency.decimals);
}

// The lines the rule reads, and the order lines they book on.
struct InvoicedLines {
    QMap<InvoicedLineKey, InvoicedLine> lines;
    QMap<InvoicedOrderLineKey, InvoicedOrderLine> orderLines;

    // A line of a delivery (return) of `orderId` (0: none), its order line
    // found as the order's postings find it.
    InvoicedLine &add(const InvoicedLineKey &key, InvoicedLine line, long long orderId, long long orderSubId,
                      const QString &wareCode, const LockedOrders &orders)
    {
        const auto found = orders.constFind(orderId);
        if (orderId != 0 && found != orders.constEnd() && *found) {
            const LockedOrderLines &order = **found;
            line.order = order.order.currency();
            if (const long long sub = order.lineFor(orderSubId, wareCode); sub != 0) {
                const OrderLineTotals &t = order.lines.at(order.indexOf.value(sub));
                line.orderLine = InvoicedOrderLineKey{orderId, sub};
                orderLines.insert(*line.orderLine, {t.ordered, t.whole, t.capitalWhole});
            }
        } else {
            line.order.reset();
        }
        return lines.insert(key, line).value();
    }
};

// The links' own lines as locked.
InvoicedLines linkedLines(const LockedSources &sources, const LockedOrders &orders)
{
    InvoicedLines out;
    for (auto it = sources.lines.constBegin(); it != sources.lines.constEnd(); ++it) {
        const DeliveryState d = sources.deliveries.value(it.key().first);
        out.add(it.key(), {it->received, it->whole, it->capitalWhole, d.currency, std::nullopt}, d.orderId,
                it->orderSubId, it->wareCode, orders);
    }
    return out;
}

// What each link stands for (InvoiceShares.h), computed at its audit.
QVector<InvoiceLinkShare> auditShares(const Connection &conn, const QVector<Link> &links, const InvoicedLines &lines,
                                      const PostingCurrency &currency)
{
    QVector<InvoiceLinkShare> shares(links.size());
    for (int i = 0; i < links.size(); ++i) {
        const Link &l = links.at(i);
        if (const auto line = lines.lines.constFind({l.consignId, l.consignSubId}); line != lines.lines.constEnd())
            shares[i] = invoiceLinkShare({l.quantity, l.money, l.capital}, *line, currency.code,
                                         shareDecimals(conn, currency));
    }
    return shares;
}

// What the links' audit kept with them; a link audited before that was kept
// stands for its own conversion, as it was booked.
QVector<InvoiceLinkShare> storedShares(const Connection &conn, const QVector<Link> &links, const InvoicedLines &lines,
                                       const PostingCurrency &currency)
{
    const QVector<InvoiceLinkShare> computed = auditShares(conn, links, lines, currency);
    QVector<InvoiceLinkShare> shares(links.size());
    for (int i = 0; i < links.size(); ++i)
        shares[i] = {links.at(i).onLine.value_or(computed.at(i).onLine),
                     links.at(i).onOrder.value_or(computed.at(i).onOrder)};
    return shares;
}

// Keeps with each link what it stands for, in one statement.
void keepShares(Connection &conn, long long id, const QVector<Link> &links, const QVector<InvoiceLinkShare> &shares)
{
    QVector<RowDelta> rows;
    rows.reserve(links.size());
    for (int i = 0; i < links.size(); ++i)
        rows.append({QVariantList{id, links.at(i).linkNo}, {shares.at(i).onLine, shares.at(i).onOrder}});
    if (!rows.isEmpty())
        setRows(conn, QStringLiteral("Xs_Invoice_Consign"), {QStringLiteral("InvoiceBillMainID"), QStringLiteral("LinkNo")},
                {QStringLiteral("SourceMoney"), QStringLiteral("OrderMoney")}, rows);
}

// An order line's invoiced quantity would end below zero: the material of
// the first link that lowers it.
struct OrderInvoicedShort {
    QString wareName;
};

// Invoice `id`'s links posted onto their delivery lines and those lines'
// order lines, the invoice joining the audited invoices on file (its audit)
// or leaving them (its unaudit or void): invoiced quantity and standard
// money, and for a cash sale the standard money received, by the links'
// stored figures; invoiced money and money received by the change of what
// each line and order line holds of the invoices on file (InvoiceShares.h),
// the other invoices' parts read in one statement under the orders' locks.
// Each change is rounded once to its column; the delivery lines change in
// one statement, the lines of each order in one more. A line that is gone is
// passed over (only a reversal meets one).
void postLinks(Connection &conn, long long id, const QString &invoiceCurrency, int decimals, const QVector<Link> &links,
               const QVector<InvoiceLinkShare> &shares, const LockedSources &sources, const LockedOrders &orders,
               InvoicedLines lines, bool cash, bool joining)
{
    InvoicedPartsByLine own;
    for (int i = 0; i < links.size(); ++i) {
        const Link &l = links.at(i);
        const LineKey k{l.consignId, l.consignSubId};
        if (const auto line = lines.lines.constFind(k); line != lines.lines.constEnd())
            own[k].add(l.quantity, l.capital, shares.at(i), invoiceCurrency, *line, cash);
    }
    if (own.isEmpty())
        return;
    QList<long long> deliveries(sources.deliveries.keyBegin(), sources.deliveries.keyEnd());
    QList<long long> orderIds;
    for (auto it = orders.constBegin(); it != orders.constEnd(); ++it)
        if (*it)
            orderIds << it.key();
    InvoicedPartsByLine others;
    for (const InvoicedOnFile &f : readInvoicedOnFile(conn, id, deliveries, orderIds)) {
        const auto line = lines.lines.find(f.line);
        InvoicedLine &known = line != lines.lines.end()
                                  ? *line
                                  : lines.add(f.line, {f.received, f.whole, f.capitalWhole, f.currency, std::nullopt},
                                              f.orderId, f.orderSubId, f.wareCode, orders);
        others[f.line].add(f.quantity, f.capital, f.share, f.invoiceCurrency, known, f.cash);
    }
    const InvoicedChange change = invoicedChange(others, own, joining, lines.lines, lines.orderLines, decimals);

    struct Change {
        Decimal quantity, capital;
        QString wareCode, wareName;
    };
    QMap<LineKey, Change> byLine; // in key order
    const Decimal s(joining ? 1 : -1);
    for (const Link &l : links) {
        const LineKey k{l.consignId, l.consignSubId};
        if (!own.contains(k))
            continue;
        Change &c = byLine[k];
        c.quantity += s * l.quantity;
        c.capital += s * l.capital;
        c.wareCode = l.wareCode;
        c.wareName = l.wareName;
    }
    QVector<RowDelta> rows;
    QMap<long long, QVector<InvoicedPosting>> byOrder;
    QMap<InvoicedOrderLineKey, std::pair<long long, int>> lastOnOrderLine; // its order, its posting there
    QStringList names; // by a posting's line, from 1
    for (auto it = byLine.constBegin(); it != byLine.constEnd(); ++it) {
        const Change &c = it.value();
        const InvoicedHeld held = change.onLines.value(it.key());
        const Decimal capitalReceived = cash ? c.capital : Decimal();
        rows.append({QVariantList{it.key().first, it.key().second},
                     {c.quantity, held.invoiced, c.capital, held.received, capitalReceived}});
        names << c.wareName;
        const InvoicedLine &line = lines.lines[it.key()];
        if (!line.orderLine)
            continue;
        QVector<InvoicedPosting> &postings = byOrder[line.orderLine->first];
        lastOnOrderLine.insert(*line.orderLine, {line.orderLine->first, int(postings.size())});
        postings.append({line.orderLine->second, c.wareCode, c.quantity, Decimal(), c.capital, Decimal(),
                         capitalReceived, int(names.size())});
    }
    for (auto it = lastOnOrderLine.constBegin(); it != lastOnOrderLine.constEnd(); ++it) {
        InvoicedPosting &p = byOrder[it->first][it->second];
        const InvoicedHeld held = change.onOrderLines.value(it.key());
        p.money = held.invoiced;
        p.received = held.received;
    }
    addToRows(conn, QStringLiteral("Xs_ConsignBillSub"),
              {QStringLiteral("ConsignBillMainID"), QStringLiteral("ConsignBillSubID")},
              {QStringLiteral("InvQuantity"), QStringLiteral("invoiceMoney"), QStringLiteral("CapInvoiceMoney"),
               QStringLiteral("ReturnMoney"), QStringLiteral("CapReturnMoney")},
              rows);
    try {
        for (auto it = byOrder.constBegin(); it != byOrder.constEnd(); ++it)
            if (const auto locked = orders.constFind(it.key()); locked != orders.constEnd() && *locked)
                addLockedOrderLinesInvoiced(conn, **locked, it.value());
    } catch (const OrderLineTotalShort &e) {
        throw OrderInvoicedShort{names.value(e.line() - 1)};
    }
}

} // namespace

QueryCondition invoiceCustomerFlag(const QString &operatorCode)
{
    return operatorCustomerFlag(QStringLiteral("cusCode"), operatorCode);
}

BillOutcome invoiceCustomerVerdict(const RecordSet &header)
{
    return header.toInt(u"InRange") != 0 ? BillOutcome::done() : BillOutcome::refused(kCustomerOutOfRangeMessage);
}

BillOutcome invoiceFailure(const std::exception &e, const QString &otherwise)
{
    if (const auto *db = dynamic_cast<const DbError *>(&e)) {
        switch (db->kind()) {
        case DbError::Busy:
            return BillOutcome::refused(kTryAgainMessage);
        case DbError::ConnectionLost:
            return BillOutcome::refused(connectionFailureMessage(*db, kConnectionLost));
        case DbError::Conflict:
            return BillOutcome::told(kInvoiceChangedByOther);
        default:
            break;
        }
    }
    return BillOutcome::refused(otherwise, IconStop).as(BillOutcome::Refusal::Failed);
}

// The links a save's sources stand for, and the rows they lock.
struct LockedInvoiceSources {
    QVector<Link> links;
    LockedSources locked;
};

std::shared_ptr<const LockedInvoiceSources> lockInvoiceSources(Connection &conn, const QVector<InvoiceSource> &sources)
{
    auto rows = std::make_shared<LockedInvoiceSources>();
    rows->links.reserve(sources.size());
    for (const InvoiceSource &s : sources) {
        Link l;
        l.consignId = s.consignId;
        l.consignSubId = s.consignSubId;
        l.consignCode = s.consignCode;
        l.wareCode = s.wareCode.trimmed();
        l.quantity = s.quantity;
        rows->links.append(l);
    }
    rows->locked = lockSources(conn, rows->links);
    return rows;
}

std::optional<QString> judgeInvoiceSources(Connection &conn, const InvoiceKind &kind,
                                           const LockedInvoiceSources &sources)
{
    const std::optional<SourceRefusal> r = refusalOfSources(sources.links, sources.locked, kind.red());
    if (!r)
        return std::nullopt;
    // Only a refusal names its material.
    Link l = sources.links.at(r->link);
    l.wareName = conn.scalar(QStringLiteral("SELECT MName FROM gy_material WHERE MNumber = ?"), {l.wareCode})
                     .toString()
                     .trimmed();
    return refusalText(l, *r, kind.red());
}

bool invoiceSourcesOfCustomer(const LockedInvoiceSources &sources, const QString &customer)
{
    for (const DeliveryState &d : sources.locked.deliveries)
        if (!carriesSourceCode(customer, d.customer))
            return false;
    return true;
}

InvoicePosting::InvoicePosting(Connection &conn, const InvoiceKind &kind, InvoiceContext ctx)
    : conn_(conn), kind_(kind), ctx_(std::move(ctx))
{
}

// ---------------------------------------------------------------- audit

namespace {

// A line is settled once all the customer received of it is invoiced (the
// invoices' audits posted it already), by quantity: money received at
// another day's rate, or in another currency, never reaches the line's total
// exactly, and three thirds of it rounded need not add up to it. The
// delivery is paid once every line is. What is switched on here is first
// marked on the links, for the reversal, then switched on from those marks:
// four statements whatever the number of lines.
void settleCashLines(Connection &conn, long long id)
{
    conn.execute(QStringLiteral("UPDATE Xs_Invoice_Consign SET SettleSet = 1 WHERE InvoiceBillMainID = ? "
                                "AND EXISTS (SELECT 1 FROM Xs_ConsignBillSub s "
                                "WHERE s.ConsignBillMainID = Xs_Invoice_Consign.ConsignBillMainID "
                                "AND s.ConsignBillSubID = Xs_Invoice_Consign.ConsignBillSubID "
                                "AND s.settleallflag = 0 AND ") +
                     invoicedInFullCondition(conn.dialect(), QStringLiteral("s")) + u')',
                 {id});
    conn.execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET settleallflag = 1 ") + kMarkedLines, {id});
    conn.execute(QStringLiteral("UPDATE Xs_Invoice_Consign SET PaidSet = 1 WHERE InvoiceBillMainID = ? "
                                "AND EXISTS (SELECT 1 FROM Xs_ConsignBillMain m "
                                "WHERE m.ConsignBillMainID = Xs_Invoice_Consign.ConsignBillMainID "
                                "AND m.returnmoneyflag = 0) AND NOT EXISTS (SELECT 1 FROM Xs_ConsignBillSub s "
                                "WHERE s.ConsignBillMainID = Xs_Invoice_Consign.ConsignBillMainID "
                                "AND s.settleallflag = 0)"),
                 {id});
    conn.execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET returnmoneyflag = 1 ") + kMarkedDeliveries, {id});
}

// The reversal of settleCashLines: what this invoice switched on is switched
// off again, and so is what another cash invoice of the same lines switched
// on once its line is no longer all invoiced (unauditing any invoice but the
// one that completed a line opens it again). Only this invoice's own marks
// are cleared: another invoice's rows are never written here, so two
// workstations on two invoices of one delivery take their locks in the one
// order (the delivery, then the invoice's own rows). A mark left on another
// invoice switches off only what its own unaudit leaves not all invoiced.
// Two statements whatever the number of lines; the marks themselves go with
// the links' shares (forgetLinksPosting).
void unsettleCashLines(Connection &conn, long long id)
{
    // Every statement goes by this invoice's own links, so none reads a
    // table whole; the lines and deliveries it writes are locked already.
    conn.execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET settleallflag = 0 WHERE settleallflag = 1 AND "
                                "(ConsignBillMainID, ConsignBillSubID) IN (SELECT o.ConsignBillMainID, "
                                "o.ConsignBillSubID FROM Xs_Invoice_Consign o WHERE o.InvoiceBillMainID = ?) "
                                "AND EXISTS (SELECT 1 FROM Xs_Invoice_Consign m WHERE m.ConsignBillMainID = "
                                "Xs_ConsignBillSub.ConsignBillMainID AND m.ConsignBillSubID = "
                                "Xs_ConsignBillSub.ConsignBillSubID AND m.SettleSet = 1 AND "
                                "(m.InvoiceBillMainID = ? OR NOT (") +
                     invoicedInFullCondition(conn.dialect(), QStringLiteral("Xs_ConsignBillSub")) + QStringLiteral(")))"),
                 {id, id});
    conn.execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET returnmoneyflag = 0 WHERE returnmoneyflag = 1 AND "
                                "ConsignBillMainID IN (SELECT o.ConsignBillMainID FROM Xs_Invoice_Consign o "
                                "WHERE o.InvoiceBillMainID = ?)") +
                     QStringLiteral(" AND EXISTS (SELECT 1 FROM Xs_Invoice_Consign p WHERE p.ConsignBillMainID = "
                                    "Xs_ConsignBillMain.ConsignBillMainID AND p.PaidSet = 1 AND "
                                    "(p.InvoiceBillMainID = ? OR EXISTS (SELECT 1 FROM Xs_ConsignBillSub s "
                                    "WHERE s.ConsignBillMainID = Xs_ConsignBillMain.ConsignBillMainID "
                                    "AND s.settleallflag = 0)))"),
                 {id, id});
}

// What the audit kept on the invoice's own links (its marks and the shares
// it booked) cleared by its reversal, in one statement.
void forgetLinksPosting(Connection &conn, long long id)
{
    conn.execute(QStringLiteral("UPDATE Xs_Invoice_Consign SET SettleSet = 0, PaidSet = 0, SourceMoney = NULL, "
                                "OrderMoney = NULL WHERE InvoiceBillMainID = ?"),
                 {id});
}

// The currency the invoice (its header read with foreigncurrcode) books in.
PostingCurrency invoiceCurrency(const RecordSet &head, int amountDecimals)
{
    return {head.trimmed(u"foreigncurrcode"), amountDecimals};
}

// One audited receipt, written off in full against the invoiced lines.
void writeCashReceipt(Connection &conn, const InvoiceContext &ctx, long long id, const RecordSet &head,
                      const QVector<Link> &links)
{
    const int year = head.toInt(u"kjyear"), period = head.toInt(u"period");
    Decimal money, capital;
    for (const Link &l : links) {
        money += l.money;
        capital += l.capital;
    }
    // The receipt's and the write-off's numbers together, then the ids.
    const QStringList numbers = takeBillNumbers(conn, {{kReceiptBillCode, {}}, {kWriteOffBillCode, {}}});
    const QString &receiptCode = numbers[0];
    const QString &writeOffCode = numbers[1];
    const long long receiptId = NextBillId(conn, kReceiptBillCode);
    const QVariant date = head.value(u"InvoiceDate");
    const QString customer = head.trimmed(u"cusCode");
    conn.insertRow(QStringLiteral("Xs_ReturnMoney"),
                   {
                       {QStringLiteral("ReturnMoneyID"), receiptId},
                       {QStringLiteral("ReturnMoneyCode"), receiptCode},
                       {QStringLiteral("kjyear"), year},
                       {QStringLiteral("period"), period},
                       {QStringLiteral("ReturnDate"), date},
                       {QStringLiteral("cusCode"), customer},
                       {QStringLiteral("deptCode"), head.trimmed(u"deptCode")},
                       {QStringLiteral("personCode"), head.trimmed(u"personCode")},
                       {QStringLiteral("foreigncurrcode"), head.trimmed(u"foreigncurrcode")},
                       {QStringLiteral("exchrate"), head.dec(u"exchrate").toVariant()},
                       {QStringLiteral("ConVertFlag"), head.toInt(u"ConVertFlag")},
                       {QStringLiteral("ReturnMoney"), money.toVariant()},
                       {QStringLiteral("CapitalReturnMoney"), capital.toVariant()},
                       {QStringLiteral("CapitalRemainMoney"), 0},
                       {QStringLiteral("signdate"), date},
                       {QStringLiteral("maker"), ctx.operatorName.trimmed()},
                       {QStringLiteral("makerdate"), ctx.businessDate},
                       {QStringLiteral("Checker"), ctx.operatorName.trimmed()},
                       {QStringLiteral("checkerdate"), ctx.businessDate},
                   });
    // The receipt's row and one goods row per link, in one insert.
    const long long firstRow = NextBillIds(conn, kWriteOffBillCode, int(links.size()) + 1);
    QStringList rows;
    QVariantList values;
    const auto writeOff = [&](int billtype, long long billid, long long subId, const QString &billcode,
                              const QString &ware, const Decimal &used) {
        rows << Dialect::inList(13);
        values << firstRow + rows.size() - 1 << writeOffCode << year << period << billtype << billid << subId
               << billcode << customer << ware << used.toVariant()
               << ctx.operatorName.trimmed() << ctx.businessDate;
    };
    writeOff(0, receiptId, 0, receiptCode, QString(), capital);
    for (const Link &l : links)
        writeOff(1, l.consignId, l.consignSubId, l.consignCode, l.wareCode, l.capital);
    conn.execute(QStringLiteral("INSERT INTO Xs_MoneyWare (MoneyWareID, MoneyWareCode, kjyear, period, "
                                "billtype, billid, ConsignBillSubID, billcode, cuscode, warecode, "
                                "CapitalUsedMoney, verifier, verifierdate) VALUES ") +
                     rows.join(QStringLiteral(", ")),
                 values);
    conn.execute(QStringLiteral("UPDATE Xs_InvoiceBillMain SET ReturnMoneyID = ?, MoneyWareCode = ? "
                                "WHERE InvoiceBillMainID = ?"),
                 {receiptId, writeOffCode, id});
}

// The invoice's period locked first, then its header read under its lock
// with `columns` (holding its date and period) into `head`: refused when it
// is gone, its customer outside the range of operator `operatorCode`, or
// booked in a closed sales period. With `periodVerdict`, that last refusal
// is kept there instead, for the caller to tell after its own checks.
BillOutcome lockInvoiceHeader(Connection &conn, long long id, const QString &columns, const QString &operatorCode,
                              RecordSet &head, BillOutcome *periodVerdict = nullptr)
{
    const DocumentBooking first = lockDocumentBooking(
        conn, salesBooking(QStringLiteral("Xs_InvoiceBillMain"), QStringLiteral("InvoiceBillMainID"), QStringLiteral("InvoiceDate")),
        id);
    const QueryCondition range = invoiceCustomerFlag(operatorCode);
    head = conn.query(QStringLiteral("SELECT ") + columns + QStringLiteral(", %1 AS InRange").arg(range.sql) +
                          QStringLiteral(" FROM Xs_InvoiceBillMain WHERE InvoiceBillMainID = ?") +
                          conn.dialect().forUpdate(),
                      range.args + QVariantList{id});
    if (head.recordCount() == 0)
        return BillOutcome::told(kInvoiceVanished);
    if (BillOutcome o = invoiceCustomerVerdict(head); !o)
        return o;
    const StoredSalesPeriod booked = StoredSalesPeriod::of(head, u"InvoiceDate");
    requireSameBooking(first, booked.booking());
    BillOutcome period = guardStoredSalesPeriod(conn, booked);
    if (!periodVerdict)
        return period;
    *periodVerdict = std::move(period);
    return BillOutcome::done();
}

} // namespace

BillOutcome InvoicePosting::audit(long long id)
{
    if (BillOutcome r = rightBeforeAction(kind_.rightCheck, ctx_.operatorCode, conn_); !r)
        return r;
    try {
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            RecordSet head;
            if (BillOutcome o = lockInvoiceHeader(conn_, id, QStringLiteral("*"), ctx_.operatorCode, head); !o)
                return o;
            if (!head.trimmed(u"Checker").isEmpty() || !head.trimmed(u"InvalideMaker").isEmpty())
                return BillOutcome::told(kInvoiceAlreadyAudited);
            const bool cash = head.toInt(u"InvoiceFlag") == 0;
            const QVector<Link> links = readLinks(conn_, id);
            const LockedSources sources = lockSources(conn_, links);

            if (const std::optional<SourceRefusal> r = refusalOfSources(links, sources, true))
                return BillOutcome::told(refusalText(links.at(r->link), *r, kind_.red()));
            // A cash sale is received through the delivery lines it invoices:
            // without one there is no customer line to write the receipt off
            // against, and the audit fails as a whole.
            if (cash && links.isEmpty())
                return BillOutcome::refused(kInvoiceAuditFailed, IconStop);
            if (conn_.execute(QStringLiteral("UPDATE Xs_InvoiceBillMain SET Checker = ?, RowVer = RowVer + 1 "
                                             "WHERE InvoiceBillMainID = ? AND Checker = '' AND InvalideMaker = ''"),
                              {ctx_.operatorName, id}) != 1)
                return BillOutcome::told(kInvoiceAlreadyAudited);
            try {
                const LockedOrders orders = lockOrders(conn_, links, sources);
                const InvoicedLines lines = linkedLines(sources, orders);
                const PostingCurrency currency = invoiceCurrency(head, ctx_.amountDecimals);
                const QVector<InvoiceLinkShare> shares = auditShares(conn_, links, lines, currency);
                postLinks(conn_, id, currency.code, shareDecimals(conn_, currency), links, shares, sources, orders, lines,
                          cash, true);
                keepShares(conn_, id, links, shares);
            } catch (const OrderInvoicedShort &e) {
                // Rolled back: the auditor goes with the postings.
                return BillOutcome::refused(redOverInvoicedMessage(e.wareName));
            }

            if (cash) {
                settleCashLines(conn_, id);
                writeCashReceipt(conn_, ctx_, id, head, links);
            }
            t.commit();
            return BillOutcome::done(QStringLiteral("审核完毕!"));
        });
    } catch (const NumberingError &e) {
        return BillOutcome::refused(e.message());
    } catch (const std::exception &e) {
        return invoiceFailure(e, kInvoiceAuditFailed);
    }
}

// ---------------------------------------------------------------- unaudit, void

BillOutcome InvoicePosting::unaudit(long long id) { return reverse(id, false); }

BillOutcome InvoicePosting::voidInvoice(long long id) { return reverse(id, true); }

BillOutcome InvoicePosting::reverse(long long id, bool voiding)
{
    const auto pick = [voiding](const char *unauditText, const char *voidText) {
        return QString::fromUtf8(voiding ? voidText : unauditText);
    };
    if (BillOutcome r = rightBeforeAction(voiding ? kind_.rightVoid : kind_.rightCheck, ctx_.operatorCode, conn_); !r)
        return r;
    const QString notAudited = pick("该单据未审核,不允许再弃审!", "该单据未审核,不允许作废!");
    try {
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            RecordSet head;
            // An invoice of a closed month carries the close's mark, told
            // below in the routine's own words; the period's refusal after
            // every one of them.
            BillOutcome period;
            if (BillOutcome o = lockInvoiceHeader(conn_, id,
                                                  QStringLiteral("Checker, AccountOpt, ArBookFlag, InvalideMaker, "
                                                                 "InvoiceFlag, ReturnMoneyID, MoneyWareCode, "
                                                                 "foreigncurrcode, InvoiceDate, ") +
                                                      kStoredPeriodColumns,
                                                  ctx_.operatorCode, head, &period);
                !o)
                return o;
            if (head.trimmed(u"Checker").isEmpty())
                return BillOutcome::told(notAudited);
            if (!head.trimmed(u"AccountOpt").isEmpty())
                return BillOutcome::told(pick("该单据已经结帐,不允许弃审!", "该单据已经结帐,不允许作废!"));
            if (head.toInt(u"ArBookFlag") == 1)
                return BillOutcome::told(pick("该单据已被应收系统使用,不允许弃审!", "该单据已被应收系统使用,不允许作废!"));
            if (!head.trimmed(u"InvalideMaker").isEmpty())
                return BillOutcome::told(pick("该单据已被作废,不允许弃审!", "该单据已被作废,不允许再作废!"));
            if (!period)
                return period;
            const bool cash = head.toInt(u"InvoiceFlag") == 0;
            const long long receiptId = head.toInt64(u"ReturnMoneyID");
            const QString writeOffCode = head.trimmed(u"MoneyWareCode");

            const QString mark = voiding ? QStringLiteral("InvalideMaker = ?") : QStringLiteral("Checker = ''");
            QVariantList args;
            if (voiding)
                args << ctx_.operatorName;
            args << id;
            if (conn_.execute(QStringLiteral("UPDATE Xs_InvoiceBillMain SET %1, ReturnMoneyID = 0, MoneyWareCode = '', "
                                             "RowVer = RowVer + 1 WHERE InvoiceBillMainID = ? AND Checker <> '' "
                                             "AND InvalideMaker = ''")
                                  .arg(mark),
                              args) != 1)
                return BillOutcome::told(notAudited);
            const QVector<Link> links = readLinks(conn_, id);
            const LockedSources sources = lockSources(conn_, links);
            try {
                const LockedOrders orders = lockOrders(conn_, links, sources);
                const InvoicedLines lines = linkedLines(sources, orders);
                const PostingCurrency currency = invoiceCurrency(head, ctx_.amountDecimals);
                postLinks(conn_, id, currency.code, shareDecimals(conn_, currency), links,
                          storedShares(conn_, links, lines, currency), sources, orders, lines, cash, false);
            } catch (const OrderInvoicedShort &) {
                return BillOutcome::refused(pick("此发票对应的销售订单已开红字发票,不允许弃审!",
                                                 "此发票对应的销售订单已开红字发票,不允许作废!"));
            }
            if (cash)
                unsettleCashLines(conn_, id);
            forgetLinksPosting(conn_, id);
            if (cash) {
                if (!writeOffCode.isEmpty())
                    conn_.execute(QStringLiteral("DELETE FROM Xs_MoneyWare WHERE MoneyWareCode = ?"), {writeOffCode});
                if (receiptId != 0)
                    conn_.execute(QStringLiteral("DELETE FROM Xs_ReturnMoney WHERE ReturnMoneyID = ?"), {receiptId});
            }
            t.commit();
            return BillOutcome::done(voiding ? QStringLiteral("单据已被作废!") : QStringLiteral("弃审完毕!"));
        });
    } catch (const std::exception &e) {
        return invoiceFailure(e, voiding ? kInvoiceVoidFailed : kInvoiceUnauditFailed);
    }
}

} // namespace ly
