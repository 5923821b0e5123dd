/*
 * Turns one code table window into the editor of whichever fixed list its opener names. The
 * constructor passes the base class a description without table or column names; setWindowParams
 * picks an entry of genericListTables(), fills desc_ from it and reloads a window that is already
 * loaded. setOwnInitialValues then builds the two field labels from the entity word.
 */
#include "basedata/Gy_BaseSet.h"

#include <QLabel>

namespace ly {

const QVector<GenericListTable> &genericListTables()
{
    static const QVector<GenericListTable> tables{
        {"Gy_TransferWay", "TransferWayCode", "TransferWayName"},
        {"Gy_Settlement", "SSCode", "SSName"},
        {"Gy_UnitSet", "UnitCode", "UnitName"},
    };
    return tables;
}

namespace {

CodeTableDescription baseDescription()
{
    CodeTableDescription d;
    d.windowName = QStringLiteral("Gy_BaseSet");
    // The design's captions, replaced on opening by the list's own.
    d.fields = {{0, QStringLiteral("计量单位编码:")}, {1, QStringLiteral("计量单位名称:")}};
    d.columns = {{QStringLiteral("001"), {}}, {QStringLiteral("002"), {}}};
    return d;
}

bool same(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

Gy_BaseSet::Gy_BaseSet(QWidget *parent) : CodeTableWindow(baseDescription(), parent) {}

void Gy_BaseSet::setWindowParams(const GenericEditorParams &p)
{
    const GenericListTable *allowed = nullptr;
    // All three names must match the same entry, case ignored. "gy_unitset" with UnitCode and
    // UnitName finds the third; with SSCode it finds none and throws while desc_ is still
    // unchanged.
    for (const GenericListTable &t : genericListTables())
        if (same(p.str_TableName, t.table) && same(p.str_FieldCode, t.codeColumn) && same(p.str_FieldName, t.nameColumn))
            allowed = &t;
    if (!allowed)
        throw WindowUnavailable(QStringLiteral("Gy_BaseSet"),
                                QStringLiteral("edits no list of the table \"%1\"").arg(p.str_TableName));

    // Names from the fixed list only; the parameters merely choose the entry.
    desc_.table = QString::fromLatin1(allowed->table);
    desc_.codeColumn = QString::fromLatin1(allowed->codeColumn);
    desc_.nameColumn = QString::fromLatin1(allowed->nameColumn);
    desc_.entityWord = p.str_Label;
    desc_.messages = CodeTableMessages::forEntity(p.str_Label, QStringLiteral("该"));
    desc_.reportTitle = p.ReportTitle;
    // Without a page-setup key of its own the list uses its table name, so desc_.table must be set
    // before this.
    desc_.reportCode = p.CurrentReportCode.isEmpty() ? desc_.table : p.CurrentReportCode;
    desc_.textGroupCode = p.TextGroupCode;
    desc_.gridCode = p.GridCode;
    if (p.Str_RightEdit)
        desc_.rightEdit = *p.Str_RightEdit;
    // Indexes 0 and 1 rely on baseDescription() having made exactly these two fields and columns,
    // code first.
    desc_.fields[0].column = desc_.codeColumn;
    desc_.fields[1].column = desc_.nameColumn;
    desc_.columns[0].column = desc_.codeColumn;
    desc_.columns[1].column = desc_.nameColumn;
    // Nothing of an earlier opening stays.
    if (isLoaded()) {
        // An entry under way belongs to the previous list, so it is left before the new one is
        // read.
        EnterBrowseState();
        reloadSetUp();
    }
}

void Gy_BaseSet::setOwnInitialValues()
{
    TsLabel[0]->setText(desc_.entityWord + QStringLiteral("编码:"));
    TsLabel[1]->setText(desc_.entityWord + QStringLiteral("名称:"));
}

} // namespace ly
