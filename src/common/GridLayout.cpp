/*
 * Finds the columns of a grid layout by key or position and maps them onto the fields of a record
 * set. A key that is not found gives an empty optional, and a read outside the layout gives a
 * blank column. Write access outside the layout throws instead, so that a change can't disappear
 * into a column that belongs to no grid.
 */
#include "common/GridLayout.h"

#include "common/Session.h"

#include <QToolBar>

namespace ly {

std::optional<int> GridLayout::FindGridCol(QStringView key, int lastCol) const
{
    // A negative lastCol searches the whole layout, and one past the end is cut back. If LastCol()
    // is 5, both -1 and 9 search columns 0 to 5, while 3 searches 0 to 3.
    const int last = lastCol < 0 ? LastCol() : std::min(lastCol, LastCol());
    // Only the stored key is trimmed, and case counts. If two columns share a key, the leftmost
    // wins.
    for (int c = 0; c <= last; ++c)
        if (QStringView(Columns.at(c).Texts.ColIndex).trimmed() == key)
            return c;
    return std::nullopt;
}

const GridColumn &GridLayout::col(int c) const
{
    // Static because the caller receives a reference, which must outlive this call.
    static const GridColumn empty;
    return c >= 0 && c < Columns.size() ? Columns.at(c) : empty;
}

GridColumn &GridLayout::col(int c)
{
    if (c < 0 || c >= Columns.size())
        throw std::out_of_range("grid column outside the layout " + GridCode.toStdString());
    return Columns[c];
}

GridFieldMap GridLayout::fieldMap(const RecordSet &rs) const
{
    GridFieldMap m;
    for (int c = 0; c < Columns.size(); ++c) {
        // Columns without a field name stay unbound. The map stores positions, so it must be built
        // again when the columns or the query's fields change order.
        const QString &name = Columns.at(c).Texts.FieldsName;
        if (!name.isEmpty())
            m.bind(c, rs.fieldIndex(name));
    }
    return m;
}

std::optional<int> FindGridCol(QStringView key, const GridLayout &layout, int lastCol)
{
    return layout.FindGridCol(key, lastCol);
}

} // namespace ly

// Bodies that follow in the next commits.
namespace ly {
namespace {
// Being noreturn, it lets the functions below that have a result type end in this call without a
// return statement.
[[noreturn]] void pending(const char *what) { throw std::logic_error(std::string(what) + " is not built yet"); }
}
bool LoadGridFormat(Grid &, const QString &, GridLayout &) { pending("LoadGridFormat"); }
bool LoadGridFormat(Connection &, const AccountSetParams &, Grid &, const QString &, GridLayout &) { pending("LoadGridFormat"); }
QString gridColumnFormat(bool, int, int, int, const AccountSetParams &) { pending("gridColumnFormat"); }
bool SaveGridFormat(Grid &, const QString &, const GridLayout &) { pending("SaveGridFormat"); }
bool SaveGridFormat(Connection &, Grid &, const QString &, const GridLayout &) { pending("SaveGridFormat"); }
bool RestoreGridFormat(Grid &, const QString &, const GridLayout &) { pending("RestoreGridFormat"); }
bool RestoreGridFormat(Connection &, Grid &, const QString &, const GridLayout &) { pending("RestoreGridFormat"); }
void ShowGridColumnDialog(Grid &, const QString &, const GridLayout &) { pending("ShowGridColumnDialog"); }
void ApplyGridColumnSettings(Grid &, const QString &, const GridLayout &) { pending("ApplyGridColumnSettings"); }
void ApplyGridColumnSettings(Connection &, Grid &, const QString &, const GridLayout &) { pending("ApplyGridColumnSettings"); }
bool MoveGridColInfo(int &, int &, GridLayout &) { pending("MoveGridColInfo"); }
void FollowGridColumnMoves(Grid &, GridLayout &) { pending("FollowGridColumnMoves"); }
QToolBar *makeGridFormatToolbar(Grid *, const QString &, const GridLayout *, GridFormatButtons, QWidget *) { pending("makeGridFormatToolbar"); }
} // namespace ly
