/*
 * Adds a two-way flag, kept in the column inoutflag, to the code and name columns of a code table
 * window. The static description goes to the base class on construction, and the overrides carry
 * the flag between a row, two radio buttons and the grid. Option1 stands for 1 and Option2 for 0.
 * Locking and releasing switch both buttons and the note together, so the note shows exactly while
 * the buttons are disabled.
 */
#include "basedata/Gy_InOutClass.h"

#include "db/RecordSet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace ly {

CodeTableDescription Gy_InOutClass::description()
{
    CodeTableDescription d;
    d.windowName = QStringLiteral("Gy_InOutClass");
    d.caption = QStringLiteral("收发类别设置");
    d.reportTitle = QStringLiteral("收 发 类 别 设 置");
    d.table = QStringLiteral("Gy_InOutClass");
    d.codeColumn = QStringLiteral("InOutClassCode");
    d.nameColumn = QStringLiteral("InOutClassName");
    d.entityWord = QStringLiteral("收发类别");
    d.fields = {{0, QStringLiteral("收发类别编码:"), d.codeColumn}, {1, QStringLiteral("收发类别名称:"), d.nameColumn}};
    // Column 003 is not listed here because it shows a word worked out from the flag; FillGridRows
    // writes it.
    d.columns = {{QStringLiteral("001"), d.codeColumn}, {QStringLiteral("002"), d.nameColumn}};
    d.inUseTestOnShow = true;
    d.inUseKeeps = {QStringLiteral("inoutflag")};
    d.inUseNotice = QStringLiteral("说明：此收发类别已被使用，不能修改收发标志!");
    return d;
}

Gy_InOutClass::Gy_InOutClass(QWidget *parent) : CodeTableWindow(description(), parent)
{
    // Both buttons get this widget as parent, which makes them exclusive: checking one clears the
    // other, so setChecked(true) is enough everywhere.
    auto *flags = new QWidget;
    auto *row = new QHBoxLayout(flags);
    row->setContentsMargins(0, 0, 0, 0);
    Option1 = new QRadioButton(QStringLiteral("收"), flags);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option2 = new QRadioButton(QStringLiteral("发"), flags);
    Option2->setObjectName(QStringLiteral("Option2"));
    row->addWidget(Option1);
    row->addWidget(Option2);
    row->addStretch(1);
    addOwnRow(new QLabel(QStringLiteral("收发标志:")), flags, {Option1, Option2});

    lblMsg = new QLabel(description().inUseNotice);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setVisible(false);
    addOwnNote(lblMsg);
}

void Gy_InOutClass::setOwnInitialValues()
{
    Option1->setChecked(true);
}

void Gy_InOutClass::releaseInUseLocks()
{
    Option1->setEnabled(true);
    Option2->setEnabled(true);
    lblMsg->setVisible(false);
}

void Gy_InOutClass::applyInUseLocks()
{
    Option1->setEnabled(false);
    Option2->setEnabled(false);
    lblMsg->setVisible(true);
}

// Any nonzero flag selects Option1, so a stored 2 shows as 收 and addOwnValues hands it back as 1.
void Gy_InOutClass::showOwnValues(const RecordSet &row)
{
    (row.toInt(u"inoutflag") != 0 ? Option1 : Option2)->setChecked(true);
}

void Gy_InOutClass::addOwnValues(QVariantMap &values, bool)
{
    values.insert(QStringLiteral("inoutflag"), Option1->isChecked() ? 1 : 0);
}

void Gy_InOutClass::FillGridRows(const RecordSet &rec, int row)
{
    CodeTableWindow::FillGridRows(rec, row);
    setCell(row, QStringLiteral("003"), rec.toInt(u"inoutflag") != 0 ? QStringLiteral("收") : QStringLiteral("发"));
}

} // namespace ly
