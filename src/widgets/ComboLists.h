#pragma once
#include <QString>

class QComboBox;

namespace ly {

class Connection;

// Fills a drop-down list with the items of a list code of Xt_ComboList (the
// trimmed code; items trimmed, in item_index order), after one blank item " "
// when `blankFirst` is set, and shows the last item whose text equals
// `select` exactly, else the first item; an empty list shows nothing. A
// list the installation puts on file without one of its items throws
// SetUpRowMissing, the list left as it was; database errors reach the caller.
void FillComboList(Connection &conn, QComboBox &list, const QString &comboCode, const QString &select,
                   bool blankFirst);

// Fills a list with the twelve periods of a year, "2024.01" to "2024.12", and
// shows the given period (nothing when it is not 1 to 12).
void FillPeriodCombo(QComboBox &list, int year, int period);

// The text of a period as the list shows it: four-digit year, ".", two-digit period.
QString periodText(int year, int period);

} // namespace ly
