/*
 * Writes a warehouse transfer as three linked documents: the transfer in KF_MoveMain and
 * KF_MoveSub, and a receipt and an issue generated from it in Gy_InOutMain and Gy_InoutSub.
 * writeHeaders settles numbers and ids and stores them in the draft, so it comes before the line
 * writers, which need those ids as parent keys. A draft with id 0 is inserted, while a re-save
 * goes through a comparison with the stored heads and updates the columns that differ. Both line
 * writers build their rows with writtenLineRows and pass them to insertLines; they only insert, so
 * rows already stored under the same line numbers are not replaced by them.
 */
#include "warehouse/transfer/Transfer.h"

#include "basedata/BaseRecords.h"
#include "core/Numbering.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "warehouse/no-source/NoSource.h"
#include "warehouse/posting/WarehouseDocumentSave.h"
#include "warehouse/transfer/TransferHeaderDiff.h"
#include "warehouse/transfer/TransferParts.h"

namespace ly {

using namespace transfer;

// ---------------------------------------------------------------- the three documents

namespace {

// The rows of the lines written (`only`: those line numbers alone), each as
// `row(i, line)` gives it.
template <class Row>
QVector<QVariantList> writtenLineRows(const TransferDraft &draft, const QVector<int> *only, Row row)
{
    // Line numbers count from 1 while `i` counts from 0: with `only` = {2} the single row comes
    // from lines.at(1), and `row` is called with i = 1. A null `only` takes every line, an empty
    // one takes none.
    QVector<QVariantList> rows;
    rows.reserve(draft.lines.size());
    for (int i = 0; i < draft.lines.size(); ++i)
        if (!only || only->contains(i + 1))
            rows.append(row(i, draft.lines.at(i)));
    return rows;
}

// Rows of one table, many to a statement; a row its columns cannot hold is
// written alone first, so that its refusal names its line (`lineNo`).
void insertLines(Connection &conn, const QString &table, const QStringList &columns,
                 const QVector<QVariantList> &rows, int &lineNo)
{
    const QString head =
        QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QStringLiteral(", ")));
    const QString row = Dialect::inList(int(columns.size()));
    const TableDef *def = conn.catalog().table(table);
    // Holds the values of the fitting rows back to back: `<<` with a list appends its elements and
    // does not nest the list as one value. Three rows of 11 columns make 33 values, in the order
    // the column list gives.
    QVariantList together;
    for (int i = 0; i < rows.size(); ++i) {
        QVariantMap named;
        for (int c = 0; c < columns.size(); ++c)
            named.insert(columns.at(c), rows.at(i).at(c));
        if (rowFitsColumns(def, named)) {
            together << rows.at(i);
            continue;
        }
        // Set before the write, because an exception out of executeRows leaves `lineNo` as it
        // stands for whoever reports the failure. A row written here is not added to `together`,
        // so it is not inserted twice; it does reach the table ahead of earlier rows that fit.
        lineNo = i + 1;
        executeRows(conn, head, row, int(columns.size()), rows.at(i));
    }
    // One statement for many rows cannot tell which of them failed, so `lineNo` holds the row
    // count during it. When no row is left for it, the statement is skipped, since an INSERT needs
    // at least one row of values.
    lineNo = int(rows.size());
    if (!together.isEmpty())
        executeRows(conn, head, row, int(columns.size()), together);
}

} // namespace

// Both generated headers' changed columns (RowVer moves whatever): one
// statement for both where they change alike, as a re-save that keeps both
// sides mostly does.
void TransferStore::updateGenerated(const QVariantMap &in, const QVariantMap &out, const Stored &stored)
{
    const QString table = QStringLiteral("Gy_InOutMain"), key = QStringLiteral("InOutMainID");
    const TableDef *def = conn_.catalog().table(table);
    // Without a table definition there is nothing to compare by, and the full column set is
    // written for both documents.
    const QVariantMap receipt = def ? changedHeaderColumns(*def, in, stored.receiptHead) : in;
    const QVariantMap issue = def ? changedHeaderColumns(*def, out, stored.issueHead) : out;
    // The maps hold changed columns only, so the sides can match although their full heads differ.
    // A new remark alone gives the same one-entry map twice and takes the joint statement; a new
    // receiving department changes the receipt's map only and takes two updates. Equal ids must go
    // this way too, because the joint statement would then touch one row and fail its count of 2.
    if (receipt != issue || stored.inId == stored.outId) {
        conn_.updateRow(table, {{key, stored.inId}}, receipt, -1);
        conn_.updateRow(table, {{key, stored.outId}}, issue, -1);
        return;
    }
    // The columns are the header's own fixed names (as updateRow checks them).
    QStringList sets;
    QVariantList args;
    // Names and values are collected in the same pass so that each placeholder meets its own
    // value; the two ids follow at the end, as the IN list does in the statement.
    for (auto it = receipt.constBegin(); it != receipt.constEnd(); ++it) {
        sets << it.key() + QStringLiteral(" = ?");
        args << it.value();
    }
    // Also keeps the statement valid when nothing changed: both maps are then empty and this is
    // the only assignment left.
    sets << QStringLiteral("RowVer = RowVer + 1");
    if (conn_.execute(QStringLiteral("UPDATE Gy_InOutMain SET %1 WHERE InOutMainID IN (?, ?)")
                          .arg(sets.join(QStringLiteral(", "))),
                      args + QVariantList{stored.inId, stored.outId}) != 2)
        throw DbError(DbError::Conflict, QStringLiteral("a generated document of the transfer is gone"));
}

// Completes the draft on the way: a new one receives its number, its id and the ids of both
// generated documents, a stored one takes the generated ids from `stored`. The receipt side is
// built from the second warehouse, department and the in class, the issue side from the first ones
// and the out class.
void TransferStore::writeHeaders(TransferDraft &draft, const Stored &stored, int year, int period)
{
    // A re-save writes only the columns that change (RowVer moves whatever).
    const auto update = [&](const QString &table, const QString &key, long long id, const QVariantMap &values,
                            const QVariantMap &was) {
        const TableDef *def = conn_.catalog().table(table);
        conn_.updateRow(table, {{key, id}}, def ? changedHeaderColumns(*def, values, was) : values, -1);
    };
    // Builds either generated head from one list, so a column added here reaches both. BillNum is
    // left out on purpose of the re-save: it is added below only for a side that gets a new
    // number, otherwise the stored one stays. Maker becomes the current operator and KFChecker an
    // empty string on every save.
    const auto document = [&](bool receipt) {
        return QVariantMap{
            {QStringLiteral("BillDate"), dateOrNull(draft.date)},
            {QStringLiteral("DeptCode"), trimmedOrNull(receipt ? draft.dept2 : draft.dept1)},
            {QStringLiteral("InOutFlag"), receipt ? 1 : 0},
            {QStringLiteral("WhCode"), (receipt ? draft.warehouse2 : draft.warehouse1).trimmed()},
            {QStringLiteral("InOutClassCode"), trimmedOrNull(receipt ? draft.inClass : draft.outClass)},
            {QStringLiteral("PersonCode"), trimmedOrNull(draft.person)},
            {QStringLiteral("OperType"), receipt ? kTransferInOperType : kTransferOutOperType},
            {QStringLiteral("RedBlueFlag"), 0},
            {QStringLiteral("kjYear"), year},
            {QStringLiteral("Period"), period},
            {QStringLiteral("Remark"), draft.remark.trimmed()},
            {QStringLiteral("Maker"), ctx_.operatorName},
            {QStringLiteral("KFChecker"), QString()},
        };
    };
    QVariantMap in = document(true), out = document(false);
    if (draft.id == 0) {
        // The three documents' numbers together, then their ids.
        const QVector<NewBill> taken = takeNewBills(conn_, {{kTransferBillCode, {}},
                                                            {kOtherInBillCode, draft.warehouse2},
                                                            {kOtherOutBillCode, draft.warehouse1}});
        // The results are read by position, in the order of the requests above: 0 the transfer, 1
        // the receipt, 2 the issue. Reordering the requests means changing these indexes as well.
        draft.number = taken[0].number;
        draft.id = taken[0].id;
        // Both generated heads carry the transfer's number, which is why this column can be filled
        // only after the numbers are taken.
        in.insert(QStringLiteral("OperbillNum"), draft.number);
        out.insert(QStringLiteral("OperbillNum"), draft.number);
        insertWarehouseDocument(conn_, kOtherInBillCode, taken[1], in);
        insertWarehouseDocument(conn_, kOtherOutBillCode, taken[2], out);
        draft.inMainId = taken[1].id;
        draft.outMainId = taken[2].id;
    } else {
        draft.inMainId = stored.inId;
        draft.outMainId = stored.outId;
        in.insert(QStringLiteral("OperbillNum"), draft.number.trimmed());
        out.insert(QStringLiteral("OperbillNum"), draft.number.trimmed());
        // A generated document keeps its number while its warehouse stays;
        // in another warehouse it is numbered there (and keeps its id).
        const bool receiptMoves = stored.inWarehouse.compare(draft.warehouse2.trimmed(), Qt::CaseInsensitive) != 0;
        // The draft's code is trimmed and letter case is ignored, so "a1 " against a stored "A1"
        // is no move and takes no new number.
        const bool issueMoves = stored.outWarehouse.compare(draft.warehouse1.trimmed(), Qt::CaseInsensitive) != 0;
        QVector<BillToNumber> renumbered;
        if (receiptMoves)
            renumbered.append({kOtherInBillCode, draft.warehouse2});
        if (issueMoves)
            renumbered.append({kOtherOutBillCode, draft.warehouse1});
        // The receipt is requested first, so with two moves front() is its number and back() the
        // issue's. With one move the list has a single entry and both calls give it: if only the
        // issue changes warehouse, back() is still right. With none, neither is called.
        const QStringList numbers = takeBillNumbers(conn_, renumbered);
        if (receiptMoves)
            in.insert(QStringLiteral("BillNum"), numbers.front());
        if (issueMoves)
            out.insert(QStringLiteral("BillNum"), numbers.back());
        updateGenerated(in, out, stored);
    }
    // Built only now because it reads the number and the two generated ids, which either branch
    // above has just put into the draft.
    const QVariantMap head{
        {QStringLiteral("BillCode"), kTransferBillCode},
        {QStringLiteral("BillNum"), draft.number.trimmed()},
        {QStringLiteral("BillDate"), dateOrNull(draft.date)},
        {QStringLiteral("DeptCode1"), trimmedOrNull(draft.dept1)},
        {QStringLiteral("DeptCode2"), trimmedOrNull(draft.dept2)},
        {QStringLiteral("WhCode1"), trimmedOrNull(draft.warehouse1)},
        {QStringLiteral("WhCode2"), trimmedOrNull(draft.warehouse2)},
        {QStringLiteral("Outclass"), trimmedOrNull(draft.outClass)},
        {QStringLiteral("Inclass"), trimmedOrNull(draft.inClass)},
        {QStringLiteral("PersonCode"), trimmedOrNull(draft.person)},
        {QStringLiteral("kjyear"), year},
        {QStringLiteral("period"), period},
        {QStringLiteral("Remark"), draft.remark.trimmed()},
        {QStringLiteral("Maker"), ctx_.operatorName},
        {QStringLiteral("Checker"), QString()},
        {QStringLiteral("InMainId"), draft.inMainId},
        {QStringLiteral("OutMainId"), draft.outMainId},
    };
    // draft.id no longer tells a first save from a re-save, since the branch above has filled it
    // in; the stored ids still do. A new draft therefore has to come with both stored ids at 0.
    if (stored.inId == 0 && stored.outId == 0) {
        QVariantMap row = head;
        row.insert(QStringLiteral("MoveMainID"), draft.id);
        conn_.insertRow(QStringLiteral("KF_MoveMain"), row);
    } else {
        update(QStringLiteral("KF_MoveMain"), QStringLiteral("MoveMainID"), draft.id, head, stored.head);
    }
}

void TransferStore::writeLines(const TransferDraft &draft, bool receipt, long long documentId, const QVector<int> *only)
{
    // The names here and the values in the lambda below are matched by position alone, so a change
    // to one list needs the same change in the other. `receipt` picks the quantity and money
    // columns, and area 2 rather than area 1.
    const QStringList columns{QStringLiteral("InOutMainID"),
                              QStringLiteral("InOutSubID"),
                              QStringLiteral("MNumber"),
                              QStringLiteral("MArea"),
                              QStringLiteral("BatchNum"),
                              receipt ? QStringLiteral("FactReceiptQuan") : QStringLiteral("FactIssueQuan"),
                              QStringLiteral("PlanPrice"),
                              QStringLiteral("Price"),
                              QStringLiteral("PlanMoney"),
                              receipt ? QStringLiteral("EMoney") : QStringLiteral("IssueMoney"),
                              QStringLiteral("InvalidDate")};
    const QVector<QVariantList> rows = writtenLineRows(draft, only, [&](int i, const TransferLine &l) {
        return QVariantList{documentId, i + 1, l.material.trimmed(), trimmedOrNull(receipt ? l.area2 : l.area1),
                            l.batch.trimmed(), l.quantity.rounded(kQuantityScale).toVariant(), l.planPrice.toVariant(),
                            l.price.toVariant(), l.planMoney.toVariant(), l.money.toVariant(),
                            dateOrNull(l.invalidDate)};
    });
    insertLines(conn_, QStringLiteral("Gy_InoutSub"), columns, rows, lineNo_);
}

void TransferStore::writeTransferLines(const TransferDraft &draft, const QVector<int> *only)
{
    const QStringList columns{QStringLiteral("MoveMainID"), QStringLiteral("MoveSubID"),  QStringLiteral("MNumber"),
                              QStringLiteral("MArea1"),     QStringLiteral("MArea2"),     QStringLiteral("BatchNum"),
                              QStringLiteral("Quan"),       QStringLiteral("PlanPrice"),  QStringLiteral("Price"),
                              QStringLiteral("PlanMoney"),  QStringLiteral("EMoney"),     QStringLiteral("InvalidDate"),
                              QStringLiteral("InOutSubId1"), QStringLiteral("InOutSubId2")};
    const QVector<QVariantList> rows = writtenLineRows(draft, only, [&](int i, const TransferLine &l) {
        return QVariantList{draft.id, i + 1, l.material.trimmed(), trimmedOrNull(l.area1), trimmedOrNull(l.area2),
                            l.batch.trimmed(), l.quantity.rounded(kQuantityScale).toVariant(), l.planPrice.toVariant(),
                            l.price.toVariant(), l.planMoney.toVariant(), l.money.toVariant(),
                            dateOrNull(l.invalidDate), i + 1, i + 1};
    });
    insertLines(conn_, QStringLiteral("KF_MoveSub"), columns, rows, lineNo_);
}

} // namespace ly
