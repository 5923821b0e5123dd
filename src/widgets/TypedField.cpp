#include "widgets/TypedField.h"

#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "widgets/LineEditFilters.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>

namespace ly {

std::optional<KeyCode> typedKey(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Delete:
        return std::nullopt;
    case Qt::Key_Backspace:
        return KeyBackspace;
    default:
        break;
    }
    const Qt::KeyboardModifiers mods = event.modifiers();
    // AltGr arrives as Ctrl+Alt on some systems and types real characters.
    if ((mods & Qt::ControlModifier) && !(mods & (Qt::AltModifier | Qt::MetaModifier))
        && event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
        return KeyCode(event.key() - Qt::Key_A + 1);
    const QList<uint> codes = event.text().toUcs4();
    if (codes.isEmpty())
        return std::nullopt;
    return KeyCode(codes.first());
}

namespace {

// Every character the key text carries must pass (some platforms put several
// in one event).
QList<KeyCode> keysOf(const QKeyEvent &event)
{
    QList<KeyCode> out;
    const auto first = typedKey(event);
    if (!first)
        return out;
    out << *first;
    const QList<uint> codes = event.text().toUcs4();
    if (codes.size() > 1 && KeyCode(codes.first()) == *first)
        for (qsizetype i = 1; i < codes.size(); ++i)
            out << KeyCode(codes.at(i));
    return out;
}

} // namespace

TypedFieldFilter::TypedFieldFilter(QLineEdit *field, int dataType, int ownIntLength, int ownDeciLength)
    : QObject(field), field_(field), dataType_(dataType), ownInt_(ownIntLength), ownDeci_(ownDeciLength)
{
    field_->installEventFilter(this);
    // An editable combo box takes the keys itself and hands them to its line
    // edit directly, past the line edit's filters.
    if (auto *combo = qobject_cast<QComboBox *>(field_->parentWidget()); combo && combo->lineEdit() == field_) {
        keySource_ = combo;
        combo->installEventFilter(this);
    }
    // Only the operator's edits are cleaned: a stored value shown by a window
    // (a name with an apostrophe, an amount with more digits than today's
    // settings) must come back unchanged when the window saves it again.
    connect(field_, &QLineEdit::textEdited, this, &TypedFieldFilter::onTextChanged);
    // Every change, the program's too, is what a refused edit goes back to.
    // An edit is told (textEdited) before it is a change, so the edit
    // checked above still sees the text from before it.
    connect(field_, &QLineEdit::textChanged, this, [this] {
        if (!busy_)
            before_ = field_->text();
    });
    before_ = field_->text();
    setDataType(dataType, ownIntLength, ownDeciLength);
}

void TypedFieldFilter::setDataType(int dataType, int ownIntLength, int ownDeciLength)
{
    dataType_ = dataType;
    ownInt_ = ownIntLength;
    ownDeci_ = ownDeciLength;
    // Fields for codes, numbers and dates take no input-method composition;
    // the commit filter below still guards a field that turns it back on.
    const bool typed = dataType_ >= TypeAscii && dataType_ <= TypeUnsignedQuantity;
    if (typed)
        field_->setAttribute(Qt::WA_InputMethodEnabled, false);
    else if (imeDisabled_)
        field_->setAttribute(Qt::WA_InputMethodEnabled, !field_->isReadOnly());
    imeDisabled_ = typed;
}

bool TypedFieldFilter::accepts(KeyCode key) const
{
    // The editing keys (Ctrl+V, Ctrl+C, Ctrl+X, Ctrl+A, Ctrl+Z) do what the
    // field's own menu does, in a date or a number field too; the edit they
    // make (a paste) is judged as the menu's is, as it changes the text. The
    // type's filter is for the characters typed.
    if (key < 32 && key != KeyBackspace)
        return true;
    const FieldState state = fieldStateOf(*field_);
    FilterKeyByType(state, dataType_, key);
    if (key == 0)
        return false;
    const QString after = textAfterKey(state, key);
    if (after.size() > state.text.size() && !fittedText(after, maxLength_))
        return false;
    const auto limit = figureLimit({dataType_, ownInt_, ownDeci_}, numberPrecisions());
    return withinNumberLimit(after, limit) || !withinNumberLimit(state.text, limit);
}

bool TypedFieldFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != field_ && (!keySource_ || watched != keySource_))
        return false;
    if (event->type() == QEvent::KeyPress) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        for (const KeyCode k : keysOf(*ke))
            if (!accepts(k))
                return true;
        return false;
    }
    if (event->type() == QEvent::InputMethod && !resending_) {
        auto *ime = static_cast<QInputMethodEvent *>(event);
        if (ime->commitString().isEmpty())
            return false;
        QString kept;
        for (const char32_t c : ime->commitString().toUcs4())
            if (accepts(c))
                kept.append(QString::fromUcs4(&c, 1));
        if (kept == ime->commitString())
            return false;
        QInputMethodEvent filtered(ime->preeditString(), ime->attributes());
        filtered.setCommitString(kept, ime->replacementStart(), ime->replacementLength());
        resending_ = true;
        QCoreApplication::sendEvent(field_, &filtered);
        resending_ = false;
        return true;
    }
    return false;
}

void TypedFieldFilter::onTextChanged()
{
    // The writes below change the text again; they must not start over.
    if (busy_)
        return;
    const QScopedValueRollback<bool> busy(busy_, true);
    const QString before = before_;
    const auto limit = figureLimit({dataType_, ownInt_, ownDeci_}, numberPrecisions());
    // Said after the text is back as it was, the field whole again.
    const auto refuseAndTell = [&] {
        RefuseEdit(*field_, before);
        ShowMsg(outOfRangeMessage(), MsgOk, IconStop);
    };
    const QString text = field_->text();
    const std::optional<QString> fitted = fittedLineText(before, text, maxLength_);
    if (!fitted) {
        refuseAndTell();
        return;
    }
    if (*fitted != text) {
        field_->setText(*fitted);
        field_->setCursorPosition(int(fitted->size()));
    }
    // A figure the program showed beyond the digits (one stored before the
    // account set's digits changed) is the operator's to edit as it stands.
    const bool beyondBefore = !withinNumberLimit(before, limit);
    if (keepEdits_) {
        if (cleanedTextByType(*fitted, dataType_))
            RefuseEdit(*field_, before);
        else if (!beyondBefore && !withinNumberLimit(*fitted, limit))
            refuseAndTell();
        return;
    }
    CleanTextByType(*field_, dataType_);
    if (!beyondBefore && !withinNumberLimit(field_->text(), limit))
        refuseAndTell();
}

TypedFieldFilter *attachDataType(QLineEdit *field, int dataType, int ownIntLength, int ownDeciLength)
{
    if (auto *existing = field->findChild<TypedFieldFilter *>(QString(), Qt::FindDirectChildrenOnly)) {
        existing->setDataType(dataType, ownIntLength, ownDeciLength);
        return existing;
    }
    return new TypedFieldFilter(field, dataType, ownIntLength, ownDeciLength);
}

namespace {

class CodeKeyFilter : public QObject {
public:
    static constexpr const char *kName = "lyCodeKeyFilter";

    explicit CodeKeyFilter(QLineEdit *field) : QObject(field), field_(field)
    {
        setObjectName(QLatin1String(kName));
        field_->installEventFilter(this);
        connect(field_, &QLineEdit::textEdited, this, [this] { cleanEdited(); });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != field_ || event->type() != QEvent::KeyPress)
            return false;
        for (KeyCode k : keysOf(*static_cast<QKeyEvent *>(event)))
            if (!FilterCodeKey(k))
                return true;
        return false;
    }

private:
    void cleanEdited()
    {
        const QString text = field_->text();
        QString kept;
        const int oldCaret = field_->cursorPosition();
        int caret = oldCaret;
        int pos = 0;
        for (const char32_t c : text.toUcs4()) {
            KeyCode k = c;
            const QString ch = QString::fromUcs4(&c, 1);
            if (FilterCodeKey(k))
                kept.append(ch);
            else if (pos < oldCaret)
                caret -= int(ch.size());
            pos += int(ch.size());
        }
        if (kept == text)
            return;
        field_->setText(kept);
        field_->setCursorPosition(std::min(caret, int(field_->text().size())));
    }

    QLineEdit *field_;
};

} // namespace

void attachCodeKeyFilter(QLineEdit *field)
{
    if (!field->findChild<QObject *>(QLatin1String(CodeKeyFilter::kName), Qt::FindDirectChildrenOnly))
        new CodeKeyFilter(field);
}

} // namespace ly
