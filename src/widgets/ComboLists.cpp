#include "widgets/ComboLists.h"

#include "core/SetUpRows.h"
#include "db/Connection.h"

#include <QComboBox>

namespace ly {

void FillComboList(Connection &conn, QComboBox &list, const QString &comboCode, const QString &select,
                   bool blankFirst)
{
    const RecordSet rs = conn.query(
        QStringLiteral("SELECT item_content, item_index FROM Xt_ComboList WHERE combo_code = ? ORDER BY item_index"),
        {comboCode.trimmed()});
    // A list without one of its items would shift every item after it.
    if (!installedSetUpKeys(QStringLiteral("Xt_ComboList"), {comboCode}).isEmpty())
        requireWholeSetUp(QStringLiteral("Xt_ComboList"), comboCode, rs);
    list.clear();
    if (blankFirst)
        list.addItem(QStringLiteral(" "));
    for (int r = 0; r < rs.recordCount(); ++r)
        list.addItem(RecordSet::variantText(rs.at(r, 0)).trimmed());
    // From the last item back: of two equal items the later one is shown.
    for (int i = list.count() - 1; i >= 0; --i) {
        if (list.itemText(i).trimmed() == select) {
            list.setCurrentIndex(i);
            return;
        }
    }
    list.setCurrentIndex(list.count() > 0 ? 0 : -1);
}

QString periodText(int year, int period)
{
    return QStringLiteral("%1.%2").arg(year, 4, 10, QLatin1Char('0')).arg(period, 2, 10, QLatin1Char('0'));
}

void FillPeriodCombo(QComboBox &list, int year, int period)
{
    list.clear();
    for (int p = 1; p <= 12; ++p)
        list.addItem(periodText(year, p));
    list.setCurrentIndex(period >= 1 && period <= 12 ? period - 1 : -1);
}

} // namespace ly
