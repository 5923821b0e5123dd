/*
 * Describes the opening close as two tabs that differ only in their captions, messages and the
 * kind number handed to the stored procedures. The base window gets this description at
 * construction; a tab's list callback reads its warehouses, and its act callback handles one
 * warehouse per call.
 */
#include "warehouse/closing/KF_FrmStartEnd.h"

#include "db/Connection.h"
#include "warehouse/closing/KF_FrmStartFinish.h"
#include "warehouse/closing/OpeningProcedures.h"

namespace ly {

namespace {

WarehouseBatchTab openingTab(int kind)
{
    WarehouseBatchTab t;
    const bool close = kind == 1;
    t.caption = close ? QStringLiteral("期初结帐") : QStringLiteral("恢复期初结帐");
    t.runCaption = close ? QStringLiteral("结帐") : QStringLiteral("恢复结帐");
    t.doneMessage = close ? QStringLiteral("结帐成功!") : QStringLiteral("恢复结帐成功!");
    t.failedMessage = close ? QStringLiteral("结帐失败,系统恢复到初始状态!")
                            : QStringLiteral("恢复结帐失败,系统恢复到初始状态!");
    // Both callbacks capture kind by value, since they outlive this call.
    t.list = [kind](Connection &conn, const LoginContext &ctx) {
        QVector<WarehouseEntry> entries;
        RecordSet rs = conn.callProc(QStringLiteral("KF_SP_InitWareHouse"), {ctx.Str_OperatorCode.trimmed(), kind});
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            entries.append({rs.trimmed(u"whcode"), rs.trimmed(u"whname")});
        return entries;
    };
    t.act = [kind](Connection &conn, const LoginContext &ctx, const QString &warehouse) {
        try {
            conn.callProc(QStringLiteral("KF_SP_StartCheck"), {warehouse, ctx.Str_OperatorName, kind});
        } catch (const OpeningRefusal &e) {
            // Only a refusal by the opening rules is rethrown as the template's own type, keeping
            // its message; other exceptions pass through unchanged.
            throw WarehouseActionRefused(e.message());
        }
    };
    return t;
}

} // namespace

WarehouseBatchActionDesign KF_FrmStartEnd::description()
{
    WarehouseBatchActionDesign d;
    d.name = QStringLiteral("KF_FrmStartEnd");
    d.caption = QStringLiteral("期初结帐");
    // The kind runs opposite to the tab index: tab 0 passes 1 to close, tab 1 passes 0 to undo.
    d.tabs = {openingTab(1), openingTab(0)};
    return d;
}

KF_FrmStartEnd::KF_FrmStartEnd(QWidget *parent) : CloseTabsWindow(description(), parent) {}

void registerOpeningCloseWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmStartEndKind, [] { return freshWindow<KF_FrmStartEnd>(); });
    // Hidden after its run and shown again as the same instance.
    registry.registerKind(KF_FrmStartFinishKind, [] { return new KF_FrmStartFinish; });
}

} // namespace ly
