/*
 * Carries out the two stored procedures of the purchase invoice in C++: one records material costs
 * from a saved invoice, the other posts an audited invoice to its order lines and supplier, or
 * takes it back. Both read the stored rows by invoice id, gather results in sorted maps and then
 * write them. Neither opens a transaction, so a thrown error relies on the caller's transaction to
 * drop the updates already made.
 */
#include "purchasing/PurchaseInvoiceProcs.h"

#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Decimal.h"
#include "db/Procedures.h"

#include <map>
#include <set>

namespace ly {

namespace {

// Reads the id through its text, so a number and a string such as " 42 " both give 42. A missing,
// non-numeric, zero or negative id throws, naming `proc` in the message.
long long invoiceIdOf(const QVariantList &args, const char *proc)
{
    bool ok = false;
    const long long id = args.isEmpty() ? 0 : args.at(0).toString().trimmed().toLongLong(&ok);
    if (!ok || id <= 0)
        throw DbError(DbError::Other, QStringLiteral("%1: expected the invoice id").arg(QString::fromLatin1(proc)));
    return id;
}

// Decimals of a column as the catalog describes it, so values are rounded to what the column
// holds; `fallback` serves when the table or column is not described.
int scaleOf(const Connection &conn, QStringView table, const QString &column, int fallback)
{
    const TableDef *t = conn.catalog().table(table);
    const ColumnDef *c = t ? t->column(column) : nullptr;
    return c ? c->scale : fallback;
}

} // namespace

RecordSet CG_Sp_ForNewInCost(Connection &conn, const QVariantList &args)
{
    const long long id = invoiceIdOf(args, "CG_Sp_ForNewInCost");
    if (conn.scalar(QStringLiteral("SELECT InvoiceKind FROM Cg_InvoiceMain WHERE InvoiceMainID = ?"), {id}).toInt() != 0)
        return RecordSet();
    RecordSet rs = conn.query(QStringLiteral("SELECT s.Mnumber, s.Quantity, s.MoneyBb, g.PurInvCon1, g.PurInvCon2 "
                                             "FROM Cg_InvoiceSub s JOIN gy_material g ON g.MNumber = s.Mnumber "
                                             "WHERE s.InvoiceMainID = ? AND s.IsCharge = 0 "
                                             "ORDER BY s.Mnumber, s.InvoiceSubID"),
                              {id});
    const int scale = scaleOf(conn, u"gy_material", QStringLiteral("newincost"), 8);
    std::map<QString, Decimal> costs;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const Decimal f1 = rs.dec(u"PurInvCon1"), f2 = rs.dec(u"PurInvCon2");
        // With quantity 10 and factors 12 and 1 the stock quantity is 120, so an amount of 600
        // gives a cost of 5. A zero divisor yields zero here instead of dividing, and the test
        // below then skips the line.
        const Decimal stockQty = f2.isZero() ? Decimal() : rs.dec(u"Quantity") * f1 / f2;
        if (rs.isNull(u"PurInvCon1") || rs.isNull(u"PurInvCon2") || stockQty.isZero())
            continue;
        // Assignment, not a sum: when a material is on several lines, the one with the highest
        // InvoiceSubID that has a usable quantity sets the cost.
        costs[rs.trimmed(u"Mnumber")] = (rs.dec(u"MoneyBb") / stockQty).rounded(scale);
    }
    for (const auto &[code, cost] : costs)
        conn.execute(QStringLiteral("UPDATE gy_material SET newincost = ? WHERE MNumber = ?"), {cost.toVariant(), code});
    return RecordSet();
}

RecordSet Cg_sp_InvoiceAssociateOrderFormAndSupplier(Connection &conn, const QVariantList &args)
{
    const long long id = invoiceIdOf(args, "Cg_sp_InvoiceAssociateOrderFormAndSupplier");
    // Anything but 1 as second argument, or none, posts forward.
    const bool undo = args.size() > 1 && args.at(1).toString().trimmed() == u"1";
    const Decimal sign(undo ? -1 : 1);

    RecordSet head = conn.query(QStringLiteral("SELECT SupplierCode, OrderFormMainID, NowValue FROM Cg_InvoiceMain "
                                               "WHERE InvoiceMainID = ?"),
                                {id});
    if (head.eof())
        throw DbError(DbError::Other, QStringLiteral("该单据已不存在!"));
    head.moveFirst();
    const QString supplier = head.trimmed(u"SupplierCode");
    // 0 stands for an invoice that names no order.
    const long long invoiceOrder = head.isNull(u"OrderFormMainID") ? 0 : head.toInt64(u"OrderFormMainID");
    const Decimal nowValue = head.dec(u"NowValue");

    // Where each stored line posts, summed per order line (key order).
    struct Sum {
        Decimal quantity, money;
    };
    // Keyed by order id and order line, so two invoice lines of 5 and 3 from the same order line
    // become one update of 8.
    std::map<std::pair<long long, int>, Sum> sums;
    RecordSet rs = conn.query(QStringLiteral("SELECT Mnumber, Quantity, TotalMoneyBb, OrderFormMainID, OrderFormSubID "
                                             "FROM Cg_InvoiceSub WHERE InvoiceMainID = ? ORDER BY InvoiceSubID"),
                              {id});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        // A key left at 0 means the line has no order to post to and is skipped.
        std::pair<long long, int> key{0, 0};
        if (!rs.isNull(u"OrderFormMainID") && !rs.isNull(u"OrderFormSubID")) {
            key = {rs.toInt64(u"OrderFormMainID"), rs.toInt(u"OrderFormSubID")};
        } else if (invoiceOrder != 0) {
            // MIN gives a null when the order has no line of this material, hence the null test
            // before the key is set.
            const QVariant first = conn.scalar(QStringLiteral("SELECT MIN(OrderFormSubID) FROM Cg_OrderFormSub "
                                                              "WHERE OrderFormMainID = ? AND MNumber = ?"),
                                               {invoiceOrder, rs.trimmed(u"Mnumber")});
            if (first.isValid() && !first.isNull())
                key = {invoiceOrder, first.toInt()};
        }
        if (key.first == 0)
            continue;
        Sum &s = sums[key];
        s.quantity += rs.dec(u"Quantity");
        s.money += rs.dec(u"TotalMoneyBb");
    }

    // The set drops repeats and sorts the ids, so each order is locked once and two invoices
    // sharing orders take the locks in the same sequence.
    std::set<long long> orders;
    for (const auto &[key, sum] : sums)
        orders.insert(key.first);
    for (long long order : orders)
        if (!conn.scalar(QStringLiteral("SELECT OrderFormMainID FROM Cg_OrderFormMain WHERE OrderFormMainID = ?") +
                             conn.dialect().forUpdate(),
                         {order})
                 .isValid())
            throw DbError(DbError::Other, QStringLiteral("此采购订单已被其他用户删除!"));

    const int qScale = scaleOf(conn, u"Cg_OrderFormSub", QStringLiteral("AddupInvoiceQuan"), 6);
    const int mScale = scaleOf(conn, u"Cg_OrderFormSub", QStringLiteral("AddupInvoiceMoneyBb"), 4);
    // Built once for all order lines; the values must be bound as quantity, money, order id, line.
    const QString post = QStringLiteral("UPDATE Cg_OrderFormSub SET %1, %2 WHERE OrderFormMainID = ? AND OrderFormSubID = ?")
                             .arg(conn.dialect().relativeUpdate(QStringLiteral("AddupInvoiceQuan"), qScale),
                                  conn.dialect().relativeUpdate(QStringLiteral("AddupInvoiceMoneyBb"), mScale));
    // The sign is applied and the rounding done on the whole sum, not line by line. For an
    // unaudit, a sum of 8 is bound as -8.
    for (const auto &[key, sum] : sums)
        if (conn.execute(post, {(sum.quantity * sign).rounded(qScale).toVariant(),
                                (sum.money * sign).rounded(mScale).toVariant(), key.first, key.second}) != 1)
            throw DbError(DbError::Other, QStringLiteral("此采购订单已被其他用户修改!"));

    // An invoice without a supplier code still posts to its orders; only the balance is left
    // alone.
    if (!supplier.isEmpty()) {
        const int pScale = scaleOf(conn, u"Gy_Supplier", QStringLiteral("payment"), 4);
        conn.execute(QStringLiteral("UPDATE Gy_Supplier SET %1 WHERE SupplierCode = ?")
                         .arg(conn.dialect().relativeUpdate(QStringLiteral("payment"), pScale)),
                     {(nowValue * sign).rounded(pScale).toVariant(), supplier});
    }
    return RecordSet();
}

void registerPurchaseInvoiceProcedures()
{
    ProcedureRegistry::instance().add(QStringLiteral("CG_Sp_ForNewInCost"), &CG_Sp_ForNewInCost);
    // This name must stay equal to the one the audit and unaudit pass to `callProc`.
    ProcedureRegistry::instance().add(QStringLiteral("Cg_sp_InvoiceAssociateOrderFormAndSupplier"),
                                      &Cg_sp_InvoiceAssociateOrderFormAndSupplier);
}

} // namespace ly
