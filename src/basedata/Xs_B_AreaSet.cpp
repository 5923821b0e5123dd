/*
 * Supplies the area tree window with its table, captions and refusal texts, and adds one refusal
 * of its own to deletion. The constructor hands the whole description to the base window. When a
 * deletion is asked for, mayDelete() runs the base checks and then looks for customers that name
 * the area.
 */
#include "basedata/Xs_B_AreaSet.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"

namespace ly {

CodeTreeDescription Xs_B_AreaSet::description()
{
    CodeTreeDescription d;
    d.table = CodeTreeDescription::forTable(QStringLiteral("Xs_B_AreaSet"), QStringLiteral("Xs_AreaSet"),
                                            QStringLiteral("AreaCode"), QStringLiteral("AreaName"),
                                            QStringLiteral("地区"));
    d.table.caption = QStringLiteral("地区设置");
    d.table.reportTitle = QStringLiteral("地区设置");
    d.table.reportCode = QStringLiteral("Xs_AreaSet");
    d.table.rightEdit = QStringLiteral("Xs_B_AreaSetEdit");
    d.table.messages = {QStringLiteral("地区编码重复!"), QStringLiteral("地区名称重复!"),
                        QStringLiteral("该编码已经被使用,不能删除!"), QStringLiteral("出现未知情况,该编码不能被删除!")};
    d.schemeItem = QStringLiteral("Xs_AreaSet");
    d.rootText = QStringLiteral("地区设置");
    d.messages.invalidCode = QStringLiteral("非法编码方式!");
    d.messages.noParent = QStringLiteral("没有上级编码! ");
    d.messages.missingScheme = QStringLiteral("请先进行编码方案");
    return d;
}

// description() is static, so it can be called here while the base class is still to be
// constructed.
Xs_B_AreaSet::Xs_B_AreaSet(QWidget *parent) : CodeTreeWindow(description(), parent) {}

bool Xs_B_AreaSet::mayDelete()
{
    // A refusal by the base class ends the matter before the customer table is queried.
    if (!CodeTreeWindow::mayDelete())
        return false;
    // Only the area's own code: customers of its sub-areas were covered by
    // the sub-areas themselves.
    const bool used = Session::current()
                          .DataConnect()
                          .scalar(QStringLiteral("SELECT 1 FROM Gy_Customer WHERE AreaCode = ?"), {currentCode()})
                          .isValid();
    // The query selects the constant 1, so a valid value means a customer row was found.
    if (used) {
        ShowMsg(QStringLiteral("该地区已经被客户引用,不能删除!"), MsgOk, IconStop);
        return false;
    }
    return true;
}

} // namespace ly
