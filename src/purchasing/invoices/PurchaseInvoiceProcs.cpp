#include "purchasing/invoices/PurchaseInvoiceProcs.h"

#include "core/Conversions.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/BulkRows.h"
#include "db/DbError.h"
#include "db/Decimal.h"
#include "db/Procedures.h"
#include "purchasing/PurchaseDocumentChecks.h"

#include <QStringList>
#include <algorithm>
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

    RecordSet orderLines = conn.query(QStringLiteral("SELECT OrderFormSubID, MNumber, AddupInvoiceQuan FROM Cg_OrderFormSub "
                                                     "WHERE OrderFormMainID = ? ORDER BY OrderFormSubID") +
                                          conn.dialect().forUpdate(),
                                      {order});
    std::map<int, QString> materialOfLine;
    std::map<QString, int> firstLineOf;
    std::map<int, Decimal> invoicedOf; // as the lock finds it
    for (orderLines.moveFirst(); !orderLines.eof(); orderLines.moveNext()) {
        const int sub = orderLines.toInt(u"OrderFormSubID");
        const QString m = orderLines.trimmed(u"MNumber");
        materialOfLine[sub] = m;
        firstLineOf.emplace(m.toUpper(), sub);
        invoicedOf[sub] = orderLines.dec(u"AddupInvoiceQuan");
    }

    struct Sum {
        Decimal quantity, money;
        int firstLine = 0; // the invoice's first line on the order line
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
        if (sum.firstLine == 0)
            sum.firstLine = rs.toInt(u"InvoiceSubID");
    }
    if (sums.empty())
        return;

    const int qScale = scaleOf(conn, u"Cg_OrderFormSub", QStringLiteral("AddupInvoiceQuan"), 6);
    const int mScale = scaleOf(conn, u"Cg_OrderFormSub", QStringLiteral("AddupInvoiceMoneyBb"), 4);
    // No order line left invoiced below zero by what lowers it.
    std::optional<int> shortLine;
    for (const auto &[sub, sum] : sums) {
        const Decimal change = (sum.quantity * sign).rounded(qScale);
        if (change.sign() < 0 && (invoicedOf[sub] + change).rounded(qScale).sign() < 0)
            shortLine = std::min(shortLine.value_or(sum.firstLine), sum.firstLine);
    }
    if (shortLine)
        throw InvoiceSourceRefused(auditing ? QStringLiteral("(第 %1 条单据分录)-").arg(*shortLine) + kIvOverInvoicedMessage
                                            : kIvRedInvoicedNoUnaudit);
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
// Nothing without both factors or without a stock quantity.
std::optional<Decimal> unitCost(const Decimal &quantity, const Decimal &money, const Decimal &con1, const Decimal &con2,
                                int scale)
{
    const Decimal stockQty = con2.isZero() ? Decimal() : quantity * con1 / con2;
    if (stockQty.isZero())
        return std::nullopt;
    return (money / stockQty).rounded(scale);
}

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

// Codes compare without regard to ASCII case, as the engines compare them.
QString codeKey(const QString &code)
{
    QString k = code.trimmed();
    for (QChar &c : k)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return k;
}

// One material the invoice sets or set: its cost as it stands and its
// conversion factors, what the invoice's lines give it now, and the
// invoice's record of an earlier save.
struct CostState {
    QString code;
    Decimal current, con1, con2;
    std::optional<Decimal> given;
    bool recorded = false;
    Decimal setCost, replaced;
    std::optional<long long> above; // the setting that followed the invoice's
};

// The materials of the invoice's goods lines when `withLines` (an invoice of
// goods, kind 0, alone sets a cost: a red one reverses cost rather than set
// one), and those of the records of its earlier saves.
QString invoiceLines(bool withLines)
{
    return withLines ? QStringLiteral("SELECT s.Mnumber FROM Cg_InvoiceSub s WHERE s.InvoiceMainID = ? AND s.IsCharge = 0 "
                                      "AND EXISTS (SELECT 1 FROM Cg_InvoiceMain m WHERE m.InvoiceMainID = ? "
                                      "AND COALESCE(m.InvoiceKind, 0) = 0)")
                     : QString();
}
const QString kInvoiceRecords = QStringLiteral("SELECT c.MNumber FROM Cg_NewInCostSet c WHERE c.InvoiceMainID = ?");

// The materials the invoice sets or set, locked in key order by a statement
// of the material table alone, which returns each one's cost as it stands
// once its lock is granted.
std::map<QString, CostState> lockCostMaterials(Connection &conn, long long invoice, bool withLines)
{
    const QString lines = invoiceLines(withLines);
    const RecordSet rs = conn.query(
        // One IN over a UNION: an OR of two INs is not turned into a
        // semi-join, and would read every material.
        QStringLiteral("SELECT g.MNumber, g.newincost, g.PurInvCon1, g.PurInvCon2 FROM gy_material g WHERE "
                       "g.MNumber IN (%1%2) ORDER BY g.MNumber")
                .arg(withLines ? lines + QStringLiteral(" UNION ") : QString(), kInvoiceRecords) +
            materialLock(conn),
        withLines ? QVariantList{invoice, invoice, invoice} : QVariantList{invoice});
    const int scale = costScale(conn);
    std::map<QString, CostState> out;
    for (int row = 0; row < rs.recordCount(); ++row) {
        const QString c = rs.text(row, 0).trimmed();
        CostState &m = out[codeKey(c)];
        m.code = c;
        m.current = rs.dec(row, 1).rounded(scale);
        m.con1 = rs.dec(row, 2);
        m.con2 = rs.dec(row, 3);
    }
    return out;
}

// After the locks, in a statement of its own: the invoice's lines of each
// material and its records with the setting that followed each, if any.
void readInvoiceCosts(Connection &conn, long long invoice, bool withLines, std::map<QString, CostState> &materials)
{
    const QString records = QStringLiteral(
        "SELECT c.MNumber AS k, 0 AS n, NULL AS Quantity, NULL AS MoneyBb, c.SetCost, c.ReplacedCost, "
        "(SELECT MIN(a.SetID) FROM Cg_NewInCostSet a WHERE a.MNumber = c.MNumber AND a.SetID > c.SetID) AS Above, "
        "1 AS Had FROM Cg_NewInCostSet c WHERE c.InvoiceMainID = ?");
    const QString lines = QStringLiteral(
        "SELECT s.Mnumber AS k, s.InvoiceSubID AS n, s.Quantity, s.MoneyBb, NULL AS SetCost, NULL AS ReplacedCost, "
        "NULL AS Above, 0 AS Had FROM Cg_InvoiceSub s WHERE s.InvoiceMainID = ? AND s.IsCharge = 0 AND EXISTS "
        "(SELECT 1 FROM Cg_InvoiceMain m WHERE m.InvoiceMainID = ? AND COALESCE(m.InvoiceKind, 0) = 0) UNION ALL ");
    // In line order: the last line of a material is read last.
    const RecordSet rs = conn.query(QStringLiteral("%1%2 ORDER BY 2").arg(withLines ? lines : QString(), records),
                                    withLines ? QVariantList{invoice, invoice, invoice} : QVariantList{invoice});
    const int scale = costScale(conn);
    for (int row = 0; row < rs.recordCount(); ++row) {
        const auto found = materials.find(codeKey(rs.text(row, 0)));
        if (found == materials.end())
            continue;
        CostState &m = found->second;
        if (rs.toInt64(row, 7) != 0) {
            m.recorded = true;
            m.setCost = rs.dec(row, 4).rounded(scale);
            m.replaced = rs.dec(row, 5).rounded(scale);
            if (!rs.isNull(row, 6))
                m.above = rs.toInt64(row, 6);
        } else if (const std::optional<Decimal> cost = unitCost(rs.dec(row, 2), rs.dec(row, 3), m.con1, m.con2, scale)) {
            // As an invoice is read for its cost: its last line of a material counts.
            m.given = *cost;
        }
    }
}

// A save of the invoice (its stored lines give the costs) or its delete (no
// cost given). Per material: the invoice's earlier record goes; where it was
// the last to set the cost and the material still holds it, the material
// takes back the cost it replaced, and where a later setting followed it,
// that one takes over the cost it replaced. Then each cost the lines give is
// set and recorded above all others, with the cost it replaces. A fixed
// number of statements whatever the lines: the locks, the lines and records,
// the records that follow, the records out, the records in, the costs.
void settleLatestCosts(Connection &conn, long long invoice, bool withLines)
{
    std::map<QString, CostState> materials = lockCostMaterials(conn, invoice, withLines);
    if (materials.empty())
        return;
    readInvoiceCosts(conn, invoice, withLines, materials);
    bool anyRecorded = false;

    QVector<RowDelta> handedOver;
    QVariantList records;
    std::map<QString, Decimal> costs;
    for (const auto &[key, m] : materials) {
        Decimal before = m.current;
        anyRecorded = anyRecorded || m.recorded;
        if (m.recorded) {
            if (m.above)
                handedOver.append(RowDelta{*m.above, {m.replaced}});
            else if (m.current == m.setCost)
                before = m.replaced;
        }
        const Decimal now = m.given.value_or(before);
        if (m.given)
            records << m.code << invoice << m.given->toVariant() << before.toVariant();
        if (now != m.current)
            costs[m.code] = now;
    }
    if (!handedOver.isEmpty())
        setRows(conn, QStringLiteral("Cg_NewInCostSet"), {QStringLiteral("SetID")}, {QStringLiteral("ReplacedCost")},
                handedOver);
    if (anyRecorded)
        conn.execute(QStringLiteral("DELETE FROM Cg_NewInCostSet WHERE InvoiceMainID = ?"), {invoice});
    if (!records.isEmpty())
        executeRows(conn, QStringLiteral("INSERT INTO Cg_NewInCostSet (MNumber, InvoiceMainID, SetCost, ReplacedCost) VALUES "),
                    QStringLiteral("(?, ?, ?, ?)"), 4, records);
    writeLatestCosts(conn, costs);
}

} // namespace

RecordSet CG_Sp_ForNewInCost(Connection &conn, const QVariantList &args)
{
    settleLatestCosts(conn, invoiceIdOf(args, "CG_Sp_ForNewInCost"), true);
    return RecordSet();
}

int firstLatestCostOutOfRange(const Connection &conn, const QVector<NewInCostLine> &lines,
                              const QHash<QString, PurchaseUnitFactors> &factors)
{
    std::map<QString, PurchaseUnitFactors> byKey;
    for (auto f = factors.cbegin(); f != factors.cend(); ++f)
        byKey[codeKey(f.key())] = f.value();
    const int scale = costScale(conn);
    const TableDef *material = conn.catalog().table(u"gy_material");
    const TableDef *records = conn.catalog().table(u"Cg_NewInCostSet");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const NewInCostLine &l = lines.at(i);
        const auto f = l.material.trimmed().isEmpty() ? byKey.end() : byKey.find(codeKey(l.material));
        if (f == byKey.end())
            continue;
        const std::optional<Decimal> cost = unitCost(l.quantity, l.moneyBb, f->second.con1, f->second.con2, scale);
        if (cost && (!rowFitsColumns(material, {{QStringLiteral("newincost"), cost->toVariant()}}) ||
                     !rowFitsColumns(records, {{QStringLiteral("SetCost"), cost->toVariant()}})))
            return int(i) + 1;
    }
    return 0;
}

void lockNewInCostMaterials(Connection &conn, int invoiceKind, const QStringList &materials, long long invoice)
{
    if (!conn.dialect().isPostgres() || invoiceKind != 0)
        return;
    QVariantList codes = distinctCodeKeys(materials);
    // An edit also holds the materials its earlier saves set, which the
    // settlement locks with the new lines: all of them in one key order, so
    // an edit that drops a line never takes that material after the others.
    // One IN over a UNION, which the engine joins through the key.
    QString lines;
    if (!codes.isEmpty())
        lines = QStringLiteral(" UNION ALL SELECT n.MNumber FROM gy_material n WHERE n.MNumber IN %1")
                    .arg(Dialect::inList(int(codes.size())));
    codes.prepend(invoice);
    conn.query(QStringLiteral("SELECT g.MNumber FROM gy_material g WHERE g.MNumber IN (%1%2) ORDER BY g.MNumber")
                       .arg(kInvoiceRecords, lines) +
                   materialLock(conn),
               codes);
}

NewInvoiceCosts::NewInvoiceCosts(const Connection &conn, int invoiceKind, const QVector<NewInCostLine> &lines,
                                 const std::vector<LockedCostMaterial> &locked)
{
    if (invoiceKind != 0)
        return;
    const int scale = costScale(conn);
    std::map<QString, size_t> byKey;
    for (const LockedCostMaterial &m : locked) {
        byKey[codeKey(m.code)] = materials_.size();
        materials_.push_back(Material{m.code, m.cost.rounded(scale), std::nullopt});
    }
    // In line order: a material's last line counts, as the stored lines are read.
    for (const NewInCostLine &l : lines) {
        if (l.material.trimmed().isEmpty())
            continue;
        const auto found = byKey.find(codeKey(l.material));
        if (found == byKey.end())
            continue;
        const PurchaseUnitFactors &f = locked[found->second].factors;
        if (const std::optional<Decimal> cost = unitCost(l.quantity, l.moneyBb, f.con1, f.con2, scale))
            materials_[found->second].given = *cost;
    }
}

void NewInvoiceCosts::settle(Connection &conn, long long invoice) const
{
    QVariantList records;
    std::map<QString, Decimal> costs;
    for (const Material &m : materials_) {
        if (!m.given)
            continue;
        records << m.code << invoice << m.given->toVariant() << m.current.toVariant();
        if (*m.given != m.current)
            costs[m.code] = *m.given;
    }
    if (!records.isEmpty())
        executeRows(conn, QStringLiteral("INSERT INTO Cg_NewInCostSet (MNumber, InvoiceMainID, SetCost, ReplacedCost) VALUES "),
                    QStringLiteral("(?, ?, ?, ?)"), 4, records);
    writeLatestCosts(conn, costs);
}

QString latestCostCodeKey(const QString &code)
{
    return codeKey(code);
}

void takeBackLatestCosts(Connection &conn, long long invoice)
{
    settleLatestCosts(conn, invoice, false);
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
