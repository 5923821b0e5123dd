/*
 * Fits the general code tree window to departments: a description names the table, fields and list
 * columns, and a property combo and an allotment button are added to it. The property travels
 * through the own-value methods, which fill the list, show a row's value and add the choice to the
 * values to be saved. The button opens the allotment window and reloads the records afterwards.
 */
#include "basedata/DepartmentWindow.h"

#include "basedata/DeptAllotWindow.h"
#include "widgets/ActionGuard.h"
#include "widgets/ComboLists.h"
#include "core/Session.h"
#include "db/Connection.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>

namespace ly {

CodeTreeDescription Gy_Department::description()
{
    CodeTreeDescription d;
    d.table = CodeTreeDescription::forTable(QStringLiteral("Gy_Department"), QStringLiteral("Gy_Department"),
                                            QStringLiteral("DeptCode"), QStringLiteral("DeptName"), QStringLiteral("部门"));
    d.table.caption = QStringLiteral("部门设置");
    d.table.reportTitle = QStringLiteral("部 门 设 置");
    d.table.enterTabLimit = 12;
    d.table.fields = {CodeTableField{0, QStringLiteral("部门编码:"), QStringLiteral("DeptCode")},
                      CodeTableField{1, QStringLiteral("部门名称:"), QStringLiteral("DeptName")},
                      CodeTableField{2, QStringLiteral("负责人:"), QStringLiteral("Principal")},
                      CodeTableField{3, QStringLiteral("电话:"), QStringLiteral("Telephone")}};
    const char *columns[] = {"DeptCode", "DeptName", "CodeLevel", "DeptProp", "Principal", "Telephone",
                             "CwzzFlag", "RsPmFlag", "CgFlag",    "XsFlag",   "KfFlag"};
    d.table.columns.clear();
    // Columns are keyed by position in three digits, from 001 for DeptCode to 011 for KfFlag. The
    // bound 11 must equal the length of the array, and moving a name changes its key.
    for (int i = 0; i < 11; ++i)
        d.table.columns.append({QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')), QString::fromLatin1(columns[i])});
    d.schemeItem = QStringLiteral("Gy_Depar");
    d.rootText = QStringLiteral("部门");
    d.keepsEndFlag = false;
    d.reloadAfterDelete = false;
    d.rebuildTreeOnRefresh = false;
    return d;
}

// The description is built before the base class and Combo1 exist, so description() must not use
// anything of the window.
Gy_Department::Gy_Department(QWidget *parent) : CodeTreeWindow(description(), parent)
{
    Combo1 = new QComboBox;
    Combo1->setObjectName(QStringLiteral("Combo1"));
    auto *caption = new QLabel(QStringLiteral("部门属性:"));
    caption->setObjectName(QStringLiteral("Label2"));
    addOwnRow(caption, Combo1);
    QAction *allot = addToolButton(QStringLiteral("fp"), QStringLiteral("分配"), QStringLiteral("bz"));
    allot->setToolTip(QStringLiteral("分配部门"));
    connect(allot, &QAction::triggered, this, guarded(this, &Gy_Department::OpenAllotment));
}

void Gy_Department::setOwnInitialValues()
{
    FillComboList(Session::current().DataConnect(), *Combo1, QStringLiteral("DeptProp"), QStringLiteral("0"), false);
}

void Gy_Department::showOwnValues(const RecordSet &row)
{
    // A property that is no item of the list shows the last item, never the
    // one another department left there.
    const int at = Combo1->findText(row.trimmed(u"DeptProp"));
    // With four items and no match, index 3 is chosen; with an empty list the result is -1, which
    // selects nothing.
    Combo1->setCurrentIndex(at >= 0 ? at : Combo1->count() - 1);
}

// The base class adds its values first; a DeptProp among them would be replaced by the combo's
// text, for new and changed departments alike.
void Gy_Department::addOwnValues(QVariantMap &values, bool adding)
{
    CodeTreeWindow::addOwnValues(values, adding);
    values.insert(QStringLiteral("DeptProp"), Combo1->currentText().trimmed());
}

void Gy_Department::OpenAllotment()
{
    // Without the right, the method ends before the help number is set or the records are
    // reloaded.
    if (!checkOperatorRight(QStringLiteral("Gy_Department_Allot")))
        return;
    WindowRegistry::current().setHelpNumber(QString::fromLatin1(Gy_DeptAllotKind.name), 331200101);
    execWindow(Gy_DeptAllotKind);
    // The module flags may have changed.
    LoadRecords();
}

} // namespace ly
