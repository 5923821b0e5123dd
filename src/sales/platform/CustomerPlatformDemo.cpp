/*
 * Adds one fixed demo customer together with one contact person, both under the same code. A
 * lookup by that code comes first and ends the function when the customer is there; otherwise both
 * inserts run within one transaction.
 */
#include "sales/platform/CustomerPlatformDemo.h"

#include "basedata/Contacts.h"
#include "db/Connection.h"

namespace ly {

void addCustomerPlatformDemoData(Connection &conn)
{
    const QString code = QStringLiteral("C090");
    if (conn.scalar(QStringLiteral("SELECT 1 FROM Gy_Customer WHERE CusCode = ?"), {code}).isValid())
        return;
    Transaction t(conn);
    conn.insertRow(QStringLiteral("Gy_Customer"), {{QStringLiteral("CusCode"), code},
                                                   {QStringLiteral("CusName"), QStringLiteral("杭州云帆智能硬件有限公司")},
                                                   {QStringLiteral("shiming"), QStringLiteral("云帆")},
                                                   {QStringLiteral("Address"), QStringLiteral("杭州市滨江区江南大道99号")},
                                                   {QStringLiteral("creditgrade"), QStringLiteral("C")},
                                                   {QStringLiteral("JianDangRen"), QStringLiteral("系统管理员")}});
    ContactFields contact;
    contact.linkmanName1 = QStringLiteral("陈静");
    contact.xingbie = QStringLiteral("女");
    contact.zhiwu = QStringLiteral("采购经理");
    contact.tel = QStringLiteral("0571-8866 1200");
    contact.E_mail = QStringLiteral("chenjing@yunfan.example");
    // The contact refers to the customer by its code, so the customer row goes in first. An
    // exception from either step skips the commit.
    ContactBook::add(conn, OwnerKind::Customer, code, contact);
    t.commit();
}

} // namespace ly
