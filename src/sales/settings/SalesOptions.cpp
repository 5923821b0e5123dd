/*
 * Keeps the two sales options as rows of Gy_AccInformation, read through the shared loader and
 * written by upsert.
 */
#include "sales/settings/SalesOptions.h"

#include "core/AccountOptions.h"
#include "db/Connection.h"

namespace ly {

SalesOptionValues SalesOptionsStore::load()
{
    // The loader fills a local parameter set, so reading here leaves the session's copy alone.
    AccountSetParams params;
    LoadSalesOptions(conn_, params);
    return params.SalesOptions;
}

void SalesOptionsStore::save(const SalesOptionValues &options)
{
    // SystemCode and ItemCode identify a row, so saving again replaces ItemValue.
    const QString upsert = conn_.dialect().upsert(
        QStringLiteral("Gy_AccInformation"),
        {QStringLiteral("SystemCode"), QStringLiteral("ItemCode"), QStringLiteral("ItemValue")},
        {QStringLiteral("SystemCode"), QStringLiteral("ItemCode")});
    const auto digit = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    Transaction tx(conn_);
    conn_.execute(upsert, {QStringLiteral("Xs"), QStringLiteral("Xs_IfConsign"), digit(options.Xs_IfConsign)});
    conn_.execute(upsert, {QStringLiteral("Xs"), QStringLiteral("Xs_IfInvoice"), digit(options.Xs_IfInvoice)});
    tx.commit();
}

} // namespace ly
