#pragma once
#include <optional>
#include "core/DocumentFailure.h"
#include "core/MessageSeam.h"

#include <QString>
#include <exception>

namespace ly {

// What a document's check, save or state action ends with, for the window to
// show and to act on: the exact message (empty when there is nothing to show,
// e.g. a refused right whose check already told the operator), its icon, and
// the place the message concerns so that the window can put the focus there.
struct BillOutcome {
    enum Focus {
        NoFocus,
        HeaderField, // `field` is the header field index
        LineCell,    // `line` (1 = first line) and `column` (a grid column code; empty = the first data column)
        Grid,        // the grid as a whole
    };

    // What kind of refusal it is, for a door that tells some kinds in words
    // of its own (a list's delete tells a document gone, an audited one and
    // a failure as the list words them): given where the refusal is made,
    // so that no door sorts refusals by their words.
    enum class Refusal : unsigned char {
        Rule,    // a rule or the document's state refused it: passed on in its own words
        Gone,    // the document is not on file (another user deleted it)
        Audited, // its audit forbids the change
        Posted,  // posted (记帐) by cost accounting: it forbids the change
        Failed,  // the action failed where no words of its own tell why (the action's fallback)
    };

    bool ok = true;
    QString message;
    int icon = IconInformation;
    Focus focus = NoFocus;
    int field = -1;
    int line = 0;
    QString column;
    Refusal refusal = Refusal::Rule;

    explicit operator bool() const { return ok; }

    static BillOutcome done(const QString &message = {})
    {
        BillOutcome o;
        o.message = message;
        return o;
    }
    static BillOutcome refused(const QString &message, int icon = IconStop)
    {
        BillOutcome o;
        o.ok = false;
        o.message = message;
        o.icon = icon;
        return o;
    }
    // A refusal the operator has already been told about, or one the window
    // takes without a word.
    static BillOutcome silent()
    {
        return refused(QString(), IconNone);
    }
    // A refusal told with the information icon (a state that forbids the
    // action, not a failure).
    static BillOutcome told(const QString &message)
    {
        return refused(message, IconInformation);
    }
    BillOutcome &atField(int index)
    {
        focus = HeaderField;
        field = index;
        return *this;
    }
    BillOutcome &atCell(int lineNumber, const QString &columnCode = {})
    {
        focus = LineCell;
        line = lineNumber;
        column = columnCode;
        return *this;
    }
    BillOutcome &atGrid()
    {
        focus = Grid;
        return *this;
    }
    BillOutcome &as(Refusal kind)
    {
        refusal = kind;
        return *this;
    }
};

// A line's refusal as the documents word it: "(第 n 条单据分录)-" and the message.
inline QString lineMessage(int line, const QString &message)
{
    return QStringLiteral("(第 %1 条单据分录)-").arg(line) + message;
}

// A value of line `line` (from 1) that its column cannot hold, told at the
// line: "单据中第  n 条分录录入数据超出允许范围!".
BillOutcome lineOutOfRangeRefusal(int line);

// What a document's save that failed with `e` (its transaction rolled back)
// tells: a value out of range on the line it was writing (`line`, from 1; 0
// while it wrote no line) at that line, one out of range in the header, and
// any other failure by the documents' shared mapping (core/DocumentFailure.h)
// with `fallback`.
BillOutcome saveFailure(const std::exception &e, int line, const QString &fallback);

// A writing action that failed with `e` (its transaction rolled back), told
// by the documents' shared mapping (documentFailureMessage): a failure with
// words of its own (a lost connection, a busy document, ...) in those, any
// other as `fallback`, of the Failed kind.
BillOutcome documentFailureOutcome(const std::exception &e, const QString &fallback);

// The first half of saveFailure for stores that map the other failures
// their own way: what a value out of range tells, nothing for other errors.
std::optional<BillOutcome> outOfRangeRefusal(const std::exception &e, int line);

// How a store words the database failures any of its writing actions may
// meet; the documents' shared texts unless the store has its own.
struct StoreFailureTexts {
    QString busy = kDocumentBusyMessage;
    QString changed = kDocumentChangedMessage;
    QString connectionLost = kConnectionFailedMessage;
};

// What a store's writing action that failed with `e` (its transaction rolled
// back) tells: a busy document or a lost connection refused, a document saved
// by another user meanwhile told (a state to reopen, not a fault), a value
// its column cannot hold "录入数据超出允许范围!", a numbering failure its own
// message, anything else `fallback` with `icon`, of the Failed kind.
BillOutcome storeFailure(const std::exception &e, const QString &fallback, const StoreFailureTexts &texts,
                         int icon = IconStop);

// A demo step's outcome: a refusal ends the building of the demo account
// set, named by `demo`.
void requireDemoOutcome(const char *demo, const BillOutcome &o);

} // namespace ly
