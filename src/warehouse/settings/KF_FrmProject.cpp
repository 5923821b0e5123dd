/*
 * Puts the projects into the shared code tree window and adds what that window does not carry: a
 * combo box for the project's state and a memory of the last added code. The state travels by
 * hand, from the row into the box in showOwnValues and back into the saved values in addOwnValues.
 * After a save the tree is rebuilt with its root selected, and LoadRecords uses the remembered
 * code to place the list's cursor.
 */
#include "warehouse/settings/KF_FrmProject.h"

#include "warehouse/settings/StockCodeTables.h"
#include "core/Session.h"
#include "db/RecordSet.h"
#include "widgets/ComboLists.h"
#include "widgets/Grid.h"

#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>

namespace ly {

CodeTreeDescription KF_FrmProject::description()
{
    CodeTreeDescription d;
    d.table = CodeTreeDescription::forTable(QStringLiteral("KF_FrmProject"), QStringLiteral("KF_Project"),
                                            QStringLiteral("ProjectCode"), QStringLiteral("ProjectName"),
                                            QStringLiteral("工程"));
    d.table.caption = d.table.reportTitle = QStringLiteral("工程设置");
    d.table.reportCode = d.table.textGroupCode = d.table.gridCode = QStringLiteral("KF_Project");
    d.table.rightEdit = QStringLiteral("Kf_Project_Edit");
    d.table.view = QStringLiteral("KF_V_Project");
    d.table.messages = stockCodeMessages(QStringLiteral("工程"));
    d.table.fields << CodeTableField{2, QStringLiteral("工程类型:"), QStringLiteral("ProjectType"),
                                     QStringLiteral("ProjectTypeName"), QStringLiteral("ProjectType")};
    d.table.columns = {{QStringLiteral("001"), QStringLiteral("ProjectCode")},
                       {QStringLiteral("002"), QStringLiteral("ProjectName")},
                       {QStringLiteral("003"), QStringLiteral("ProjectTypeName")},
                       {QStringLiteral("004"), QStringLiteral("ProjectState")},
                       {QStringLiteral("005"), QStringLiteral("CodeLevel")},
                       {QStringLiteral("006"), QStringLiteral("EndFlag")}};
    d.schemeItem = QStringLiteral("KF_Project");
    d.rootText = QStringLiteral("工程设置");
    d.parentColumn = QStringLiteral("SuperCode");
    d.expandedImage = QStringLiteral("P");
    d.openFullyExpanded = true;
    return d;
}

KF_FrmProject::KF_FrmProject(QWidget *parent) : CodeTreeWindow(description(), parent)
{
    // The state is not among the described fields, so the two hooks for own values must both
    // handle it; leaving out either would lose it on showing or on saving.
    ComboType = new QComboBox;
    ComboType->setObjectName(QStringLiteral("ComboType"));
    addOwnRow(new QLabel(QStringLiteral("工程状态:")), ComboType);
}

void KF_FrmProject::setOwnInitialValues()
{
    // The constructor only makes an empty box; its entries are read through the session's data
    // connection when this hook runs.
    FillComboList(Session::current().DataConnect(), *ComboType, QStringLiteral("KF_Project"), QStringLiteral("01"),
                  false);
}

void KF_FrmProject::Add_Tree()
{
    CodeTreeWindow::Add_Tree();
    // With the root current, a new project started next takes over no code, because ShowRecord
    // copies one only for a node at least two levels below the root.
    TreeView->setCurrentItem(node(QStringLiteral("T")));
}

void KF_FrmProject::LoadRecords()
{
    CodeTreeWindow::LoadRecords();
    if (CzxsGrid->Rows() <= CzxsGrid->FixedRows())
        return;
    // Nothing added yet, or a code that is no longer listed, falls back to row 0.
    const int row = LastAddedCode.isEmpty() ? -1 : findCodeRow(LastAddedCode);
    CzxsGrid->Select(row >= 0 ? row : 0, 0);
}

bool KF_FrmProject::ShowRecord(int mode)
{
    // The base runs first, so the code set further down stands over whatever the base put in the
    // field.
    const bool shown = CodeTreeWindow::ShowRecord(mode);
    if (mode != ClearForNew)
        return shown;
    // A project below the first level selected in the tree: the new one
    // starts from the current row's code. The type starts empty; the state
    // list keeps what it shows.
    const QTreeWidgetItem *selected = TreeView->currentItem();
    // The root has no parent and a first-level node has only the root above it, so both give
    // false. With root > 01 > 0101, selecting 01 copies nothing, while 0101 has a grandparent and
    // lets the code of the grid's current row be copied.
    const bool deep = selected && selected->parent() && selected->parent()->parent();
    if (deep && isDataRow()) {
        setFieldValue(0, currentCode());
        field(0)->markUnchecked();
    }
    focusField(0);
    return shown;
}

void KF_FrmProject::showOwnValues(const RecordSet &row)
{
    // The state is kept as the entry's text, not its position in the list, which is also the form
    // addOwnValues writes.
    ComboType->setCurrentText(row.trimmed(u"ProjectState"));
}

void KF_FrmProject::addOwnValues(QVariantMap &values, bool adding)
{
    CodeTreeWindow::addOwnValues(values, adding);
    values.insert(QStringLiteral("ProjectState"), ComboType->currentText().trimmed());
}

void KF_FrmProject::rowSaved(bool adding, const QString &code)
{
    // Set before the base call and the rebuild, so a LoadRecords run from either finds the new
    // code. An edit leaves the code of the last addition as it was.
    if (adding)
        LastAddedCode = code;
    CodeTreeWindow::rowSaved(adding, code);
    // The whole tree again, the root selected; the save counts as done whatever happens here.
    try {
        Add_Tree();
    } catch (const std::exception &) {
    }
}

void KF_FrmProject::LookupHeaderField(int index)
{
    openWarehouseLookup(field(index), fieldTag(0));
}

} // namespace ly
