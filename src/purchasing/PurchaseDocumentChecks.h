#pragma once
#include "core/BillOutcome.h"
#include "core/DocumentSaveRules.h"
#include "core/FieldChecks.h"
#include "core/KeptRows.h"
#include "core/PeriodGuard.h"
#include "db/RecordSet.h"
#include "db/RowVersion.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>
#include <type_traits>

namespace ly {

class Connection;

inline const QString kPurchaseNoLines = QStringLiteral("单据分录行数不能为零!");
inline const QString kPurchaseMaterialMissing = QStringLiteral("此物料编码不存在!");

// What the material cell of a purchase document's line takes, for the save
// to confirm the row it keeps: a purchasable material, refused as the
// cell's check refuses it.
inline KeptCellRule purchasableMaterialRule()
{
    return {QStringLiteral("gy_material"), QStringLiteral("MNumber"), QStringLiteral("ispurchase = 1"), {},
            QStringLiteral("此物料编码不存在或不具备采购属性!"), {}};
}

// The purchasable materials among `codes` (trimmed, each once), each with its
// batch management flag, keyed by the code as the material file holds it;
// read a chunk of codes at a time.
QHash<QString, bool> purchasableMaterialCodes(Connection &conn, const QStringList &codes);
// The rows of the purchasable materials among `codes`, `columns` of each
// (the code first; a fixed list of the caller's), handed to `each` a chunk of
// codes at a time.
void readPurchasableMaterials(Connection &conn, const QStringList &codes, const QString &columns,
                              const std::function<void(RecordSet &)> &each);

// The material codes of `lines` (trimmed, empty ones left out), each once
// whatever its case, in the order the lines first name them.
template <class Line>
QStringList distinctLineMaterials(const QVector<Line> &lines)
{
    QStringList codes;
    QSet<QString> seen;
    for (const Line &l : lines)
        if (const QString c = l.material(); !c.isEmpty() && !seen.contains(c.toLower())) {
            seen.insert(c.toLower());
            codes.append(c);
        }
    return codes;
}

// The first of the layout's required cells line `n` leaves empty (or zero,
// where the rule asks for a figure), refused at that cell. A figure that is
// no number at all is not called zero: every caller's number check that
// follows tells it as such.
template <class Line>
std::optional<BillOutcome> requiredCellRefusal(const Line &l, int n, const QVector<LineColumnRule> &rules)
{
    for (const LineColumnRule &r : rules) {
        const QString cell = l.cell(r.code).trimmed();
        const std::optional<Decimal> figure = storedNumber(cell);
        const bool zero = figure && figure->isZero();
        if ((r.notAllowEmpty == 1 && cell.isEmpty()) || (r.notAllowEmpty == 2 && zero))
            return BillOutcome::refused(lineMessage(n, r.emptyMessage)).atCell(n, r.code);
    }
    return std::nullopt;
}

// A line whose material another line also names, told at its own material
// cell, naming that other line.
inline BillOutcome repeatedMaterialRefusal(int n, int other)
{
    return BillOutcome::refused(lineMessage(n, QStringLiteral("物料编码与第%1行分录物料编码重复!").arg(other)))
        .atCell(n, QStringLiteral("001"));
}

// Which of two lines holding one material is refused. The order and the
// notices refuse the upper one, naming its first twin below; the invoice
// refuses the later one, naming the first line above it.
enum class RepeatTold { AtUpperLine, AtLaterLine };

// The other line a repeated material is told with, or 0: `n` is the line
// being checked, `linesOf` the first two lines of its text.
inline int repeatedWith(RepeatTold told, int n, const QVector<int> &linesOf)
{
    if (linesOf.size() < 2)
        return 0;
    if (told == RepeatTold::AtUpperLine)
        return linesOf.at(0) == n ? linesOf.at(1) : linesOf.at(0);
    return linesOf.at(0) < n ? linesOf.at(0) : 0;
}

// The checks a purchase document's lines pass before its save, line by line
// in the order the operator is told: the layout's required cells, a
// purchasable material, no material text entered on two lines (compared as
// typed, told as `told` says), then `more` (may be empty) for what the
// document itself asks of a line, then every figure the operator types
// into as its cell would take it (checkLineFigures with `digits`, the
// account set's as the document's context holds them): a store keeps no
// line figure its cell would refuse. At least one line. The purchasable
// materials of the lines are `known` (their codes lower-cased), for a
// document that reads them with more of their columns; checkPurchaseLines
// reads them itself.
template <class Line>
BillOutcome checkPurchaseLinesOf(const QSet<QString> &known, QVector<Line> &lines, const QVector<LineColumnRule> &rules,
                                 const NumberPrecisions &digits, RepeatTold told,
                                 std::type_identity_t<std::function<BillOutcome(Line &, int)>> more = {})
{
    // The first two lines of each material text.
    QHash<QString, QVector<int>> byText;
    for (int i = 0; i < lines.size(); ++i) {
        QVector<int> &at = byText[lines[i].cells[0]];
        if (at.size() < 2)
            at.append(i + 1);
    }
    int n = 0;
    for (Line &l : lines) {
        ++n;
        if (std::optional<BillOutcome> o = requiredCellRefusal(l, n, rules))
            return *o;
        if (!known.contains(l.material().toLower()))
            return BillOutcome::refused(lineMessage(n, kPurchaseMaterialMissing)).atCell(n, QStringLiteral("001"));
        if (const int other = repeatedWith(told, n, byText.value(l.cells[0])))
            return repeatedMaterialRefusal(n, other);
        if (more)
            if (BillOutcome o = more(l, n); !o)
                return o;
        if (BillOutcome o = checkLineFigures(rules, [&l](const QString &c) { return l.cell(c); }, n, digits); !o)
            return o;
    }
    if (n == 0)
        return BillOutcome::refused(kPurchaseNoLines).atGrid();
    return BillOutcome::done();
}

// The same, the purchasable materials read (purchasableMaterialCodes).
template <class Line>
BillOutcome checkPurchaseLines(Connection &conn, QVector<Line> &lines, const QVector<LineColumnRule> &rules,
                               const NumberPrecisions &digits, RepeatTold told,
                               std::type_identity_t<std::function<BillOutcome(Line &, int)>> more = {})
{
    QSet<QString> known;
    for (const QString &code : purchasableMaterialCodes(conn, distinctLineMaterials(lines)).keys())
        known.insert(code.toLower());
    return checkPurchaseLinesOf<Line>(known, lines, rules, digits, told, std::move(more));
}

// A stored date as the purchase windows show it ("yyyy-MM-dd"; empty for
// NULL), and a stored figure as plain text (empty for NULL).
QString storedPurchaseDate(const RecordSet &rs, QStringView column);
QString storedPurchaseNumber(const RecordSet &rs, QStringView column);

// Where a purchase document is stored: each store keeps one fixed value of
// these, so the statements built from them name only its own tables.
struct PurchaseDocumentTables {
    QString header;        // the header table
    QString lines;         // the line table
    QString idColumn;      // the header's key, which its lines keep too
    QString numberColumn;  // the document's number
    QString deletableWhen; // fixed SQL: the header may still be deleted
    QString billCodeColumn = {}; // where a table of several kinds keeps the bill code; none: ""
};

// Where a purchasing document's header `table` (keyed by `idColumn`) keeps
// its booking: KjYear and Period, by which its period guard judges it. An
// action on a stored document locks that period first (lockDocumentBooking),
// then the document.
BookingColumns purchaseBooking(const QString &table, const QString &idColumn);

// What deleting a purchase document tells, besides its tables.
struct PurchaseDocumentDelete {
    // Locks the header and tells why the document may not go (or that it is gone).
    std::function<BillOutcome()> guard;
    QString stillLocked; // told when the header's condition no longer holds
    QString failed;      // the fallback of a failure
    StoreFailureTexts texts = {};
};
// The lines, then the header on its condition, in one transaction under the
// header's lock (again in a new one when the document was moved while the
// delete waited: againWhenMovedMeanwhile).
BillOutcome deletePurchaseDocument(Connection &conn, long long id, const PurchaseDocumentTables &tables,
                                   const PurchaseDocumentDelete &d);

// A save that threw: a value out of its column's range while line `line`
// was being written (0: none was) is told at that line; anything else
// through the store's failure texts.
BillOutcome purchaseSaveFailure(const std::exception &e, int line, const QString &failed,
                                const StoreFailureTexts &texts);

// A new document takes its number and id (into `id` and `number`) from
// `billCode`'s numbering and is inserted, a header that does not fit its
// columns failing before anything is taken; an edit's row, found by `id`, is
// updated against the row version its window loaded (one never read is
// refused as another user's change; kVersionNotChecked: a row its caller
// has claimed already), `beforeLinesGo` runs, and its lines go.
void writePurchaseHeader(Connection &conn, const PurchaseDocumentTables &tables, const QString &billCode,
                         SaveMode mode, QVariantMap &header, long long &id, QString &number,
                         long long expectedRowVer = kVersionNotChecked, const std::function<void()> &beforeLinesGo = {});

// The decimals column `column` of `table` keeps; 4 when the catalog does not
// know it.
int purchaseColumnScale(const Connection &conn, QStringView table, const QString &column);

// A save that went through: the draft takes the id and number it was saved
// under, an empty auditor and the row version its write gave it; says so
// with the number.
template <class Draft>
BillOutcome finishPurchaseSave(Draft &draft, SaveMode mode, long long id, const QString &number, int numberField,
                               int checkerField)
{
    draft.id = id;
    draft.header.set(numberField, number);
    draft.header.set(checkerField, QString());
    draft.rowVer = mode == SaveMode::New ? 0 : draft.rowVer + 1;
    return BillOutcome::done(QStringLiteral("单据存盘完毕! 单据号:") + number);
}

} // namespace ly
