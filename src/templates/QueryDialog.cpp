/*
 * Turns what an operator enters in a query dialog into an SQL condition with bound arguments. The
 * controls are built from the design at once, while the field layout is read from the database on
 * first use by ensureLoaded, which most accessors call. On OK the fields are checked and dates
 * rewritten, then ranges are compared, and condition() feeds fields, combos and option groups to a
 * QueryConditionBuilder, which accepts only listed columns. The result goes out through result_, a
 * flag callback and a signal. setUp_, loaded_ and shownBlank_ together decide whether the dialog
 * may be used.
 */
#include "templates/QueryDialog.h"

#include "core/OperatorRange.h"

#include "widgets/ActionGuard.h"
#include "core/CodeLookup.h"
#include "widgets/ComboLists.h"
#include "widgets/EnterToTab.h"
#include "core/MessageSeam.h"
#include "core/OperatorDept.h"
#include "core/Session.h"
#include "core/SetUpRows.h"
#include "db/Dialect.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace ly {

// ---------------------------------------------------------------------------
// Conditions

namespace {

// The prefix as code columns compare it (SQLite NOCASE and citext on a C
// collation fold ASCII letters only), and the first text after every text
// that begins with it. Nothing when the prefix is not plain ASCII: then the
// byte orders of the engines and of UTF-16 may differ, and LIKE is used.
std::optional<std::pair<QString, QString>> codePrefixRange(const QString &prefix)
{
    // An empty prefix has no last character to raise; add() deals with that case before it calls
    // here.
    if (prefix.isEmpty())
        return std::nullopt;
    QString low;
    low.reserve(prefix.size());
    for (QChar c : prefix) {
        const char16_t u = c.unicode();
        // The highest character let through is 0x7E, so raising the last one by one below still
        // gives a single ASCII code unit.
        if (u >= 0x7F || u < 0x20)
            return std::nullopt;
        low += (u >= u'A' && u <= u'Z') ? QChar(u + 32) : c;
    }
    QString high = low;
    // "Ab1" gives low "ab1" and high "ab2": "ab1" and "ab1zz" lie in the half-open range, "ab2"
    // does not.
    high[high.size() - 1] = QChar(high.at(high.size() - 1).unicode() + 1);
    return std::make_pair(low, high);
}

// Gives the value the form its placeholder expects. Only the date kind can refuse: text that is no
// date throws instead of being bound.
QVariant boundValue(const QVariant &value, QueryValueKind kind)
{
    switch (kind) {
    case QueryValueKind::Number:
        // Exact, as text: the placeholder casts it to a decimal.
        return value.typeId() == QMetaType::QString ? leadingNumberText(value.toString()) : QVariant(value.toString());
    case QueryValueKind::Date: {
        // A date column is compared with a date, never with the text as typed
        // (which sorts differently and means nothing to the engine).
        if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime) {
            // An invalid date value is not bound as null; it falls through to the throw below.
            const QDate d = value.toDate();
            if (d.isValid())
                return d;
        } else if (const auto text = normalizedDateText(value.toString().trimmed())) {
            return QDate::fromString(*text, Qt::ISODate);
        }
        throw std::invalid_argument("query condition: not a date: " + value.toString().toStdString());
    }
    case QueryValueKind::Text:
        // A date compared with a text column is written out as yyyy-MM-dd, so that it sorts by
        // year, month and day.
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        return value;
    }
    return value;
}

} // namespace

QueryConditionBuilder::QueryConditionBuilder(const Dialect &dialect, QStringList allowedColumns)
    : dialect_(dialect), allowed_(std::move(allowedColumns))
{
}

// Returns the name as the list spells it, not as the caller did, because column names go into the
// SQL as text and cannot be bound. Case and outer blanks do not matter: " CODE " finds "code".
std::optional<QString> QueryConditionBuilder::allowedColumn(const QString &column) const
{
    const QString c = column.trimmed();
    for (const QString &a : allowed_)
        if (a.compare(c, Qt::CaseInsensitive) == 0)
            return a;
    return std::nullopt;
}

QueryConditionBuilder &QueryConditionBuilder::addRaw(const QueryCondition &term)
{
    cond_ = andConditions(cond_, term);
    return *this;
}

QueryConditionBuilder &QueryConditionBuilder::add(const QString &column, QueryCompare compare, const QVariant &value,
                                                  QueryValueKind kind)
{
    // Tested before the column is looked up, so a term that is switched off may name an unlisted
    // column without a throw.
    if (compare == QueryCompare::None)
        return *this;
    const std::optional<QString> col = allowedColumn(column);
    if (!col)
        throw std::invalid_argument("query condition on a column not listed: " + column.toStdString());
    const QString &c = *col;
    QueryCondition t;
    switch (compare) {
    case QueryCompare::None:
        return *this;
    case QueryCompare::Contains:
        t = {dialect_.likeClause(c), {Dialect::likeContains(value.toString())}};
        break;
    case QueryCompare::Prefix:
        t = {dialect_.likeClause(c), {Dialect::likePrefix(value.toString())}};
        break;
    case QueryCompare::CodePrefix:
    case QueryCompare::NumberPrefix:
        // An empty prefix matches every text but, like LIKE, not NULL; the term says so directly.
        if (value.toString().isEmpty()) {
            t = {c + QStringLiteral(" IS NOT NULL"), {}};
        } else if (const auto range = codePrefixRange(value.toString())) {
            QString from = c + QStringLiteral(" >= ?");
            QString below = c + QStringLiteral(" < ?");
            // NumberPrefix differs from CodePrefix only here, in passing both halves of the range
            // through fewRows.
            if (compare == QueryCompare::NumberPrefix) {
                from = dialect_.fewRows(from);
                below = dialect_.fewRows(below);
            }
            t = {QStringLiteral("(%1 AND %2)").arg(from, below), {range->first, range->second}};
        } else {
            // Reached when the prefix holds a character outside printable ASCII, for which no
            // range can be formed.
            t = {dialect_.likeClause(c), {Dialect::likePrefix(value.toString())}};
        }
        break;
    case QueryCompare::Equal:
    case QueryCompare::NotEqual:
    case QueryCompare::AtLeast:
    case QueryCompare::AtMost: {
        const char *op = compare == QueryCompare::Equal      ? " = "
                         : compare == QueryCompare::NotEqual ? " <> "
                         : compare == QueryCompare::AtLeast  ? " >= "
                                                             : " <= ";
        // A number is bound as exact text and compared as a decimal, whatever
        // the column's own numeric type.
        const QString placeholder = kind == QueryValueKind::Number ? dialect_.castDecimal(QStringLiteral("?"))
                                                                   : QStringLiteral("?");
        // With column qty, AtLeast and kind Text this gives "qty >= ?" and one argument; for a
        // Number the question mark is wrapped in the decimal cast. boundValue may throw here, and
        // cond_ is then still unchanged.
        t = {c + QLatin1String(op) + placeholder, {boundValue(value, kind)}};
        break;
    }
    case QueryCompare::Blank:
        // The brackets are needed because andConditions joins terms with AND and adds none itself;
        // without them the OR would split the whole condition.
        t = {QStringLiteral("(%1 = '' OR %1 IS NULL)").arg(c), {}};
        break;
    case QueryCompare::NotBlank:
        // NULL <> '' is not true in SQL, so this one comparison leaves out NULL as well as the
        // empty text.
        t = {c + QStringLiteral(" <> ''"), {}};
        break;
    }
    return addRaw(t);
}

QString whereClause(const QueryCondition &c)
{
    // Starts with a blank so that it can be put straight after a statement, and is empty when
    // there is nothing to filter.
    return c.isEmpty() ? QString() : QStringLiteral(" WHERE ") + c.sql;
}

QueryCondition andConditions(const QueryCondition &a, const QueryCondition &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    // The arguments are joined in the same order as the SQL, because the question marks are filled
    // by position: "a = ?" with 1 and "b = ?" with 2 give "a = ? AND b = ?" with 1, 2. A term
    // containing OR must bring its own brackets.
    QueryCondition out{a.sql + QStringLiteral(" AND ") + b.sql, a.args};
    out.args += b.args;
    return out;
}

// ---------------------------------------------------------------------------
// The dialog

namespace {

// The query dialog checks a field on OK when its Judge_Time is 0 or 2 and
// never when it is left: the fields get a check moment that says just that.
TextInputLayout checkedOnOk(const TextInputLayout &layout)
{
    TextInputLayout out;
    out.groupCode = layout.groupCode;
    // Each row is taken by value and changed in the copy, so the layout passed in keeps the check
    // moments it was read with.
    for (FieldLayout f : layout.fields()) {
        f.checkMoment = f.checksOnSave() ? CheckMoment::SaveOnly : CheckMoment::Never;
        out.add(f);
    }
    out.FieldMaxIndex = layout.FieldMaxIndex;
    return out;
}

FieldLayout noRow(int index)
{
    FieldLayout f;
    f.index = index;
    f.checkMoment = CheckMoment::Never;
    return f;
}

QPushButton *commandButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Enter past the dialog's limit presses nothing.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

QueryDialog::QueryDialog(QueryDialogDesign design, QWidget *parent) : QDialog(parent), design_(std::move(design))
{
    setObjectName(design_.name);
    setWindowTitle(design_.caption);
    // The controls must exist before Enter handling is installed on the dialog.
    buildControls();
    installEnterToTab(this, design_.enterLimit);
}

QueryDialog::~QueryDialog() = default;

// Builds everything from the design alone, without the database, so that a dialog whose set-up
// fails still has its frame and its cancel button.
void QueryDialog::buildControls()
{
    int maxIndex = -1;
    for (const QueryFieldDesign &f : design_.fields)
        maxIndex = std::max(maxIndex, f.index);
    // The arrays are addressed by field index, not by position in the design. Fields 0, 1 and 5
    // give a size of 6 with null entries at 2 to 4, which is why the loops over them test each
    // pointer.
    LrText.resize(maxIndex + 1);
    Label1.resize(maxIndex + 1);
    Ydcommand1.resize(maxIndex + 1);

    auto *outer = new QVBoxLayout(this);
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(Frame1);
    outer->addWidget(Frame1);

    QVector<QWidget *> tabChain;
    int row = -1;
    int col = 0;
    for (const QueryFieldDesign &fd : design_.fields) {
        // A field takes three grid columns: label, entry and button. One set beside the previous
        // starts three further right, at column 3 after column 0; the first field opens a row even
        // if it is marked as beside.
        if (fd.besidePrevious && row >= 0) {
            col += 3;
        } else {
            ++row;
            col = 0;
        }
        auto *label = new QLabel(fd.label, Frame1);
        label->setObjectName(QStringLiteral("Label1_%1").arg(fd.index));
        label->setProperty("Tag", fd.labelTag);
        auto *field = new EntryField(Frame1);
        field->setObjectName(QStringLiteral("LrText_%1").arg(fd.index));
        field->applyFieldLayout(noRow(fd.index));
        // The filter moves the caret when the field gets the focus.
        field->installEventFilter(this);
        // Qt sends textEdited for what the operator types but not for setText, so only typing
        // drops the kept code.
        if (fd.source != QueryValueSource::Text)
            // The kept code belongs to the text it came with: typed over, it goes.
            connect(field, &QLineEdit::textEdited, field, [field] { field->setTag(QString()); });
        // Every field gets a place for its lookup button; the button shows
        // when the field's layout row asks for a lookup.
        auto *button = new QToolButton(Frame1);
        // LayoutHeaderFields finds the button again by this name, so the two must agree.
        button->setObjectName(QStringLiteral("Ydcommand1_%1").arg(fd.index));
        button->setText(QStringLiteral("…"));
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
        grid->addWidget(label, row, col);
        grid->addWidget(field, row, col + 1);
        grid->addWidget(button, row, col + 2);
        LrText[fd.index] = field;
        Label1[fd.index] = label;
        // The design's buttons (and the array's first, button 0) stand from the start.
        if (fd.lookupButtonInDesign || fd.index == 0)
            Ydcommand1[fd.index] = button;
        tabChain << field;
    }
    for (const QueryComboDesign &cd : design_.combos) {
        ++row;
        // Taken before the combo is appended, so it equals the combo's index in Lrcomb.
        const int k = int(Lrcomb.size());
        auto *label = new QLabel(cd.label, Frame1);
        label->setObjectName(QStringLiteral("ComboLabel_%1").arg(k));
        auto *combo = new QComboBox(Frame1);
        combo->setObjectName(QStringLiteral("Lrcomb_%1").arg(k));
        combo->addItems(cd.items);
        combo->setCurrentIndex(cd.indexAtLoad);
        grid->addWidget(label, row, 0);
        grid->addWidget(combo, row, 1);
        Lrcomb << combo;
        comboLabels << label;
        tabChain << combo;
    }
    for (const QueryOptionGroupDesign &gd : design_.optionGroups) {
        ++row;
        auto *box = new QGroupBox(gd.caption, Frame1);
        box->setObjectName(QStringLiteral("OptionFrame_%1").arg(optionFrames.size()));
        auto *h = new QHBoxLayout(box);
        for (int o = 0; o < gd.options.size(); ++o) {
            // Qt makes radio buttons exclusive among those with the same parent; giving them the
            // box as parent keeps each group's choice apart from the others.
            auto *r = new QRadioButton(gd.options.at(o), box);
            // Opt_Check is one flat list over all groups, numbered on from group to group;
            // optionChosen and clearConditions work out where a group starts from the sizes before
            // it.
            r->setObjectName(QStringLiteral("Opt_Check_%1").arg(Opt_Check.size()));
            r->setChecked(o == gd.defaultOption);
            h->addWidget(r);
            Opt_Check << r;
            tabChain << r;
        }
        // The box spans the columns used so far, at least the three of a single field.
        grid->addWidget(box, row, 0, 1, std::max(3, grid->columnCount()));
        optionFrames << box;
    }

    QdCommand = commandButton(QStringLiteral("确定(&O)"), QStringLiteral("QdCommand"), this);
    QxCommand = commandButton(QStringLiteral("取消(&C)"), QStringLiteral("QxCommand"), this);
    Cmd_Clear = commandButton(QStringLiteral("全清"), QStringLiteral("Cmd_Clear"), this);
    // Cmd_Clear has no clicked connection; eventFilter does its work.
    Cmd_Clear->installEventFilter(this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Cmd_Clear);
    buttons->addStretch();
    buttons->addWidget(QdCommand);
    buttons->addWidget(QxCommand);
    outer->addLayout(buttons);
    tabChain << QdCommand << QxCommand << Cmd_Clear;
    // setTabOrder links two widgets at a time, so the chain is walked in pairs from the front.
    for (qsizetype i = 1; i < tabChain.size(); ++i)
        QWidget::setTabOrder(tabChain.at(i - 1), tabChain.at(i));

    // Ticked only by the opener that unloads the dialog; out of sight.
    UnloadCheck = new QCheckBox(QStringLiteral("卸载窗体"), this);
    UnloadCheck->setObjectName(QStringLiteral("UnloadCheck"));
    UnloadCheck->setFocusPolicy(Qt::NoFocus);
    UnloadCheck->move(-2000, -2000);

    connect(QdCommand, &QPushButton::clicked, this, guarded(this, &QueryDialog::onOk));
    connect(QxCommand, &QPushButton::clicked, this, guarded(this, &QueryDialog::onCancel));
}

const TextInputLayout &QueryDialog::fieldLayout()
{
    ensureLoaded();
    return layout_;
}

// Reads the layout once and makes the fields usable. Callers either get a complete dialog or an
// exception, and after an exception the next call reads again.
void QueryDialog::ensureLoaded()
{
    if (loaded_)
        return;
    // Shown blank, the dialog has nothing to read its fields from until it
    // is shown again.
    if (shownBlank_ && isVisible())
        throw std::logic_error("query dialog " + design_.name.toStdString() + " shown without its set-up");
    // Set before the work, so that an accessor called while loading returns at once instead of
    // starting a second load; the catch below takes it back.
    loaded_ = true;
    setUp_.begin();
    try {
        const QString group = design_.fieldGroup.isEmpty() ? design_.name : design_.fieldGroup;
        layout_ = LoadTextInput(Session::current().DataConnect(), group);
        requireSetUpRows(!layout_.isEmpty(), QStringLiteral("Xt_text_input"), group);
        // The group gets the adjusted copy, while layout_ keeps the rows as read for fieldLayout()
        // and the lookups of single rows.
        group_ = new FieldGroup(checkedOnOk(layout_), this);
        for (EntryField *f : std::as_const(LrText))
            if (f)
                group_->adopt(f->fieldIndex(), f);
        // Only combos with a combo code are filled from the database. Their index is set again
        // because the one chosen while building belonged to the old list.
        for (int k = 0; k < design_.combos.size(); ++k) {
            const QueryComboDesign &cd = design_.combos.at(k);
            if (!cd.comboCode.isEmpty()) {
                FillComboList(Session::current().DataConnect(), *Lrcomb.at(k), cd.comboCode, QString(), true);
                Lrcomb.at(k)->setCurrentIndex(cd.indexAtLoad);
            }
        }
        LayoutHeaderFields();
        // Comes after LayoutHeaderFields, which may have just put lookup buttons into Ydcommand1;
        // the operator limit has to find them there to disable them.
        applyPresets();
    } catch (...) {
        // A later use tries again.
        loaded_ = false;
        throw;
    }
    // Reached only when every step above succeeded; onOk hands nothing over before this.
    setUp_.markWhole();
}

// Shows the lookup buttons the layout asks for. A field without a layout row keeps its button
// hidden.
void QueryDialog::LayoutHeaderFields()
{
    for (qsizetype i = 0; i < LrText.size(); ++i) {
        EntryField *f = LrText.at(i);
        const FieldLayout *row = layout_.field(int(i));
        if (!f || !row)
            continue;
        if (row->hasLookup) {
            QAbstractButton *b = Ydcommand1.at(i);
            if (!b && !row->lookupButtonInDesign && i != 0) {
                // Created like the design's buttons, at the field's right edge.
                b = f->parentWidget()->findChild<QToolButton *>(QStringLiteral("Ydcommand1_%1").arg(i));
                Ydcommand1[i] = b;
            }
            // The property marks a button already attached, so running this again after a failed
            // load does not attach it twice.
            if (b && !b->property("lyAttached").toBool()) {
                f->attachLookupButton(b);
                b->setProperty("lyAttached", true);
            }
            if (b)
                b->show();
        }
    }
}

// Loads on demand, so the values of a dialog that was never shown can be read too. An index out of
// range or in a gap gives null.
EntryField *QueryDialog::field(int index)
{
    ensureLoaded();
    return index >= 0 && index < LrText.size() ? LrText.at(index) : nullptr;
}

QString QueryDialog::text(int index)
{
    EntryField *f = field(index);
    return f ? f->text().trimmed() : QString();
}

QString QueryDialog::tag(int index)
{
    EntryField *f = field(index);
    return f ? f->tag().trimmed() : QString();
}

// Gives -1 for an unknown combo and also when no item is current; addChoiceTerm takes both as no
// choice.
int QueryDialog::comboPosition(int combo)
{
    ensureLoaded();
    return combo >= 0 && combo < Lrcomb.size() ? Lrcomb.at(combo)->currentIndex() : -1;
}

QString QueryDialog::comboText(int combo)
{
    ensureLoaded();
    return combo >= 0 && combo < Lrcomb.size() ? Lrcomb.at(combo)->currentText().trimmed() : QString();
}

// Returns the position within the group, not within Opt_Check. With groups of 2 and 3 options, the
// last button of group 1 is Opt_Check 4 and the answer is 2.
int QueryDialog::optionChosen(int group)
{
    ensureLoaded();
    int first = 0;
    for (int g = 0; g < design_.optionGroups.size(); ++g) {
        const int n = int(design_.optionGroups.at(g).options.size());
        if (g == group) {
            for (int o = 0; o < n; ++o)
                if (Opt_Check.at(first + o)->isChecked())
                    return o;
            return -1;
        }
        first += n;
    }
    return -1;
}

QString QueryDialog::labelTag(int index) const
{
    return index >= 0 && index < Label1.size() && Label1.at(index) ? Label1.at(index)->property("Tag").toString()
                                                                   : QString();
}

void QueryDialog::setLabelTag(int index, const QString &tag)
{
    if (index >= 0 && index < Label1.size() && Label1.at(index))
        Label1.at(index)->setProperty("Tag", tag);
}

void QueryDialog::LookupHeaderField(int index)
{
    if (EntryField *f = field(index))
        f->requestLookup();
}

// A field that does not exist counts as passed.
bool QueryDialog::CheckHeaderField(int index)
{
    EntryField *f = field(index);
    if (!f)
        return true;
    // Held in a QPointer because the check may run other code; should the widget be deleted
    // meanwhile, the pointer turns null and no focus is set.
    QPointer<QWidget> before = QApplication::focusWidget();
    const bool ok = f->checkContent();
    if (!ok && design_.failedExistenceKeepsFocus && f->fieldLayout().check == ContentCheck::Exists && before)
        before->setFocus(Qt::OtherFocusReason);
    return ok;
}

// Checks field by field in index order and stops at the first refusal. The ranges come last
// because checkDateField may have rewritten the dates they compare.
bool QueryDialog::CheckQueryRanges()
{
    ensureLoaded();
    for (qsizetype i = 0; i < LrText.size(); ++i) {
        EntryField *f = LrText.at(i);
        if (!f)
            continue;
        // Only a field with a layout row is checked here; the two steps after it run for the
        // others too.
        if (layout_.field(int(i)) && f->fieldLayout().checksOnSave() && !CheckHeaderField(int(i)))
            return false;
        if (!settleCodedField(int(i)) || !checkDateField(int(i)))
            return false;
    }
    return checkRanges();
}

// Searched by index because a field's index need not be its position in the design.
const QueryFieldDesign *QueryDialog::fieldDesign(int index) const
{
    for (const QueryFieldDesign &fd : design_.fields)
        if (fd.index == index)
            return &fd;
    return nullptr;
}

bool QueryDialog::isCodedField(int index) const
{
    const QueryFieldDesign *fd = fieldDesign(index);
    return fd && fd->source != QueryValueSource::Text;
}

// Tells condition() whether the visible text is the value to compare. True for plain text fields
// and for code fields whose layout row shows the code itself.
bool QueryDialog::comparesText(const QueryFieldDesign &fd)
{
    if (fd.source == QueryValueSource::Text)
        return true;
    // The operator's own field holds his name and code whatever its row shows.
    if (fd.source != QueryValueSource::Code || fd.preset == QueryPreset::OperatorForNonManagement)
        return false;
    const FieldLayout *row = layout_.field(fd.index);
    return row && row->shows == FieldShows::Code;
}

// Passes at once when there is nothing to settle: no coded field, a disabled one, an empty text,
// or a code already kept.
bool QueryDialog::settleCodedField(int index)
{
    EntryField *f = field(index);
    if (!f || !isCodedField(index) || !f->isEnabled() || f->text().trimmed().isEmpty() || !f->tag().trimmed().isEmpty())
        return true;
    // A text without its code (typed, or typed over a lookup's value): its
    // existence check finds the code or refuses, also where the row would
    // check it only on leaving.
    const FieldLayout *row = layout_.field(index);
    // Without an existence check no code can be found; the text passes as it is and condition()
    // decides what to compare.
    if (!row || row->check != ContentCheck::Exists)
        return true;
    f->markUnchecked();
    return CheckHeaderField(index);
}

// An empty date is allowed and simply adds no term.
bool QueryDialog::checkDateField(int index)
{
    const QueryFieldDesign *fd = fieldDesign(index);
    EntryField *f = field(index);
    if (!fd || !f || fd->kind != QueryValueKind::Date)
        return true;
    const QString typed = f->text().trimmed();
    if (typed.isEmpty())
        return true;
    const std::optional<QString> date = normalizedDateText(typed);
    if (!date) {
        ShowMsg(invalidDateMessage(QDate::currentDate()), MsgOk, IconStop);
        f->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Written as the condition compares it, so the ranges compare it so too.
    if (*date != f->text())
        f->setValue(*date, f->tag());
    return true;
}

bool QueryDialog::checkRanges()
{
    for (const QueryRangeCheck &r : design_.ranges) {
        EntryField *from = field(r.from);
        EntryField *to = field(r.to);
        if (!from || !to)
            continue;
        const QString a = from->text().trimmed();
        const QString b = to->text().trimmed();
        // The guard names the end that has to be filled for the pair to be compared: the upper one
        // for ToNotEmpty, otherwise the lower one.
        if ((r.guard == QueryRangeCheck::ToNotEmpty ? b : a).isEmpty())
            continue;
        // As numbers 9 and 10 are in order, while as text "9" sorts after "10". Dates can be
        // compared as text because checkDateField has written them with the year first.
        const bool reversed = r.kind == QueryValueKind::Number ? leadingNumber(a) > leadingNumber(b) : a > b;
        if (reversed) {
            ShowMsg(r.message, MsgOk, IconInformation);
            from->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    return true;
}

// Asks the database on each call. An operator without a row of his own is limited or not as the
// design says.
bool QueryDialog::isLimitedOperator()
{
    switch (operatorStanding(Session::current().DataConnect(), Session::current().ctx.Str_OperatorCode)) {
    case OperatorStanding::Management:
        return false;
    case OperatorStanding::Other:
        return true;
    case OperatorStanding::NoRow:
        break;
    }
    return design_.limitOperatorWithoutRow;
}

bool QueryDialog::hasOperatorField() const
{
    return std::any_of(design_.fields.cbegin(), design_.fields.cend(), [](const QueryFieldDesign &fd) {
        return fd.preset == QueryPreset::OperatorForNonManagement;
    });
}

// Reads LrText directly instead of through field(), since it runs while ensureLoaded is still at
// work. value() gives null for an index out of range.
void QueryDialog::applyPresets()
{
    const QString today = Session::current().ctx.Dat_BusinessDate.toString(QStringLiteral("yyyy-MM-dd"));
    for (const QueryFieldDesign &fd : design_.fields)
        if (fd.preset == QueryPreset::BusinessDate)
            if (EntryField *f = LrText.value(fd.index))
                f->setValue(today);
    applyOperatorLimit();
}

void QueryDialog::applyOperatorLimit()
{
    // Without an operator field nothing is decided, and limitDecidedFor_ stays empty, which tells
    // showEvent to leave the matter alone.
    if (!hasOperatorField())
        return;
    const LoginContext &ctx = Session::current().ctx;
    limited_ = isLimitedOperator();
    // Kept trimmed, as showEvent compares it with the trimmed code of the operator then logged in.
    limitDecidedFor_ = ctx.Str_OperatorCode.trimmed();
    for (const QueryFieldDesign &fd : design_.fields) {
        if (fd.preset != QueryPreset::OperatorForNonManagement)
            continue;
        EntryField *f = LrText.value(fd.index);
        if (!f)
            continue;
        QAbstractButton *b = Ydcommand1.value(fd.index);
        // A limited operator gets his own name as the text and his code as the tag, and both field
        // and button are locked so that he cannot choose another.
        if (limited_) {
            f->setValue(ctx.Str_OperatorName, ctx.Str_OperatorCode.trimmed());
            // Set as the operator would have typed it: checked again on OK.
            f->markUnchecked();
        }
        f->setEnabled(!limited_);
        if (b)
            b->setEnabled(!limited_);
    }
}

void QueryDialog::clearConditions()
{
    // Decided anew rather than taken from limited_; a limited operator's own field survives the
    // clearing, as emptying it would lift his limit.
    const bool limitedNow = hasOperatorField() && isLimitedOperator();
    for (const QueryFieldDesign &fd : design_.fields) {
        if (fd.keepOnClear || (limitedNow && fd.preset == QueryPreset::OperatorForNonManagement))
            continue;
        if (EntryField *f = LrText.value(fd.index))
            f->clearValue();
    }
    // Combos go back to their first item, not to the index they had at load; an empty combo has no
    // item to set.
    for (int k = 0; k < design_.combos.size(); ++k)
        if (!design_.combos.at(k).keepOnClear && Lrcomb.at(k)->count() > 0)
            Lrcomb.at(k)->setCurrentIndex(0);
    int first = 0;
    for (const QueryOptionGroupDesign &gd : design_.optionGroups) {
        // Ticking the default unticks the others of its group. A group without a valid default has
        // no button to return to and keeps its choice.
        if (!gd.keepOnClear && gd.defaultOption >= 0 && gd.defaultOption < gd.options.size())
            Opt_Check.at(first + gd.defaultOption)->setChecked(true);
        // Advanced for skipped groups too, or the next group's buttons would be taken from the
        // wrong place.
        first += int(gd.options.size());
    }
}

// Adds nothing here. condition() calls it after the fields, combos and option groups, so its terms
// stand last in the SQL.
void QueryDialog::addConditionTerms(QueryConditionBuilder &) {}

// Turns a chosen position into at most one term. The rule at that position goes first; with no
// rule, or one set to None, the item's own text is compared from itemTextFrom on. With one None
// rule and itemTextFrom 1, position 0 adds nothing and position 2 compares the third item's text.
void QueryDialog::addChoiceTerm(QueryConditionBuilder &b, const QString &column, const QVector<QueryChoiceRule> &rules,
                                int position, const QString &itemText, int itemTextFrom)
{
    if (position < 0)
        return;
    if (position < rules.size()) {
        const QueryChoiceRule &r = rules.at(position);
        if (r.compare != QueryCompare::None) {
            b.add(column, r.compare, r.itemText ? QVariant(itemText) : r.value, r.kind);
            return;
        }
    }
    if (itemTextFrom >= 0 && position >= itemTextFrom)
        b.add(column, QueryCompare::Equal, itemText);
}

QueryCondition QueryDialog::condition()
{
    return condition(Session::current().DataConnect().dialect());
}

// Builds the condition from what the controls hold now, without running the OK checks; a caller
// that needs checked values runs CheckQueryRanges before.
QueryCondition QueryDialog::condition(const Dialect &dialect)
{
    ensureLoaded();
    QueryConditionBuilder b(dialect, design_.columns);
    for (const QueryFieldDesign &fd : design_.fields) {
        if (fd.compare == QueryCompare::None)
            continue;
        const QString shown = text(fd.index);
        // An empty field puts no limit on the query, even if a tag is left in it.
        if (shown.isEmpty())
            continue;
        // A field without a fixed column takes it from its label's tag, which setLabelTag can
        // change at run time; if that is blank too, the query is refused.
        const QString column = fd.column.isEmpty() ? labelTag(fd.index).trimmed() : fd.column;
        if (column.isEmpty())
            throw std::invalid_argument("query field without a column: " + design_.name.toStdString());
        QString value = shown;
        // A field showing "Main store" with the tag "01" is compared with "01". Without a tag, a
        // Tag field compares the empty tag, while the other sources fall back to the text as
        // typed.
        if (!comparesText(fd) && (fd.source == QueryValueSource::Tag || !tag(fd.index).isEmpty()))
            value = tag(fd.index);
        b.add(column, fd.compare, value, fd.kind);
    }
    for (int k = 0; k < design_.combos.size(); ++k) {
        const QueryComboDesign &cd = design_.combos.at(k);
        addChoiceTerm(b, cd.column, cd.rules, comboPosition(k), comboText(k), cd.itemTextFrom);
    }
    for (int g = 0; g < design_.optionGroups.size(); ++g) {
        const QueryOptionGroupDesign &gd = design_.optionGroups.at(g);
        const int o = optionChosen(g);
        // With -1 as the last argument an option group adds a term only through its rules, never
        // through its caption.
        addChoiceTerm(b, gd.column, gd.rules, o, o >= 0 ? gd.options.at(o) : QString(), -1);
    }
    addConditionTerms(b);
    return b.condition();
}

std::optional<QString> QueryDialog::customerRangeOperator()
{
    return Session::current().ctx.Str_OperatorCode.trimmed();
}

void QueryDialog::handOverToTimer(QTimer *timer, QWidget *focus)
{
    // The earlier connection is dropped first, so a dialog used by several openers in turn starts
    // only the timer of the last one.
    for (const auto &c : std::as_const(handOver_))
        disconnect(c);
    handOver_.clear();
    // Guarded pointers, because the opener's timer or widget may be gone by the time OK is
    // pressed; each is then skipped on its own.
    QPointer<QTimer> t = timer;
    QPointer<QWidget> w = focus;
    handOver_ << connect(this, &QueryDialog::conditionsConfirmed, this, [t, w] {
        if (t)
            t->start();
        if (w) {
            w->activateWindow();
            w->setFocus(Qt::OtherFocusReason);
        }
    });
}

// The callback hears true after OK and false on cancel, and replaces the one set before.
void QueryDialog::handOverToFlag(std::function<void(bool)> flag)
{
    flag_ = std::move(flag);
}

void QueryDialog::onOk()
{
    // A dialog read through its fields before (never shown) is read now; one
    // shown without its layout hands nothing over.
    if (!setUp_.tried())
        ensureLoaded();
    if (!setUp_.whole() || !CheckQueryRanges())
        return;
    // A true answer means the conditions have been acted on already: the dialog stays open, with
    // no result, flag or signal.
    if (actOnConditions())
        return;
    // Stored before the dialog closes and the flag and signal go out, so whoever they wake finds
    // the result ready. If condition() throws, the dialog is still open and result_ unchanged.
    result_ = {true, condition()};
    done(QDialog::Accepted);
    if (flag_)
        flag_(true);
    emit conditionsConfirmed();
}

void QueryDialog::onCancel()
{
    // An empty result replaces any earlier one, so old conditions cannot be taken for new ones.
    result_ = {};
    if (flag_)
        flag_(false);
    done(QDialog::Rejected);
    emit conditionsCancelled();
}

void QueryDialog::onClear()
{
    ensureLoaded();
    clearConditions();
}

void QueryDialog::showEvent(QShowEvent *event)
{
    // Only the handed-over result is dropped at each showing; the entries in the fields stay.
    result_ = {};
    // Shown without its field layout the dialog is blank, only 取消 on.
    shownBlank_ = false;
    // Tried at each showing until it succeeds. shownBlank_ had to be reset above because the
    // dialog already counts as visible here, and ensureLoaded would throw on the old value.
    if (!loaded_)
        shownBlank_ = !setUp_.run(design_.name, [this] { ensureLoaded(); });
    if (setUp_.whole())
        runGuarded([this] {
            // Shown to another operator than the one it was made for (a
            // re-login while it stayed loaded): his own limit counts.
            if (!limitDecidedFor_.isEmpty() &&
                limitDecidedFor_ != Session::current().ctx.Str_OperatorCode.trimmed())
                applyOperatorLimit();
        });
    QDialog::showEvent(event);
}

void QueryDialog::closeEvent(QCloseEvent *event)
{
    // unloadQueryDialog ticks this box to let a close go through.
    if (UnloadCheck->isChecked()) {
        QDialog::closeEvent(event);
        return;
    }
    // Only the opener unloads the dialog: the close box hides it and keeps
    // the conditions.
    event->ignore();
    reject();
}

bool QueryDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Cmd_Clear) {
        // 全清 acts on the press of any mouse button and has no keyboard action.
        if (event->type() == QEvent::MouseButtonPress) {
            // The press is swallowed even when the set-up is not whole; it then just clears
            // nothing.
            if (setUp_.whole())
                runGuarded([this] { onClear(); });
            return true;
        }
        // Kept from the button as well. The second press of a double click arrives as its own
        // event type, so a quick double press clears once.
        if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick)
            return true;
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // These keys would press a Qt button; other keys go on to it, so Tab still moves the
            // focus.
            if (key == Qt::Key_Space || key == Qt::Key_Select)
                return true;
        }
        return false;
    }
    if (event->type() == QEvent::FocusIn) {
        if (auto *f = qobject_cast<EntryField *>(watched)) {
            // The caret goes to the end of the text, after Qt's own selection.
            QTimer::singleShot(0, f, [f] {
                // The field is also the timer's context object, so one deleted before the timer
                // fires is not touched.
                f->deselect();
                f->end(false);
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Does nothing when there is no registry or no dialog of this kind in it.
void unloadQueryDialog(const QString &kind)
{
    if (!WindowRegistry::hasCurrent())
        return;
    WindowRegistry &reg = WindowRegistry::current();
    auto *q = reg.existing<QueryDialog>(kind);
    if (!q)
        return;
    // Ticked before the release, since closeEvent turns down a close while the box is clear.
    q->UnloadCheck->setChecked(true);
    reg.release(kind);
}

// Gives the chosen fields a lookup handler that filters the list offered: the warehouse field by
// the operator, the others by the warehouse entered.
void narrowWarehouseLookups(QueryDialog &dialog, int warehouseField, int areaField, bool everyLookup)
{
    QueryDialog *d = &dialog;
    for (int i = 0; i < dialog.LrText.size(); ++i) {
        EntryField *f = dialog.LrText.at(i);
        if (!f)
            continue;
        // This is the row the field holds now. With everyLookup the dialog should be loaded before
        // the call, as only the layout read then says which fields have a lookup.
        const FieldLayout &row = f->fieldLayout();
        // The warehouse and area fields are always taken. With everyLookup other fields join them,
        // but only those with a lookup of kind CodeLookup.
        if (i != warehouseField && i != areaField &&
            (!everyLookup || !row.hasLookup || row.lookupKind != LookupKind::CodeLookup))
            continue;
        // The handler runs at each lookup, so it sees the operator and warehouse of that moment.
        // The plain dialog pointer holds because the fields are the dialog's children and do not
        // outlive it.
        f->setLookupHandler([d, i, warehouseField](EntryField &e) {
            Connection &conn = Session::current().DataConnect();
            const QString help = e.fieldLayout().helpCode;
            FieldLookupOptions options;
            // The filter is built afresh for each lookup and passed in the options, so the field's
            // own layout is not changed. The warehouse is taken from its tag, the code, and not
            // from the name shown.
            options.oneUseQuery = i == warehouseField ? GetHelpFilter(conn, help, QStringLiteral("czybm"),
                                                                      Session::current().ctx.Str_OperatorCode)
                                                      : GetHelpFilter(conn, help, QStringLiteral("whcode"),
                                                                      d->tag(warehouseField));
            e.openLookup(options);
        });
    }
}

} // namespace ly
