/*
 * Shows a modal lookup over the leaf items of one item class and hands back what was chosen.
 * OpenAccountItemLookup creates the window, has load() read the layout and the rows, and enters
 * the modal loop only if that worked. accountItemColumns ties the layout's keys to table fields,
 * and the constructor picks the code and name columns by those same keys, so the two must stay in
 * step.
 */
#include "widgets/AccountItemLookup.h"

#include "widgets/Grid.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "widgets/Twips.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ly {

namespace {
int px(int twips) { return twipsToPixels(twips); }
const QString kGridCode = QStringLiteral("cwzz_item");
} // namespace

RecordSet LoadAccountItems(Connection &conn, const QString &itemClassCode)
{
    return conn.query(QStringLiteral("SELECT * FROM Cwzz_Item WHERE ItemClassCode = ? AND EndFlag = '1' ORDER BY ItemCode"),
                      {itemClassCode});
}

QVector<LookupColumn> accountItemColumns(QVector<LookupColumn> columns)
{
    // `columns` is the function's own copy. Both flags are cleared first, so a column is shown as
    // a check mark only where the key below says so, whatever the layout had set.
    for (LookupColumn &c : columns) {
        c.boolean = false;
        c.date = false;
        if (c.key == u"001") {
            c.field = QStringLiteral("ItemCode");
        } else if (c.key == u"002") {
            c.field = QStringLiteral("ItemName");
        } else if (c.key == u"003") {
            c.field = QStringLiteral("QuantityFlag");
            c.boolean = true;
            c.trueText = QStringLiteral("√");
        } else if (c.key == u"004") {
            c.field = QStringLiteral("Measure");
        } else {
            c.field.clear();
        }
    }
    return columns;
}

XT_ItemHelp::XT_ItemHelp(const QString &itemClassCode, const QString &initialText, QWidget *parent)
    : LookupDialogBase(parent), itemClass_(itemClassCode), initialText_(initialText)
{
    setObjectName(QStringLiteral("XT_ItemHelp"));
    setWindowTitle(QStringLiteral("核算项目编码参照表"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(px(6435), px(6015));
    Label1->setText(QStringLiteral("编码或名称"));
    Label1->setGeometry(px(90), px(150), px(1000), px(300));
    CodeText->setGeometry(px(1140), px(120), px(5265), px(330));
    CzxsGrid->setGeometry(px(90), px(540), px(6315), px(4905));
    QdCommand->setGeometry(px(4050), px(5580), px(1120), px(300));
    QxCommand->setGeometry(px(5220), px(5580), px(1120), px(300));
    setTabOrder(CzxsGrid, CodeText);
    setTabOrder(CodeText, QdCommand);
    setTabOrder(QdCommand, QxCommand);
    codeKey_ = QStringLiteral("001");
    nameKey_ = QStringLiteral("002");
    connect(CodeText, &QLineEdit::textChanged, this, [this] { locate(false, LocatePasses::CodeName); });
}

bool XT_ItemHelp::load()
{
    try {
        Connection &conn = Session::current().DataConnect();
        // The layout has to be loaded before layoutColumns() is used, and the list filled before
        // anything can be located in it.
        LoadLookupGridLayout(conn, kGridCode);
        list_.fill(LoadAccountItems(conn, itemClass_), accountItemColumns(layoutColumns()), codeKey_, nameKey_);
        showRows();
        CodeText->setText(initialText_.trimmed());
        // Needed besides the textChanged connection: setting an empty text on an empty field emits
        // no signal, so locate would otherwise not run for an empty start text.
        locate(false, LocatePasses::CodeName);
        CzxsGrid->setFocus(Qt::OtherFocusReason);
        return true;
    } catch (const std::exception &) {
        ShowMsg(QStringLiteral("此字段编码参照调入时出现错误!"), MsgOk, IconInformation);
        return false;
    }
}

LookupResult OpenAccountItemLookup(const QString &itemClassCode, const QString &initialText)
{
    XT_ItemHelp window(itemClassCode, initialText, QApplication::activeWindow());
    if (!window.load())
        return {};
    execModal(window);
    return window.result();
}

} // namespace ly
