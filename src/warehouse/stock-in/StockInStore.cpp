#include "warehouse/stock-in/StockInStore.h"

#include "core/OperatorReads.h"

#include "core/AccountOptions.h"
#include "core/Conversions.h"
#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/Numbering.h"
#include "core/PeriodChecks.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RowVersion.h"
#include "basedata/BaseRecords.h"
#include "warehouse/posting/BatchReceiptEdit.h"
#include "warehouse/posting/SourceHeader.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/posting/WarehouseDocumentSave.h"
#include "warehouse/posting/WarehouseDocumentState.h"

#include <map>
#include <set>

namespace ly {

namespace {

constexpr int kQuantityScale = 6;

const WarehouseLineColumns kReceiptColumns{QStringLiteral("FactReceiptQuan"), QStringLiteral("QuanReceipt"),
                                           QStringLiteral("EMoney")};

const WarehouseSaveFields kSaveFields{.warehouseField = 3, .dateField = 1,
                                      .noWarehouse = QStringLiteral("仓库不能为空!")};
constexpr int kWarehouseField = 3;
constexpr int kSupplierField = 4;

// The posting moves stock only: the receipt moves its notice lines' received
// quantities itself, every line of a notice in one update.
PostingRule stockInRule() { return PostingRule{StockFlow::Receipt, {}}; }

StockLine stockLineOf(const StockInLine &l, int lineNo, bool red, long long noticeId)
{
    return warehouseStockLine(l, lineNo, red, noticeId == 0 ? 0 : l.noticeSubId, l.storedSubId);
}

// The notice line a receipt line counts on: its own `line`, or for one that
// keeps none the notice's first line of `material` (in upper case in
// `materialOf`); 0 when there is none.
long long firstNoticeLine(const std::map<long long, QString> &materialOf, long long line, const QString &material)
{
    if (line != 0)
        return line;
    const QString code = material.trimmed().toUpper();
    for (const auto &[sub, m] : materialOf)
        if (m == code)
            return sub;
    return 0;
}

Decimal takenOn(const std::map<long long, Decimal> &taken, long long line)
{
    const auto t = taken.find(line);
    return t == taken.end() ? Decimal() : t->second;
}

} // namespace

// The captions of the receipt's number columns, as its refusals name them.
QString stockInNumberCaption(const QString &key)
{
    static const std::map<QString, QString> captions{
        {QStringLiteral("007"), QStringLiteral("应收数量")}, {QStringLiteral("008"), QStringLiteral("单价")},
        {QStringLiteral("009"), QStringLiteral("金额")},     {QStringLiteral("011"), QStringLiteral("实收数量")},
        {QStringLiteral("012"), QStringLiteral("计划价")},   {QStringLiteral("013"), QStringLiteral("计划金额")}};
    const auto c = captions.find(key);
    return c == captions.end() ? key : c->second;
}

std::map<QString, ReceiptMaterialFlags> receiptMaterialFlags(Connection &conn, const QVector<StockInLine> &lines)
{
    std::set<QString> codes;
    for (const StockInLine &l : lines)
        codes.insert(l.material.trimmed());
    QVariantList keys;
    for (const QString &c : codes)
        keys << c;
    std::map<QString, ReceiptMaterialFlags> materials;
    // A long receipt's materials in one statement (queryByCodes).
    queryByCodes(conn,
                 QStringLiteral("SELECT m.MNumber, m.ispcgl, m.isbzqgl FROM %codes_from gy_material m "
                                "WHERE m.MNumber %codes_match"),
                 keys, {}, [&materials](RecordSet &rs) {
                     for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                         materials[rs.trimmed(u"MNumber").toUpper()] =
                             ReceiptMaterialFlags{rs.toInt(u"ispcgl") != 0, rs.toInt(u"isbzqgl") != 0};
                 });
    return materials;
}

StockInStore::StockInStore(Connection &conn, StockInContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

// ---------------------------------------------------------------- load, fill

std::optional<StockInDraft> loadReceiptDraft(Connection &conn, const QString &view, long long id)
{
    RecordSet rs =
        conn.query(QStringLiteral("SELECT * FROM ") + view + QStringLiteral(" WHERE InOutMainID = ? ORDER BY InOutSubID"),
                   {id});
    if (rs.recordCount() == 0)
        return std::nullopt;
    rs.moveFirst();
    StockInDraft d;
    readWarehouseHeader(rs, id, d);
    d.noticeId = rs.toInt64(u"ReceiptID");
    d.noticeNum = rs.trimmed(u"ReceiptNum");
    d.supplier = rs.trimmed(u"SupplierCode");
    d.person = rs.trimmed(u"PersonCode");
    d.posted = rs.trimmed(u"ChalkitupMan");
    for (; !rs.eof(); rs.moveNext()) {
        if (rs.isNull(u"InOutSubID"))
            continue; // a receipt without lines
        StockInLine l;
        static_cast<WarehouseLine &>(l) = storedWarehouseLine(rs, d.red, kReceiptColumns);
        l.noticeSubId = rs.toInt64(u"ReceiptSubID");
        l.storedSubId = rs.toInt64(u"InOutSubID");
        d.lines.append(l);
    }
    d.loadedLines = d.lines;
    return d;
}

std::optional<StockInDraft> StockInStore::load(long long id)
{
    return loadReceiptDraft(conn_, QStringLiteral("KF_V_StockIn"), id);
}

std::optional<long long> StockInStore::findNotice(const QString &number, bool red, bool newReceipt)
{
    // A notice of goods for another warehouse than his is none for him.
    const QVariant id = scalarWithinRange(conn_,
                                          {QStringLiteral("SELECT PurReciptMainId FROM kf_V_PurRecipt WHERE PurReciptNum = ? "
                                                          "AND BillCode = ? AND Checker <> '' AND (ReceiptFlag = 0 OR ? = 0)") +
                                               Dialect::limit(1),
                                           {number.trimmed(), noticeCodeFor(red), newReceipt ? 1 : 0}},
                                          ReadRange::of(ctx_.operatorCode, ReadPurpose::Take));
    if (!id.isValid() || id.isNull())
        return std::nullopt;
    return id.toLongLong();
}

BillOutcome StockInStore::fillFromNotice(long long noticeId, StockInDraft &draft)
{
    RecordSet rs = readWithinRange(conn_,
                                   {QStringLiteral("SELECT * FROM kf_V_PurRecipt WHERE PurReciptMainId = ? "
                                                   "ORDER BY PurReciptSubID"),
                                    {noticeId}},
                                   ReadRange::of(ctx_.operatorCode, ReadPurpose::Take));
    if (rs.recordCount() == 0)
        return BillOutcome::done();
    // What this receipt took when it was saved is open again for it: its
    // stored lines are reversed by its next save.
    const NoticeTaken taken = receiptsTakenOf(conn_, noticeId, draft.id, noticeMaterials(rs));
    rs.moveFirst();
    // The notice's lines replace whatever the grid held, every cell blanked.
    draft.lines.clear();
    draft.noticeId = noticeId;
    draft.noticeNum = rs.trimmed(u"PurReciptNum");
    draft.warehouse = rs.trimmed(u"WhCode");
    draft.supplier = rs.trimmed(u"SupplierCode");
    draft.transferWay = rs.trimmed(u"TransferWayCode");
    draft.carrier = rs.trimmed(u"TranCompanyCode");
    const bool plan = rs.trimmed(u"PriceMode") == kWarehousePlanPriceMode;
    try {
        for (; !rs.eof(); rs.moveNext()) {
            const long long sub = rs.toInt64(u"PurReciptSubID");
            const Decimal open = noticeLineOpen(rs, taken.of(sub), draft.red, draft.quantityDecimals);
            if (open.isZero())
                continue;
            StockInLine l = noticeOpenLine(rs, open, plan);
            l.batch = rs.trimmed(u"batchnum");
            l.pinpai = rs.trimmed(u"pinpai");
            l.fengzhuang = rs.trimmed(u"fengzhuang");
            l.baozhuang = rs.trimmed(u"baozhuang");
            l.noticeSubId = sub;
            draft.lines.append(l);
        }
    } catch (const ConversionError &e) {
        return BillOutcome::refused(e.message());
    }
    return BillOutcome::done();
}

std::map<long long, QString> noticeMaterials(RecordSet &rs)
{
    std::map<long long, QString> materialOf;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        materialOf[rs.toInt64(u"PurReciptSubID")] = rs.trimmed(u"mnumber").toUpper();
    return materialOf;
}

NoticeTaken receiptsTakenOf(Connection &conn, long long noticeId, long long except,
                            const std::map<long long, QString> &materialOf)
{
    RecordSet rs = conn.query(
        QStringLiteral("SELECT i.ReceiptSubID AS Line, i.MNumber, %1 AS Taken "
                       "FROM Gy_InOutMain h JOIN Gy_InoutSub i ON i.InOutMainID = h.InOutMainID "
                       "WHERE h.ReceiptID = ? AND h.BillCode = ? AND h.InOutMainID <> ? GROUP BY i.ReceiptSubID, i.MNumber")
            .arg(conn.dialect().sum(QStringLiteral("i.FactReceiptQuan"), Dialect::kQuantityScale)),
        {noticeId, kStockInBillCode, except});
    NoticeTaken taken;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        if (const long long line = firstNoticeLine(materialOf, rs.toInt64(u"Line"), rs.trimmed(u"MNumber")); line != 0)
            taken.byLine[line] += rs.dec(u"Taken");
    return taken;
}

SourceUnitConversion noticeLineConversion(const QString &material, const UnitFactors &factors)
{
    return [material, factors](const Decimal &q, UnitDirection direction) {
        return ConvertPurchaseQty(q, material, factors, direction);
    };
}

Decimal noticeLineOpen(const RecordSet &rs, const Decimal &taken, bool red, int decimals)
{
    const QString material = rs.trimmed(u"mnumber");
    const Decimal open =
        sourceOpenInStock(rs.dec(u"quantity"), taken,
                          noticeLineConversion(material, unitFactorsOf(rs, u"mnumber", u"purinvcon1", u"purinvcon2")),
                          decimals);
    // A return notice stores its quantities negative, and only a red
    // receipt gives goods back on it.
    const Decimal shown = red ? -open : open;
    return shown.sign() > 0 ? shown : Decimal();
}

QVariantMap purchaseReceiptHeaderRow(const StockInDraft &d, int year, int period, const QString &maker)
{
    QVariantMap header = warehouseHeaderRow(d, year, period, QStringLiteral("采购入库"), maker);
    header.insert(QStringLiteral("SupplierCode"), d.supplier.trimmed());
    header.insert(QStringLiteral("PersonCode"), d.person.trimmed());
    header.insert(QStringLiteral("TransferWayCode"), d.transferWay.trimmed());
    header.insert(QStringLiteral("TranCompanyCode"), d.carrier.trimmed());
    return header;
}

const QStringList &receiptLineColumns()
{
    static const QStringList columns{
        QStringLiteral("InOutMainID"), QStringLiteral("InOutSubID"),      QStringLiteral("MNumber"),
        QStringLiteral("MArea"),       QStringLiteral("BatchNum"),        QStringLiteral("Price"),
        QStringLiteral("EMoney"),      QStringLiteral("FactReceiptQuan"), QStringLiteral("QuanReceipt"),
        QStringLiteral("PlanPrice"),   QStringLiteral("PlanMoney"),       QStringLiteral("InvalidDate")};
    return columns;
}

QVariantList receiptLineValues(long long id, int lineNo, const StockInLine &l, bool red, bool plan)
{
    const Decimal sign(red ? -1 : 1);
    return {id,
            lineNo,
            l.material.trimmed(),
            l.area.trimmed(),
            l.batch.trimmed(),
            l.price.toVariant(),
            (sign * l.money).toVariant(),
            (sign * l.quantity.rounded(kQuantityScale)).toVariant(),
            (sign * l.quantityDue).toVariant(),
            (plan ? l.planPrice : Decimal()).toVariant(),
            (plan ? sign * l.planMoney : Decimal()).toVariant(),
            dateOrNull(l.invalidDate)};
}

StockInLine noticeOpenLine(const RecordSet &rs, const Decimal &open, bool plan)
{
    StockInLine l;
    l.material = rs.trimmed(u"mnumber");
    l.quantityDue = open;
    l.quantity = open;
    if (plan && !rs.dec(u"planprice").isZero()) {
        l.planPrice = rs.dec(u"planprice");
        l.planMoney = l.planPrice * open;
    }
    return l;
}

// ---------------------------------------------------------------- checks

BillOutcome StockInStore::checkBeforeSave(const StockInDraft &draft, int &year, int &period)
{
    return checkWarehouseDraft(conn_, draft.warehouse, draft.date, int(draft.lines.size()), kSaveFields, year,
                               period);
}

BillOutcome StockInStore::checkLines(const StockInDraft &draft)
{
    const std::array<int, 8> &opt = ctx_.stockOptions;
    const QString wh = draft.warehouse.trimmed();
    const bool areas = warehouseKeepsAreas(conn_, wh);
    const std::map<QString, ReceiptMaterialFlags> materials = receiptMaterialFlags(conn_, draft.lines);
    // The areas of the warehouse among those the lines name, at any level: a
    // leaf is the rule of an area entered, confirmed with the cells kept.
    QStringList named;
    for (const StockInLine &l : draft.lines)
        named << l.area;
    const QSet<QString> placeAreas = warehouseAreasAmong(conn_, wh, named);
    for (int i = 0; i < draft.lines.size(); ++i) {
        const StockInLine &l = draft.lines.at(i);
        const int n = i + 1;
        const auto refuse = [n](const QString &message, const char *column) {
            return BillOutcome::refused(warehouseLineMessage(n, message)).atCell(n, QString::fromLatin1(column));
        };
        const auto m = materials.find(l.material.trimmed().toUpper());
        if (m == materials.end())
            return refuse(QStringLiteral("此物料编码不存在!"), "001");
        if (BillOutcome o = warehouseLineNumbersRead(l, n, stockInNumberCaption); !o)
            return o;
        if (BillOutcome o = warehouseLineFiguresTaken(draft.typedFigures, n, ctx_.digits); !o)
            return o;
        if (l.quantity.isZero())
            return refuse(QStringLiteral("实收数量不能为0!"), "011");
        if (BillOutcome o = warehouseLinePlaceRequired(opt, areas, m->second.batch, l, n); !o)
            return o;
        if (opt[KF_Quan] == 1 && m->second.shelfLife && !l.invalidDate.isValid())
            return refuse(QStringLiteral("物料设置为保质期管理,失效日期不能为空!"), "010");
        if (BillOutcome o = warehouseLineAreaValid(placeAreas, l, n); !o)
            return o;
    }
    return BillOutcome::done();
}

// ---------------------------------------------------------------- guards under the locks

// The header's state checked on its locked row, with the version the window
// loaded (kVersionNotChecked: a delete, which holds none).
BillOutcome StockInStore::judgeStored(long long id, long long rowVer, const RecordSet &header)
{
    return judgeStoredReceipt(conn_, id, header, rowVer, kWarehouseDocumentVanished, kStockInSettledMessage);
}

// The stored lines locked (after the stock places, in the order the issues
// take them) and checked for a delete: none settled, none whose batch has
// been issued from.
BillOutcome StockInStore::guardLines(long long id)
{
    return guardReceiptLines(conn_, id, kStockInSettledMessage, kStockInBatchIssuedMessage);
}

// The same for a re-save: a line whose batch gave out goods stays as the
// issues drew on it (guardReceiptResave).
BillOutcome StockInStore::guardResavedLines(long long id, const StoredDocument &stored, const StockInDraft &next,
                                            const QVector<StockLine> &posted)
{
    ReceiptResave resave{next.warehouse, posted, {}};
    for (const StockInLine &l : next.lines)
        resave.storedLines.append(l.storedSubId);
    const QString quantity = QStringLiteral("011");
    return guardReceiptResave(conn_, id, stored, resave, kStockInSettledMessage,
                              {kSaveFields.warehouseField, quantity, stockInNumberCaption(quantity)});
}

long long StockInStore::NoticeLines::lineFor(long long line, const QString &material) const
{
    return firstNoticeLine(materialOf, line, material);
}

StockInStore::NoticeLines StockInStore::readNoticeLines(long long noticeId)
{
    NoticeLines lines;
    RecordSet rs = conn_.query(QStringLiteral("SELECT s.PurReciptSubID, s.MNumber, s.Quantity, s.factreceiptquan, "
                                              "g.MNumber AS Material, g.PurInvCon1, g.PurInvCon2 FROM Cg_PurReciptSub s "
                                              "LEFT JOIN gy_material g ON g.MNumber = s.MNumber "
                                              "WHERE s.PurReciptMainID = ? ORDER BY s.PurReciptSubID"),
                               {noticeId});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const QString material = rs.trimmed(u"MNumber").toUpper();
        const long long sub = rs.toInt64(u"PurReciptSubID");
        lines.materialOf[sub] = material;
        lines.factorsOf.emplace(material, unitFactorsOf(rs, u"Material", u"PurInvCon1", u"PurInvCon2"));
        lines.lines[sub] = NoticeLines::Line{rs.trimmed(u"MNumber"), rs.dec(u"Quantity"), rs.dec(u"factreceiptquan")};
    }
    return lines;
}

// The notice's header locked (the row its unaudit and its save lock before
// they touch its lines) and read; none for no notice.
StockInStore::NoticeHeader StockInStore::lockNotice(long long noticeId)
{
    NoticeHeader h;
    if (noticeId == 0)
        return h;
    const RecordSet head = conn_.query(QStringLiteral("SELECT Checker, BillCode, PurReciptNum, SupplierCode, WhCode "
                                                      "FROM Cg_PurReciptMain WHERE PurReciptMainID = ?") +
                                           conn_.dialect().forUpdate(),
                                       {noticeId});
    if (head.eof())
        return h;
    h.found = true;
    h.audited = !head.trimmed(u"Checker").isEmpty();
    h.billCode = head.trimmed(u"BillCode");
    h.number = head.trimmed(u"PurReciptNum");
    h.supplier = head.trimmed(u"SupplierCode");
    h.warehouse = head.trimmed(u"WhCode");
    return h;
}

// What the save checks the draft against, read before its checks decide:
// the notices the stored receipt and the draft count against locked in id
// order (the stored one is reversed), with the draft's header and lines
// (into `lines`) read under its header's lock, and what the other receipts
// took of them (every receipt of the notice locks its header first, so none
// takes more of it before this save commits); their lines' own row locks are
// taken with the posting's (lockNoticeLines).
StockInStore::NoticeHeader StockInStore::readNotices(const StoredDocument &stored, long long noticeId,
                                                     long long receiptId, NoticeLines &lines)
{
    if (stored.sourceId != 0 && stored.sourceId < noticeId)
        lockNotice(stored.sourceId);
    const NoticeHeader head = lockNotice(noticeId);
    if (head.found) {
        lines = readNoticeLines(noticeId);
        lines.taken = receiptsTakenOf(conn_, noticeId, receiptId, lines.materialOf);
    }
    if (stored.sourceId != 0 && stored.sourceId > noticeId)
        lockNotice(stored.sourceId);
    return head;
}

// The draft checked against its notice as readNotices read it: audited, of
// the receipt's colour, and holding every material of the draft on the line
// each line names; a line typed by hand gets its notice line.
BillOutcome StockInStore::checkNotice(const NoticeHeader &head, const NoticeLines &lines, StockInDraft &draft)
{
    if (draft.noticeId == 0)
        return BillOutcome::done();
    if (!head.found || !head.audited || head.billCode != noticeCodeFor(draft.red))
        return BillOutcome::told(kStockInNoticeNotOpenMessage).atField(0);
    if (!carriesSourceCode(draft.supplier, head.supplier))
        return BillOutcome::refused(kSourceSupplierDiffers).atField(kSupplierField);
    if (!carriesSourceCode(draft.warehouse, head.warehouse))
        return BillOutcome::refused(kSourceWarehouseDiffers).atField(kWarehouseField);
    draft.noticeNum = head.number; // the number stored is the notice's own
    const std::map<long long, QString> &materialOf = lines.materialOf;
    for (int i = 0; i < draft.lines.size(); ++i) {
        StockInLine &l = draft.lines[i];
        const QString material = l.material.trimmed().toUpper();
        const auto own = materialOf.find(l.noticeSubId);
        bool onNotice = own != materialOf.end() && own->second == material;
        // A line typed by hand counts on the notice's first line of its
        // material, and keeps that line so that its reversal finds it.
        if (l.noticeSubId == 0) {
            l.noticeSubId = lines.lineFor(0, material);
            onNotice = l.noticeSubId != 0;
        }
        if (!onNotice)
            return BillOutcome::refused(warehouseLineMessage(i + 1, kStockInNotOnNoticeMessage))
                .atCell(i + 1, QStringLiteral("001"));
    }
    return BillOutcome::done();
}

// The notice lines the stored receipt and the draft count against, locked
// notice by notice in id order and line by line in key order, one statement
// per notice.
void StockInStore::lockNoticeLines(const StoredDocument &stored, const StockInDraft &next)
{
    std::map<long long, std::set<long long>> lines;
    if (stored.sourceId != 0)
        for (const StockLine &l : stored.lines)
            if (l.sourceLineId != 0)
                lines[stored.sourceId].insert(l.sourceLineId);
    // Of a save that rewrites only some lines, theirs.
    if (next.noticeId != 0)
        for (int i = 0; i < next.lines.size(); ++i)
            if (const StockInLine &l = next.lines.at(i); l.noticeSubId != 0 && writesLine(stored.only, i + 1))
                lines[next.noticeId].insert(l.noticeSubId);
    for (const auto &[notice, subs] : lines) {
        QVariantList args{notice};
        for (long long sub : subs)
            args << sub;
        conn_.query(QStringLiteral("SELECT PurReciptSubID FROM Cg_PurReciptSub WHERE PurReciptMainID = ? "
                                   "AND PurReciptSubID IN %1 ORDER BY PurReciptSubID")
                            .arg(Dialect::inList(int(subs.size()))) +
                        conn_.dialect().forUpdate(),
                    args);
    }
}

// What line `l` moves on its notice line in the notice's unit: what it keeps,
// else its quantity converted with today's factor (from `lines` when the
// notice holds its material) and rounded once to the quantity scale.
Decimal StockInStore::onNotice(const StockLine &l, const NoticeLines &lines)
{
    if (l.sourceQuantity)
        return *l.sourceQuantity;
    const auto f = lines.factorsOf.find(l.material.trimmed().toUpper());
    const Decimal q = f == lines.factorsOf.end()
                          ? ConvertPurchaseQty(conn_, l.quantity, l.material, UnitDirection::FromStockUnits)
                          : ConvertPurchaseQty(l.quantity, l.material, f->second, UnitDirection::FromStockUnits);
    return q.rounded(kQuantityScale);
}

// The notice the stored lines count against, as their reversal needs it:
// read only for a line that keeps no notice line or no quantity moved there.
StockInStore::NoticeLines StockInStore::storedNoticeLines(const StoredDocument &stored, long long noticeId,
                                                          const NoticeLines &lines)
{
    if (stored.sourceId == 0)
        return {};
    if (stored.sourceId == noticeId)
        return lines;
    for (const StockLine &l : stored.lines)
        if (l.sourceLineId == 0 || !l.sourceQuantity)
            return readNoticeLines(stored.sourceId);
    return {};
}

// What the stored lines added to their notice lines taken back and what the
// new lines add (`posted`, counting against `noticeId`), the net change of
// every line of a notice in one relative update, under the locks
// lockNoticeLines took.
void StockInStore::moveNoticeLines(const StoredDocument &stored, const NoticeLines &storedLines, long long noticeId,
                                   const QVector<StockLine> &posted)
{
    std::map<long long, std::map<long long, Decimal>> moved; // notice -> line -> change
    if (stored.sourceId != 0)
        for (const StockLine &l : stored.lines) {
            const Decimal q = onNotice(l, storedLines);
            if (q.isZero())
                continue;
            if (const long long sub = storedLines.lineFor(l.sourceLineId, l.material))
                moved[stored.sourceId][sub] -= q;
        }
    // Of a save that rewrites only some lines, theirs.
    if (noticeId != 0)
        for (const StockLine &l : posted)
            if (l.sourceLineId != 0 && l.sourceQuantity && writesLine(stored.only, l.lineNo))
                moved[noticeId][l.sourceLineId] += *l.sourceQuantity;
    for (const auto &[notice, lines] : moved) {
        QVector<RowDelta> rows;
        for (const auto &[sub, change] : lines)
            if (!change.isZero())
                rows.append(RowDelta{sub, {change}});
        if (!rows.isEmpty())
            addToRows(conn_, QStringLiteral("Cg_PurReciptSub"), QStringLiteral("PurReciptSubID"), true,
                      {QStringLiteral("factreceiptquan")}, rows, QStringLiteral("PurReciptMainID = ?"), {notice});
    }
}

// What each new line adds to its notice line (into `posted`), worked out
// once here and kept with the line: the notice lines' shares judged in stock
// units on what the receipts took (sourceSharesOf), with what the stored
// receipt's lines kept and took there open again. The stored notice line of
// the first one the lines take beyond its whole (a return line beyond what
// is to go back), none when all are within.
std::optional<QString> StockInStore::shareOnNotice(const StoredDocument &stored, long long noticeId,
                                                   const NoticeLines &lines, int decimals, QVector<StockLine> &posted)
{
    if (noticeId == 0)
        return std::nullopt;
    // A save that rewrites only some lines shares out theirs (every line on
    // their notice lines among them).
    std::map<long long, QVector<int>> byLine;
    for (int i = 0; i < posted.size(); ++i)
        if (posted.at(i).sourceLineId != 0 && writesLine(stored.only, posted.at(i).lineNo))
            byLine[posted.at(i).sourceLineId].append(i);
    std::map<long long, Decimal> storedKept, storedTaken;
    if (stored.sourceId == noticeId)
        for (const StockLine &l : stored.lines)
            if (const long long sub = lines.lineFor(l.sourceLineId, l.material)) {
                storedKept[sub] += onNotice(l, lines);
                storedTaken[sub] += l.quantity;
            }
    std::optional<QString> beyond;
    for (const auto &[sub, indexes] : byLine) {
        const auto line = lines.lines.find(sub);
        if (line == lines.lines.end())
            continue;
        const SourceLineTaken taken{line->second.quantity, line->second.received - takenOn(storedKept, sub),
                                    lines.taken.of(sub), lines.taken.of(sub) + takenOn(storedTaken, sub)};
        QVector<Decimal> stock;
        for (int i : indexes)
            stock.append(posted.at(i).quantity);
        const QString material = line->second.material;
        const auto factors = lines.factorsOf.find(material.toUpper());
        const SourceShares shares =
            sourceSharesOf(taken, stock,
                           noticeLineConversion(material, factors == lines.factorsOf.end() ? UnitFactors{} : factors->second),
                           decimals);
        for (int k = 0; k < indexes.size(); ++k)
            posted[indexes.at(k)].sourceQuantity = shares.shares.at(k);
        if (shares.beyond && !beyond)
            beyond = material;
    }
    return beyond;
}

// ---------------------------------------------------------------- save

long long StockInStore::writeHeader(StockInDraft &draft, int year, int period)
{
    // The notice is written on every save, 0 when none, so that the stored
    // notice is always the one the stored lines were posted to.
    QVariantMap header = purchaseReceiptHeaderRow(draft, year, period, ctx_.operatorName);
    header.insert(QStringLiteral("ReceiptID"), draft.noticeId);
    header.insert(QStringLiteral("ReceiptNum"), draft.noticeId == 0 ? QString() : draft.noticeNum.trimmed());
    header.insert(QStringLiteral("KFChecker"), QString());
    if (draft.id == 0)
        header.insert(QStringLiteral("InOutFlag"), 1);
    return writeRenumberedWarehouseHeader(conn_, kStockInBillCode, draft.id, draft.warehouse, header, draft.number);
}

// The lines with all their columns, many to a statement: a due quantity,
// plan price or plan amount left out is the column's default 0 all the same.
// `posted` are the lines as the posting moves them, with what each adds to
// its notice line, kept with the line for its reversal. What a line's batch
// gives out the posting spreads once the lines are written. A line with a
// value its column cannot hold is written alone first, so that its refusal
// names it (`lineNo`).
void StockInStore::writeLines(long long id, const StockInDraft &draft, const QVector<StockLine> &posted, int &lineNo,
                              const std::optional<QVector<int>> &only)
{
    static const QStringList columns =
        receiptLineColumns() + QStringList{QStringLiteral("pinpai"), QStringLiteral("fengzhuang"),
                                           QStringLiteral("baozhuang"), QStringLiteral("ReceiptSubID"),
                                           QStringLiteral("NoticeQuan")};
    writeReceiptLines(conn_, id, draft, columns, lineNo, only, [&](int i, const StockInLine &l) {
        const std::optional<Decimal> &onNotice = posted.at(i).sourceQuantity;
        return QVariantList{l.pinpai.trimmed(), l.fengzhuang.trimmed(), l.baozhuang.trimmed(),
                            draft.noticeId == 0 ? 0 : l.noticeSubId, onNotice ? onNotice->toVariant() : QVariant()};
    });
}

BillOutcome StockInStore::save(StockInDraft &draft)
{
    int year = 0, period = 0;
    if (BillOutcome o = checkBeforeSave(draft, year, period); !o)
        return o;

    StockInDraft next = draft;
    StockPosting posting(conn_, stockInRule());
    WarehouseSaveSteps steps;
    steps.operatorCode = ctx_.operatorCode;
    steps.kept = draft.kept;
    steps.checkLines = [&] { return checkLines(draft); };
    NoticeLines noticeLines; // the draft's notice, read once under its header's lock
    StoredDocument stored;   // as the transaction read it
    steps.sourceColumn = QStringLiteral("ReceiptID");
    NoticeHeader notice;     // the draft's notice's header, as read with its lines
    steps.billCode = kStockInBillCode;
    steps.judgeStored = [&](const RecordSet &header) { return judgeStored(draft.id, draft.rowVer, header); };
    QVector<StockLine> posted;
    steps.guardLines = [&](long long id, const StoredDocument &s) { return guardResavedLines(id, s, next, posted); };
    std::optional<QString> beyond; // the notice line's material the lines take beyond its whole
    steps.readSources = [&](const StoredDocument &s) {
        stored = s;
        notice = readNotices(s, next.noticeId, draft.id, noticeLines);
    };
    steps.checkSources = [&](const StoredDocument &) { return checkNotice(notice, noticeLines, next); };
    steps.stockLines = [&] {
        for (int i = 0; i < next.lines.size(); ++i)
            posted.append(stockLineOf(next.lines.at(i), i + 1, next.red, next.noticeId));
        beyond = shareOnNotice(stored, next.noticeId, noticeLines, next.quantityDecimals, posted);
        return posted;
    };
    steps.lockSourceLines = [&](const StoredDocument &s) {
        stored = s;
        lockNoticeLines(s, next);
    };
    steps.writeHeader = [&] { return writeHeader(next, year, period); };
    steps.writeLines = [&](long long id, int &lineNo, const std::optional<QVector<int>> &only) {
        writeLines(id, next, posted, lineNo, only);
    };
    steps.checkLimits = [&] {
        if (beyond)
            return BillOutcome::refused(QStringLiteral("物料") + *beyond +
                                        QStringLiteral("的入库数量超过收料通知单的未入库数量!"));
        moveNoticeLines(stored, storedNoticeLines(stored, next.noticeId, noticeLines), next.noticeId, posted);
        return BillOutcome::done();
    };
    steps.bookIn(next.warehouse, next.noticeId, year, period);
    // The lines on one notice line share it out together.
    steps.asLoaded = linesChangedSinceLoad(
        draft, [&](const StockInLine &l, int lineNo) { return stockLineOf(l, lineNo, draft.red, draft.noticeId); },
        draft.noticeId != 0);
    // A line that keeps no notice line, or not what it moved there, is
    // posted there again by a rewrite.
    if (draft.noticeId != 0)
        steps.storedUnlikeRewrite = QStringLiteral("ReceiptSubID = 0 OR NoticeQuan IS NULL");
    const BillOutcome o = saveWarehouseDraft(conn_, posting, steps, ctx_.operatorName, next, draft);
    if (o) {
        for (int i = 0; i < draft.lines.size(); ++i)
            draft.lines[i].storedSubId = i + 1; // as written, numbered from 1
        draft.loadedLines = draft.lines; // as stored now, under the new version
    }
    return o;
}

// ---------------------------------------------------------------- editable, delete

BillOutcome StockInStore::editable(long long id)
{
    if (BillOutcome o = storedWarehouseDocumentFrozen(conn_, id, ctx_.operatorCode); !o)
        return o;
    if (receiptSettled(conn_, id))
        return BillOutcome::told(kStockInSettledMessage);
    // A receipt whose batch gave out goods may still be corrected; its save
    // and its delete judge what its lines gave out.
    return BillOutcome::done();
}

BillOutcome StockInStore::remove(long long id)
{
    StockPosting posting(conn_, stockInRule());
    WarehouseRemoveSteps steps;
    steps.operatorCode = ctx_.operatorCode;
    StoredDocument stored; // as the transaction read it
    steps.sourceColumn = QStringLiteral("ReceiptID");
    steps.billCode = kStockInBillCode;
    steps.judgeStored = [&](const RecordSet &header) { return judgeStored(id, kVersionNotChecked, header); };
    steps.guardLines = [&](long long storedId, const StoredDocument &) {
        if (BillOutcome o = guardLines(storedId); !o)
            return o;
        // Checked: what the lines added to the notice goes back with them.
        moveNoticeLines(stored, storedNoticeLines(stored, 0, {}), 0, {});
        return BillOutcome::done();
    };
    steps.lockSource = [&](long long noticeId) { lockNotice(noticeId); };
    steps.lockSourceLines = [&](const StoredDocument &s) {
        stored = s;
        lockNoticeLines(s, StockInDraft{});
    };
    return removeWarehouseDocument(conn_, posting, id, steps);
}

// ---------------------------------------------------------------- audit, unaudit

WarehouseAuditRules StockInStore::auditRules() const
{
    return WarehouseAuditRules{
        .billCode = kStockInBillCode, .right = kRightStockInCheck, .operatorCode = ctx_.operatorCode, .operatorName = ctx_.operatorName};
}

BillOutcome StockInStore::audit(long long id)
{
    return auditWarehouseDocument(conn_, auditRules(), id);
}

// Settlement links its receipts in its own transaction: read under the
// header's lock, a link made before it is seen.
BillOutcome StockInStore::unaudit(long long id)
{
    return unauditWarehouseDocument(conn_, auditRules(), id, [&] {
        if (receiptInSettlement(conn_, id))
            return BillOutcome::told(kStockInSettledMessage);
        return BillOutcome::done();
    });
}

} // namespace ly
