#include "warehouse/stock-in/StockInStore.h"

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
    queryInChunks(conn, QStringLiteral("SELECT MNumber, ispcgl, isbzqgl FROM gy_material WHERE MNumber IN "), keys,
                  QString(), [&materials](RecordSet &rs) {
                      for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                          materials[rs.trimmed(u"MNumber").toUpper()] =
                              ReceiptMaterialFlags{rs.toInt(u"ispcgl") != 0, rs.toInt(u"isbzqgl") != 0};
                  }, 300);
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
    return d;
}

std::optional<StockInDraft> StockInStore::load(long long id)
{
    return loadReceiptDraft(conn_, QStringLiteral("KF_V_StockIn"), id);
}

std::optional<long long> StockInStore::findNotice(const QString &number, bool red, bool newReceipt)
{
    const QVariant id = conn_.scalar(QStringLiteral("SELECT PurReciptMainId FROM kf_V_PurRecipt WHERE PurReciptNum = ? "
                                                    "AND BillCode = ? AND Checker <> '' AND (ReceiptFlag = 0 OR ? = 0)") +
                                         Dialect::limit(1),
                                     {number.trimmed(), noticeCodeFor(red), newReceipt ? 1 : 0});
    if (!id.isValid() || id.isNull())
        return std::nullopt;
    return id.toLongLong();
}

BillOutcome StockInStore::fillFromNotice(long long noticeId, StockInDraft &draft)
{
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM kf_V_PurRecipt WHERE PurReciptMainId = ? "
                                              "ORDER BY PurReciptSubID"),
                               {noticeId});
    if (rs.recordCount() == 0)
        return BillOutcome::done();
    // The notice's lines and their materials' factors come with its rows.
    NoticeLines noticeLines;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const QString material = rs.trimmed(u"mnumber").toUpper();
        noticeLines.materialOf[rs.toInt64(u"PurReciptSubID")] = material;
        noticeLines.factorsOf.emplace(material, unitFactorsOf(rs, u"mnumber", u"purinvcon1", u"purinvcon2"));
    }
    rs.moveFirst();
    // What this receipt posted to the notice when it was saved is open again
    // for it: its stored lines are reversed by its next save.
    std::map<long long, Decimal> ownReceived;
    if (draft.id != 0) {
        RecordSet own = conn_.query(QStringLiteral("SELECT m.ReceiptID, s.ReceiptSubID, s.MNumber, s.FactReceiptQuan, "
                                                   "s.NoticeQuan "
                                                   "FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
                                                   "WHERE s.InOutMainID = ? AND m.ReceiptID = ?"),
                                    {draft.id, noticeId});
        for (own.moveFirst(); !own.eof(); own.moveNext()) {
            const QString material = own.trimmed(u"MNumber");
            const long long sub = noticeLines.lineFor(own.toInt64(u"ReceiptSubID"), material);
            if (sub == 0)
                continue;
            StockLine posted{0, material, QString(), QString(), own.dec(u"FactReceiptQuan"), sub};
            if (!own.isNull(u"NoticeQuan"))
                posted.sourceQuantity = own.dec(u"NoticeQuan");
            try {
                ownReceived[sub] += onNotice(posted, noticeLines);
            } catch (const ConversionError &e) {
                return BillOutcome::refused(e.message());
            }
        }
    }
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
            // Signed like the notice: a return notice stores its quantities negative.
            const Decimal received = rs.dec(u"FactReceiptQuan") - ownReceived[sub];
            const Decimal open = draft.red ? received - rs.dec(u"quantity") : rs.dec(u"quantity") - received;
            if (open.sign() <= 0)
                continue;
            StockInLine l = noticeOpenLine(rs, open, noticeLines.factorsOf[rs.trimmed(u"mnumber").toUpper()], plan);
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

StockInLine noticeOpenLine(const RecordSet &rs, const Decimal &open, const UnitFactors &factors, bool plan)
{
    StockInLine l;
    l.material = rs.trimmed(u"mnumber");
    const Decimal q =
        ConvertPurchaseQty(open, l.material, factors, UnitDirection::ToStockUnits).rounded(kQuantityScale);
    l.quantityDue = q;
    l.quantity = q;
    if (plan && !rs.dec(u"planprice").isZero()) {
        l.planPrice = rs.dec(u"planprice");
        l.planMoney = l.planPrice * q;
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
// issues drew on it (guardReceiptResave), `carried` what each new line keeps
// of it.
BillOutcome StockInStore::guardResavedLines(long long id, const StoredDocument &stored, const StockInDraft &next,
                                            const QVector<StockLine> &posted, QVector<Decimal> &carried)
{
    ReceiptResave resave{next.warehouse, posted, {}};
    for (const StockInLine &l : next.lines)
        resave.storedLines.append(l.storedSubId);
    const QString quantity = QStringLiteral("011");
    return guardReceiptResave(conn_, id, stored, resave, kStockInSettledMessage,
                              {kSaveFields.warehouseField, quantity, stockInNumberCaption(quantity)}, carried);
}

long long StockInStore::NoticeLines::lineFor(long long line, const QString &material) const
{
    if (line != 0)
        return line;
    const QString code = material.trimmed().toUpper();
    for (const auto &[sub, m] : materialOf)
        if (m == code)
            return sub;
    return 0;
}

StockInStore::NoticeLines StockInStore::readNoticeLines(long long noticeId)
{
    NoticeLines lines;
    RecordSet rs = conn_.query(QStringLiteral("SELECT s.PurReciptSubID, s.MNumber, g.MNumber AS Material, g.PurInvCon1, "
                                              "g.PurInvCon2 FROM Cg_PurReciptSub s "
                                              "LEFT JOIN gy_material g ON g.MNumber = s.MNumber "
                                              "WHERE s.PurReciptMainID = ? ORDER BY s.PurReciptSubID"),
                               {noticeId});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const QString material = rs.trimmed(u"MNumber").toUpper();
        lines.materialOf[rs.toInt64(u"PurReciptSubID")] = material;
        lines.factorsOf.emplace(material, unitFactorsOf(rs, u"Material", u"PurInvCon1", u"PurInvCon2"));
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
// (into `lines`) read under its header's lock; their lines' own row locks
// are taken with the posting's (lockNoticeLines).
StockInStore::NoticeHeader StockInStore::readNotices(const StoredDocument &stored, long long noticeId,
                                                     NoticeLines &lines)
{
    if (stored.sourceId != 0 && stored.sourceId < noticeId)
        lockNotice(stored.sourceId);
    const NoticeHeader head = lockNotice(noticeId);
    if (head.found)
        lines = readNoticeLines(noticeId);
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
    if (next.noticeId != 0)
        for (const StockInLine &l : next.lines)
            if (l.noticeSubId != 0)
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
    if (noticeId != 0)
        for (const StockLine &l : posted)
            if (l.sourceLineId != 0 && l.sourceQuantity)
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

// No notice line is received beyond its quantity (a return line beyond what
// is to go back), counted in purchase units.
BillOutcome StockInStore::checkNoticeLimits(long long noticeId)
{
    if (noticeId == 0)
        return BillOutcome::done();
    const RecordSet over = conn_.query(QStringLiteral("SELECT MNumber FROM Cg_PurReciptSub WHERE PurReciptMainID = ? "
                                                      "AND ABS(factreceiptquan) > ABS(Quantity) "
                                                      "ORDER BY PurReciptSubID"),
                                       {noticeId});
    if (over.eof())
        return BillOutcome::done();
    return BillOutcome::refused(QStringLiteral("物料") + over.trimmed(u"MNumber") +
                                QStringLiteral("的入库数量超过收料通知单的未入库数量!"));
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
// its notice line, kept with the line for its reversal, and what the line's
// batch has given out, kept from the stored line it shows (`carried`, by
// index; written only where a line carries some). A line with a value its
// column cannot hold is written alone first, so that its refusal names it
// (`lineNo`).
void StockInStore::writeLines(long long id, const StockInDraft &draft, const QVector<StockLine> &posted,
                              const QVector<Decimal> &carried, int &lineNo)
{
    static const QStringList columns =
        receiptLineColumns() + QStringList{QStringLiteral("pinpai"), QStringLiteral("fengzhuang"),
                                           QStringLiteral("baozhuang"), QStringLiteral("ReceiptSubID"),
                                           QStringLiteral("NoticeQuan")};
    const bool carries = carriesBatchIssues(carried);
    const QStringList written = carries ? columns + QStringList{QStringLiteral("AddupIssueQuan")} : columns;
    writeReceiptLines(conn_, id, draft, written, lineNo, [&](int i, const StockInLine &l) {
        const std::optional<Decimal> &onNotice = posted.at(i).sourceQuantity;
        const QVariantList own{l.pinpai.trimmed(), l.fengzhuang.trimmed(), l.baozhuang.trimmed(),
                               draft.noticeId == 0 ? 0 : l.noticeSubId, onNotice ? onNotice->toVariant() : QVariant()};
        return carries ? own + QVariantList{carried.at(i).toVariant()} : own;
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
    steps.kept = draft.kept;
    steps.checkLines = [&] { return checkLines(draft); };
    NoticeLines noticeLines; // the draft's notice, read once under its header's lock
    StoredDocument stored;   // as the transaction read it
    steps.sourceColumn = QStringLiteral("ReceiptID");
    NoticeHeader notice;     // the draft's notice's header, as read with its lines
    steps.billCode = kStockInBillCode;
    steps.judgeStored = [&](const RecordSet &header) { return judgeStored(draft.id, draft.rowVer, header); };
    QVector<Decimal> carried; // what each line keeps of its stored line's batch issues
    QVector<StockLine> posted;
    steps.guardLines = [&](long long id, const StoredDocument &s) {
        return guardResavedLines(id, s, next, posted, carried);
    };
    steps.readSources = [&](const StoredDocument &s) { notice = readNotices(s, next.noticeId, noticeLines); };
    steps.checkSources = [&](const StoredDocument &) { return checkNotice(notice, noticeLines, next); };
    steps.stockLines = [&] {
        // What each line adds to its notice line is converted once, here,
        // and kept with the line.
        for (int i = 0; i < next.lines.size(); ++i) {
            StockLine l = stockLineOf(next.lines.at(i), i + 1, next.red, next.noticeId);
            if (l.sourceLineId != 0)
                l.sourceQuantity = onNotice(l, noticeLines);
            posted.append(l);
        }
        return posted;
    };
    steps.lockSourceLines = [&](const StoredDocument &s) {
        stored = s;
        lockNoticeLines(s, next);
    };
    steps.writeHeader = [&] { return writeHeader(next, year, period); };
    steps.writeLines = [&](long long id, int &lineNo) { writeLines(id, next, posted, carried, lineNo); };
    steps.checkLimits = [&] {
        moveNoticeLines(stored, storedNoticeLines(stored, next.noticeId, noticeLines), next.noticeId, posted);
        return checkNoticeLimits(draft.noticeId);
    };
    steps.bookIn(next.warehouse, next.noticeId, year, period);
    const BillOutcome o = saveWarehouseDraft(conn_, posting, steps, ctx_.operatorName, next, draft);
    if (o)
        for (int i = 0; i < draft.lines.size(); ++i)
            draft.lines[i].storedSubId = i + 1; // as written, numbered from 1
    return o;
}

// ---------------------------------------------------------------- editable, delete

BillOutcome StockInStore::editable(long long id)
{
    if (BillOutcome o = storedWarehouseDocumentFrozen(conn_, id); !o)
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
