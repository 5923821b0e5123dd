/*
 * Fills the event type and customer event tables with sample rows, and can be run again on a
 * database that already holds them. Types are checked one by one by their code, while events are
 * added only to an empty event table. Events go through CustomerEventStore, so the samples meet
 * the same rules as typed entries.
 */
#include "sales/platform/CustomerEventDemo.h"

#include "db/Connection.h"
#include "sales/platform/CustomerEvents.h"

#include <stdexcept>

namespace ly {

void addCustomerEventDemoData(Connection &conn, const QString &recorder, const QDate &today)
{
    const struct {
        const char *code, *name, *remark;
    } types[] = {
        {"01", "客户拜访", "上门拜访客户"},
        {"02", "电话沟通", ""},
        {"03", "客户投诉", "质量或交期投诉"},
        {"04", "报价跟进", "报价后的跟进"},
    };
    // A type whose code is already there is left as it stands, so a changed name or remark
    // survives another run.
    for (const auto &t : types)
        if (!conn.scalar(QStringLiteral("SELECT 1 FROM Gy_ShiJianLeiXing WHERE ShiJianCode = ?"),
                         {QString::fromLatin1(t.code)})
                 .isValid())
            conn.insertRow(QStringLiteral("Gy_ShiJianLeiXing"), {{QStringLiteral("ShiJianCode"), QString::fromLatin1(t.code)},
                                                                  {QStringLiteral("ShiJianName"), QString::fromUtf8(t.name)},
                                                                  {QStringLiteral("baizhu"), QString::fromUtf8(t.remark)}});

    // One event of whatever origin ends the run here; otherwise each run would add the samples
    // again under new ids.
    if (conn.scalar(QStringLiteral("SELECT 1 FROM Xs_Sjgz")).isValid())
        return;
    const struct {
        int daysAgo;
        const char *type, *customer, *start, *end, *contact, *content, *tel, *mail;
    } events[] = {
        {5, "01", "C001", "09:30", "11:00", "陈志强", "拜访采购部,介绍新到的电源管理芯片,客户要求下周报价", "0755-83216601",
         "chenzq@hqdz.com.cn"},
        {3, "04", "C001", "14:00", "14:20", "林晓敏", "跟进报价单,客户希望价格再降3%", "0755-83216602", "linxm@hqdz.com.cn"},
        {2, "02", "C004", "10:00", "10:15", "周雨", "确认样品到货时间", "0512-62881234", "zhouyu@mchip.cn"},
        {1, "03", "C005", "16:00", "16:40", "吴海涛", "上批货物包装破损,已安排补发", "021-50801234", "wuht@lctel.com"},
    };
    for (const auto &e : events) {
        const QString customer = QString::fromLatin1(e.customer);
        // add would refuse an unknown customer and the throw below would end the run, so a missing
        // one is passed over.
        if (!conn.scalar(QStringLiteral("SELECT 1 FROM Gy_Customer WHERE CusCode = ?"), {customer}).isValid())
            continue;
        // With today at 10 March, daysAgo 5 gives 5 March, handed over as ISO text because an
        // entry holds its date as typed.
        const CustomerEventOutcome o = CustomerEventStore::add(
            conn, {.dateText = today.addDays(-e.daysAgo).toString(Qt::ISODate),
                   .typeCode = QString::fromLatin1(e.type),
                   .startTime = QString::fromLatin1(e.start),
                   .endTime = QString::fromLatin1(e.end),
                   .customerCode = customer,
                   .contact = QString::fromUtf8(e.contact),
                   .content = QString::fromUtf8(e.content),
                   .recorder = recorder,
                   .tel = QString::fromLatin1(e.tel),
                   .email = QString::fromLatin1(e.mail)});
        if (!o)
            throw std::runtime_error(("customer event demo: " + o.message).toStdString());
    }
}

} // namespace ly
