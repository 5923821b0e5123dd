/*
 * Fills or empties the two dependent cells of a row according to whether its keyed cell now holds
 * text, finding each column through its layout key.
 */
#include "sales/platform/PlatformStamp.h"

#include "core/BusinessClock.h"
#include "core/Session.h"
#include "widgets/Grid.h"
#include "widgets/GridLayout.h"

namespace ly {

namespace {

const QString kStampedKey = QStringLiteral("023");
const QString kStamperKey = QStringLiteral("022");
const QString kStampTimeKey = QStringLiteral("024");

} // namespace

QString stampTimeText(const QDateTime &at) { return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

void stampEditedRow(Grid &grid, const GridLayout &layout, int row, int col)
{
    // The row is tested first, so the column is looked up only for a data row.
    if (row < grid.FixedRows() || row >= grid.Rows() || layout.col(col).Texts.ColIndex != kStampedKey)
        return;
    // A cell holding only blanks counts as emptied and clears both others.
    const bool stamped = !grid.TextMatrix(row, col).trimmed().isEmpty();
    const auto put = [&](const QString &key, const QString &text) {
        if (const int c = layout.ColOf(key); c >= 0)
            grid.setTextMatrix(row, c, stamped ? text : QString());
    };
    put(kStamperKey, Session::current().ctx.Str_OperatorName);
    put(kStampTimeKey, stampTimeText(BusinessClock::workstationNow()));
}

} // namespace ly
