#pragma once
#include "core/BillOutcome.h"
#include "core/FieldChecks.h"

#include <QString>
#include <QVariantMap>
#include <QVector>
#include <functional>

namespace ly {

class Connection;

// The save rules a document's layout gives, and the steps of a save that
// every document store takes the same way.

// The emptiness rule of a header field (from its field layout): 1 must not be
// empty, 2 must not be zero; `name` is the field's caption.
struct HeaderFieldRule {
    int index = 0;
    QString name;
    int notAllowEmpty = 0;
};

// The emptiness rule of a grid column (from its grid layout), in the grid's
// column order from its first data column: 1 must not be empty, 2 must not be
// zero; `emptyMessage` is what a line that breaks it is told.
struct LineColumnRule {
    QString code;
    int notAllowEmpty = 0;
    QString emptyMessage;
    // The column's figure (its data type and own lengths) and whether the
    // operator types into it: what its cell takes, the save takes.
    FigureColumn figure{};
    bool editable = false;
};

// The first header field, in index order, that breaks its emptiness rule,
// worded as the documents word it ("<caption>不能为空!", "<caption>不能为零!");
// `fieldText` gives a field's text by index.
BillOutcome checkRequiredHeaderFields(const QVector<HeaderFieldRule> &rules,
                                      const std::function<QString(int)> &fieldText);

// The first column the operator types into whose figure on line `n` (the
// text `cell` gives by column code) its cell would not take
// (typedFigureTaken with `digits`, the account set's as the document's
// context holds them): refused there as a line's figure beyond its column
// ("单据中第  n 条分录录入数据超出允许范围!"), never rounded. A text that is
// no number is the number checks' to tell.
BillOutcome checkLineFigures(const QVector<LineColumnRule> &rules, const std::function<QString(const QString &)> &cell,
                             int n, const NumberPrecisions &digits);

// Writes a document's lines, which all have the columns of `insertHead` ("INSERT INTO
// t (a, b, ...) VALUES "), `width` values each in that order: multi-row
// inserts inside a savepoint, and only when a value does not fit its column
// each line tried alone, in a savepoint rolled back at once, to name it in
// `lineNo` before the error goes on.
void insertLineValues(Connection &conn, const QString &insertHead, int width, const QVariantList &rows, int &lineNo);

enum class SaveMode {
    New,  // the window's new entry: number and record id are taken by the save
    // An existing document: its header is rewritten and its lines replaced,
    // after its store locked it and found it still editable and unchanged
    // since it was loaded (else kDocumentChangedMessage).
    Edit,
};

} // namespace ly
