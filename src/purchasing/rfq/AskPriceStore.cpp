/*
 * Reads, checks, writes and deletes requests for quotation, a header row with its numbered line
 * rows. A save runs through three stages: save checks the header, checkLines checks the lines and
 * turns their cells into typed values, and write stores both in one transaction using those
 * values. The row version read by load travels in the draft and is claimed again by an edit, which
 * is how two users changing the same request are told apart. The draft takes its new id, number
 * and version only after the commit, while line dates are already rewritten during the checks.
 */
#include "purchasing/rfq/AskPriceStore.h"

#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/Numbering.h"
#include "core/DocumentSaveRules.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RowVersion.h"
#include "purchasing/PurchaseDocumentChecks.h"
#include "purchasing/StoredFields.h"
#include "purchasing/rfq/AskPriceLineRules.h"

#include <QSet>

namespace ly {

namespace {

const QString kHeaderTable = QStringLiteral("Cg_AskPriceMain");
const QString kIdColumn = QStringLiteral("AskPriceMainID");
const QString kNoLines = QStringLiteral("单据分录行数不能为零!");

// A NULL becomes an empty cell, so a line left unpriced is shown blank and not as 0.
QString numberText(const RecordSet &rs, QStringView column)
{
    return rs.isNull(column) ? QString() : rs.dec(column).toString();
}

QString dateText(const RecordSet &rs, QStringView column)
{
    return rs.isNull(column) ? QString() : rs.date(column).toString(QStringLiteral("yyyy-MM-dd"));
}

// Cells stored as text, by column code.
const QList<std::pair<const char16_t *, const char16_t *>> &textColumns()
{
    // The order matters: write appends these cells in list order, so it has to match the last six
    // columns of the INSERT there. load goes by the column names and needs no order.
    static const QList<std::pair<const char16_t *, const char16_t *>> c = {
        {u"010", u"Consent"}, {u"011", u"pinpai"}, {u"012", u"fengzhuang"},
        {u"013", u"baozhuang"}, {u"014", u"batch"}, {u"015", u"huoqi"}};
    return c;
}

} // namespace

AskPriceStore::AskPriceStore(Connection &conn, AskPriceContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

QString AskPriceStore::previewNumber()
{
    return NextBillNumber(conn_, kAskPriceBillCode, NumberTake::Preview).number;
}

std::optional<AskPriceDraft> AskPriceStore::load(long long id)
{
    // The version first: a save between the two reads then refuses this
    // copy's edit rather than let it keep the older lines.
    const long long version = readRowVersion(conn_, kHeaderTable, kIdColumn, id);
    // A negative version means that no header row has this id.
    if (version < 0)
        return std::nullopt;
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM Cg_V_AskPriceBill WHERE AskPriceMainID = ? "
                                              "ORDER BY AskPriceSubID"),
                               {id});
    AskPriceDraft d;
    d.id = id;
    d.rowVersion = version;
    AskPriceHeader &h = d.header;
    if (rs.recordCount() == 0) {
        // A header without lines (written by nothing of ours) still shows.
        rs = conn_.query(QStringLiteral("SELECT m.*, '' AS SupplierName, '' AS DeptName, '' AS PersonName, "
                                        "'' AS PayName, '' AS TransferWayName FROM Cg_AskPriceMain m "
                                        "WHERE AskPriceMainID = ?"),
                         {id});
        if (rs.recordCount() == 0)
            return std::nullopt;
    }
    // From here on the record set is either the view's rows, one for each line with the header
    // repeated, or the single row of the header query. The header fields are read from the first
    // row in both cases.
    rs.moveFirst();
    const auto t = [&rs](QStringView c) { return rs.trimmed(c); };
    h.setField(AFieldDate, dateText(rs, u"AskPriceDate"));
    // Each entry gives the field, the column of its shown text and, where there is one, the column
    // of the code behind it.
    setStoredFields(h, rs,
                    {{AFieldNumber, u"AskPriceNum"},
                     {AFieldSupplier, u"SupplierName", u"SupplierCode"},
                     {AFieldDepartment, u"DeptName", u"DeptCode"},
                     {AFieldPerson, u"PersonName", u"PersonCode"},
                     {AFieldPayment, u"PayName", u"PayCode"},
                     {AFieldTransferWay, u"TransferWayName", u"TransferWayCode"},
                     {AFieldAddress, u"ArriveAddress"},
                     {AFieldRemark, u"Remark"},
                     {AFieldMaker, u"Maker"},
                     {AFieldContact, u"lianxiren"},
                     {AFieldCurrency, u"ForeignCurrName"}});
    // The header query selects no line id, so the missing column tells that its one row is a
    // header and must not become an empty line.
    if (!rs.hasField(u"AskPriceSubID"))
        return d;
    d.lines.reserve(rs.recordCount());
    // The rows are in AskPriceSubID order, which write numbers from 1, so the lines come back as
    // they were saved.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        AskPriceLine l;
        l.setCell(u"001", t(u"MNumber"));
        l.setCell(u"002", t(u"MName"));
        l.setCell(u"003", t(u"Model"));
        l.setCell(u"004", rs.text(u"PurUnitName"));
        l.setCell(u"005", numberText(rs, u"Quantity"));
        l.setCell(u"006", numberText(rs, u"TaxMoney"));
        l.setCell(u"007", numberText(rs, u"Price"));
        l.setCell(u"008", dateText(rs, u"GiveDate"));
        l.setCell(u"009", dateText(rs, u"AvailPeriod"));
        for (const auto &[code, column] : textColumns())
            l.setCell(code, rs.text(column));
        d.lines.append(std::move(l));
    }
    return d;
}

// ---------------------------------------------------------------- checks

BillOutcome AskPriceStore::checkLines(AskPriceDraft &draft, const QVector<LineColumnRule> &rules,
                                      QVector<LineValues> &values)
{
    // The purchasable materials of all lines in one read.
    QStringList codes;
    // Blank materials are left out here and refused later, in the loop over the lines, where the
    // line number is known.
    for (const AskPriceLine &l : draft.lines)
        if (!l.cell(u"001").trimmed().isEmpty())
            codes.append(l.cell(u"001").trimmed());
    QSet<QString> purchasable;
    // Without any code the query is skipped, since an empty IN list is not valid SQL. The set then
    // stays empty and no line can pass the material check.
    if (!codes.isEmpty()) {
        // One mark and one argument for each distinct code: lines with A, B and A give "?, ?" and
        // the arguments A, B.
        codes.removeDuplicates();
        QString marks;
        QVariantList args;
        for (const QString &c : codes) {
            marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
            args << c;
        }
        RecordSet rs = conn_.query(QStringLiteral("SELECT MNumber FROM gy_material WHERE ispurchase = 1 AND MNumber IN (") +
                                       marks + u')',
                                   args);
        // Lower case on both sides of the comparison, so that a code typed in another case than
        // the stored one still counts when the database has matched it.
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            purchasable.insert(rs.trimmed(u"MNumber").toLower());
    }

    const QDate asked = draft.header.date();
    // Ties a number column to its caption for the message and to the member that receives its
    // value, so that one loop serves all three.
    struct NumberColumn {
        const char16_t *code;
        const char16_t *caption;
        QVariant LineValues::*value;
    };
    const NumberColumn numbers[] = {{u"005", u"需求数量", &LineValues::quantity},
                                    {u"006", u"税额", &LineValues::taxMoney},
                                    {u"007", u"单价", &LineValues::price}};
    values.clear();
    values.reserve(draft.lines.size());
    // Counts lines from 1, as the messages and atCell name them; the values list is indexed from
    // 0.
    int n = 0;
    for (AskPriceLine &l : draft.lines) {
        ++n;
        // Added before the checks, so that values[i] belongs to draft.lines[i], which write relies
        // on. After a refusal the list is incomplete, and save returns without using it.
        LineValues &v = values.emplace_back();
        if (std::optional<BillOutcome> o = requiredCellRefusal(l, n, rules))
            return *o;
        // Also refuses a blank material when the column rules do not require one, because an empty
        // code is never put into the set.
        if (!purchasable.contains(l.cell(u"001").trimmed().toLower()))
            return BillOutcome::refused(lineMessage(n, kAskPriceMaterialMissing)).atCell(n, QStringLiteral("001"));
        // A number the column cannot hold as typed is refused, never stored as what it starts with.
        for (const NumberColumn &c : numbers) {
            const std::optional<Decimal> number = storedNumber(l.cell(c.code));
            if (!number)
                return BillOutcome::refused(lineMessage(n, notANumberMessage(QString::fromUtf16(c.caption))))
                    .atCell(n, QString::fromUtf16(c.code));
            // Kept as a typed value for write, so that the cell's text is not parsed a second
            // time.
            v.*c.value = number->toVariant();
        }
        // Stored as typed: a figure its cell would not take is refused, never rounded.
        if (BillOutcome o = checkLineFigures(rules, [&l](const QString &c) { return l.cell(c); }, n, ctx_.precisions());
            !o)
            return o;
        for (const char16_t *code : {u"008", u"009"}) {
            const QString text = l.cell(code).trimmed();
            // An empty date leaves its value unset, and the column gets NULL.
            if (text.isEmpty())
                continue;
            const std::optional<QDate> d = readTypedDate(text);
            if (!d || !d->isValid())
                return BillOutcome::refused(invalidDateMessage(QDate::currentDate()), IconInformation);
            // The draft is rewritten before the comparison below, so the caller sees the
            // yyyy-mm-dd form even when the date is then refused as too early.
            l.setCell(code, d->toString(Qt::ISODate));
            (QStringView(code) == u"008" ? v.giveDate : v.availPeriod) = *d;
            if (asked.isValid() && *d < asked)
                return BillOutcome::refused(QStringView(code) == u"008" ? kAskPriceGiveBeforeAsk : kAskPriceValidBeforeAsk,
                                            IconInformation);
        }
    }
    // Still 0 only when the loop had no line to look at.
    if (n == 0)
        return BillOutcome::refused(kNoLines).atGrid();
    return BillOutcome::done();
}

// ---------------------------------------------------------------- save

BillOutcome AskPriceStore::save(AskPriceDraft &draft, AskPriceSaveMode mode, const AskPriceSaveRules &rules,
                                const std::function<bool(AskPriceDraft &)> &headerFieldChecks)
{
    if (BillOutcome o = checkRequiredHeaderFields(rules.header, [&draft](int i) { return draft.header.fieldText(i); });
        !o)
        return o;
    // The callback has already told the operator why it stops, so the outcome carries no message.
    // It may change the draft, which is why the date and the lines are read only after it.
    if (headerFieldChecks && !headerFieldChecks(draft))
        return BillOutcome::silent();
    const QDate date = draft.header.date();
    if (!date.isValid())
        return BillOutcome::refused(invalidDateMessage(QDate::currentDate())).atField(AFieldDate);
    // The business date itself is accepted; only an earlier day is refused.
    if (date < ctx_.businessDate)
        return BillOutcome::refused(kAskPriceDateBeforeBusiness, IconInformation).atField(AFieldDate);
    // Filled by checkLines and handed to write, which must get the same draft with its lines in
    // the same order.
    QVector<LineValues> values;
    if (BillOutcome o = checkLines(draft, rules.columns, values); !o)
        return o;
    return write(draft, mode, values);
}

// Stores a draft that has passed the checks. A new request inserts its header; an edit claims and
// updates the header and deletes the old lines. Both then insert all lines the same way. Returning
// or throwing before the commit leaves the draft's id, number and version as they were.
BillOutcome AskPriceStore::write(AskPriceDraft &draft, AskPriceSaveMode mode, const QVector<LineValues> &values)
{
    AskPriceHeader &h = draft.header;
    const auto text = [&h](int field) { return h.fieldText(field).trimmed(); };
    // A code column takes its field's code only while the field shows something.
    const auto code = [&h](int field) {
        // A cleared field may still have its old code behind it; storing that would bring back a
        // value the operator removed.
        return h.fieldText(field).trimmed().isEmpty() ? QVariant() : QVariant(h.fieldCode(field).trimmed());
    };
    // Shared by the insert and the update. The maker is the current operator in both cases, so an
    // edit replaces the earlier maker. Number and id are added only for a new request, so an edit
    // cannot change them.
    QVariantMap header{
        {QStringLiteral("AskPriceDate"), draft.header.date()},
        {QStringLiteral("SupplierCode"), code(AFieldSupplier)},
        {QStringLiteral("DeptCode"), code(AFieldDepartment)},
        {QStringLiteral("PersonCode"), code(AFieldPerson)},
        {QStringLiteral("PayCode"), code(AFieldPayment)},
        {QStringLiteral("TransferWayCode"), code(AFieldTransferWay)},
        {QStringLiteral("ArriveAddress"), text(AFieldAddress)},
        {QStringLiteral("Remark"), text(AFieldRemark)},
        {QStringLiteral("Maker"), ctx_.operatorName},
        {QStringLiteral("lianxiren"), text(AFieldContact)},
        {QStringLiteral("ForeignCurrName"), text(AFieldCurrency)},
    };

    // Id and number are held in locals until the commit, so that a failed save of a new request
    // does not leave the draft with an id that was never stored.
    long long id = draft.id;
    QString number = text(AFieldNumber);
    int lineNo = 0;
    // Tells the handler below whether an error came from a line, when lineNo names it, or from the
    // header.
    bool writingLines = false;
    try {
        Transaction t(conn_);
        if (mode == AskPriceSaveMode::New) {
            // Runs before the number is taken, so a refusal here uses none up.
            if (BillOutcome o = confirmKeptRows(conn_, draft.kept); !o)
                return o;
            // A typed value the header cannot hold fails before the counters.
            requireRowFits(conn_, kHeaderTable, header);
            const NewBill taken = takeNewBill(conn_, kAskPriceBillCode);
            number = taken.number;
            id = taken.id;
            header.insert(kIdColumn, id);
            header.insert(QStringLiteral("AskPriceNum"), number);
            header.insert(QStringLiteral("RowVer"), 0); // so that the new row's version needs no read
            conn_.insertRow(kHeaderTable, header);
        } else {
            // Claimed with the version its editor loaded: a save by another
            // user since is refused, one that removed it is told.
            if (!claimRowVersion(conn_, kHeaderTable, kIdColumn, id, draft.rowVersion))
                return BillOutcome::refused(kAskPriceVanished, IconInformation);
            // Comes after the claim, so a request that has vanished or was saved by someone else
            // is reported first.
            if (BillOutcome o = confirmKeptRows(conn_, draft.kept); !o)
                return o;
            conn_.updateRow(kHeaderTable, {{kIdColumn, id}}, header);
            // The old lines are removed as a whole and inserted again, so added, deleted and moved
            // lines need no matching with the stored ones.
            conn_.execute(QStringLiteral("DELETE FROM Cg_AskPriceSub WHERE AskPriceMainID = ?"), {id});
        }

        // The lines as one flat list of values in the columns' order, written
        // by multi-row inserts.
        static const QString insertHead = QStringLiteral(
            "INSERT INTO Cg_AskPriceSub (AskPriceSubID, AskPriceMainID, MNumber, Quantity, TaxMoney, Price, GiveDate, "
            "AvailPeriod, Consent, pinpai, fengzhuang, baozhuang, batch, huoqi) VALUES ");
        // Has to equal both the columns named in insertHead and the values appended for each line:
        // two ids, the material, three numbers, two dates and six texts. Three lines therefore
        // give 42 values; one value too many or too few would shift all that follow into wrong
        // columns.
        constexpr int width = 14;
        QVariantList rows;
        rows.reserve(draft.lines.size() * width);
        for (qsizetype i = 0; i < draft.lines.size(); ++i) {
            const AskPriceLine &l = draft.lines[i];
            const LineValues &v = values[i];
            // The line id is the position from 1, and gaps left by deleted lines close. The values
            // follow the column order of insertHead.
            rows << int(i + 1) << id << l.cell(u"001").trimmed() << v.quantity << v.taxMoney << v.price << v.giveDate
                 << v.availPeriod;
            for (const auto &[c, column] : textColumns())
                rows << l.cell(c).trimmed();
        }
        writingLines = true;
        insertLineValues(conn_, insertHead, width, rows, lineNo);
        writingLines = false;
        // Read before the commit, so that it is the version this save produced and not one from a
        // later save by another user. A new row was inserted with version 0.
        const long long version = mode == AskPriceSaveMode::New ? 0 : readRowVersion(conn_, kHeaderTable, kIdColumn, id);
        t.commit();
        // Only after the commit, since a version from a transaction that failed would not match
        // the stored row.
        draft.rowVersion = version;
    } catch (const std::exception &e) {
        // A line that does not fit is named; a header value is told as the
        // header's.
        if (std::optional<BillOutcome> o = outOfRangeRefusal(e, writingLines ? lineNo : 0))
            return *o;
        // A conflict reported by the database gets the message that the document was changed;
        // other errors fall through to the general save failure.
        if (const auto *db = dynamic_cast<const DbError *>(&e); db && db->kind() == DbError::Conflict)
            return BillOutcome::told(kDocumentChangedMessage);
        return BillOutcome::refused(documentFailureMessage(e, kAskPriceSaveFailed));
    }
    // Reached only after a successful commit. The number may differ from the one previewed when
    // another request was saved in between.
    draft.id = id;
    h.setField(AFieldNumber, number);
    h.setField(AFieldMaker, ctx_.operatorName);
    return BillOutcome::done(QStringLiteral("单据存盘完毕! 单据号:") + number);
}

BillOutcome AskPriceStore::remove(long long id)
{
    try {
        Transaction t(conn_);
        // The lines go before their header, and both deletes share a transaction, so a failure
        // between them keeps the request whole. The number of deleted rows is not looked at, so an
        // id that is already gone also ends as done.
        conn_.execute(QStringLiteral("DELETE FROM Cg_AskPriceSub WHERE AskPriceMainID = ?"), {id});
        conn_.execute(QStringLiteral("DELETE FROM Cg_AskPriceMain WHERE AskPriceMainID = ?"), {id});
        t.commit();
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, kAskPriceDeleteFailed));
    }
    return BillOutcome::done();
}

} // namespace ly
