/*
 * Adds, edits or shows the contacts of one owner in a dialog. setWindowParams takes the owner and
 * the mode, and openEditor then reads the field layout and the contacts and shows the first one.
 * list_ and pos_ hold the contacts and the place among them; the move buttons change pos_ and fill
 * the fields from it. Saving gathers the fields into one entry, checks it and writes it through
 * ContactBook. The tag of field 0 carries the owner's code for the saves, so whatever fills that
 * field must set the tag as well.
 */
#include "basedata/Gy_linkman.h"

#include "widgets/ActionGuard.h"
#include "core/CodeTableText.h"
#include "core/FieldChecks.h"
#include "core/InputFilters.h"
#include "widgets/EntryField.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "core/TextInputLayout.h"
#include "widgets/Twips.h"
#include "db/Connection.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace ly {

namespace {

// The layout group whose rows give the dialog's fields their lengths, lookups and enabled states.
const QString kGroup = QStringLiteral("Gy_Customer_Xl");
const QString kSystemTitle = QStringLiteral("系统提示");
const QString kTitle = QStringLiteral("提示");
const QString kUnknownSex = QStringLiteral("未知");
constexpr int kFieldCount = 21;
constexpr int kRemarkDefaultLength = 500;
constexpr int kRemark = 18;

// A field that is not shown still exists: ShowRecord fills it and entry() reads it back, so an
// edit keeps stored values that the dialog does not display.
struct FieldDef {
    int index;
    const char *label;
    bool shown;
};
// The fields by index; the sex (4) is edited in the box beside its label.
const FieldDef kFields[kFieldCount] = {
    {0, "名称:", true},   {1, "实名:", true},   {2, "姓名:", true},        {3, "名:", false},
    {4, "性别:", false},  {5, "职责:", true},   {6, "职务:", true},        {7, "生日:", true},
    {8, "传真:", true},   {9, "E_mail:", true}, {10, "电话:", true},       {11, "分机:", true},
    {12, "电话:", false}, {13, "地址:", true},  {14, "MSN:", true},        {15, "手机:", true},
    {16, "QQ:", true},    {17, "YaHoo:", false}, {18, "备注:", true},      {19, "其他即时通:", false},
    {20, "中文名:", false},
};

} // namespace

void OpenContactEditor(const ContactEditorParams &params)
{
    execWindow(Gy_linkmanKind, params);
}

Gy_linkman::Gy_linkman(QWidget *parent) : QDialog(parent)
{
    buildWindow();
}

Gy_linkman::~Gy_linkman() = default;

void Gy_linkman::buildWindow()
{
    setObjectName(QStringLiteral("Gy_linkman"));
    setWindowTitle(QStringLiteral("添加联系人"));
    // The fields come first, since the layout places them, and the buttons must exist before they
    // are connected.
    createFields();
    QGridLayout *grid = layOutFields();
    QHBoxLayout *buttons = buildButtons();
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(buttons);
    connectButtons();
}

void Gy_linkman::createFields()
{
    Text.fill(nullptr, kFieldCount);
    labels_.fill(nullptr, kFieldCount);
    for (const FieldDef &d : kFields) {
        auto *f = new EntryField(this);
        f->setObjectName(QStringLiteral("Text_%1").arg(d.index));
        f->setVisible(d.shown);
        Text[d.index] = f;
        auto *l = new QLabel(QString::fromUtf8(d.label), this);
        l->setBuddy(f);
        // The label of field 4 is shown although its field is not, because it stands beside the
        // sex box.
        l->setVisible(d.shown || d.index == 4);
        labels_[d.index] = l;
        const int index = d.index;
        f->setLookupHandler([this, index](EntryField &) { runGuarded([&] { LookupHeaderField(index); }); });
    }
    // Field 18 stays hidden behind the remark box and serves to hold the remark's layout row, its
    // length limit and its enabled state.
    Text[kRemark]->setVisible(false);
    RemarkText = new QPlainTextEdit(this);
    RemarkText->setObjectName(QStringLiteral("RemarkText"));
    RemarkText->setTabChangesFocus(true);
    RemarkText->setMinimumHeight(twipsToPixels(900, this));
    labels_[kRemark]->setBuddy(RemarkText);
    // The remark keeps the length its layout row gives, line breaks counted:
    // a longer text loses what surrounds it, or is refused as a whole, never
    // cut off.
    connect(RemarkText, &QPlainTextEdit::textChanged, this, [this] {
        // A text no longer than the last accepted one passes without a look at the limit. A stored
        // remark of 600 characters under a limit of 500 can thus be shortened step by step, from
        // 600 to 599 and on.
        const QString text = RemarkText->toPlainText();
        const std::optional<QString> fitted = text.size() <= remarkText_.size()
                                                  ? std::optional<QString>(text)
                                                  : fittedText(text, Text[kRemark]->lengthLimit());
        if (fitted && *fitted == text) {
            remarkText_ = text;
            return;
        }
        {
            // Signals are blocked because setting the text would call this handler again. A
            // refused text gives way to the last accepted one, and the cursor goes to the end, as
            // setPlainText puts it back to the start.
            const QSignalBlocker quiet(RemarkText);
            RemarkText->setPlainText(fitted.value_or(remarkText_));
            RemarkText->moveCursor(QTextCursor::End);
        }
        // A key beyond the limit does not go in, as in every field; a paste
        // is told.
        const bool oneKey = text.size() == remarkText_.size() + 1;
        // The growth above is measured against the old text, so this must not move up. At a limit
        // of 500, typing one character after 500 is undone silently, while pasting ten more is
        // undone with a message.
        remarkText_ = RemarkText->toPlainText();
        if (!fitted && !oneKey)
            ShowMsg(outOfRangeMessage(), MsgOk, IconStop);
    });
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true); // the box accepts typed text; the save checks it
    Combo1->addItems({QStringLiteral("男"), QStringLiteral("女"), kUnknownSex});
    Combo1->setCurrentText(kUnknownSex);
    labels_[4]->setBuddy(Combo1);
    Ydcommand1 = new QToolButton(this);
    Ydcommand1->setObjectName(QStringLiteral("Ydcommand1_7"));
    Ydcommand1->setText(QStringLiteral("…"));
    Text[7]->attachLookupButton(Ydcommand1);
}

// Five rows: 名称 实名 姓名 性别; 职责 职务 生日; 电话 分机 传真 手机; E_mail 地址; MSN QQ 备注.
QGridLayout *Gy_linkman::layOutFields()
{
    auto *grid = new QGridLayout;
    // Each logical column is a pair of grid columns, label and control. A span of 3 from logical
    // column 1, as for the address, puts the label in grid column 2 and the control in columns 3
    // to 7.
    const auto put = [&](int index, int row, int col, int span = 1, QWidget *control = nullptr) {
        grid->addWidget(labels_[index], row, col * 2, Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(control ? control : Text[index], row, col * 2 + 1, 1, span * 2 - 1);
    };
    put(0, 0, 0);
    put(1, 0, 1);
    put(2, 0, 2);
    put(4, 0, 3, 1, Combo1);
    put(5, 1, 0, 2);
    put(6, 1, 2);
    // The birthday field and its lookup button share one small widget, so that together they fill
    // a single control cell.
    auto *birthday = new QWidget(this);
    auto *bl = new QHBoxLayout(birthday);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(Text[7], 1);
    bl->addWidget(Ydcommand1);
    put(7, 1, 3, 1, birthday);
    put(10, 2, 0);
    put(11, 2, 1);
    put(8, 2, 2);
    put(15, 2, 3);
    put(9, 3, 0);
    put(13, 3, 1, 3);
    put(14, 4, 0);
    put(16, 4, 1);
    put(kRemark, 4, 2, 2, RemarkText);
    return grid;
}

QHBoxLayout *Gy_linkman::buildButtons()
{
    const auto button = [this](const char *caption, const char *name) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Buttons in a dialog are auto-default unless told otherwise, and Enter in a field would
        // then press one of them.
        b->setAutoDefault(false);
        return b;
    };
    SaveButton = button("保存(&Q)", "Command1_0");
    DeleteButton = button("删除(&D)", "Command1_2");
    CancelButton = button("取消(&X)", "Command1_1");
    FirstButton = button("第一个", "Command2_0");
    PrevButton = button("上一个", "Command2_1");
    NextButton = button("下一个", "Command2_2");
    LastButton = button("最后一个", "Command2_3");
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {SaveButton, DeleteButton, CancelButton})
        buttons->addWidget(b);
    buttons->addStretch(1);
    for (QPushButton *b : {FirstButton, PrevButton, NextButton, LastButton})
        buttons->addWidget(b);
    return buttons;
}

void Gy_linkman::connectButtons()
{
    connect(SaveButton, &QPushButton::clicked, this, guarded([this] { save(); }));
    connect(DeleteButton, &QPushButton::clicked, this, guarded(this, &Gy_linkman::DeleteContact));
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(FirstButton, &QPushButton::clicked, this, guarded(this, &Gy_linkman::MoveFirst));
    connect(PrevButton, &QPushButton::clicked, this, guarded(this, &Gy_linkman::MovePrevious));
    connect(NextButton, &QPushButton::clicked, this, guarded(this, &Gy_linkman::MoveNext));
    connect(LastButton, &QPushButton::clicked, this, guarded(this, &Gy_linkman::MoveLast));
}

// Reads a field by index wherever its text lives: the remark is in its own box, the others in
// their fields. The sex is the exception, which entry() takes from Combo1.
QString Gy_linkman::fieldText(int index) const
{
    return index == kRemark ? RemarkText->toPlainText() : Text.at(index)->text();
}

void Gy_linkman::setWindowParams(const ContactEditorParams &p)
{
    params_ = p;
    MoKuaiCode = p.MoKuaiCode;
    SheZhiCode = p.SheZhiCode;
    Cd_code = p.Cd_code.trimmed();
    // The former owner's contacts are dropped at once, so that none of them can be shown or paged
    // through under the new one.
    list_.clear();
    pos_ = -1;
    setWindowTitle(SheZhiCode == ContactEditMode::Add    ? QStringLiteral("添加联系人")
                   : SheZhiCode == ContactEditMode::Edit ? QStringLiteral("修改联系人")
                                                         : QStringLiteral("查看联系人"));
    // A visible dialog gets no new show event, so it is set up here; a hidden one waits for
    // showEvent.
    if (isVisible())
        openEditor();
}

void Gy_linkman::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimized window
    // returns. Setting up again then would throw away what the user has typed.
    if (!event->spontaneous())
        openEditor();
}

void Gy_linkman::openEditor()
{
    // Contacts are shown only when the set-up reports success. Adding skips this step, as its list
    // is empty on purpose and would bring up the message that there are no contacts.
    if (setUp_.run(objectName(), [this] { readSetUp(); }, [this] { leaveWithoutSetUp(); }) &&
        SheZhiCode != ContactEditMode::Add)
        showContacts();
}

void Gy_linkman::leaveWithoutSetUp()
{
    // Leaves nothing of an earlier owner behind: the list, the position, the fields and the remark
    // are all emptied.
    list_.clear();
    pos_ = -1;
    for (EntryField *f : std::as_const(Text))
        f->clearValue();
    RemarkText->clear();
}

void Gy_linkman::readSetUp()
{
    const ContactEditorParams &p = params_;
    // The owner's contacts are read with the layout, before either shows.
    const TextInputLayout layout = LoadTextInput(Session::current().DataConnect(), kGroup);
    // Adding reads no contacts, so list_ stays empty, pos_ is -1 and the move methods return at
    // once.
    list_ = SheZhiCode == ContactEditMode::Add ? QVector<Contact>{}
                                               : ContactBook::contactsOf(Session::current().DataConnect(), ownerKind(), Cd_code);
    pos_ = list_.isEmpty() ? -1 : 0;
    // Every button is enabled first because the same dialog may have been set up before in a mode
    // that switched some off; the mode's own limits follow below.
    for (QPushButton *b : {SaveButton, DeleteButton, FirstButton, PrevButton, NextButton, LastButton})
        b->setEnabled(true);
    // The layout sets each field's enabled state and clears fields without a row. The locking of
    // the names and the owner's values must therefore come after it, or they would be undone.
    LayoutHeaderFields(layout);
    Combo1->setCurrentText(kUnknownSex);
    if (SheZhiCode == ContactEditMode::Add) {
        setPagingEnabled(false);
        DeleteButton->setEnabled(false);
    } else {
        if (SheZhiCode == ContactEditMode::View) {
            SaveButton->setEnabled(false);
            DeleteButton->setEnabled(false);
        }
        // The names identify a contact: they cannot change.
        for (int i : {2, 3, 20})
            Text[i]->setEnabled(false);
    }
    // The owner, as the opener hands it over.
    Text[0]->setValue(p.ownerName, Cd_code);
    Text[1]->setValue(p.ownerAlias);
}

void Gy_linkman::LayoutHeaderFields()
{
    LayoutHeaderFields(LoadTextInput(Session::current().DataConnect(), kGroup));
}

void Gy_linkman::LayoutHeaderFields(const TextInputLayout &layout)
{
    delete group_;
    group_ = new FieldGroup(layout, this);
    for (int i = 0; i < kFieldCount; ++i) {
        EntryField *f = Text.at(i);
        // A field that the group adopts follows its layout row. One without a row is emptied and
        // enabled, and it is not hidden here.
        if (group_->adopt(i, f)) {
            const FieldLayout &row = f->fieldLayout();
            f->setEnabled(row.enabled);
            // A length of 0 in the row counts as not given: the remark then gets the default of
            // 500, while a row with 200 keeps its 200.
            if (i == 18 && row.maxLength == 0)
                f->setLengthLimit(kRemarkDefaultLength);
            // The birthday's button stands in the design; others get none.
            if (i == 7)
                Ydcommand1->setVisible(row.hasLookup);
        } else {
            f->clearValue();
            f->setEnabled(true);
            if (i == 7)
                Ydcommand1->setVisible(false);
            if (i == 18)
                f->setLengthLimit(kRemarkDefaultLength);
        }
    }
    // The user types into the remark box, not into field 18, so the state the layout gave that
    // field is carried over.
    RemarkText->setEnabled(Text[kRemark]->isEnabled());
}

void Gy_linkman::LookupHeaderField(int index)
{
    // value() gives a null pointer for an unknown index, which the next line tests for.
    EntryField *f = Text.value(index);
    if (f && f->fieldLayout().hasLookup)
        f->openLookup();
}

void Gy_linkman::setPagingEnabled(bool on)
{
    for (QPushButton *b : {FirstButton, PrevButton, NextButton, LastButton})
        b->setEnabled(on);
}

void Gy_linkman::LoadRecords()
{
    list_ = ContactBook::contactsOf(Session::current().DataConnect(), ownerKind(), Cd_code);
    // The position always belongs to the list just read: the first contact, or -1 when there is
    // none.
    pos_ = list_.isEmpty() ? -1 : 0;
}

void Gy_linkman::LoadContacts()
{
    LoadRecords();
    showContacts();
}

void Gy_linkman::showContacts()
{
    // With no contact left there is nothing to page, save or delete, so those buttons go off and
    // the contact's fields are cleared. The owner in fields 0 and 1 stays on display.
    if (!list_.isEmpty()) {
        ShowRecord();
        return;
    }
    ShowMsgTitled(kSystemTitle, noContactsMessage(ownerKind()), MsgOk, IconNone);
    setPagingEnabled(false);
    SaveButton->setEnabled(false);
    DeleteButton->setEnabled(false);
    ClearContactFields();
}

void Gy_linkman::ShowRecord()
{
    if (pos_ < 0 || pos_ >= list_.size())
        return;
    const Contact &c = list_.at(pos_);
    const ContactFields &f = c.fields;
    // The tag is set before the owner is looked up, so that a save has the contact's owner code
    // even when the lookup below finds nothing.
    Text[0]->setTag(c.linkmanCode);
    // The place in this table is the field index, so an entry must not be moved alone. The first
    // two are empty because the loop starts at 2. Model goes to the fax field (8) and AOL to the
    // mobile phone field (15), and entry() reads them back the same way.
    const QString values[kFieldCount] = {
        {},       {},      f.linkmanName1, f.linkmanName2, f.xingbie, f.zhize,  f.zhiwu,  f.shengri,
        f.Model,  f.E_mail, f.tel,         f.fenji,        f.zhuzai_tel, f.dizhi, f.MSN, f.AOL,
        f.QQ,     f.YaHoo,  f.beizhu,      f.qita,         f.zhongwen,
    };
    for (int i = 2; i < kFieldCount; ++i)
        Text[i]->setValue(values[i]);
    remarkText_ = f.beizhu; // as stored, whatever its length
    // remarkText_ already holds this text, so the change handler finds it no longer than the
    // accepted one and leaves it alone, even beyond the limit.
    RemarkText->setPlainText(f.beizhu);
    Combo1->setCurrentText(f.xingbie);
    if (const auto owner = ContactBook::ownerOf(Session::current().DataConnect(), ownerKind(), c.linkmanCode)) {
        Text[0]->setValue(owner->name, c.linkmanCode);
        Text[1]->setValue(owner->shiming);
    }
}

void Gy_linkman::ClearContactFields()
{
    // Fields 0 and 1 are spared because they hold the owner: after a new contact is saved, the
    // next one is added under the same tag.
    for (int i = 2; i <= 19; ++i)
        Text[i]->clearValue();
    RemarkText->clear();
    Combo1->setCurrentText(kUnknownSex);
}

ContactFields Gy_linkman::entry() const
{
    // The counterpart of the table in ShowRecord: both must pair the same members with the same
    // indexes, or an edit would store a value in the wrong place.
    ContactFields f;
    f.linkmanName1 = fieldText(2);
    f.linkmanName2 = fieldText(3);
    f.xingbie = Combo1->currentText();
    f.zhize = fieldText(5);
    f.zhiwu = fieldText(6);
    f.shengri = fieldText(7);
    f.Model = fieldText(8);
    f.E_mail = fieldText(9);
    f.tel = fieldText(10);
    f.fenji = fieldText(11);
    f.zhuzai_tel = fieldText(12);
    f.dizhi = fieldText(13);
    f.MSN = fieldText(14);
    f.AOL = fieldText(15);
    f.QQ = fieldText(16);
    f.YaHoo = fieldText(17);
    f.beizhu = fieldText(18);
    f.qita = fieldText(19);
    f.zhongwen = fieldText(20);
    return f;
}

void Gy_linkman::save()
{
    // Viewing falls through both cases, so nothing is written in that mode even if this is called.
    if (SheZhiCode == ContactEditMode::Add)
        SaveNewContact();
    else if (SheZhiCode == ContactEditMode::Edit)
        SaveEditedContact();
}

bool Gy_linkman::entryAccepted(const ContactFields &e, int nameIcon)
{
    // Stops at the one problem the check reports. A wrong birthday always gets the stop icon; a
    // missing name or a wrong sex gets the icon the caller chose.
    switch (const ContactProblem problem = checkContactEntry(e)) {
    case ContactProblem::Birthday:
        ShowMsgTitled(kSystemTitle, contactProblemMessage(problem), MsgOk, IconStop);
        return false;
    case ContactProblem::NoName:
    case ContactProblem::Sex:
        ShowMsgTitled(kTitle, contactProblemMessage(problem), MsgOk, nameIcon);
        return false;
    case ContactProblem::None:
        break;
    }
    return true;
}

void Gy_linkman::showSaveFailure(const DbError &err)
{
    ShowMsg(recordSaveFailureMessage(err), MsgOk, IconStop);
}

bool Gy_linkman::SaveNewContact()
{
    const ContactFields e = entry();
    if (!entryAccepted(e, IconStop))
        return false;
    ContactBook::Outcome outcome;
    try {
        // A database error and a duplicate name both leave the entry in the fields, so the user
        // can correct it and save again.
        outcome = ContactBook::add(Session::current().DataConnect(), ownerKind(), Text[0]->tag(), e);
    } catch (const DbError &err) {
        showSaveFailure(err);
        return false;
    }
    if (outcome == ContactBook::Outcome::DuplicateName) {
        ShowMsgTitled(kTitle, duplicateContactMessage(ownerKind()), MsgOk, IconNone);
        return false;
    }
    ShowMsgTitled(kTitle, ContactText::Saved, MsgOk, IconNone);
    // The dialog stays open with empty fields, ready for another contact of the same owner.
    ClearContactFields();
    return true;
}

bool Gy_linkman::SaveEditedContact()
{
    const ContactFields e = entry();
    // An edited contact's missing name or sex is said without the stop icon.
    if (!entryAccepted(e, IconNone))
        return false;
    ContactBook::Outcome outcome;
    try {
        // The names go in twice, once to find the contact and once within the entry. Both come
        // from the name fields, which readSetUp locks when editing, so they still match the stored
        // contact.
        outcome = ContactBook::change(Session::current().DataConnect(), ownerKind(), Text[0]->tag(), e.linkmanName1,
                                      e.linkmanName2, e);
    } catch (const DbError &err) {
        showSaveFailure(err);
        return false;
    }
    if (outcome == ContactBook::Outcome::Vanished) {
        // Another user deleted the contact: nothing was written; the list is read anew.
        ShowMsg(CodeTableText::RowGone, MsgOk, IconInformation);
        // The full reload also shows the first remaining contact, or says that there is none, in
        // place of the one that has gone.
        LoadContacts();
        return false;
    }
    ShowMsgTitled(kTitle, ContactText::Saved, MsgOk, IconNone);
    // The list is read again; the fields still show the saved contact.
    LoadRecords();
    return true;
}

void Gy_linkman::DeleteContact()
{
    // Any answer but OK, closing the question included, keeps the contact.
    if (ShowMsgTitled(kSystemTitle, ContactText::ConfirmDelete, MsgOkCancel, IconQuestion) != ResultOk)
        return;
    try {
        // The contact to delete is found by the owner's code and the two names as the fields show
        // them.
        ContactBook::remove(Session::current().DataConnect(), ownerKind(), Cd_code, fieldText(2), fieldText(3));
    } catch (const DbError &err) {
        showSaveFailure(err);
        return;
    }
    // The list is reloaded before the success message, so the first remaining contact already
    // stands behind it. After the last contact is deleted, the message that there are none comes
    // first.
    LoadContacts();
    ShowMsgTitled(kSystemTitle, ContactText::Deleted, MsgOk, IconNone);
}

void Gy_linkman::MoveFirst()
{
    if (list_.isEmpty())
        return;
    pos_ = 0;
    ShowRecord();
}

void Gy_linkman::MoveLast()
{
    if (list_.isEmpty())
        return;
    pos_ = int(list_.size()) - 1;
    ShowRecord();
}

void Gy_linkman::MovePrevious()
{
    if (list_.isEmpty())
        return;
    // From the first contact pos_ drops to -1, the message is shown and pos_ goes back to 0. The
    // record is then filled in again, which replaces unsaved changes with the values in list_.
    if (--pos_ < 0) {
        ShowMsgTitled(kSystemTitle, ContactText::First, MsgOk, IconNone);
        pos_ = 0;
    }
    ShowRecord();
}

void Gy_linkman::MoveNext()
{
    if (list_.isEmpty())
        return;
    // With three contacts, moving on from pos_ 2 gives 3, which is past the end: the message is
    // shown and pos_ returns to 2.
    if (++pos_ >= list_.size()) {
        ShowMsgTitled(kSystemTitle, ContactText::Last, MsgOk, IconNone);
        pos_ = int(list_.size()) - 1;
    }
    ShowRecord();
}

void registerContactEditor(WindowRegistry &registry)
{
    // Registers the kind that OpenContactEditor asks for. The factory makes a new dialog without a
    // parent whenever it is called.
    registry.registerKind(Gy_linkmanKind, [] { return new Gy_linkman; });
}

} // namespace ly
