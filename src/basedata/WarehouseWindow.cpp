/*
 * Builds the warehouse file on top of the general code table window. description() tells the base
 * which table, fields and grid columns to use, and the overrides supply what plain text fields
 * cannot: two lists, three check boxes, the fund quota and the locks on a warehouse in use. Values
 * travel from a record into these controls in showOwnValues and back into the write in
 * addOwnValues, so the two must treat the same columns. Two further tool buttons open the rights
 * windows.
 */
#include "basedata/WarehouseWindow.h"

#include "basedata/TextValue.h"
#include "basedata/WarehousePowerWindows.h"
#include "widgets/ActionGuard.h"
#include "widgets/ComboLists.h"
#include "widgets/Grid.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace ly {

namespace {

// The field numbers used in description(); the code below finds its fields by them, so a
// renumbered field must change here too.
enum : int { kCode = 0, kName = 1, kPrefix = 2, kDept = 3, kFund = 7 };

} // namespace

CodeTableDescription Gy_Warehouse::description()
{
    CodeTableDescription d;
    d.windowName = QStringLiteral("Gy_Warehouse");
    d.caption = QStringLiteral("仓库档案设置");
    d.reportTitle = QStringLiteral("仓 库 档 案 设 置");
    d.table = QStringLiteral("gy_warehouse");
    d.view = QStringLiteral("Gy_V_Warehouse");
    d.codeColumn = QStringLiteral("WhCode");
    d.nameColumn = QStringLiteral("WhName");
    d.entityWord = QStringLiteral("仓库");
    d.enterTabLimit = 15;
    // The fund quota has an empty text where the other fields name their column first. This class
    // handles its value: showOwnValues sets it and addOwnValues writes it.
    d.fields = {CodeTableField{kCode, QStringLiteral("仓库编码:"), QStringLiteral("WhCode")},
                CodeTableField{kName, QStringLiteral("仓库名称:"), QStringLiteral("WhName")},
                CodeTableField{kPrefix, QStringLiteral("仓库前缀:"), QStringLiteral("Whprofix")},
                CodeTableField{kDept, QStringLiteral("所属部门:"), QStringLiteral("deptcode"), QStringLiteral("Deptname"),
                               QStringLiteral("deptcode")},
                CodeTableField{4, QStringLiteral("仓库地址:"), QStringLiteral("whaddress")},
                CodeTableField{5, QStringLiteral("负责人:"), QStringLiteral("manageman")},
                CodeTableField{6, QStringLiteral("电话:"), QStringLiteral("telephone")},
                CodeTableField{kFund, QStringLiteral("资金定额:"), QString(), QStringLiteral("moneyration")},
                CodeTableField{8, QStringLiteral("备注:"), QStringLiteral("remark")}};
    // Column 010, the fund quota, is missing here because FillGridRows writes it in its own
    // format.
    d.columns = {{QStringLiteral("001"), QStringLiteral("WhCode")},    {QStringLiteral("002"), QStringLiteral("WhName")},
                 {QStringLiteral("003"), QStringLiteral("Whprofix")},  {QStringLiteral("004"), QStringLiteral("Deptname")},
                 {QStringLiteral("005"), QStringLiteral("whaddress")}, {QStringLiteral("006"), QStringLiteral("pricemode")},
                 {QStringLiteral("007"), QStringLiteral("warehouseattribute")},
                 {QStringLiteral("008"), QStringLiteral("telephone")}, {QStringLiteral("009"), QStringLiteral("manageman")},
                 {QStringLiteral("011"), QStringLiteral("ishqgl")}};
    d.inUseTestOnShow = true;
    // These four columns match the controls applyInUseLocks disables and the columns
    // WarehouseStore::update protects. A column added to one place needs adding to the others.
    d.inUseKeeps = {QStringLiteral("Whprofix"), QStringLiteral("warehouseattribute"), QStringLiteral("pricemode"),
                    QStringLiteral("ishqgl")};
    d.inUseNotice = kWarehouseInUseNotice;
    d.ownControlsAfterField = kFund; // the lists and check boxes come before the remark
    return d;
}

Gy_Warehouse::Gy_Warehouse(QWidget *parent) : CodeTableWindow(description(), parent)
{
    // The order is fixed: index 0 is warehouseattribute and 1 is pricemode, as the listColumns
    // arrays in showOwnValues and addOwnValues expect.
    const char *listCaptions[] = {"属性:", "计价方式:"};
    for (int i = 0; i < 2; ++i) {
        Lrcomb[i] = new QComboBox;
        Lrcomb[i]->setObjectName(QStringLiteral("Lrcomb_%1").arg(i));
        addOwnRow(new QLabel(QString::fromUtf8(listCaptions[i])), Lrcomb[i]);
    }
    auto *flags = new QWidget;
    auto *row = new QHBoxLayout(flags);
    row->setContentsMargins(0, 0, 0, 0);
    // Positions matter here as well: 0 is chhsuseflag, 1 is ishqgl and 2 is isrepertory. Only
    // number 1 is locked for a warehouse in use.
    const char *checkCaptions[] = {"存货核算系统使用", "货区管理", "储备预警"};
    for (int i = 0; i < 3; ++i) {
        LrCheck[i] = new QCheckBox(QString::fromUtf8(checkCaptions[i]), flags);
        LrCheck[i]->setObjectName(QStringLiteral("LrCheck_%1").arg(i));
        row->addWidget(LrCheck[i]);
    }
    row->addStretch(1);
    addOwnRow(nullptr, flags, {LrCheck[0], LrCheck[1], LrCheck[2]});
    lblMsg = new QLabel(kWarehouseInUseNotice);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setVisible(false);
    addOwnNote(lblMsg);

    // Two "权限" keys before "刷新"; the print, add and delete keys carry no tip here.
    connect(addToolButton(QStringLiteral("Limit"), QStringLiteral("权限"), QStringLiteral("sx")), &QAction::triggered,
            this, guarded(this, &Gy_Warehouse::OpenWarehousePower));
    connect(addToolButton(QStringLiteral("PersonLimit"), QStringLiteral("权限"), QStringLiteral("sx")),
            &QAction::triggered, this, guarded(this, &Gy_Warehouse::OpenPersonPower));
    for (const char *key : {"dy", "zj", "sc"})
        toolButton(QString::fromLatin1(key))->setToolTip(QString());
}

// Both lists must be filled before a record is shown, since showOwnValues looks the stored text up
// among their items.
void Gy_Warehouse::setOwnInitialValues()
{
    Connection &conn = Session::current().DataConnect();
    FillComboList(conn, *Lrcomb[0], QStringLiteral("Gy_WhAttribute"), QString(), false);
    FillComboList(conn, *Lrcomb[1], QStringLiteral("Gy_PriceMode"), QString(), false);
}

void Gy_Warehouse::FillGridRows(const RecordSet &rec, int row)
{
    CodeTableWindow::FillGridRows(rec, row);
    const Decimal fund = rec.dec(u"moneyration");
    // A zero quota is shown as an empty cell, while 1500 shows as 1500.
    setCell(row, QStringLiteral("010"), fund.isZero() ? QString() : fund.toString());
}

void Gy_Warehouse::setPrefixRequired(bool required)
{
    // The save tests a required field only while the operator can fill it: a
    // locked prefix of a warehouse in use may stay empty.
    EntryField *prefix = field(kPrefix);
    const FieldLayout *row = fieldLayout().field(kPrefix);
    if (!prefix || !row)
        return;
    FieldLayout applied = prefix->fieldLayout();
    // Unlocking restores what the field's layout asks for and does not force the prefix to be
    // required; locking always sets it to not required.
    applied.required = required ? row->required : Required::No;
    // Text and tag are taken before the new layout is applied and set again afterwards, so the
    // operator's entry does not depend on what applying a layout does to the field.
    const QString text = prefix->text();
    const QString tag = prefix->tag();
    prefix->applyFieldLayout(applied);
    setFieldValue(kPrefix, text, tag);
}

// The exact reverse of applyInUseLocks; a control locked there and forgotten here would stay
// disabled for the next warehouse.
void Gy_Warehouse::releaseInUseLocks()
{
    if (EntryField *prefix = field(kPrefix))
        prefix->setEnabled(true);
    setPrefixRequired(true);
    Lrcomb[0]->setEnabled(true);
    Lrcomb[1]->setEnabled(true);
    LrCheck[1]->setEnabled(true);
    lblMsg->setVisible(false);
}

// Locks the controls behind the four protected columns and shows the notice. The other fields and
// the check boxes 0 and 2 stay open, since a used warehouse may still change those.
void Gy_Warehouse::applyInUseLocks()
{
    if (EntryField *prefix = field(kPrefix))
        prefix->setEnabled(false);
    setPrefixRequired(false);
    Lrcomb[0]->setEnabled(false);
    Lrcomb[1]->setEnabled(false);
    LrCheck[1]->setEnabled(false);
    lblMsg->setVisible(true);
}

void Gy_Warehouse::clearOwnControls()
{
    // A filled list goes to its first item; an empty one has no item 0, so it gets -1, nothing
    // chosen.
    for (QComboBox *c : Lrcomb)
        c->setCurrentIndex(c->count() > 0 ? 0 : -1);
    for (QCheckBox *c : LrCheck)
        c->setChecked(false);
}

void Gy_Warehouse::showOwnValues(const RecordSet &row)
{
    // A stored text that is no longer an item of its list shows nothing
    // chosen, and the save keeps the stored text.
    const char *listColumns[] = {"warehouseattribute", "pricemode"};
    for (int i = 0; i < 2; ++i) {
        const QString stored = row.trimmed(QString::fromLatin1(listColumns[i]));
        const int at = Lrcomb[i]->findText(stored);
        Lrcomb[i]->setCurrentIndex(at);
        // Kept on the list itself for addOwnValues, and renewed at every record shown, so a text
        // from an earlier warehouse is never written to this one.
        Lrcomb[i]->setProperty("storedText", stored);
    }
    // The fund quota in its shortest form on both engines.
    setFieldValue(kFund, row.dec(u"moneyration").toString());
    LrCheck[0]->setChecked(row.toBool(u"chhsuseflag"));
    LrCheck[1]->setChecked(row.toBool(u"ishqgl"));
    LrCheck[2]->setChecked(row.toBool(u"isrepertory"));
}

void Gy_Warehouse::addOwnValues(QVariantMap &values, bool adding)
{
    const char *listColumns[] = {"warehouseattribute", "pricemode"};
    for (int i = 0; i < 2; ++i) {
        QString text = Lrcomb[i]->currentText().trimmed();
        // With no item chosen during an edit, the stored text goes back unchanged: a price mode
        // since dropped from the list is kept instead of being overwritten with an empty text.
        // When adding there is no stored record, so the property, perhaps left from the last one
        // shown, is ignored.
        if (Lrcomb[i]->currentIndex() < 0 && !adding)
            text = Lrcomb[i]->property("storedText").toString();
        values.insert(QString::fromLatin1(listColumns[i]), text);
    }
    values.insert(QStringLiteral("moneyration"), textValue(field(kFund) ? field(kFund)->text() : QString()).toVariant());
    values.insert(QStringLiteral("chhsuseflag"), LrCheck[0]->isChecked() ? 1 : 0);
    values.insert(QStringLiteral("ishqgl"), LrCheck[1]->isChecked() ? 1 : 0);
    values.insert(QStringLiteral("isrepertory"), LrCheck[2]->isChecked() ? 1 : 0);
}

bool Gy_Warehouse::checkOwnRules()
{
    // A warehouse that came into use since it was shown keeps its locked
    // attributes: tell the operator now (the write tests it again).
    if (EditState != Edit)
        return true;
    Connection &conn = Session::current().DataConnect();
    const QString code = editedCode();
    // The comparison comes first, so the trial delete runs only when a protected value was
    // changed. An edit of the address alone passes without it, even for a warehouse in use.
    if (!inUseKeepsChanged(conn, code, valuesToWrite(false)) || trialDelete(code) != InUse::Yes)
        return true;
    ShowMsg(kWarehouseInUseNotice, MsgOk, IconStop);
    // Locking now makes the window show the state just found; false stops this save, and the
    // operator's entries stay in the controls.
    applyInUseLocks();
    return false;
}

void Gy_Warehouse::OpenWarehousePower()
{
    if (!checkOperatorRight(QStringLiteral("Gy_Warehouse_Power")))
        return;
    // Only heading rows are left when the counts are equal, so there is no warehouse to hand over.
    if (CzxsGrid->Rows() <= CzxsGrid->FixedRows()) {
        ShowMsg(QStringLiteral("没有仓库,不能设置仓库权限!"), MsgOk, IconInformation);
        return;
    }
    // A current row within the headings falls back to the first data row: with one fixed row and
    // Row() at 0, row 1 is used.
    const int row = CzxsGrid->Row() >= CzxsGrid->FixedRows() ? CzxsGrid->Row() : CzxsGrid->FixedRows();
    const int codeCol = gridLayout().ColOf(u"001");
    const int nameCol = gridLayout().ColOf(u"002");
    WarehousePowerParams p;
    // A column absent from the grid layout gives a negative number, which must not reach
    // TextMatrix; the text is then left empty.
    p.whCode = codeCol < 0 ? QString() : CzxsGrid->TextMatrix(row, codeCol).trimmed();
    p.whName = nameCol < 0 ? QString() : CzxsGrid->TextMatrix(row, nameCol).trimmed();
    execWindow(Gy_WarehousePowerKind, p);
}

void Gy_Warehouse::OpenPersonPower()
{
    if (!checkOperatorRight(QStringLiteral("Gy_Warehouse_PersonPower")))
        return;
    // The help number is registered under the window's name before the window opens, so it is in
    // place while the window is in use.
    WindowRegistry::current().setHelpNumber(QString::fromLatin1(Gy_WarehousePersonPowerKind.name), 331200301);
    execWindow(Gy_WarehousePersonPowerKind, NoParams{});
}

} // namespace ly
