#pragma once
#include "core/InputFilters.h"

#include <QObject>

#include <algorithm>

class QEvent;
class QKeyEvent;
class QLineEdit;

namespace ly {

// The key code a key press types, or nothing for keys that type no character
// (arrows, Home, Delete, function keys) and for the keys the window handles
// (Enter, Tab, Esc), which the field filters leave alone. Ctrl+letter gives its
// control code, whatever text the platform put in the event.
std::optional<KeyCode> typedKey(const QKeyEvent &event);

// Makes a line edit obey a data type and a length, for typing and pasting
// alike. Keys are filtered by FilterKeyByType (text typed through an input
// method as well), and a key whose text would not stand (below) does not go
// in, as a full field takes no more keys; the editing keys (Ctrl+V, Ctrl+C,
// Ctrl+X, Ctrl+A, Ctrl+Z) work as the field's menu does. After every other
// edit of the operator (a paste by menu or by key, a drop, an input
// method's text):
//  - a text longer than the field holds loses what surrounds it (fittedText);
//    still too long, or with a line break or a tab inside it
//    (fittedLineText), the edit is refused and outOfRangeMessage() told;
//  - CleanTextByType is applied (for a cell editor, an edit it would change
//    is refused as a whole, in silence);
//  - a number beyond the digits or decimals of figureLimit is refused
//    and outOfRangeMessage() told, never cut to another number.
// A refused edit leaves the text it found. Lives as a child of the field.
class TypedFieldFilter : public QObject {
    Q_OBJECT
public:
    TypedFieldFilter(QLineEdit *field, int dataType, int ownIntLength = 0, int ownDeciLength = 0);

    int dataType() const { return dataType_; }
    void setDataType(int dataType, int ownIntLength = 0, int ownDeciLength = 0);
    // The most characters the operator's edits may leave (0: no limit). It
    // stands in place of the line edit's own maximum, which would cut a
    // pasted text and every text the program writes: what the program
    // writes is shown as it is, and an edit that shortens a text stands.
    void setMaxLength(int maxLength) { maxLength_ = std::max(0, maxLength); }
    int maxLength() const { return maxLength_; }

    // Whether the field would take this key now: an editing key (a control
    // key such as Ctrl+V) always, its edit judged as it changes the text;
    // a character when its data type's filter passes it and the text it
    // leaves fits the length and the digits.
    bool accepts(KeyCode key) const;

    // A cell editor's way: an edit that cleaning or the number limit would
    // change is refused as a whole (takesEditAsItStands) instead, so that a
    // pasted value is taken as it stands or not at all.
    void keepEditsAsTheyStand(bool keep) { keepEdits_ = keep; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onTextChanged();

    QLineEdit *field_;
    QObject *keySource_ = nullptr;
    int dataType_;
    int ownInt_;
    int ownDeci_;
    bool busy_ = false;
    bool imeDisabled_ = false;
    bool resending_ = false;
    bool keepEdits_ = false;
    int maxLength_ = 0;
    QString before_; // the text before the edit under way
};

// One call per field: attaches (or re-targets) the field's data-type filter and
// returns it. Own lengths are the integer digits and decimals of the field's
// layout row (0 and 0: none).
TypedFieldFilter *attachDataType(QLineEdit *field, int dataType, int ownIntLength = 0, int ownDeciLength = 0);

// The code and name fields of a few settings windows refuse punctuation
// (FilterCodeKey) on top of their data type; the same characters are removed
// from text the operator pastes or drops in.
void attachCodeKeyFilter(QLineEdit *field);

} // namespace ly
