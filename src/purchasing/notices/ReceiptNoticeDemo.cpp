/*
 * Seeds a demo account set with two receipt notices against one audited, open purchase order,
 * using the store's own fill, save and audit instead of writing notice rows directly. The context
 * is built for a fixed operator, not read from the session. Order matters: the purchase type is
 * committed first, and the first notice is saved and audited before the second is filled. A step
 * that fails ends the run without a message.
 */
#include "purchasing/notices/ReceiptNoticeDemo.h"

#include "db/Connection.h"
#include "purchasing/notices/ReceiptNoticeProc.h"
#include "purchasing/notices/ReceiptNoticeStore.h"

#include <cmath>

namespace ly {

std::optional<ReceiptNoticeContext> demoNoticeContext(Connection &conn, const QDate &today)
{
    const QString manager = QStringLiteral("004");
    const QString managerName =
        conn.scalar(QStringLiteral("SELECT czymc FROM Gy_Czygl WHERE czybm = ?"), {manager}).toString().trimmed();
    const bool periodOpen = conn.scalar(QStringLiteral("SELECT Period FROM gy_kjrlb WHERE qsrq <= ? AND zzrq >= ? "
                                                       "AND cgjzbz = 0"),
                                        {today, today})
                                .isValid();
    // A blank name counts as no operator, since it becomes the maker of the notices.
    if (managerName.isEmpty() || !periodOpen)
        return std::nullopt;
    ReceiptNoticeContext ctx;
    ctx.operatorCode = manager;
    ctx.operatorName = managerName;
    ctx.businessDate = today;
    ctx.accYear = today.year();
    return ctx;
}

void addReceiptNoticeDemoData(Connection &conn, const QDate &today)
{
    // The admin program registers no procedures of its own.
    registerReceiptNoticeProcedures();
    {
        // Committed by itself ahead of the early returns below, so the type is there even when no
        // notice gets added.
        Transaction t(conn);
        if (!conn.scalar(QStringLiteral("SELECT PurTypeCode FROM Cg_PurType WHERE PurTypeCode = '01'")).isValid())
            conn.insertRow(QStringLiteral("Cg_PurType"), {{QStringLiteral("PurTypeCode"), QStringLiteral("01")},
                                                          {QStringLiteral("PurTypeName"), QStringLiteral("普通采购")}});
        t.commit();
    }
    // One header row of either kind is enough to stop, which keeps a second run from adding the
    // notices again.
    if (conn.scalar(QStringLiteral("SELECT PurReciptMainID FROM Cg_PurReciptMain") + Dialect::limit(1)).isValid())
        return;
    const QVariant order = conn.scalar(QStringLiteral("SELECT OrderFormMainID FROM Cg_OrderFormMain "
                                                      "WHERE Checker <> '' AND CloseMan = '' ORDER BY OrderFormMainID") +
                                       Dialect::limit(1));
    const std::optional<ReceiptNoticeContext> ctx = demoNoticeContext(conn, today);
    if (!order.isValid() || !ctx)
        return;
    const QString managerName = ctx->operatorName;
    ReceiptNoticeStore store(conn, *ctx);
    for (int n = 0; n < 2; ++n) {
        ReceiptNoticeDraft d;
        ReceiptNoticeHeader &h = d.header;
        h.set(RnFieldDate, today.toString(QStringLiteral("yyyy-MM-dd")));
        h.set(RnFieldOrder, QString(), QString::number(order.toLongLong()));
        if (!store.fillFromOrder(d))
            return;
        h.set(RnFieldOrder,
              conn.scalar(QStringLiteral("SELECT OrderFormNum FROM Cg_OrderFormMain WHERE OrderFormMainID = ?"), {order})
                  .toString()
                  .trimmed(),
              QString::number(order.toLongLong()));
        h.set(RnFieldPurType, QStringLiteral("普通采购"), QStringLiteral("01"));
        h.set(RnFieldMaker, managerName);
        // The first delivery brings 60 % of each line, the second the rest.
        for (ReceiptNoticeLine &l : d.lines) {
            const double ordered = l.cell(u"006").toDouble();
            // A line filled with 7 gives floor(4.2) = 4 in the first round and 7 - 4 = 3 in the
            // second.
            const double qty = n == 0 ? std::floor(ordered * 0.6) : ordered - std::floor(ordered * 0.6);
            const double price = l.cell(u"007").toDouble();
            l.setCell(u"006", QString::number(qty, 'f', 0));
            l.setCell(u"008", QString::number(qty * price, 'f', 2));
        }
        if (!store.save(d, SaveMode::New, {}))
            return;
        // The audit goes by the draft's id, which is 0 until the notice is saved, so it has to
        // follow a successful save.
        if (n == 0 && !store.audit(d.id))
            return;
    }
}

} // namespace ly
