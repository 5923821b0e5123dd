#pragma once
#include <QDate>
#include <QString>

namespace ly {

class Connection;

// Demo road ladings from the demo suppliers, carried by the demo carriers
// (after the organisation, material and supplier demo data): one back and
// audited by `auditor`, one back and waiting for its audit, one still on the
// road. Entered by `clerk` around `today`.
void addRoadLadingDemoData(Connection &conn, const QString &clerk, const QString &auditor, const QDate &today);

} // namespace ly
