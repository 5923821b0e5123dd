#pragma once
#include "widgets/CodeLookupWindow.h"

namespace ly {

// The leaf items (EndFlag "1") of an item class of Cwzz_Item, by code.
RecordSet LoadAccountItems(Connection &conn, const QString &itemClassCode);

// The lookup columns of the "cwzz_item" layout as the item lookup fills them:
// "001" the code, "002" the name, "003" "√" for a quantity item, "004" the
// measure; other columns stay empty.
QVector<LookupColumn> accountItemColumns(QVector<LookupColumn> layoutColumns);

// The accounting-item lookup "核算项目编码参照表": the leaf items of one item
// class, located by code or name prefix while the operator types.
class XT_ItemHelp : public LookupDialogBase {
    Q_OBJECT
public:
    XT_ItemHelp(const QString &itemClassCode, const QString &initialText, QWidget *parent = nullptr);

    // Lays out, fills and locates the start text on the session's connection.
    // On failure shows "此字段编码参照调入时出现错误!" and returns false.
    bool load();

private:
    QString itemClass_;
    QString initialText_;
};

// Opens the accounting-item lookup for an item class, starting from a text,
// and waits for it. Nothing is chosen when it could not open.
LookupResult OpenAccountItemLookup(const QString &itemClassCode, const QString &initialText);

} // namespace ly
