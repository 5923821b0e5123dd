/*
 * Shows one customer event in a dialog, to be recorded, viewed or changed. The controls are built
 * once, in the constructor; the opening's values are only kept until the window shows, and then
 * each load lays out the fields before it fills them. The fields hold the one working copy of the
 * entry, which entry() reads afresh whenever it is asked. Lookups and saving do nothing until the
 * set-up is whole, and a successful save closes the dialog with its result set.
 */
#include "sales/platform/Xs_SSGZ.h"

#include "core/BusinessClock.h"
#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "core/TextInputLayout.h"
#include "db/Connection.h"
#include "widgets/ActionGuard.h"
#include "widgets/EntryField.h"
#include "widgets/Twips.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace ly {

namespace {

const QString kGroup = QStringLiteral("Xs_SSGZ");
const QString kTitle = QStringLiteral("系统提示");
constexpr int kFieldCount = 10;

const char *const kLabels[kFieldCount] = {"日期:",   "事件类型:", "开始时间:", "结束时间:", "客户:",
                                          "联系人:", "事件内容:", "建档人:",   "电话:",     "E_Mail:"};
// The only fields with a lookup button in the design.
constexpr int kButtonFields[] = {Xs_SSGZ::Date, Xs_SSGZ::Type, Xs_SSGZ::Customer, Xs_SSGZ::Contact};

// A new event starts on the day it is recorded: the workstation's date, not
// the business date the login books on, in the workstation's short form
// (the program's locale: 2026/3/9). A locale whose short form the save
// could not read back (a two-digit year, a month name) proposes
// yyyy-MM-dd instead, so that saving the proposal stores that very day.
QString eventTodayText()
{
    const QDate today = BusinessClock::workstationToday();
    const QString shortForm = QLocale().toString(today, QLocale::ShortFormat);
    // The test compares dates, not whether the text can be read: a short form that reads back as
    // some other day is also replaced by yyyy-MM-dd.
    return readTypedDate(shortForm) == today ? shortForm : today.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

Xs_SSGZ::Xs_SSGZ(QWidget *parent) : QDialog(parent)
{
    buildWindow();
}

Xs_SSGZ::~Xs_SSGZ() = default;

// Builds the controls without values or layout. The three vectors are filled by field index, so
// LrText[i], Label1[i] and Ydcommand1[i] belong to the same field; code that uses Ydcommand1 must
// expect nullptr for a field without a button.
void Xs_SSGZ::buildWindow()
{
    setObjectName(QStringLiteral("Xs_SSGZ"));
    setWindowTitle(QStringLiteral("事件跟踪"));
    LrText.fill(nullptr, kFieldCount);
    Label1.fill(nullptr, kFieldCount);
    Ydcommand1.fill(nullptr, kFieldCount);
    for (int i = 0; i < kFieldCount; ++i) {
        auto *f = new EntryField(this);
        f->setObjectName(QStringLiteral("LrText_%1").arg(i));
        // The field's own lookup and its button both end in LookupHeaderField, so the same checks
        // hold for either. The index is captured by value because the handler outlives the loop.
        f->setLookupHandler([this, i](EntryField &) { runGuarded([&] { LookupHeaderField(i); }); });
        LrText[i] = f;
        auto *l = new QLabel(QString::fromUtf8(kLabels[i]), this);
        l->setObjectName(QStringLiteral("Label1_%1").arg(i));
        l->setBuddy(f);
        Label1[i] = l;
    }
    for (int i : kButtonFields) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("Ydcommand1_%1").arg(i));
        b->setText(QStringLiteral("…"));
        // Hidden until LayoutHeaderFields finds that the field's layout has a lookup.
        b->setVisible(false);
        // A click on the button leaves the keyboard focus where it was, and Tab passes it by.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, i] { runGuarded([&] { LookupHeaderField(i); }); });
        Ydcommand1[i] = b;
    }
    LrText[Content]->setMinimumHeight(twipsToPixels(1500, this));
    LrText[Content]->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Two columns of label and field; the content spans the width.
    auto *grid = new QGridLayout;
    // Each pair of label and field takes two grid columns. Type, at col 1, has its label in grid
    // column 2 and its cell in 3; Content, at col 0 with span 2, starts in column 1 and covers 2 *
    // 2 - 1 = 3 columns, up to the right edge of the second pair.
    const auto put = [&](int index, int row, int col, int span = 1) {
        grid->addWidget(Label1[index], row, col * 2, Qt::AlignRight | Qt::AlignVCenter);
        QWidget *cell = LrText[index];
        // A field with a button shares one grid cell with it through a small holder widget. The
        // buttons must therefore exist before the first put, or the field would be placed alone.
        if (Ydcommand1[index]) {
            cell = new QWidget(this);
            auto *h = new QHBoxLayout(cell);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(0);
            h->addWidget(LrText[index], 1);
            h->addWidget(Ydcommand1[index]);
        }
        grid->addWidget(cell, row, col * 2 + 1, 1, span * 2 - 1);
    };
    put(Date, 0, 0);
    put(Type, 0, 1);
    put(Start, 1, 0);
    put(End, 1, 1);
    put(Customer, 2, 0);
    put(Contact, 2, 1);
    put(Content, 3, 0, 2);
    put(Recorder, 4, 0);
    put(Tel, 4, 1);
    put(Mail, 5, 0, 2);

    Command1 = new QPushButton(QStringLiteral("保存"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // Return typed in a field must not press a button: QDialog would otherwise take an
    // auto-default button for it, and save or cancel half an entry.
    Command1->setAutoDefault(false);
    Command2 = new QPushButton(QStringLiteral("取消"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, guarded(this, &Xs_SSGZ::SaveEvent));
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

void Xs_SSGZ::setWindowParams(const EventEntryParams &p)
{
    params_ = p;
    SheZhiCode = p.SheZhiCode;
    Lab_BiaoShi = p.Lab_BiaoShi;
    JL_CusCode = p.JL_CusCode.trimmed();
    // A window opened a second time must not report the save of its earlier opening.
    result_ = {};
    if (isVisible())
        openEvent();
}

void Xs_SSGZ::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising. Loading
    // again then would overwrite what the operator has typed.
    if (!event->spontaneous())
        openEvent();
}

void Xs_SSGZ::openEvent()
{
    setUp_.run(
        objectName(),
        [this] {
            // LoadEvent and SaveEvent write the id they end with into Lab_BiaoShi, so each showing
            // starts again from the id it was opened with.
            Lab_BiaoShi = params_.Lab_BiaoShi;
            LayoutHeaderFields();
            presetFields();
        },
        [this] {
            // Nothing of another event, nor half of this one, stays to be saved.
            for (EntryField *f : std::as_const(LrText))
                f->clearValue();
        });
}

void Xs_SSGZ::presetFields()
{
    const EventEntryParams &p = params_;
    // This must follow LayoutHeaderFields, which sets the enabled state of every field from the
    // layout and could open the customer again.
    LrText[Customer]->setEnabled(false);
    Ydcommand1[Customer]->setEnabled(false);
    Command1->setEnabled(SheZhiCode != EventEntryMode::View);
    if (SheZhiCode == EventEntryMode::New) {
        LrText[Date]->setValue(eventTodayText());
        LrText[Recorder]->setValue(Session::current().ctx.Str_OperatorName);
        // The name is the shown text and the code goes into the field's tag, where entry() and the
        // contact lookup take it from.
        LrText[Customer]->setValue(p.customerName.trimmed(), p.customerCode.trimmed());
    } else {
        LoadEvent();
    }
}

void Xs_SSGZ::LayoutHeaderFields()
{
    const TextInputLayout layout = LoadTextInput(Session::current().DataConnect(), kGroup);
    delete group_;
    group_ = new FieldGroup(layout, this);
    for (int i = 0; i < kFieldCount; ++i) {
        EntryField *f = LrText.at(i);
        const bool hasRow = group_->adopt(i, f);
        if (!hasRow)
            f->clearValue();
        // A field without a layout row stays open for typing but gets no lookup button. One with a
        // row follows the row, so enabled = false there locks both the field and its button.
        f->setEnabled(!hasRow || f->fieldLayout().enabled);
        if (QToolButton *b = Ydcommand1.at(i)) {
            b->setVisible(hasRow && f->fieldLayout().hasLookup);
            b->setEnabled(f->isEnabled());
        }
    }
}

// Looks the event up by id together with the customer's code. If none is found the fields stay as
// the layout step left them.
void Xs_SSGZ::LoadEvent()
{
    const std::optional<CustomerEvent> e =
        CustomerEventStore::load(Session::current().DataConnect(), Lab_BiaoShi, JL_CusCode);
    if (!e)
        return;
    // The id of the event actually loaded is the one SaveEvent hands to the store for a change.
    Lab_BiaoShi = e->ShiJianId;
    LrText[Date]->setValue(e->SJ_Date.isValid() ? e->SJ_Date.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    LrText[Type]->setValue(e->ShiJianName, e->ShiJianCode);
    LrText[Start]->setValue(e->KaiShiTime);
    LrText[End]->setValue(e->JieShuTime);
    LrText[Customer]->setValue(e->CusName, e->CusCode);
    LrText[Contact]->setValue(e->LianXiRen);
    LrText[Content]->setValue(e->ShiJianNeiRong);
    LrText[Recorder]->setValue(e->JianDangRen);
    LrText[Tel]->setValue(e->Tel);
    LrText[Mail]->setValue(e->E_Mail);
}

void Xs_SSGZ::LookupHeaderField(int index)
{
    if (!setUp_.whole())
        return;
    // value() gives nullptr for an index outside 0 to 9, so a wrong index ends in the return
    // below.
    EntryField *f = LrText.value(index);
    if (!f || !f->fieldLayout().hasLookup || !f->isEnabled())
        return;
    if (index == Contact) {
        // The contact list is the customer's own: its lookup query takes
        // the customer's code for its placeholder.
        if (LrText[Customer]->text().trimmed().isEmpty()) {
            tell(CustomerEventText::ChooseCustomerFirst, IconNone);
            return;
        }
        f->openLookup({.initialText = LrText[Customer]->tag().trimmed()});
        return;
    }
    f->openLookup();
}

CustomerEventEntry Xs_SSGZ::entry() const
{
    CustomerEventEntry e;
    e.dateText = LrText[Date]->text();
    // A type typed over without a lookup keeps no code.
    e.typeCode = LrText[Type]->text().trimmed().isEmpty() ? QString() : LrText[Type]->tag();
    e.startTime = LrText[Start]->text();
    e.endTime = LrText[End]->text();
    // The customer goes to the store by code alone; the name shown in the field is no part of the
    // entry.
    e.customerCode = LrText[Customer]->tag();
    e.contact = LrText[Contact]->text();
    e.content = LrText[Content]->text();
    e.recorder = LrText[Recorder]->text();
    e.tel = LrText[Tel]->text();
    e.email = LrText[Mail]->text();
    return e;
}

void Xs_SSGZ::SaveEvent()
{
    if (!setUp_.whole() || SheZhiCode == EventEntryMode::View)
        return;
    Connection &conn = Session::current().DataConnect();
    // The entry's own checks first, for their messages; the store repeats
    // them inside its transaction.
    if (const auto why = CustomerEventStore::refusal(conn, entry())) {
        tell(*why, IconNone);
        return;
    }
    // The layout's own checks: an event type typed by name rather than
    // picked finds its code here, so that the code stored is the type shown.
    if (!group_->checkForSave())
        return;
    // entry() is called again here on purpose: checkForSave may have filled in the type's code
    // since the first call, and an entry kept from before it would store the event without that
    // code.
    const CustomerEventOutcome o = SheZhiCode == EventEntryMode::New
                                       ? CustomerEventStore::add(conn, entry())
                                       : CustomerEventStore::change(conn, Lab_BiaoShi, JL_CusCode, entry());
    // Only Saved closes the window. After the other outcomes it stays open with the fields as
    // typed, so that the operator can correct them or try again.
    switch (o.kind) {
    case CustomerEventOutcome::Saved:
        Lab_BiaoShi = o.id;
        result_.saved = true;
        tell(o.message, IconNone);
        accept();
        return;
    case CustomerEventOutcome::Refused:
        tell(o.message, IconNone);
        return;
    case CustomerEventOutcome::Vanished:
        tell(o.message, IconExclamation);
        return;
    case CustomerEventOutcome::Failed:
        tell(o.message, IconStop);
        return;
    }
}

void Xs_SSGZ::tell(const QString &message, int icon)
{
    ShowMsgTitled(kTitle, message, MsgOk, icon);
}

void registerCustomerEventWindows(WindowRegistry &registry)
{
    registry.registerKind(Xs_SSGZKind, [] { return new Xs_SSGZ; });
}

} // namespace ly
