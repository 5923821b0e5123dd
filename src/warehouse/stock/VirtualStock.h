#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

namespace ly {

class Connection;

// The virtual stock (Kf_Xnikucun): stock lines kept apart from the real
// stock, described to the grid and to workbooks by the column dictionary
// Xt_Grid_Kf tied to the layout "KF_MatList_Out_KC".

enum class VirtualFieldKind { Text, Number, Date };

// One dictionary column: a column of Kf_Xnikucun (spelt as the table has it),
// its kind and the layout column that shows it.
struct VirtualColumn {
    QString field{};    // e.g. "Mname"; "ID" is the key column
    VirtualFieldKind kind = VirtualFieldKind::Text;
    int colId = 0;
    QString colIndex{}; // the layout's column key ("001" ...)
    QString title{};    // the layout's ColTitle1, trimmed
    bool hidden = false;
    bool isKey() const { return field == QLatin1String("ID"); }
};

struct VirtualDictionary {
    // Every dictionary row tied to a layout column, in ColIndex order, whose
    // name is a column of Kf_Xnikucun.
    QVector<VirtualColumn> columns{};
    // Dictionary names that are no column of Kf_Xnikucun (left out).
    QStringList unknown{};

    // The shown columns in ColIndex order: the template's header and the
    // columns an imported sheet must carry.
    QVector<VirtualColumn> visible() const;
    const VirtualColumn *byField(const QString &field) const;
};

// The columns of Kf_Xnikucun a dictionary row may name (the table's own
// spelling), and the spelling of a name, compared without regard to case.
const QStringList &virtualStockColumns();
std::optional<QString> virtualStockColumn(const QString &name);

VirtualDictionary readVirtualDictionary(Connection &conn);
// Told once when the dictionary names a column the table does not have.
QString unknownDictionaryMessage(const QStringList &names);

// The lines whose warehouse name and model begin with the given texts (each
// only when not empty), ordered by model: every column by its field name.
struct VirtualLine {
    long long id = 0;
    QHash<QString, QString> values{}; // field -> text as the grid shows it
};
QVector<VirtualLine> queryVirtualLines(Connection &conn, const QString &whName, const QString &model);

// A cell's text as the column's kind stores it: a decimal for a number (an
// empty text is 0), a date and time for a date (an empty text is NULL), the
// text itself otherwise. Nothing when the text is no value of that kind.
std::optional<QVariant> virtualCellValue(VirtualFieldKind kind, const QString &text);
// How a stored value shows in the grid.
QString virtualCellText(VirtualFieldKind kind, const QVariant &value);

struct VirtualSaveResult {
    enum Kind { Updated, Inserted, Gone, Refused };
    Kind kind = Updated;
    long long id = 0;     // the line's id (new lines: the id they got)
    QString message{};    // Gone and Refused: what to tell
};

// Writes one grid line in one transaction: with an id, only the given changed
// cells by UPDATE (a line deleted meanwhile is Gone); without one, a new line
// that takes the next id of its family. `cells` maps field -> text.
VirtualSaveResult saveVirtualLine(Connection &conn, const VirtualDictionary &dict, long long id,
                                  const QHash<QString, QString> &cells);

// Deletes one line in a transaction; false when it was gone already.
bool deleteVirtualLine(Connection &conn, long long id);

QString virtualLineGoneMessage();

// --- import -----------------------------------------------------------------

enum class VirtualImportMode { Overwrite, Add };

// A workbook read once: the stock lines of its sheet "虚拟库存", one text per
// visible dictionary column, from row 2 down to the row before the first
// empty model cell. Each text is the cell as the spreadsheet shows it (a date
// as its format shows it, a boolean TRUE or FALSE); a date column's date,
// typed or a day number of the workbook's date system, is kept as the text
// of the date it stands for.
struct VirtualSheet {
    QVector<VirtualColumn> columns{};  // the visible dictionary columns, in sheet order
    QVector<int> rows{};               // the sheet row of each line
    QVector<QStringList> cells{};      // per line, per column, trimmed
};

// What reading a workbook came to: the sheet, or the message that ends the
// import (file kind, no sheet, a header that is no template, bad cells).
struct VirtualSheetRead {
    std::optional<VirtualSheet> sheet{};
    QString failure{};
    int icon = 3; // exclamation for the import's own failures
};
VirtualSheetRead readVirtualSheet(const QString &path, const VirtualDictionary &dict);

struct VirtualImportResult {
    int written = 0;
    QStringList refused{}; // "第r行:" + cause
    bool ok() const { return refused.isEmpty(); }
    QString message() const;
};

// Writes the lines in one transaction: in overwrite mode first deletes the
// lines whose key column holds a value of the imported lines (no key column:
// nothing deleted). The column titled "更新者" gets the operator's name.
// Either every line is written or none: refused lines roll all back and are
// named in the result.
VirtualImportResult importVirtualSheet(Connection &conn, const VirtualSheet &sheet, VirtualImportMode mode,
                                       const QString &keyField, const QString &operatorName);

// The titles the import dialog offers as overwrite keys: visible dictionary
// columns other than the id.
QStringList virtualImportKeyTitles(const VirtualDictionary &dict);

// Writes the template: the titles of the visible dictionary columns into row
// 1 of the sheet "虚拟库存" of the template workbook, saved as `target`.
void writeVirtualTemplate(const QString &templatePath, const QString &target, const VirtualDictionary &dict);

// Copies the dictionary's ColID from the layout rows with the same
// FieldsName (after the layout's column order was saved).
void relinkDictionaryColumns(Connection &conn);

} // namespace ly
