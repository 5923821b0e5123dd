#pragma once
#include <QDate>
#include <QString>

namespace ly {

class Connection;

// Demo event types (visit, call, complaint, quotation follow-up) and a few
// events of the demo customers that have contacts, recorded by `recorder`
// in the days before `today` (after the customer demo data).
void addCustomerEventDemoData(Connection &conn, const QString &recorder, const QDate &today);

} // namespace ly
