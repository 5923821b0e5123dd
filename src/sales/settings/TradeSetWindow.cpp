/*
 * Describes the trade table as a code tree and adds a check before deleting. The description
 * carries the table, the coding scheme item, the root text and the messages that CodeTreeWindow is
 * built with. A delete has to pass the base class's check and then a lookup for customers that
 * name the trade.
 */
#include "sales/settings/TradeSetWindow.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"

namespace ly {

CodeTreeDescription Xs_B_TradeSet::description()
{
    CodeTreeDescription d;
    d.table = CodeTreeDescription::forTable(QStringLiteral("Xs_B_TradeSet"), QStringLiteral("Xs_TradeSet"),
                                            QStringLiteral("TradeCode"), QStringLiteral("TradeName"),
                                            QStringLiteral("行业"));
    d.table.caption = d.table.reportTitle = QStringLiteral("行业设置");
    d.table.reportCode = QStringLiteral("Xs_TradeSet");
    d.table.rightEdit = kRightTradeSetEdit;
    // Filled by position: duplicate code, duplicate name, code in use, unknown failure. Reordering
    // them would show the wrong text.
    d.table.messages = {QStringLiteral("行业编码重复!"), QStringLiteral("行业名称重复!"),
                        QStringLiteral("该编码已经被使用,不能删除!"), QStringLiteral("出现未知情况,该编码不能被删除!")};
    d.schemeItem = QStringLiteral("Xs_TradeSet");
    d.rootText = QStringLiteral("行业设置");
    d.messages.invalidCode = QStringLiteral("非法编码方式!");
    d.messages.noParent = QStringLiteral("没有上级编码!");
    d.messages.missingScheme = QStringLiteral("请先进行编码方案");
    return d;
}

Xs_B_TradeSet::Xs_B_TradeSet(QWidget *parent) : CodeTreeWindow(description(), parent) {}

bool Xs_B_TradeSet::mayDelete()
{
    // A refusal by the base ends the matter before the customer table is queried.
    if (!CodeTreeWindow::mayDelete())
        return false;
    // Said before the delete for its own words; a customer given the trade
    // meanwhile is still refused by the reference inside the delete.
    const bool used = Session::current()
                          .DataConnect()
                          .scalar(QStringLiteral("SELECT 1 FROM Gy_Customer WHERE TradeCode = ?"), {currentCode()})
                          .isValid();
    // The query selects a constant, so this asks whether a row matched, whatever the customer
    // holds.
    if (used) {
        ShowMsg(QStringLiteral("该行业已经被客户引用,不能删除!"), MsgOk, IconStop);
        return false;
    }
    return true;
}

void registerTradeSetWindow(WindowRegistry &registry)
{
    registry.registerKind(Xs_B_TradeSetKind, [] { return freshWindow<Xs_B_TradeSet>(); });
}

} // namespace ly
