#pragma once
#include <QDate>

namespace ly {

class Connection;

// The demo's buyer writes back on the issued demo plan: one feedback note,
// dated `today`. Runs after the plan demo (and its split); adds the note only
// when the set has no note yet and an issued plan exists.
void addPlanFeedbackDemoData(Connection &conn, const QDate &today = QDate::currentDate());

} // namespace ly
