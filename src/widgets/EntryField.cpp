#include "widgets/EntryField.h"

#include "core/CodeLookup.h"
#include "core/FieldChecks.h"
#include "core/OperatorRange.h"
#include "core/FailureLog.h"
#include "widgets/ActionGuard.h"
#include "widgets/Grid.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "widgets/Twips.h"
#include "widgets/TypedField.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QToolButton>

#include <algorithm>

namespace ly {

EntryField::EntryField(QWidget *parent) : QLineEdit(parent)
{
    // Only the operator's edits ask for a new check: what the program writes
    // (a loaded record, a check's result) stays checked. The row kept stays
    // kept while the text is the one written with it: an edit taken back
    // (a key typed and rubbed out, an undo) still names that row.
    connect(this, &QLineEdit::textEdited, this, [this] { checked_ = false; });
}

EntryField::EntryField(const FieldLayout &layout, QWidget *parent) : EntryField(parent)
{
    applyFieldLayout(layout);
}

void EntryField::applyFieldLayout(const FieldLayout &layout)
{
    layout_ = layout;
    layoutJudgeBase_ = layout.judgeBase;
    layoutJudgeTable_ = layout.judgeTable;
    // The length is the filter's: the line edit's own maximum would cut a
    // pasted " 2024-04-16 " to another date.
    attachDataType(this, layout.dataType, layout.intLength, layout.deciLength)->setMaxLength(layout.maxLength);
    setMaxLength(32767);
    clearValue();
}

int EntryField::lengthLimit() const
{
    const auto *filter = findChild<TypedFieldFilter *>(QString(), Qt::FindDirectChildrenOnly);
    return filter ? filter->maxLength() : 0;
}

void EntryField::setLengthLimit(int maxLength)
{
    attachDataType(this, layout_.dataType, layout_.intLength, layout_.deciLength)->setMaxLength(maxLength);
}

void EntryField::setValue(const QString &text, const QString &tag)
{
    // A fill that hands a field back the row it keeps takes nothing from it:
    // a row the operator entered stays the save's to confirm, one still to
    // be checked stays to check. Another row is the program's.
    const bool sameRow = keepsRow(text, tag);
    setText(text);
    tag_ = tag;
    keepTag();
    if (sameRow) {
        if (!confirmedText_.isNull())
            confirmedText_ = text.trimmed();
        return;
    }
    checked_ = true;
    confirmedText_ = QString();
}

void EntryField::markWritten()
{
    checked_ = true;
    keepTag();
    confirmedText_ = QString();
}

bool EntryField::keepsRow(const QString &text, const QString &tag) const
{
    const QString written = text.trimmed();
    if (written.isEmpty())
        return false;
    const QString shown = this->text().trimmed();
    if (written == shown && tag.trimmed() == tag_.trimmed())
        return true;
    // A field that shows names keeps its row by the code; one that shows
    // codes by its text, compared as the code columns compare.
    if (layout_.shows == FieldShows::Name) {
        const std::optional<QString> kept = keptCode();
        return kept && kept->compare(tag.trimmed(), Qt::CaseInsensitive) == 0;
    }
    return written.compare(shown, Qt::CaseInsensitive) == 0;
}

std::optional<QString> EntryField::keptCode() const
{
    if (layout_.shows != FieldShows::Name || !tagKept_ || tag_.trimmed().isEmpty() || text().trimmed() != keptText_)
        return std::nullopt;
    return tag_.trimmed();
}

void EntryField::requestLookup()
{
    if (!layout_.hasLookup)
        return;
    if (lookupHandler_)
        lookupHandler_(*this);
    else
        openLookup();
}

bool EntryField::openLookup(const FieldLookupOptions &options)
{
    if (!layout_.hasLookup)
        return false;
    const QString initial = options.initialText ? *options.initialText : lookupStartText();
    // The lookup window takes the focus; that is no leaving of the field.
    lookupOpen_ = true;
    const LookupResult result = OpenFieldLookup(layout_.lookupKind, layout_.helpCode, initial, options.oneUseQuery);
    lookupOpen_ = false;
    if (result.chosen()) {
        if (layout_.shows == FieldShows::Name) {
            setText(result.name);
            tag_ = result.code;
        } else {
            setText(result.code);
            tag_ = result.name;
        }
        keepTag();
        // The row chosen is confirmed when the field is left or saved: still
        // there, and still one the field's check admits.
        checked_ = false;
    }
    setFocus(Qt::OtherFocusReason);
    if (result.chosen())
        emit lookupChosen(this);
    return result.chosen();
}

void EntryField::attachLookupButton(QAbstractButton *button)
{
    // The lookup opens on the press; the button takes no focus, so the field
    // is not left.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QAbstractButton::pressed, this, [this] { requestLookup(); });
}

void EntryField::refuse(const QString &message)
{
    ShowMsg(message, MsgOk, IconStop);
    setFocus(Qt::OtherFocusReason);
}

bool EntryField::checkContent()
{
    if (checked_)
        return true;
    if (checking_)
        return false;
    const QScopedValueRollback<bool> checking(checking_, true);

    const bool empty = text().trimmed().isEmpty();
    if (layout_.check == ContentCheck::WindowAction && ownCheck_ && !empty) {
        if (!ownCheck_(*this))
            return false;
        checked_ = true;
        emit contentAccepted(this);
        return true;
    }
    FieldCheckOutcome outcome;
    try {
        // A code typed by hand is taken only as the lookup would offer it
        // (his warehouses, a salesperson's own customers); the save
        // confirms it so too.
        if (layout_.check == ContentCheck::Exists && !empty)
            layout_.range = sessionRange(ReadPurpose::Take);
        outcome = checkFieldContent(Session::current().DataConnect(), layout_, text(), QDate::currentDate(),
                                    checkValueSource_ ? std::optional<QString>(checkValueSource_()) : std::nullopt,
                                    keptCode());
    } catch (const std::exception &e) {
        // A lost connection reads as everywhere else; a check query that
        // fails by itself names the field whose row holds it (its own
        // text goes to the log).
        logFailure(QStringLiteral("field check ") + layout_.caption, e);
        refuse(databaseStateMessage(&e).value_or(layout_.caption + QStringLiteral("检查时出现错误!")));
        return false;
    }
    if (!outcome.passed) {
        if (layout_.check == ContentCheck::Date && dateRefusal_)
            outcome.message = dateRefusal_(QDate::currentDate());
        refuse(outcome.message);
        return false;
    }
    if (outcome.text)
        setText(*outcome.text);
    if (outcome.tag)
        tag_ = *outcome.tag;
    if (outcome.tag || outcome.text)
        keepTag();
    confirmedText_ = layout_.check == ContentCheck::Exists && !empty ? text().trimmed() : QString();
    checked_ = true;
    emit contentAccepted(this);
    return true;
}

bool EntryField::checkRequired()
{
    if (const auto message = requiredFieldMessage(layout_, text())) {
        refuse(*message);
        return false;
    }
    return true;
}

std::optional<KeptFieldRow> EntryField::keptRow() const
{
    const QString shown = text().trimmed();
    if (layout_.check != ContentCheck::Exists || !layout_.checksOnSave() || shown.isEmpty() ||
        confirmedText_.isNull() || shown != confirmedText_)
        return std::nullopt;
    return KeptFieldRow{layout_, shown, keptCode(),
                        checkValueSource_ ? std::optional<QString>(checkValueSource_()) : std::nullopt};
}

void EntryField::setCheckQuery(const QString &judgeBase, const QString &judgeTable)
{
    layout_.judgeBase = judgeBase.isEmpty() ? layoutJudgeBase_ : judgeBase;
    layout_.judgeTable = judgeBase.isEmpty() ? layoutJudgeTable_ : judgeTable;
}

void EntryField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F2) {
        requestLookup();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void EntryField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Switching to another program or opening a menu is no leaving of the field.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (lookupOpen_ || checking_ || !layout_.checksOnLeave())
        return;
    checkContent();
}

// ---------------------------------------------------------------------------

FieldGroup::FieldGroup(TextInputLayout layout, QObject *parent) : QObject(parent), layout_(std::move(layout))
{
    const int n = layout_.FieldMaxIndex ? *layout_.FieldMaxIndex + 1 : 0;
    fields_.resize(n);
    captions_.resize(n);
    buttons_.resize(n);
}

void FieldGroup::createFields(QWidget *parent, bool lookupButtons)
{
    QVector<EntryField *> created;
    for (const FieldLayout &row : layout_.fields()) {
        auto *field = new EntryField(row, parent);
        field->setObjectName(QStringLiteral("LrText_%1").arg(row.index));
        field->setGeometry(twipsToPixels(row.left), twipsToPixels(row.top), twipsToPixels(row.width),
                           twipsToPixels(row.height));
        field->setVisible(row.visible);
        field->setEnabled(row.enabled);
        fields_[row.index] = field;

        auto *label = new QLabel(row.caption + u':', parent);
        label->setObjectName(QStringLiteral("TsLabel_%1").arg(row.index));
        label->adjustSize();
        // Right edge 20 twips before the field, centred on it 30 twips higher.
        const int labelWidth = pixelsToTwips(label->width());
        const int labelHeight = pixelsToTwips(label->height());
        label->move(twipsToPixels(row.left - labelWidth - 20),
                    twipsToPixels(row.top + (row.height - labelHeight) / 2 - 30));
        label->setVisible(row.visible);
        captions_[row.index] = label;

        if (lookupButtons && !row.lookupButtonInDesign)
            addLookupButton(row.index);
        created << field;
    }
    // Tab order by TabIndex, field 0 first; equal positions keep index order.
    std::stable_sort(created.begin(), created.end(), [](EntryField *a, EntryField *b) {
        if ((a->fieldIndex() == 0) != (b->fieldIndex() == 0))
            return a->fieldIndex() == 0;
        return a->fieldLayout().tabIndex < b->fieldLayout().tabIndex;
    });
    for (qsizetype i = 1; i < created.size(); ++i)
        QWidget::setTabOrder(created.at(i - 1), created.at(i));
}

bool FieldGroup::adopt(int index, EntryField *field)
{
    const FieldLayout *row = layout_.field(index);
    if (!row)
        return false;
    field->applyFieldLayout(*row);
    fields_[index] = field;
    return true;
}

QAbstractButton *FieldGroup::addLookupButton(int index)
{
    EntryField *f = field(index);
    if (!f || !f->fieldLayout().hasLookup)
        return nullptr;
    if (buttons_.at(index))
        return buttons_.at(index);
    auto *button = new QToolButton(f->parentWidget());
    button->setObjectName(QStringLiteral("Ydcommand1_%1").arg(index));
    button->setText(QStringLiteral("…"));
    const QRect g = f->geometry();
    button->setGeometry(g.right() + 1, g.top(), g.height(), g.height());
    button->setHidden(f->isHidden());
    f->attachLookupButton(button);
    buttons_[index] = button;
    return button;
}

void FieldGroup::addMissingLookupButtons()
{
    for (EntryField *f : fields()) {
        const FieldLayout &row = f->fieldLayout();
        if (row.hasLookup && !row.lookupButtonInDesign && row.index != 0)
            addLookupButton(row.index);
    }
}

EntryField *FieldGroup::field(int index) const
{
    return index >= 0 && index < fields_.size() ? fields_.at(index).data() : nullptr;
}

QLabel *FieldGroup::caption(int index) const
{
    return index >= 0 && index < captions_.size() ? captions_.at(index).data() : nullptr;
}

QAbstractButton *FieldGroup::lookupButton(int index) const
{
    return index >= 0 && index < buttons_.size() ? buttons_.at(index).data() : nullptr;
}

QVector<EntryField *> FieldGroup::fields() const
{
    QVector<EntryField *> out;
    for (const auto &f : fields_)
        if (f)
            out << f.data();
    return out;
}

bool FieldGroup::checkForSave()
{
    const QVector<EntryField *> all = fields();
    for (EntryField *f : all)
        if (!f->checkRequired())
            return false;
    for (EntryField *f : all)
        if (f->fieldLayout().checksOnSave() && !f->checkContent())
            return false;
    return true;
}

QVector<KeptFieldRow> FieldGroup::keptRows() const
{
    QVector<KeptFieldRow> rows;
    for (const EntryField *f : fields())
        if (std::optional<KeptFieldRow> kept = f->keptRow())
            rows << std::move(*kept);
    return rows;
}

void FieldGroup::clearConfirmed()
{
    for (EntryField *f : fields())
        f->clearConfirmed();
}

void FieldGroup::clearAll()
{
    for (EntryField *f : fields())
        f->clearValue();
}

} // namespace ly
