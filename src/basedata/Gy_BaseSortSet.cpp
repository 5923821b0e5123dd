/*
 * Points one classification tree window at a tree from a fixed list. setWindowParams looks the
 * tree up in trees(), rewrites the table description desc_, copies it into the tree description
 * and, if the window is loaded, reloads it. Both descriptions must agree, so a new setting belongs
 * before that copy.
 */
#include "basedata/Gy_BaseSortSet.h"

#include <stdexcept>

namespace ly {

namespace {

CodeTreeDescription startingDescription()
{
    CodeTreeDescription d;
    // The design's captions until an opener names the tree.
    d.table = CodeTreeDescription::forTable(QStringLiteral("Gy_BaseSortSet"), QString(), QString(), QString(),
                                            QStringLiteral("分类"));
    d.table.caption = QStringLiteral("分级设置");
    d.table.enterTabLimit = 5;
    return d;
}

} // namespace

const QVector<Gy_BaseSortSet::Tree> &Gy_BaseSortSet::trees()
{
    static const QVector<Tree> list{
        {"Gy_SupplierSort", "SupplierSortCode", "SupplierSortName"},
        {"Cg_AreaSet", "AreaCode", "AreaName"},
        {"Cg_TradeSet", "TradeCode", "TradeName"},
    };
    return list;
}

Gy_BaseSortSet::Gy_BaseSortSet(QWidget *parent) : CodeTreeWindow(startingDescription(), parent) {}

void Gy_BaseSortSet::setWindowParams(const GenericEditorParams &p)
{
    const auto same = [](const QString &a, const char *b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; };
    const Tree *tree = nullptr;
    // Table, code column and name column must all match one entry, case ignored: Cg_AreaSet with
    // TradeCode matches none. The throw comes before desc_ is touched, so a refused call keeps the
    // earlier tree.
    for (const Tree &t : trees())
        if (same(p.str_TableName, t.table) && same(p.str_SortCode, t.codeColumn) && same(p.str_SortName, t.nameColumn))
            tree = &t;
    if (!tree)
        throw std::invalid_argument("Gy_BaseSortSet: no classification tree " + p.str_TableName.toStdString());

    // Names reach the SQL from the list, never from the parameters.
    CodeTableDescription &d = desc_;
    d.table = QString::fromLatin1(tree->table);
    d.codeColumn = QString::fromLatin1(tree->codeColumn);
    d.nameColumn = QString::fromLatin1(tree->nameColumn);
    // Built only to obtain the fields and columns for the new names and entity word. Assigning the
    // whole of it to d would also replace settings made at the start, such as enterTabLimit.
    const CodeTableDescription shaped =
        CodeTreeDescription::forTable(d.windowName, d.table, d.codeColumn, d.nameColumn, p.str_Label);
    d.fields = shaped.fields;
    d.columns = shaped.columns;
    d.entityWord = p.str_Label;
    d.messages = CodeTableMessages::forEntity(p.str_Label, QStringLiteral("该"));
    d.reportTitle = p.ReportTitle;
    d.caption = p.ReportTitle;
    d.reportCode = p.CurrentReportCode.isEmpty() ? d.table : p.CurrentReportCode;
    d.textGroupCode = p.TextGroupCode;
    d.gridCode = p.GridCode;
    if (p.Str_RightEdit)
        d.rightEdit = *p.Str_RightEdit;
    CodeTreeDescription &t = mutableTreeDescription();
    t.schemeItem = p.CodSchemeIndex;
    t.rootText = p.str_Label;
    // A copy, not a reference: changes made to d after this line would not reach the tree
    // description.
    t.table = d;
    setWindowTitle(p.ReportTitle);
    // Before the first load, setting the descriptions is enough. On a loaded window the browse
    // state is entered only when reloadSetUp() reports success.
    if (isLoaded()) {
        // An open window (or one kept since its last opening) shows the new tree at once.
        if (reloadSetUp())
            EnterBrowseState();
    }
}

} // namespace ly
