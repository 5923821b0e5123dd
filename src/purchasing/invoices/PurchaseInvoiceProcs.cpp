#include "purchasing/invoices/PurchaseInvoiceProcs.h"

#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Decimal.h"
#include "db/Procedures.h"

#include <QStringList>
#include <map>
#include <optional>
#include <vector>
#include <set>

namespace ly {

namespace {

long long invoiceIdOf(const QVariantList &args, const char *proc)
{
    bool ok = false;
    const long long id = args.isEmpty() ? 0 : args.at(0).toString().trimmed().toLongLong(&ok);
    if (!ok || id <= 0)
        throw DbError(DbError::Other, QStringLiteral("%1: expected the invoice id").arg(QString::fromLatin1(proc)));
    return id;
}

int scaleOf(const Connection &conn, QStringView table, const QString &column, int fallback)
{
    const TableDef *t = conn.catalog().table(table);
    const ColumnDef *c = t ? t->column(column) : nullptr;
    return c ? c->scale : fallback;
}

// The invoice's stored lines posted to the lines of the order it names, in a
// fixed number of statements: the order header and then all its lines are
// locked in key order, each invoice line's target is found among the locked
// lines (its own order line, or for a line typed by hand the first line of
// its material), and one update moves every target by its summed change,
// each change rounded once before it is added. A line linked to an order line
// of another material, or to one that is gone, stops the action; so does an
// order that is no longer audited when the invoice is audited.
void postToOrderLines(Connection &conn, long long invoice, long long order, const Decimal &sign, bool auditing)
{
    RecordSet head = conn.query(QStringLiteral("SELECT Checker FROM Cg_OrderFormMain WHERE OrderFormMainID = ?") +
                                    conn.dialect().forUpdate(),
                                {order});
    if (head.eof())
        throw InvoiceSourceRefused(QStringLiteral("此采购订单已被其他用户删除!"));
    head.moveFirst();
    if (auditing && head.trimmed(u"Checker").isEmpty())
        throw InvoiceSourceRefused(kIvOrderNotAuditedMessage);

    RecordSet orderLines = conn.query(QStringLiteral("SELECT OrderFormSubID, MNumber FROM Cg_OrderFormSub "
                                                     "WHERE OrderFormMainID = ? ORDER BY OrderFormSubID") +
                                          conn.dialect().forUpdate(),
                                      {order});
    std::map<int, QString> materialOfLine;
    std::map<QString, int> firstLineOf;
    for (orderLines.moveFirst(); !orderLines.eof(); orderLines.moveNext()) {
        const int sub = orderLines.toInt(u"OrderFormSubID");
        const QString m = orderLines.trimmed(u"MNumber");
        materialOfLine[sub] = m;
        firstLineOf.emplace(m.toUpper(), sub);
    }

    struct Sum {
        Decimal quantity, money;
    };
    std::map<int, Sum> sums;
    RecordSet rs = conn.query(QStringLiteral("SELECT InvoiceSubID, Mnumber, Quantity, TotalMoneyBb, OrderFormMainID, "
                                             "OrderFormSubID FROM Cg_InvoiceSub WHERE InvoiceMainID = ? "
                                             "ORDER BY InvoiceSubID"),
                              {invoice});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const QString material = rs.trimmed(u"Mnumber");
        int target = 0;
        if (!rs.isNull(u"OrderFormMainID") && !rs.isNull(u"OrderFormSubID") &&
            rs.toInt64(u"OrderFormMainID") == order) {
            target = rs.toInt(u"OrderFormSubID");
            const auto line = materialOfLine.find(target);
            if (line == materialOfLine.end() || line->second.compare(material, Qt::CaseInsensitive) != 0)
                throw InvoiceSourceRefused(QStringLiteral("(第 %1 条单据分录)-").arg(rs.toInt(u"InvoiceSubID")) +
                                           kIvOrderChangedMessage);
        } else {
            const auto first = firstLineOf.find(material.toUpper());
            if (first == firstLineOf.end())
                continue;
            target = first->second;
        }
        Sum &sum = sums[target];
        sum.quantity += rs.dec(u"Quantity");
        sum.money += rs.dec(u"TotalMoneyBb");
    }
    if (sums.empty())
        return;

    const int qScale = scaleOf(conn, u"Cg_OrderFormSub", QStringLiteral("AddupInvoiceQuan"), 6);
    const int mScale = scaleOf(conn, u"Cg_OrderFormSub", QStringLiteral("AddupInvoiceMoneyBb"), 4);
    const Dialect &d = conn.dialect();
    QString quantityCase = QStringLiteral("CASE OrderFormSubID");
    QString moneyCase = quantityCase;
    QVariantList quantityArgs, moneyArgs, keys;
    for (const auto &[sub, sum] : sums) {
        quantityCase += QStringLiteral(" WHEN ? THEN ") + d.castDecimal(QStringLiteral("?"));
        moneyCase += QStringLiteral(" WHEN ? THEN ") + d.castDecimal(QStringLiteral("?"));
        quantityArgs << sub << (sum.quantity * sign).rounded(qScale).toVariant();
        moneyArgs << sub << (sum.money * sign).rounded(mScale).toVariant();
        keys << sub;
    }
    quantityCase += QStringLiteral(" END");
    moneyCase += QStringLiteral(" END");
    const QString post =
        QStringLiteral("UPDATE Cg_OrderFormSub SET AddupInvoiceQuan = %1, AddupInvoiceMoneyBb = %2 "
                       "WHERE OrderFormMainID = ? AND OrderFormSubID IN %3")
            .arg(d.round(QStringLiteral("AddupInvoiceQuan + ") + d.castDecimal(quantityCase), qScale),
                 d.round(QStringLiteral("AddupInvoiceMoneyBb + ") + d.castDecimal(moneyCase), mScale),
                 Dialect::inList(int(keys.size())));
    if (conn.execute(post, quantityArgs + moneyArgs + QVariantList{order} + keys) != int(keys.size()))
        throw InvoiceSourceRefused(kIvOrderChangedMessage);
}

} // namespace

namespace {

// The cost per stock unit a goods line gives its material: its amount
// without tax in the standard currency over its quantity in stock units
// (quantity x PurInvCon1 / PurInvCon2), rounded to the cost's decimals.
// Nothing without both factors or without a stock quantity. By column, not
// by name: a long invoice reads a few values of every line.
struct LineCosts {
    explicit LineCosts(const RecordSet &rs, int scale)
        : rs(rs), scale(scale), quantity(rs.fieldIndex(u"Quantity")), money(rs.fieldIndex(u"MoneyBb")),
          con1(rs.fieldIndex(u"PurInvCon1")), con2(rs.fieldIndex(u"PurInvCon2"))
    {
    }
    std::optional<Decimal> operator()(int row) const
    {
        if (rs.isNull(row, con1) || rs.isNull(row, con2))
            return std::nullopt;
        const Decimal f1 = rs.dec(row, con1), f2 = rs.dec(row, con2);
        const Decimal stockQty = f2.isZero() ? Decimal() : rs.dec(row, quantity) * f1 / f2;
        if (stockQty.isZero())
            return std::nullopt;
        return (rs.dec(row, money) / stockQty).rounded(scale);
    }
    const RecordSet &rs;
    int scale, quantity, money, con1, con2;
};

// Each material's latest receipt cost in one statement for all of them, whatever their number: the costs joined as a list of values,
// so that the engine finds each material by its key instead of trying every
// code against every row.
void writeLatestCosts(Connection &conn, const std::map<QString, Decimal> &costs)
{
    const QString row = QStringLiteral("(?, ") + conn.dialect().castDecimal(QStringLiteral("?")) + u')';
    constexpr qsizetype kChunk = 500;
    std::vector<std::pair<QString, Decimal>> rows(costs.begin(), costs.end());
    for (qsizetype from = 0; from < qsizetype(rows.size()); from += kChunk) {
        const qsizetype n = std::min<qsizetype>(kChunk, qsizetype(rows.size()) - from);
        QStringList marks;
        QVariantList values;
        for (qsizetype i = from; i < from + n; ++i) {
            const auto &[code, cost] = rows[size_t(i)];
            marks << row;
            values << code << cost.toVariant();
        }
        conn.execute(QStringLiteral("WITH v(k, c) AS (VALUES %1) UPDATE gy_material SET newincost = v.c "
                                    "FROM v WHERE gy_material.MNumber = v.k")
                         .arg(marks.join(QStringLiteral(", "))),
                     values);
    }
}

int costScale(const Connection &conn) { return scaleOf(conn, u"gy_material", QStringLiteral("newincost"), 8); }

// The lock a change of the latest cost takes on the material rows (of `g`),
// and no stronger: the foreign key checks of any document's lines naming
// the materials (taken in their lines' order, as they are inserted) never
// wait for it, and so never close a cycle with it.
QString materialLock(const Connection &conn) { return conn.dialect().forNoKeyUpdate(QStringLiteral("g")); }

} // namespace

RecordSet CG_Sp_ForNewInCost(Connection &conn, const QVariantList &args)
{
    const long long id = invoiceIdOf(args, "CG_Sp_ForNewInCost");
    // Only an invoice of goods (kind 0) sets its materials' cost. The kind
    // is asked once for the statement, not once a line. The materials are
    // read under the lock their update takes, in key order as the delete
    // takes them (the engine sorts before it locks), so that a save and a
    // delete of the same materials queue whatever their lines' order.
    RecordSet rs = conn.query(QStringLiteral("SELECT s.Mnumber, s.Quantity, s.MoneyBb, g.PurInvCon1, g.PurInvCon2 "
                                             "FROM Cg_InvoiceSub s JOIN gy_material g ON g.MNumber = s.Mnumber "
                                             "WHERE s.InvoiceMainID = ? AND s.IsCharge = 0 "
                                             "AND EXISTS (SELECT 1 FROM Cg_InvoiceMain m WHERE m.InvoiceMainID = ? "
                                             "AND COALESCE(m.InvoiceKind, 0) = 0) "
                                             "ORDER BY g.MNumber, s.InvoiceSubID") +
                                  materialLock(conn),
                              {id, id});
    const LineCosts lineCost(rs, costScale(conn));
    std::map<QString, Decimal> costs;
    const int code = rs.fieldIndex(u"Mnumber");
    for (int row = 0; row < rs.recordCount(); ++row)
        if (const std::optional<Decimal> cost = lineCost(row))
            costs[rs.text(row, code).trimmed()] = *cost;
    writeLatestCosts(conn, costs);
    return RecordSet();
}

void lockNewInCostMaterials(Connection &conn, int invoiceKind, const QStringList &materials)
{
    if (!conn.dialect().isPostgres() || invoiceKind != 0 || materials.isEmpty())
        return;
    QVariantList codes;
    for (const QString &m : materials)
        codes << m.trimmed();
    conn.query(QStringLiteral("SELECT g.MNumber FROM gy_material g WHERE g.MNumber IN %1 ORDER BY g.MNumber")
                       .arg(Dialect::inList(int(codes.size()))) +
                   materialLock(conn),
               codes);
}

void takeBackLatestCosts(Connection &conn, long long invoice)
{
    // The materials of the invoice's goods lines, locked in key order; a
    // red invoice set no cost and has none to take back.
    const RecordSet locked = conn.query(
        QStringLiteral("SELECT g.MNumber FROM gy_material g WHERE g.MNumber IN "
                       "(SELECT s.Mnumber FROM Cg_InvoiceSub s JOIN Cg_InvoiceMain m "
                       "ON m.InvoiceMainID = s.InvoiceMainID WHERE s.InvoiceMainID = ? AND s.IsCharge = 0 "
                       "AND COALESCE(m.InvoiceKind, 0) = 0) ORDER BY g.MNumber") +
            materialLock(conn),
        {invoice});
    if (locked.recordCount() == 0)
        return;
    // In a statement of its own, after the locks: for each of them this
    // invoice's line and the line of the latest other goods invoice (the
    // highest id: every new invoice takes a higher one) that has a quantity.
    const QString quantity = conn.dialect().compare(QStringLiteral("l.Quantity"), u"<>", QStringLiteral("0"),
                                                    Dialect::kQuantityScale);
    RecordSet rs = conn.query(
        QStringLiteral("SELECT s.Mnumber, s.InvoiceMainID, s.Quantity, s.MoneyBb, g.PurInvCon1, g.PurInvCon2 "
                       "FROM (SELECT DISTINCT d.Mnumber AS k, (SELECT MAX(l.InvoiceMainID) FROM Cg_InvoiceSub l "
                       "JOIN Cg_InvoiceMain lm ON lm.InvoiceMainID = l.InvoiceMainID "
                       "WHERE l.Mnumber = d.Mnumber AND l.InvoiceMainID <> ? AND l.IsCharge = 0 "
                       "AND COALESCE(lm.InvoiceKind, 0) = 0 AND %1) AS latest "
                       "FROM Cg_InvoiceSub d WHERE d.InvoiceMainID = ? AND d.IsCharge = 0) t "
                       "JOIN Cg_InvoiceSub s ON s.Mnumber = t.k AND s.IsCharge = 0 AND s.InvoiceMainID IN (?, t.latest) "
                       "JOIN gy_material g ON g.MNumber = s.Mnumber "
                       "ORDER BY s.Mnumber, s.InvoiceMainID, s.InvoiceSubID")
            .arg(quantity),
        {invoice, invoice, invoice});
    struct Lines {
        std::optional<Decimal> given;     // what this invoice set
        long long latestOther = 0;        // the latest other invoice, 0 none
        std::optional<Decimal> otherCost; // what that one sets
    };
    std::map<QString, Lines> byMaterial;
    const LineCosts lineCost(rs, costScale(conn));
    const int code = rs.fieldIndex(u"Mnumber"), idColumn = rs.fieldIndex(u"InvoiceMainID");
    // As the save's procedure reads an invoice: its last line of a material counts.
    for (int row = 0; row < rs.recordCount(); ++row) {
        Lines &l = byMaterial[rs.text(row, code).trimmed()];
        const long long id = rs.toInt64(row, idColumn);
        if (id == invoice) {
            l.given = lineCost(row);
        } else {
            l.latestOther = id;
            l.otherCost = lineCost(row);
        }
    }
    std::map<QString, Decimal> costs;
    for (const auto &[material, l] : byMaterial) {
        // A material this invoice gave no cost, or whose cost a later
        // invoice set after it, keeps the cost it has; one no other invoice
        // gives a cost holds 0, as before its first invoice.
        if (!l.given || l.latestOther > invoice)
            continue;
        costs[material] = l.otherCost.value_or(Decimal());
    }
    writeLatestCosts(conn, costs);
}

RecordSet Cg_sp_InvoiceAssociateOrderFormAndSupplier(Connection &conn, const QVariantList &args)
{
    const long long id = invoiceIdOf(args, "Cg_sp_InvoiceAssociateOrderFormAndSupplier");
    const bool undo = args.size() > 1 && args.at(1).toString().trimmed() == u"1";

    RecordSet head = conn.query(QStringLiteral("SELECT SupplierCode, OrderFormMainID, NowValue FROM Cg_InvoiceMain "
                                               "WHERE InvoiceMainID = ?"),
                                {id});
    if (head.eof())
        throw DbError(DbError::Other, QStringLiteral("该单据已不存在!"));
    head.moveFirst();
    postPurchaseInvoice(conn, id, head, undo);
    return RecordSet();
}

void postPurchaseInvoice(Connection &conn, long long id, const RecordSet &head, bool undo)
{
    const Decimal sign(undo ? -1 : 1);
    const QString supplier = head.trimmed(u"SupplierCode");
    const long long order = head.isNull(u"OrderFormMainID") ? 0 : head.toInt64(u"OrderFormMainID");
    const Decimal nowValue = head.dec(u"NowValue");

    if (order != 0)
        postToOrderLines(conn, id, order, sign, !undo);

    if (!supplier.isEmpty()) {
        const int pScale = scaleOf(conn, u"Gy_Supplier", QStringLiteral("payment"), 4);
        conn.execute(QStringLiteral("UPDATE Gy_Supplier SET %1 WHERE SupplierCode = ?")
                         .arg(conn.dialect().relativeUpdate(QStringLiteral("payment"), pScale)),
                     {(nowValue * sign).rounded(pScale).toVariant(), supplier});
    }
}

void registerPurchaseInvoiceProcedures()
{
    ProcedureRegistry::instance().add(QStringLiteral("CG_Sp_ForNewInCost"), &CG_Sp_ForNewInCost);
    ProcedureRegistry::instance().add(QStringLiteral("Cg_sp_InvoiceAssociateOrderFormAndSupplier"),
                                      &Cg_sp_InvoiceAssociateOrderFormAndSupplier);
}

} // namespace ly
