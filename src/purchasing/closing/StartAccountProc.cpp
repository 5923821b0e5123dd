#include "purchasing/closing/StartAccountProc.h"

#include "core/AccountOptions.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Procedures.h"
#include "purchasing/invoices/PurchaseInvoiceProcs.h"

namespace ly {

namespace {

DbError refusal(const QString &message)
{
    return DbError(DbError::Other, message);
}

} // namespace

RecordSet Cg_Sp_StartAccount(Connection &conn, const QVariantList &args)
{
    const bool close = !args.isEmpty();
    if (close && (args.size() != 2 || args.at(0).toString().trimmed() != u"1"))
        throw refusal(QStringLiteral("Cg_Sp_StartAccount: expected no arguments, or 1 and the operator's name"));

    // The undo would leave a closed purchase month on an open opening, which
    // no month-end close may do: the calendar rows first (a purchase close
    // holds them all while it runs), then the mark, as every action takes
    // them.
    const QString monthClosed = close ? QString() : purchaseOpeningUndoRefusal(conn);
    // The flag row must exist: without it the opening's state is unknown.
    const QVariant current = conn.scalar(QStringLiteral("SELECT ItemValue FROM Gy_AccInformation "
                                                        "WHERE SystemCode = ? AND ItemCode = ?") +
                                             conn.dialect().forUpdate(),
                                         {QStringLiteral("Cg"), QStringLiteral("Cg_StartAccount")});
    if (!current.isValid())
        throw refusal(QStringLiteral("公用信息表中未有发票结帐标识!"));
    if (!monthClosed.isEmpty() && current.toString().trimmed() == u"1")
        throw refusal(monthClosed);

    // The guard lives in the statement that writes: only an open opening is
    // closed and only a closed one reopened.
    const long long changed =
        close ? conn.execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' "
                                            "WHERE SystemCode = ? AND ItemCode = ? "
                                            "AND TRIM(COALESCE(ItemValue, '')) <> '1'"),
                             {QStringLiteral("Cg"), QStringLiteral("Cg_StartAccount")})
              : conn.execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '0' "
                                            "WHERE SystemCode = ? AND ItemCode = ? "
                                            "AND TRIM(COALESCE(ItemValue, '')) = '1'"),
                             {QStringLiteral("Cg"), QStringLiteral("Cg_StartAccount")});
    if (changed == 0)
        throw refusal(close ? QStringLiteral("期初发票已经结帐!")
                            : QStringLiteral("期初尚未结帐，不能取消期初结帐!"));
    return RecordSet();
}

void registerPurchasingProcedures()
{
    ProcedureRegistry::instance().add(QStringLiteral("Cg_Sp_StartAccount"), &Cg_Sp_StartAccount);
    registerPurchaseInvoiceProcedures();
}

} // namespace ly
