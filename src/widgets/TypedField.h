#pragma once
#include "core/InputFilters.h"

#include <QObject>

class QEvent;
class QKeyEvent;
class QLineEdit;

namespace ly {

// The key code a key press types, or nothing for keys that type no character
// (arrows, Home, Delete, function keys) and for the keys the window handles
// (Enter, Tab, Esc), which the field filters leave alone. Ctrl+letter gives its
// control code, whatever text the platform put in the event.
std::optional<KeyCode> typedKey(const QKeyEvent &event);

// Makes a line edit obey a data type, for typing and pasting alike: keys are
// filtered by FilterKeyByType (text typed through an input method as well),
// and after every edit of the text CleanTextByType and the number limit of
// numberLimitForType are applied (or, for a cell editor, an edit they would
// change is refused). Lives as a child of the field.
class TypedFieldFilter : public QObject {
    Q_OBJECT
public:
    TypedFieldFilter(QLineEdit *field, int dataType, int ownIntLength = 0, int ownDeciLength = 0);

    int dataType() const { return dataType_; }
    void setDataType(int dataType, int ownIntLength = 0, int ownDeciLength = 0);

    // Whether the field would take this key now.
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
