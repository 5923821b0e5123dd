/*
 * Moves virtual stock lines between the table Kf_Xnikucun, an editable grid and an Excel workbook.
 * The dictionary read from the database decides which columns appear and in what order, but each
 * name must pass a fixed column list before it can become part of an SQL text. Cell texts go
 * through one pair of converters, virtualCellValue and virtualCellText, so typed and imported
 * values are judged alike. An import runs in two steps: readVirtualSheet checks the workbook
 * without touching the database, then importVirtualSheet writes all its lines or none. Ids come
 * from the numbering family below, for single lines and imports alike.
 */
#include "warehouse/stock/VirtualStock.h"

#include "core/DocumentFailure.h"
#include "core/Numbering.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Decimal.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"
#include "print/XlsxWorkbook.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstring>

namespace ly {

namespace {

// Selects the grid's layout rows both for reading the dictionary and for relinking it, so the two
// work on the same layout.
const QString kGridCode = QStringLiteral("KF_MatList_Out_KC");
const QString kSheetName = QStringLiteral("虚拟库存");
const QString kIdFamily = QStringLiteral("2001"); // Gy_BillNumber row of Kf_Xnikucun's ids

// A type code without a case of its own becomes Text, the kind that accepts whatever is typed.
VirtualFieldKind kindOf(int fieldsType)
{
    switch (fieldsType) {
    case 2: return VirtualFieldKind::Number;
    case 3: return VirtualFieldKind::Date;
    default: return VirtualFieldKind::Text;
    }
}

// A spreadsheet's day number in the date system of the workbook it came
// from; one typed into the grid counts in the default system.
std::optional<QDateTime> fromSerial(const QString &text, XlsxDateSystem system)
{
    bool ok = false;
    const double serial = text.toDouble(&ok);
    return ok ? xlsxSerialDateTime(serial, system) : std::nullopt;
}

// Whether `text` holds every separator of `format` as often as the format
// does: a format that cannot match is not tried. Each try builds dates in
// local time, which asks the system's time zone every time, and a stock list
// of many thousand lines has a date in every line.
bool mayMatch(const QString &text, const char *format)
{
    // The format's letters for date parts are skipped; everything else, the T included, counts as
    // a separator. "yyyy-MM-dd HH:mm" needs two dashes, a space and a colon, so "2024-01-05" is
    // turned away for lack of a space. Surplus separators pass here and are left to the real
    // parse.
    for (const char *c = format; *c; ++c) {
        if (std::strchr("yMdHms", *c))
            continue;
        qsizetype needed = 0;
        for (const char *o = format; *o; ++o)
            needed += *o == *c;
        if (text.count(QLatin1Char(*c)) < needed)
            return false;
    }
    return true;
}

// Tries date with time, then date alone, then a day number; the first valid reading wins.
// "2024/3/5" has no colon, so the first list drops out and "yyyy/M/d" gives midnight of that day.
// "45000" has no separator, so it reaches the day number branch.
std::optional<QDateTime> parseDateTime(const QString &text)
{
    static const char *formats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd H:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd H:mm",
                                    "yyyy-M-d H:mm:ss", "yyyy-M-d H:mm", "yyyy/M/d H:mm:ss", "yyyy/M/d H:mm",
                                    "yyyy-MM-ddTHH:mm:ss"};
    for (const char *f : formats) {
        if (!mayMatch(text, f))
            continue;
        const QDateTime dt = QDateTime::fromString(text, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
    }
    // Dates without a time get midnight, which virtualCellText prints as the bare date again, so
    // such a value survives the round trip through a cell.
    static const char *dateFormats[] = {"yyyy-MM-dd", "yyyy-M-d", "yyyy/M/d", "yyyy.M.d"};
    for (const char *f : dateFormats) {
        if (!mayMatch(text, f))
            continue;
        const QDate d = QDate::fromString(text, QString::fromLatin1(f));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    if (auto serial = fromSerial(text, XlsxDateSystem::From1900))
        return serial;
    return std::nullopt;
}

// Reserves `count` ids of the family; returns the first.
long long reserveIds(Connection &conn, int count) { return NextBillIds(conn, kIdFamily, count); }

} // namespace

// The only names that may enter an SQL text as columns. The list is static, so the returned
// reference stays valid.
const QStringList &virtualStockColumns()
{
    static const QStringList names{
        QStringLiteral("ID"),        QStringLiteral("Mname"),    QStringLiteral("pinpai"),
        QStringLiteral("batch"),     QStringLiteral("fengzhuang"), QStringLiteral("baozhuang"),
        QStringLiteral("whname"),    QStringLiteral("endquan"),  QStringLiteral("ztendquan"),
        QStringLiteral("beizhu"),    QStringLiteral("gengxin"),  QStringLiteral("gengxinDate")};
    return names;
}

// Returns the list's own spelling, not the caller's: " MNAME " yields "Mname". Callers that build
// SQL must use the returned name.
std::optional<QString> virtualStockColumn(const QString &name)
{
    const QString n = name.trimmed();
    for (const QString &c : virtualStockColumns())
        if (c.compare(n, Qt::CaseInsensitive) == 0)
            return c;
    return std::nullopt;
}

// The position in this list is the sheet column: entry n stands in column n + 1, both when the
// template is written and when a workbook is read.
QVector<VirtualColumn> VirtualDictionary::visible() const
{
    QVector<VirtualColumn> out;
    for (const VirtualColumn &c : columns)
        if (!c.hidden)
            out << c;
    return out;
}

// The pointer leads into the columns list, so it must not be kept once that list changes or the
// dictionary is gone.
const VirtualColumn *VirtualDictionary::byField(const QString &field) const
{
    for (const VirtualColumn &c : columns)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The inner join drops an entry that lacks its partner in the other table, so a field shows up
// only while its ColID points at a layout row of this grid.
VirtualDictionary readVirtualDictionary(Connection &conn)
{
    const RecordSet rs = conn.query(
        QStringLiteral("SELECT k.FieldsName, k.FieldsType, g.ColId, g.ColIndex, g.ColTitle1, g.ColHidden "
                       "FROM Xt_Grid_Kf k JOIN Xt_Grid g ON g.ColId = k.ColID "
                       "WHERE g.Grid_Code = ? AND g.ColId > 0 ORDER BY g.ColIndex"),
        {kGridCode});
    VirtualDictionary dict;
    for (int r = 0; r < rs.recordCount(); ++r) {
        const QString name = rs.text(r, 0).trimmed();
        const std::optional<QString> field = virtualStockColumn(name);
        if (!field) {
            // An unknown name doesn't stop the reading; it is collected so that the operator can
            // be told through unknownDictionaryMessage.
            dict.unknown << name;
            continue;
        }
        VirtualColumn c;
        c.field = *field;
        c.kind = kindOf(int(rs.toInt64(r, 1)));
        c.colId = int(rs.toInt64(r, 2));
        c.colIndex = rs.text(r, 3).trimmed();
        c.title = rs.text(r, 4).trimmed();
        c.hidden = rs.toInt64(r, 5) != 0;
        dict.columns << c;
    }
    return dict;
}

// Doesn't test for an empty list, which would give the opening words alone; ask for the message
// only when there are names.
QString unknownDictionaryMessage(const QStringList &names)
{
    return QStringLiteral("虚拟库存表中没有以下列,已略过:") + names.join(QStringLiteral(","));
}

// A blank warehouse or model adds no condition, so with both blank every line is returned.
QVector<VirtualLine> queryVirtualLines(Connection &conn, const QString &whName, const QString &model)
{
    const Dialect &d = conn.dialect();
    // The condition that is always true lets each filter start with AND. Every filter adds its
    // argument together with its clause, which keeps the arguments in the order of the marks.
    QString sql = QStringLiteral("SELECT * FROM Kf_Xnikucun WHERE 1 = 1");
    QVariantList args;
    if (!whName.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND ") + d.likeClause(QStringLiteral("whname"));
        args << Dialect::likePrefix(whName.trimmed());
    }
    if (!model.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND ") + d.likeClause(QStringLiteral("Mname"));
        args << Dialect::likePrefix(model.trimmed());
    }
    // The ID settles the order among lines of the same model, so repeated queries list them alike.
    sql += QStringLiteral(" ORDER BY Mname, ID");
    const RecordSet rs = conn.query(sql, args);
    // These three lists run in parallel: index k means the same column in each. A column absent
    // from the result is skipped in all three, and the lines then have no entry for it.
    QVector<int> cols;
    QVector<QString> names;
    QVector<VirtualFieldKind> kinds;
    for (const QString &c : virtualStockColumns()) {
        const int i = rs.fieldIndex(c);
        if (i < 0)
            continue;
        cols << i;
        names << c;
        // The kinds are fixed by name here, independent of the dictionary. Only Date changes how a
        // value is fetched below; the others are taken as trimmed text.
        kinds << (c == QLatin1String("endquan") || c == QLatin1String("ztendquan") || c == QLatin1String("ID")
                      ? VirtualFieldKind::Number
                  : c == QLatin1String("gengxinDate") ? VirtualFieldKind::Date
                                                      : VirtualFieldKind::Text);
    }
    const int idCol = rs.fieldIndex(u"ID");
    QVector<VirtualLine> lines;
    lines.reserve(rs.recordCount());
    for (int r = 0; r < rs.recordCount(); ++r) {
        VirtualLine line;
        line.id = rs.toInt64(r, idCol);
        for (int k = 0; k < cols.size(); ++k)
            line.values.insert(names[k], kinds[k] == VirtualFieldKind::Date
                                             ? virtualCellText(kinds[k], rs.isNull(r, cols[k]) ? QVariant()
                                                                                               : QVariant(rs.dateTime(r, cols[k])))
                                             : rs.text(r, cols[k]).trimmed());
        lines << line;
    }
    return lines;
}

// An empty optional means the text is refused, while an optional holding an invalid QVariant means
// a null to be stored. Empty text thus gives 0 for a number, null for a date and an empty text for
// Text; "abc" is refused as a number or a date.
std::optional<QVariant> virtualCellValue(VirtualFieldKind kind, const QString &text)
{
    const QString t = text.trimmed();
    switch (kind) {
    case VirtualFieldKind::Number: {
        if (t.isEmpty())
            return QVariant::fromValue(Decimal(0));
        const std::optional<Decimal> d = Decimal::parse(t);
        if (!d)
            return std::nullopt;
        return QVariant::fromValue(*d);
    }
    case VirtualFieldKind::Date: {
        if (t.isEmpty())
            return QVariant();
        const std::optional<QDateTime> dt = parseDateTime(t);
        if (!dt)
            return std::nullopt;
        return QVariant(*dt);
    }
    case VirtualFieldKind::Text:
        return QVariant(t);
    }
    return std::nullopt;
}

// The counterpart of virtualCellValue. 2024-03-05 at midnight shows as "2024-03-05", at 14:30 as
// "2024-03-05 14:30:00"; parseDateTime reads both forms. Null gives an empty text, and a value
// that is no date keeps its own text.
QString virtualCellText(VirtualFieldKind kind, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (kind == VirtualFieldKind::Date) {
        const QDateTime dt = RecordSet::variantDateTime(value);
        if (!dt.isValid())
            return RecordSet::variantText(value).trimmed();
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (kind == VirtualFieldKind::Number)
        return RecordSet::variantDecimal(value).toString();
    return RecordSet::variantText(value).trimmed();
}

// An id above 0 updates that line, any other inserts a new one. All cells are converted before the
// transaction opens, so a refused cell leaves the database untouched.
VirtualSaveResult saveVirtualLine(Connection &conn, const VirtualDictionary &dict, long long id,
                                  const QHash<QString, QString> &cells)
{
    QStringList columns;
    QVariantList values;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        const VirtualColumn *c = dict.byField(it.key());
        // Fields the dictionary doesn't know and the key are passed over without an error; the id
        // parameter alone names the line.
        if (!c || c->isKey())
            continue;
        const std::optional<QVariant> v = virtualCellValue(c->kind, it.value());
        if (!v)
            return {VirtualSaveResult::Refused, id,
                    QStringLiteral("\"") + c->title + QStringLiteral("\"列的数据类型不匹配!")};
        columns << c->field; // spelt by the fixed list, never by data
        values << *v;
    }
    Transaction t(conn);
    if (id > 0) {
        // With nothing to set, the UPDATE would have an empty SET list, so the line is only
        // checked for existence.
        if (columns.isEmpty()) {
            const bool exists = conn.scalar(QStringLiteral("SELECT 1 FROM Kf_Xnikucun WHERE ID = ?"), {id}).isValid();
            t.commit();
            return exists ? VirtualSaveResult{VirtualSaveResult::Updated, id, {}}
                          : VirtualSaveResult{VirtualSaveResult::Gone, id, virtualLineGoneMessage()};
        }
        QStringList sets;
        for (const QString &c : columns)
            sets << c + QStringLiteral(" = ?");
        // The id is appended last because its mark stands in the WHERE clause, after those of the
        // SET list.
        const long long n = conn.execute(QStringLiteral("UPDATE Kf_Xnikucun SET ") + sets.join(QStringLiteral(", ")) +
                                             QStringLiteral(" WHERE ID = ?"),
                                         values + QVariantList{id});
        t.commit();
        // No row touched is taken to mean that the line was deleted meanwhile, and the result
        // carries the message for it.
        if (n == 0)
            return {VirtualSaveResult::Gone, id, virtualLineGoneMessage()};
        return {VirtualSaveResult::Updated, id, {}};
    }
    // The id is reserved inside the transaction that inserts the line.
    const long long newId = reserveIds(conn, 1);
    // One mark more than there are columns, for the ID: three columns make four marks. With no
    // columns the statement inserts the ID alone.
    QStringList marks(columns.size() + 1, QStringLiteral("?"));
    conn.execute(QStringLiteral("INSERT INTO Kf_Xnikucun (ID") +
                     (columns.isEmpty() ? QString() : QStringLiteral(", ") + columns.join(QStringLiteral(", "))) +
                     QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                 QVariantList{newId} + values);
    t.commit();
    return {VirtualSaveResult::Inserted, newId, {}};
}

// False means that no line with this id was there, for instance because another user had already
// deleted it.
bool deleteVirtualLine(Connection &conn, long long id)
{
    Transaction t(conn);
    const long long n = conn.execute(QStringLiteral("DELETE FROM Kf_Xnikucun WHERE ID = ?"), {id});
    t.commit();
    return n > 0;
}

QString virtualLineGoneMessage()
{
    return QStringLiteral("该记录已被其他用户删除!");
}

// --- import -----------------------------------------------------------------

VirtualSheetRead readVirtualSheet(const QString &path, const VirtualDictionary &dict)
{
    // Either failure or sheet is filled, never both: each early return leaves the sheet unset, and
    // the sheet is handed over only after every cell has passed.
    VirtualSheetRead out;
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0) {
        out.failure = QStringLiteral("请选择.xlsx格式的Excel文件!");
        return out;
    }
    std::unique_ptr<XlsxWorkbook> book;
    try {
        book = XlsxWorkbook::open(path);
    } catch (const XlsxError &e) {
        out.failure = e.message();
        return out;
    }
    XlsxSheet *sheet = book->sheet(kSheetName);
    if (!sheet) {
        out.failure = QStringLiteral("工作簿中没有工作表\"虚拟库存\"!");
        return out;
    }
    const QVector<VirtualColumn> cols = dict.visible();
    // The titles must match the visible columns place by place, since the cells below are assigned
    // by position alone. Columns further right are not looked at.
    for (int n = 0; n < cols.size(); ++n)
        if (sheet->shownText(1, n + 1).trimmed() != cols[n].title) {
            out.failure = QStringLiteral("模板错误");
            return out;
        }
    // Counted from 1 like the sheet's columns, so 0 can mean "not found". The model column is
    // required because it marks where the lines end.
    int modelCol = 0;
    for (int n = 0; n < cols.size(); ++n)
        if (cols[n].title == QStringLiteral("型号")) {
            modelCol = n + 1;
            break;
        }
    if (modelCol == 0) {
        out.failure = QStringLiteral("模板错误");
        return out;
    }
    VirtualSheet s;
    s.columns = cols;
    QString errors;
    const int last = sheet->lastRow();
    // Row 1 holds the titles. The first row without a model ends the list: with row 6 blank there,
    // rows 2 to 5 are read and row 7 is ignored even if filled.
    for (int r = 2; r <= last; ++r) {
        if (sheet->shownText(r, modelCol).trimmed().isEmpty())
            break;
        QStringList line;
        line.reserve(cols.size());
        for (int i = 0; i < cols.size(); ++i) {
            QString v = sheet->shownText(r, i + 1).trimmed();
            if (cols[i].kind == VirtualFieldKind::Date && !v.isEmpty()) {
                // A day number, a number cell or one typed as text, counts in
                // the workbook's own date system: the line keeps the date it
                // stands for, as a date's text.
                std::optional<QDateTime> at = sheet->dateTime(r, i + 1);
                // Only a cell that isn't numeric is tried again by its text, so a day number typed
                // as text is still understood.
                if (!at && !sheet->isNumber(r, i + 1))
                    at = fromSerial(v, book->dateSystem());
                if (at)
                    v = virtualCellText(VirtualFieldKind::Date, QVariant(*at));
            }
            line << v;
            // Empty cells are accepted; at import they become 0 in a number column and null in a
            // date column.
            if (v.isEmpty() || cols[i].kind == VirtualFieldKind::Text)
                continue;
            // The same conversion runs again in lineValues, so what passes here can be converted
            // there.
            if (virtualCellValue(cols[i].kind, v))
                continue;
            // Errors are gathered over the whole sheet, so the operator sees every bad cell at
            // once.
            errors += QStringLiteral("\n\r第") + QString::number(r) + QStringLiteral("行,第") + QString::number(i + 1) +
                      (cols[i].kind == VirtualFieldKind::Number
                           ? QStringLiteral("列(数字类型)的数据不能为空或数据类型不匹配        ")
                           : QStringLiteral("列(日期类型)的数据不能为空或数据类型不匹配        "));
        }
        // Keeps the row number in the workbook beside the cells, index by index, so that a refused
        // line can be named as the operator sees it.
        s.rows << r;
        s.cells << line;
    }
    if (!errors.trimmed().isEmpty()) {
        out.failure = errors.trimmed();
        return out;
    }
    out.sheet = std::move(s);
    return out;
}

QString VirtualImportResult::message() const
{
    if (ok())
        return QStringLiteral("数据成功导入");
    return QStringLiteral("以下 ") + QString::number(refused.size()) + QStringLiteral(" 行数据不能导入,本次导入已全部取消:\n") +
           refused.join(QLatin1Char('\n'));
}

namespace {

// The three lists share one index, and the fields' order is also the order of the INSERT's marks
// after the ID.
struct PreparedImport {
    QStringList fields;        // columns written, by the fixed list
    QVector<int> sheetCols;    // sheet column of each field (-1: the operator's name)
    QVector<VirtualFieldKind> kinds;
};

PreparedImport prepareImport(const VirtualSheet &sheet)
{
    PreparedImport p;
    for (int i = 0; i < sheet.columns.size(); ++i) {
        const VirtualColumn &c = sheet.columns[i];
        // The sheet's own ids are not used; every imported line gets a newly reserved one.
        if (c.isKey())
            continue;
        p.fields << c.field;
        p.kinds << c.kind;
        // The column titled 更新者 ignores the sheet's cell and takes the name of the operator who
        // imports.
        p.sheetCols << (c.title == QStringLiteral("更新者") ? -1 : i);
    }
    return p;
}

// Gives the values in the order of p.fields without the ID, which the caller puts in front.
QVariantList lineValues(const PreparedImport &p, const QStringList &cells, const QString &operatorName)
{
    QVariantList values;
    values.reserve(p.fields.size() + 1);
    for (int k = 0; k < p.fields.size(); ++k) {
        if (p.sheetCols[k] < 0) {
            values << operatorName.trimmed();
            continue;
        }
        values << virtualCellValue(p.kinds[k], cells[p.sheetCols[k]]).value_or(QVariant());
    }
    return values;
}

// Clears the stored lines whose key column equals a value in the sheet. The ID column is not
// accepted as a key, and if the field isn't among the sheet's columns nothing is deleted.
void deleteByKey(Connection &conn, const VirtualSheet &sheet, const QString &keyField)
{
    int keyCol = -1;
    for (int i = 0; i < sheet.columns.size(); ++i)
        if (sheet.columns[i].field.compare(keyField, Qt::CaseInsensitive) == 0 && !sheet.columns[i].isKey())
            keyCol = i;
    if (keyCol < 0)
        return;
    const VirtualColumn &c = sheet.columns[keyCol];
    QSet<QString> seen;
    const QString sql = QStringLiteral("DELETE FROM Kf_Xnikucun WHERE ") + c.field + QStringLiteral(" = ?");
    for (const QStringList &line : sheet.cells) {
        const QString v = line[keyCol];
        // Each distinct text is deleted once: 500 lines sharing two brands cost two statements.
        if (seen.contains(v))
            continue;
        seen.insert(v);
        const std::optional<QVariant> value = virtualCellValue(c.kind, v);
        // An SQL comparison with null matches no row, so a null value is skipped.
        if (!value || value->isNull())
            continue;
        conn.execute(sql, {*value});
    }
}

} // namespace

// The first pass inserts plainly and stops at the first error; only then does a second pass go
// line by line to find the refused ones. keyField is a field name, not one of the titles from
// virtualImportKeyTitles.
VirtualImportResult importVirtualSheet(Connection &conn, const VirtualSheet &sheet, VirtualImportMode mode,
                                       const QString &keyField, const QString &operatorName)
{
    const PreparedImport p = prepareImport(sheet);
    QStringList marks(p.fields.size() + 1, QStringLiteral("?"));
    const QString insert = QStringLiteral("INSERT INTO Kf_Xnikucun (ID") +
                           (p.fields.isEmpty() ? QString() : QStringLiteral(", ") + p.fields.join(QStringLiteral(", "))) +
                           QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    VirtualImportResult result;
    const auto run = [&](bool diagnose) {
        Transaction t(conn);
        // The clearing must come before the inserts; afterwards it would remove the lines just
        // imported. It shares their transaction, so a cancelled import brings the old lines back.
        if (mode == VirtualImportMode::Overwrite && !keyField.isEmpty())
            deleteByKey(conn, sheet, keyField);
        // One block of ids serves the whole sheet: with 501 as the first, three lines get 501, 502
        // and 503. An empty sheet reserves none.
        long long id = sheet.cells.isEmpty() ? 0 : reserveIds(conn, int(sheet.cells.size()));
        for (int i = 0; i < sheet.cells.size(); ++i, ++id) {
            const QVariantList values = QVariantList{id} + lineValues(p, sheet.cells[i], operatorName);
            if (!diagnose) {
                conn.execute(insert, values);
                continue;
            }
            try {
                // Each line has a transaction of its own inside the outer one, so that after a
                // refusal the pass can go on to the next line.
                Transaction line(conn);
                conn.execute(insert, values);
                line.commit();
            } catch (const DbError &e) {
                // A lost connection or a busy database says nothing about the line, so it goes to
                // the caller instead of being listed as a refusal.
                if (e.kind() == DbError::ConnectionLost || e.kind() == DbError::Busy)
                    throw;
                // The line is named in the program's words; the driver's
                // text (a column, a constraint) goes to the log.
                const int row = sheet.rows[i];
                result.refused << QStringLiteral("第%1行:").arg(row) +
                                      failureKindText(e, QStringLiteral("virtual stock import, sheet row %1").arg(row));
            }
        }
        if (diagnose && !result.refused.isEmpty())
            return; // rolled back by the guard
        // Also reached by the second pass when it refuses no line; the import then counts as done.
        t.commit();
        result.written = int(sheet.cells.size());
    };
    try {
        run(false);
    } catch (const DbError &e) {
        // The failed pass has already been rolled back as its guard left scope, so the second one
        // starts from the stock as it was, clears again and reserves new ids.
        if (e.kind() == DbError::ConnectionLost || e.kind() == DbError::Busy)
            throw;
        // Something was refused: go through the lines again one by one to
        // name every refused line, and keep nothing.
        run(true);
    }
    return result;
}

// Only visible columns are offered, since deleteByKey looks for the key among the sheet's columns,
// which are the visible ones.
QStringList virtualImportKeyTitles(const VirtualDictionary &dict)
{
    QStringList titles;
    for (const VirtualColumn &c : dict.visible())
        if (!c.isKey() && c.colId > 1)
            titles << c.title;
    return titles;
}

// Fills the title row from the current dictionary, so that a workbook made from it passes the
// title check of readVirtualSheet as long as the layout stays the same. A template without the
// sheet throws XlsxError before anything is saved.
void writeVirtualTemplate(const QString &templatePath, const QString &target, const VirtualDictionary &dict)
{
    std::unique_ptr<XlsxWorkbook> book = XlsxWorkbook::open(templatePath);
    XlsxSheet *sheet = book->sheet(kSheetName);
    if (!sheet)
        throw XlsxError(QStringLiteral("工作簿中没有工作表\"虚拟库存\"!"));
    const QVector<VirtualColumn> cols = dict.visible();
    for (int n = 0; n < cols.size(); ++n)
        sheet->setText(1, n + 1, cols[n].title);
    book->saveAs(target);
}

// Points each dictionary entry at the layout row with the same field name, the link
// readVirtualDictionary joins on. Without the EXISTS condition, entries with no such row would
// have their ColID set to null. The grid code is passed twice, once for each subquery.
void relinkDictionaryColumns(Connection &conn)
{
    inTransaction(conn, [&] {
        return conn.execute(QStringLiteral("UPDATE Xt_Grid_Kf SET ColID = (SELECT g.ColId FROM Xt_Grid g "
                                           "WHERE g.Grid_Code = ? AND g.FieldsName = Xt_Grid_Kf.FieldsName) "
                                           "WHERE EXISTS (SELECT 1 FROM Xt_Grid g WHERE g.Grid_Code = ? "
                                           "AND g.FieldsName = Xt_Grid_Kf.FieldsName)"),
                            {kGridCode, kGridCode});
    });
}

} // namespace ly
