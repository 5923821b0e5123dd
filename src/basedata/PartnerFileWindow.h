#pragma once
#include "basedata/Contacts.h"
#include "templates/CodeTableWindow.h"
#include "core/QueryCondition.h"
#include "templates/QueryDialog.h"
#include "widgets/WindowRegistry.h"

#include <span>
#include <utility>

class QGridLayout;
class QTimer;

namespace ly {

class ContactsPanel;
class RecordNavigator;

// What the customer and the supplier file share on the code table window:
// the card's fields in two columns under the navigation buttons (first,
// previous, next, last), the list that the query dialog's OK fills (刷新:
// every row; nothing while the window opens), 查询, the contacts grid with its
// pop-up menu, the owner's contacts deleted with it, and the saved row put
// into the list. Each file keeps to what differs: its card, its rules and its
// hand-over of the query dialog.
class PartnerFileWindow : public CodeTableWindow {
    Q_OBJECT
public:
    ~PartnerFileWindow() override;

    QString Str_ShownName; // the name as the card last showed it
    ContactsPanel *contacts = nullptr;
    RecordNavigator *navigator = nullptr;
    QTimer *Timer1 = nullptr; // the query after the dialog's OK

    void LoadRecords() override; // 刷新: every row the list may show
    // The list of the rows that meet the condition (and listCondition's).
    void loadList(const QueryCondition &condition);
    void EditRecord() override;
    // "cx": the query dialog, modal.
    void ShowQueryDialog();
    // The query the dialog's OK starts (Timer1).
    void runDialogQuery();

protected:
    PartnerFileWindow(CodeTableDescription description, OwnerKind owner,
                      const WindowKind<NoParams, QueryDialogResult> &queryKind, QWidget *parent);

    // The shared controls, made once the file's own rows are in the panel:
    // the navigation buttons, the card's fields in two columns (`left` from
    // column 0, `right` from column 4: caption, field, lookup button), 查询
    // before 刷新, the contacts, Timer1.
    void addPartnerControls(std::span<const int> left, std::span<const int> right);
    // Moves a control of the panel to a cell of the card.
    void placeOnCard(QWidget *w, int row, int col, int span = 1, Qt::Alignment align = {});

    // The condition every list of the file adds to the dialog's; none by default.
    virtual QueryCondition listCondition(const QueryCondition &condition) const { return condition; }
    // Hands the query dialog's OK to Timer1 (each file its own way).
    virtual void connectQueryDialog() = 0;

    void OnLoad() override;
    void closeEvent(QCloseEvent *event) override;
    void deleteRelatedRows(Connection &conn, const QString &code) override;

    // The question listing the similar names ("存在相似的<entity>名称:"); false
    // (name field focused) unless the operator answers Yes. No names: true.
    bool confirmSimilarNames(const QStringList &similar);
    // A save the store refused: its message (stop icon), then the field of
    // `focusIndex` (none: -1) focused; false, for SaveRecord to answer.
    bool saveRefused(const QString &message, int focusIndex = -1);
    // The changed row was deleted meanwhile: its message, then back to the
    // list unsaved; false.
    bool savedRowGone(const QString &message);
    // A new row saved: it joins the list (in code order, selected) and
    // "保存完毕!" is shown.
    void listNewRow(const QString &code);
    // Whether the row of this code meets the list's own condition
    // (listCondition), so that a list may show it.
    bool listMayShow(const QString &code);

    // Description pieces: a field written from its column, and a coded one
    // showing the name column and keeping (and writing) the code.
    static CodeTableField cardField(int index, const char *caption, const char *column);
    static CodeTableField cardCodedField(int index, const char *caption, const char *codeColumn,
                                         const char *nameColumn);
    static QVector<CodeTableColumn> cardColumns(std::span<const std::pair<const char *, const char *>> columns);

private:
    QGridLayout *cardGrid() const;

    OwnerKind owner_;
    const WindowKind<NoParams, QueryDialogResult> &queryKind_;
    bool fillList_ = true;
};

} // namespace ly
