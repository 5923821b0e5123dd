#include "core/SetUpRows.h"

#include "db/Catalog.h"
#include "db/RecordSet.h"

#include <QHash>
#include <QSet>

namespace ly {

SetUpRowMissing::SetUpRowMissing(const QString &what) : std::runtime_error(what.toStdString()) {}

void requireSetUpRows(bool present, const QString &table, const QString &code)
{
    if (!present)
        throw SetUpRowMissing(QStringLiteral("no rows of ") + table + QStringLiteral(" for '") + code + u'\'');
}

const QVector<SetUpTable> &setUpTables()
{
    static const QVector<SetUpTable> tables{
        {QStringLiteral("xt_BillDesign"), {QStringLiteral("BillCode")}, {}},
        {QStringLiteral("Xt_Grid"), {QStringLiteral("Grid_Code")}, QStringLiteral("ColIndex")},
        {QStringLiteral("Xt_text_input"), {QStringLiteral("Text_Group_Code")}, QStringLiteral("text_index")},
        {QStringLiteral("xt_dybbcs"), {QStringLiteral("bbbm")}, {}},
        {QStringLiteral("xt_billgridprint"), {QStringLiteral("Grid_Code"), QStringLiteral("PrintGridCode")},
         QStringLiteral("ColId")},
        {QStringLiteral("xt_billtextprint"), {QStringLiteral("Text_Group_Code"), QStringLiteral("PrintTextCode")},
         QStringLiteral("Text_Index")},
        {QStringLiteral("Xt_ComboList"), {QStringLiteral("combo_code")}, QStringLiteral("item_index")},
        {QStringLiteral("Xt_tyhelp"), {QStringLiteral("help_code")}, {}},
    };
    return tables;
}

const SetUpTable *findSetUpTable(const QString &table)
{
    for (const SetUpTable &t : setUpTables())
        if (t.table.compare(table, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

namespace {

// A value as its column compares it: a code trimmed and without regard to
// case, a number as a number, any other text trimmed.
QString comparable(const ColumnDef *column, const QString &value)
{
    const QString v = value.trimmed();
    if (!column)
        return v;
    if (column->kind == ColKind::Code)
        return v.toLower();
    if (column->kind == ColKind::Int || column->kind == ColKind::Id) {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        return ok ? QString::number(n) : v;
    }
    return v;
}

struct InstalledLayouts {
    const TableDef *def = nullptr;
    QVector<const ColumnDef *> codeColumns;
    const ColumnDef *keyColumn = nullptr;
    // The layout's code columns joined, as compared -> its rows' keys as
    // the file gives them, in its order.
    QHash<QString, QStringList> keys;

    QString codeKey(const QStringList &code) const
    {
        QStringList parts;
        for (int i = 0; i < codeColumns.size(); ++i)
            parts << comparable(codeColumns.at(i), code.value(i));
        return parts.join(QChar(0x1f));
    }
};

// The installation's rows of the set-up tables, by layout; read once from
// the rows compiled into the program, which every account set of this
// version holds (an upgrade puts back a row that was deleted).
const QHash<QString, InstalledLayouts> &installedLayouts()
{
    static const QHash<QString, InstalledLayouts> layouts = [] {
        QHash<QString, InstalledLayouts> out;
        const Catalog &catalog = Catalog::accountSet();
        for (const SetUpTable &t : setUpTables()) {
            InstalledLayouts l;
            l.def = catalog.table(t.table);
            if (!l.def)
                continue;
            for (const QString &c : t.codeColumns)
                l.codeColumns << l.def->column(c);
            l.keyColumn = t.keyColumn.isEmpty() ? nullptr : l.def->column(t.keyColumn);
            for (const RowsDef &rows : catalog.rows()) {
                if (rows.table.compare(t.table, Qt::CaseInsensitive) != 0)
                    continue;
                const auto columnAt = [&rows](const QString &name) {
                    for (int i = 0; i < rows.columns.size(); ++i)
                        if (rows.columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
                            return i;
                    return -1;
                };
                QVector<int> codeAt;
                for (const QString &c : t.codeColumns)
                    codeAt << columnAt(c);
                const int keyAt = t.keyColumn.isEmpty() ? -1 : columnAt(t.keyColumn);
                for (const QStringList &row : rows.rows) {
                    QStringList code;
                    for (const int at : codeAt)
                        code << (at >= 0 ? row.value(at) : QString());
                    l.keys[l.codeKey(code)] << (keyAt >= 0 ? row.value(keyAt).trimmed() : QString());
                }
            }
            out.insert(t.table.toLower(), l);
        }
        return out;
    }();
    return layouts;
}

const InstalledLayouts *layoutsOf(const QString &table)
{
    const auto &all = installedLayouts();
    const auto it = all.constFind(table.toLower());
    return it == all.constEnd() ? nullptr : &*it;
}

} // namespace

QStringList installedSetUpKeys(const QString &table, const QStringList &code)
{
    const InstalledLayouts *l = layoutsOf(table);
    return l ? l->keys.value(l->codeKey(code)) : QStringList{};
}

void requireWholeSetUp(const QString &table, const QStringList &code, const QStringList &keysRead)
{
    const InstalledLayouts *l = layoutsOf(table);
    const QStringList installed = l ? l->keys.value(l->codeKey(code)) : QStringList{};
    const QString named = QStringLiteral(" of ") + table + QStringLiteral(" for '") + code.join(u'/') + u'\'';
    if (installed.isEmpty()) {
        if (keysRead.isEmpty())
            throw SetUpRowMissing(QStringLiteral("no rows") + named);
        return;
    }
    QSet<QString> read;
    for (const QString &k : keysRead)
        read.insert(comparable(l->keyColumn, k));
    for (const QString &k : installed)
        if (!read.contains(comparable(l->keyColumn, k)))
            throw SetUpRowMissing(QStringLiteral("no row '") + k + u'\'' + named);
}

void requireWholeSetUp(const QString &table, const QStringList &code, const RecordSet &rowsRead)
{
    const SetUpTable *t = findSetUpTable(table);
    QStringList keys;
    for (int r = 0; r < rowsRead.recordCount(); ++r)
        keys << (t && !t->keyColumn.isEmpty() ? RecordSet::variantText(rowsRead.at(r, t->keyColumn)) : QString());
    requireWholeSetUp(table, code, keys);
}

} // namespace ly
