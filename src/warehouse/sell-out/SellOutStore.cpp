#include "warehouse/sell-out/SellOutStore.h"

#include "core/OperatorReads.h"

#include "core/AccountOptions.h"
#include "core/FieldChecks.h"
#include "core/DocumentFailure.h"
#include "core/Conversions.h"
#include "core/Numbering.h"
#include "core/PeriodChecks.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "basedata/BaseRecords.h"
#include "warehouse/posting/SourceHeader.h"
#include "warehouse/posting/SourceShares.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/posting/WarehouseDocumentSave.h"
#include "warehouse/posting/WarehouseDocumentState.h"

#include <QHash>
#include <QMap>
#include <QSet>

namespace ly {

namespace {

constexpr int kQuantityScale = 6;

const WarehouseLineColumns kIssueColumns{QStringLiteral("FactIssueQuan"), QStringLiteral("QuanIssue"),
                                         QStringLiteral("IssueMoney")};

const WarehouseSaveFields kSaveFields{.warehouseField = 1, .dateField = 4,
                                      .noWarehouse = QStringLiteral("请先输入仓库!")};
constexpr int kCustomerField = 3;
const QString kKeyFieldsChanged = QStringLiteral("已保存的出库单不能更改发货单、仓库或单据号!");
const QString kSourceNotOpen = QStringLiteral("发货单不存在、未审核或与出库单的红蓝字不符!");
const QString kSourceLineChanged = QStringLiteral("发货单已被其他用户修改,请重新选择发货单!");

QString overIssued(const QString &material)
{
    return QStringLiteral("物料") + material + QStringLiteral("的出库数量超过发货单的未出库数量!");
}

// The delivery lines' issued quantities are the store's own business (kept
// with each issue line), so the posting moves stock only.
PostingRule sellOutRule() { return PostingRule{StockFlow::Issue, {}}; }

StockLine stockLineOf(const SellOutLine &l, int lineNo, bool red)
{
    return warehouseStockLine(l, lineNo, red, l.consignSubId, l.storedSubId);
}

// What the operator is told for a number cell no number could be read from.
QString numberCaption(const QString &key)
{
    static const QMap<QString, QString> captions{
        {QStringLiteral("007"), QStringLiteral("应发数量")}, {QStringLiteral("008"), QStringLiteral("单价")},
        {QStringLiteral("009"), QStringLiteral("金额")},     {QStringLiteral("011"), QStringLiteral("实发数量")},
        {QStringLiteral("012"), QStringLiteral("计划价")},   {QStringLiteral("013"), QStringLiteral("计划金额")}};
    return captions.value(key, key);
}

// The sales factors of a document's materials, read in one statement:
// SaleInvCon1 / SaleInvCon2 stock units make one sales unit. A material
// without a row converts to 0; a zero or empty factor stops the action.
class SalesFactors {
public:
    SalesFactors(Connection &conn, const QStringList &materials)
    {
        QVariantList codes;
        QSet<QString> seen;
        for (const QString &m : materials)
            if (const QString c = m.trimmed(); !c.isEmpty() && !seen.contains(c.toUpper())) {
                seen.insert(c.toUpper());
                codes << c;
            }
        // A long document's codes in one statement (queryByCodes).
        queryByCodes(conn,
                     QStringLiteral("SELECT m.MNumber, m.SaleInvCon1, m.SaleInvCon2 FROM %codes_from gy_material m "
                                    "WHERE m.MNumber %codes_match"),
                     codes, {}, [&](RecordSet &rs) {
                         for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                             factors_[rs.trimmed(u"MNumber").toUpper()] =
                                 unitFactorsOf(rs, u"MNumber", u"SaleInvCon1", u"SaleInvCon2");
                     });
    }
    Decimal fromStock(const QString &material, const Decimal &q) const
    {
        return ConvertSalesQty(q, material, of(material), UnitDirection::FromStockUnits);
    }
    // A delivery line's factor as its shares convert it.
    SourceUnitConversion conversion(const QString &material) const
    {
        return [material, factors = of(material)](const Decimal &q, UnitDirection direction) {
            return ConvertSalesQty(q, material, factors, direction);
        };
    }

private:
    UnitFactors of(const QString &material) const
    {
        const auto f = factors_.find(material.trimmed().toUpper());
        return f == factors_.end() ? UnitFactors{} : f->second;
    }
    std::map<QString, UnitFactors> factors_;
};

// A material and batch as codes compare.
QString batchOf(const QString &material, const QString &batch)
{
    return material.trimmed().toLower() + QChar(0) + batch.trimmed().toLower();
}

// The batches (batchOf) registered in `warehouse` among those the lines
// name, in one read.
QSet<QString> registeredBatches(Connection &conn, const QString &warehouse, const QVector<SellOutLine> &lines)
{
    QVariantList materials, batches;
    namedMaterialBatches(lines, [](const QString &code) { return code.trimmed().toLower(); }, materials, batches);
    QSet<QString> registered;
    if (batches.isEmpty())
        return registered;
    queryInChunks(conn,
                  QStringLiteral("SELECT DISTINCT k.MNumber, k.BatchNum FROM %2 WHERE k.WhCode = ? AND k.BatchNum IN %1 "
                                 "AND k.MNumber IN ")
                      .arg(Dialect::inList(int(batches.size())), batchesNamedFrom(conn.dialect(), QStringLiteral("k"))),
                  QVariantList{warehouse.trimmed()} + batches, materials, {}, {},
                  [&](RecordSet &rs) {
                      for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                          registered.insert(batchOf(rs.text(u"MNumber"), rs.text(u"BatchNum")));
                  },
                  300);
    return registered;
}

// Whether each material of the lines keeps batches (ispcgl), all in one
// read: by case-folded code, as codes compare; a code without a material
// is left out.
QHash<QString, bool> batchKeptFlags(Connection &conn, const QVector<SellOutLine> &lines)
{
    QSet<QString> seen;
    QVariantList args;
    for (const SellOutLine &l : lines)
        if (const QString c = l.material.trimmed(); !c.isEmpty() && !seen.contains(c.toCaseFolded())) {
            seen.insert(c.toCaseFolded());
            args << c;
        }
    QHash<QString, bool> kept;
    // A long issue's materials in one statement (queryByCodes).
    queryByCodes(conn, QStringLiteral("SELECT m.MNumber, m.ispcgl FROM %codes_from gy_material m WHERE m.MNumber %codes_match"),
                 args, {}, [&](RecordSet &rs) {
                     for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                         kept.insert(rs.text(u"MNumber").toCaseFolded(), rs.toInt(u"ispcgl") != 0);
                 });
    return kept;
}

// A delivery's lines by id, and the first line of each material (a line
// typed by hand counts against it).
class DeliveryLines {
public:
    explicit DeliveryLines(const QVector<SellOutStore::DeliveryLine> &lines) : lines_(lines)
    {
        for (int i = 0; i < lines.size(); ++i) {
            byId_.insert(lines[i].id, i);
            if (const QString m = lines[i].material.toLower(); !firstOf_.contains(m))
                firstOf_.insert(m, i);
        }
    }
    const SellOutStore::DeliveryLine *line(long long id) const
    {
        const auto i = byId_.constFind(id);
        return i == byId_.constEnd() ? nullptr : &lines_[*i];
    }
    const SellOutStore::DeliveryLine *firstOf(const QString &material) const
    {
        const auto i = firstOf_.constFind(material.trimmed().toLower());
        return i == firstOf_.constEnd() ? nullptr : &lines_[*i];
    }
    // The index of the line a document line keeping delivery line `id`
    // counts against (for 0 the first line of `material`); -1 for none.
    int indexOf(long long id, const QString &material) const
    {
        return id != 0 ? byId_.value(id, -1) : firstOf_.value(material.trimmed().toLower(), -1);
    }

private:
    const QVector<SellOutStore::DeliveryLine> &lines_;
    QHash<long long, int> byId_;
    QHash<QString, int> firstOf_;
};

} // namespace

SellOutStore::SellOutStore(Connection &conn, SellOutContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

// ---------------------------------------------------------------- load, fill

std::optional<SellOutDraft> SellOutStore::load(long long id)
{
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM Kf_V_SellOut WHERE InOutMainID = ? ORDER BY InOutSubID"),
                               {id});
    std::optional<SellOutDraft> d = readWarehouseDocument<SellOutDraft>(
        rs, kIssueColumns,
        [&](SellOutDraft &d) {
            readWarehouseHeader(rs, id, d);
            d.consignBillId = rs.toInt64(u"ConsignBillID");
            d.consignBillNum = rs.trimmed(u"ConsignBillNum");
            d.customer = rs.trimmed(u"CusCode");
            d.busNum = rs.trimmed(u"BusNum");
        },
        [&](SellOutLine &l) {
            l.consignSubId = rs.toInt64(u"ConsignBillSubID");
            l.storedSubId = rs.toInt64(u"InOutSubID");
        });
    if (d)
        d->loadedLines = d->lines;
    return d;
}

std::optional<long long> SellOutStore::findSource(const QString &number, bool red, bool newIssue)
{
    // A source of another warehouse than his is none for him.
    const QVariant id = scalarWithinRange(conn_,
                                          {QStringLiteral("SELECT ConsignBillMainId FROM Kf_V_ConsignBill WHERE ConsignCode = ? "
                                                          "AND billType = ? AND (OutFlag = 0 OR ? = 0)") +
                                               Dialect::limit(1),
                                           {number.trimmed(), red ? 1 : 0, newIssue ? 1 : 0}},
                                          ReadRange::of(ctx_.operatorCode, ReadPurpose::Take));
    if (!id.isValid() || id.isNull())
        return std::nullopt;
    return id.toLongLong();
}

BillOutcome SellOutStore::fillFromSource(long long consignBillId, SellOutDraft &draft)
{
    RecordSet rs = readWithinRange(conn_,
                                   {QStringLiteral("SELECT * FROM Kf_V_ConsignBill WHERE ConsignBillMainId = ? "
                                                   "AND billType = ? ORDER BY ConsignBillSubID"),
                                    {consignBillId, draft.red ? 1 : 0}},
                                   ReadRange::of(ctx_.operatorCode, ReadPurpose::Take));
    if (rs.recordCount() == 0)
        return BillOutcome::told(kSourceNotOpen).atField(0);
    rs.moveFirst();
    // The source's lines replace whatever the grid held.
    draft.lines.clear();
    draft.consignBillId = consignBillId;
    draft.consignBillNum = rs.trimmed(u"ConsignCode");
    draft.warehouse = rs.trimmed(u"StorageCode");
    draft.customer = rs.trimmed(u"CusCode");
    const bool plan = rs.trimmed(u"PriceMode") == kWarehousePlanPriceMode;
    QStringList materials;
    QVector<DeliveryLine> lines;
    for (; !rs.eof(); rs.moveNext()) {
        materials << rs.trimmed(u"mnumber");
        lines.append({rs.toInt64(u"ConsignBillSubID"), rs.trimmed(u"mnumber"), rs.dec(u"Quantity"),
                      rs.dec(u"EmergeQuantity"), {}, {}});
    }
    readIssued(consignBillId, 0, lines, nullptr);
    const SalesFactors factors(conn_, materials);
    try {
        int n = 0;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext(), ++n) {
            // Open quantities are signed like the source: negative on a return.
            const DeliveryLine &d = lines.at(n);
            const Decimal open =
                sourceOpenInStock(d.quantity, d.taken, factors.conversion(d.material), draft.quantityDecimals);
            if (open.isZero() || open.sign() != (draft.red ? -1 : 1))
                continue;
            SellOutLine l;
            l.material = rs.trimmed(u"mnumber");
            const Decimal q = open.abs();
            l.quantity = q;
            l.quantityDue = q;
            if (plan) {
                l.planPrice = rs.dec(u"planprice");
                l.planMoney = l.planPrice * q;
            }
            l.batch = rs.trimmed(u"batch");
            l.pinpai = rs.trimmed(u"pinpai");
            l.fengzhuang = rs.trimmed(u"fengzhuang");
            l.baozhuang = rs.trimmed(u"baozhuang");
            l.consignSubId = rs.toInt64(u"ConsignBillSubID");
            draft.lines.append(l);
        }
    } catch (const ConversionError &e) {
        return BillOutcome::refused(e.message());
    }
    return BillOutcome::done();
}

// ---------------------------------------------------------------- checks

BillOutcome SellOutStore::checkBeforeSave(const SellOutDraft &draft, int &year, int &period)
{
    return checkWarehouseDraft(conn_, draft.warehouse, draft.date, int(draft.lines.size()), kSaveFields, year,
                               period);
}

BillOutcome SellOutStore::checkLines(const SellOutDraft &draft)
{
    const std::array<int, 8> &opt = ctx_.stockOptions;
    const QString wh = draft.warehouse.trimmed();
    const bool areas = warehouseKeepsAreas(conn_, wh);
    const QHash<QString, bool> batchKept = batchKeptFlags(conn_, draft.lines);
    QStringList named;
    for (const SellOutLine &l : draft.lines)
        named << l.area;
    const QSet<QString> placeAreas = warehouseAreasAmong(conn_, wh, named);
    const QSet<QString> batches = registeredBatches(conn_, wh, draft.lines);
    for (int i = 0; i < draft.lines.size(); ++i) {
        const SellOutLine &l = draft.lines.at(i);
        const int n = i + 1;
        const auto refuse = [n](const QString &message, const char *column) {
            return BillOutcome::refused(warehouseLineMessage(n, message)).atCell(n, QString::fromLatin1(column));
        };
        const auto kept = batchKept.constFind(l.material.trimmed().toCaseFolded());
        if (l.material.trimmed().isEmpty() || kept == batchKept.constEnd())
            return refuse(QStringLiteral("此物料编码不存在!"), "001");
        if (BillOutcome o = warehouseLineNumbersRead(l, n, numberCaption); !o)
            return o;
        if (BillOutcome o = warehouseLineFiguresTaken(draft.typedFigures, n, ctx_.digits); !o)
            return o;
        if (l.quantity.isZero())
            return refuse(QStringLiteral("实发数量不能为0!"), "011");
        // The colour of the issue decides the sign; the operator types positive quantities.
        if (l.quantity.sign() < 0)
            return refuse(QStringLiteral("实发数量不能为负数!"), "011");
        if (BillOutcome o = warehouseIssueLinePlaceValid(opt, areas, *kept, placeAreas,
                                                         batches.contains(batchOf(l.material, l.batch)), l, n);
            !o)
            return o;
    }
    return BillOutcome::done();
}

// ---------------------------------------------------------------- save

// The header's state checked on its locked row; with `draft` (a save) also
// the row version it was loaded with and the fields a saved issue keeps.
BillOutcome SellOutStore::judgeStored(const RecordSet &header, const SellOutDraft *draft)
{
    return judgeSourcedDraft(header, kWarehouseDocumentVanished, draft, &SellOutDraft::consignBillId,
                             kKeyFieldsChanged);
}

// The source read before the save's checks decide: its header (the row its
// unaudit locks) and then its lines in key order locked and read, and what
// the stored lines took there given back (into `posting`).
SellOutStore::DeliverySource SellOutStore::readSource(const SellOutDraft &draft, const StoredDocument &stored,
                                                      DeliveryPosting &posting)
{
    posting.lineIds.fill(0, draft.lines.size());
    posting.moved.fill(Decimal(), draft.lines.size());
    DeliverySource source;
    if (draft.consignBillId == 0)
        return source;
    const RecordSet head = conn_.query(QStringLiteral("SELECT Checker, BillType, cusCode, storagecode "
                                                      "FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?") +
                                           conn_.dialect().forUpdate(),
                                       {draft.consignBillId});
    source.open = !head.eof() && !head.trimmed(u"Checker").isEmpty() && head.toInt(u"BillType") == (draft.red ? 1 : 0);
    if (!head.eof()) {
        source.customer = head.trimmed(u"cusCode");
        source.warehouse = head.trimmed(u"storagecode");
    }
    source.lines = lockDeliveryLines(draft.consignBillId);
    // A save that rewrites only some lines works out the delivery lines they
    // count against alone: what was issued of those is read.
    std::optional<QVector<long long>> touched;
    if (stored.only) {
        touched.emplace();
        for (const int n : *stored.only)
            if (const long long sub = draft.lines.value(n - 1).consignSubId; sub != 0)
                touched->append(sub);
    }
    readIssued(draft.consignBillId, stored.found ? draft.id : 0, source.lines, &posting, stored.only, touched);
    return source;
}

// The draft checked against its source as readSource read it: audited and
// of the issue's colour, of its customer and warehouse, and every copied
// line still a line of it with the line's material; then what the draft's
// lines take is worked out, within what is open.
BillOutcome SellOutStore::checkSource(const SellOutDraft &draft, const DeliverySource &source,
                                      DeliveryPosting &posting, const std::optional<QVector<int>> &only)
{
    if (draft.consignBillId == 0)
        return BillOutcome::done();
    if (!source.open)
        return BillOutcome::told(kSourceNotOpen).atField(0);
    if (!carriesSourceCode(draft.customer, source.customer))
        return BillOutcome::refused(kSourceCustomerDiffers).atField(kCustomerField);
    if (!carriesSourceCode(draft.warehouse, source.warehouse))
        return BillOutcome::refused(kSourceWarehouseDiffers).atField(kSaveFields.warehouseField);
    return postDraftLines(draft, source.lines, posting, only);
}

QVector<SellOutStore::DeliveryLine> SellOutStore::lockDeliveryLines(long long consignBillId)
{
    RecordSet rs = conn_.query(QStringLiteral("SELECT ConsignBillSubID, wareCode, quantity, EmergeQuantity "
                                              "FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ? "
                                              "ORDER BY ConsignBillSubID") +
                                   conn_.dialect().forUpdate(),
                               {consignBillId});
    QVector<DeliveryLine> lines;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        lines.append({rs.toInt64(u"ConsignBillSubID"), rs.trimmed(u"wareCode"), rs.dec(u"quantity"),
                      rs.dec(u"EmergeQuantity"), {}, {}});
    return lines;
}

// What the issues of delivery `consignBillId` took of its lines `lines` in
// stock units, each line of theirs counted on its delivery line (a line that
// keeps none on the first line of its material), read in one statement under
// the delivery's lock (every issue of it locks its header first); with
// `posting`, what the stored lines of issue `own` added to the delivery lines
// taken back as they kept it (a line stored before it kept that converted
// with today's factor). With `ownLines`, only those of its lines are its own
// here (a save that rewrites only them); the others count as another's.
// With `deliveryLines`, only what went to those (and to none) is read.
void SellOutStore::readIssued(long long consignBillId, long long own, QVector<DeliveryLine> &lines,
                              DeliveryPosting *posting, const std::optional<QVector<int>> &ownLines,
                              const std::optional<QVector<long long>> &deliveryLines)
{
    const auto ownLine = [&](const RecordSet &rs) {
        return rs.toInt64(u"InOutMainID") == own && (!ownLines || ownLines->contains(rs.toInt(u"InOutSubID")));
    };
    QString some;
    QVariantList args{consignBillId, kSellOutBillCode};
    if (deliveryLines) {
        some = QStringLiteral(" AND (i.ConsignBillSubID IN %1 OR i.ConsignBillSubID = 0)")
                   .arg(Dialect::inList(int(deliveryLines->size())));
        for (const long long sub : *deliveryLines)
            args << sub;
    }
    RecordSet rs = conn_.query(QStringLiteral("SELECT i.InOutMainID, i.InOutSubID, i.MNumber, i.FactIssueQuan, "
                                              "i.ConsignBillSubID, i.ConsignQuan FROM Gy_InOutMain h "
                                              "JOIN Gy_InoutSub i ON i.InOutMainID = h.InOutMainID "
                                              "WHERE h.ConsignBillID = ? AND h.BillCode = ?%1 "
                                              "ORDER BY i.InOutMainID, i.InOutSubID")
                                   .arg(some),
                               args);
    // Lines stored before they kept it convert with today's factors, read once.
    QStringList unkept;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        if (posting && ownLine(rs) && rs.isNull(u"ConsignQuan"))
            unkept << rs.trimmed(u"MNumber");
    const std::optional<SalesFactors> factors =
        unkept.isEmpty() ? std::nullopt : std::optional<SalesFactors>(std::in_place, conn_, unkept);
    const DeliveryLines index(lines);
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const QString material = rs.trimmed(u"MNumber");
        const int at = index.indexOf(rs.toInt64(u"ConsignBillSubID"), material);
        if (at < 0)
            continue;
        DeliveryLine &d = lines[at];
        const Decimal taken = rs.dec(u"FactIssueQuan");
        d.taken += taken;
        if (!ownLine(rs))
            continue;
        d.ownTaken += taken;
        if (!posting)
            continue;
        const Decimal kept = rs.isNull(u"ConsignQuan")
            ? factors->fromStock(material, taken).rounded(kQuantityScale)
            : rs.dec(u"ConsignQuan");
        if (!kept.isZero())
            posting->change[d.id] -= kept;
    }
}

// Each line of the draft counts against its own delivery line (a line typed
// by hand against the first line of its material), its share there in sales
// units worked out in stock units (sourceSharesOf): no delivery line gives
// out beyond its whole, and the lines that bring it to its whole take
// exactly what its issued quantity lacks, so that parts in any unit add up to
// the delivery line and nothing is left behind.
// A save that rewrites only the lines numbered in `only` works out those
// (every line on their delivery lines among them), the others staying as
// they were posted; every line's delivery line is checked all the same.
BillOutcome SellOutStore::postDraftLines(const SellOutDraft &draft, const QVector<DeliveryLine> &lines,
                                         DeliveryPosting &posting, const std::optional<QVector<int>> &only)
{
    const Decimal sign(draft.red ? -1 : 1);
    QStringList materials;
    for (int i = 0; i < draft.lines.size(); ++i)
        if (writesLine(only, i + 1))
            materials << draft.lines.at(i).material;
    const SalesFactors factors(conn_, materials);
    const DeliveryLines index(lines);
    std::map<long long, QVector<int>> byLine; // the draft's lines on each delivery line
    for (int i = 0; i < draft.lines.size(); ++i) {
        const SellOutLine &l = draft.lines.at(i);
        const DeliveryLine *d = nullptr;
        if (l.consignSubId != 0) {
            d = index.line(l.consignSubId);
            if (!d || d->material.compare(l.material.trimmed(), Qt::CaseInsensitive) != 0)
                return BillOutcome::refused(warehouseLineMessage(i + 1, kSourceLineChanged))
                    .atCell(i + 1, QStringLiteral("001"));
        } else {
            d = index.firstOf(l.material);
        }
        if (!d || !writesLine(only, i + 1))
            continue;
        posting.lineIds[i] = d->id;
        byLine[d->id].append(i);
    }
    for (const auto &[id, onLine] : byLine) {
        const DeliveryLine &d = *index.line(id);
        QVector<Decimal> stock;
        for (int i : onLine)
            stock.append(sign * draft.lines.at(i).quantity.rounded(kQuantityScale));
        const SourceShares shares =
            sourceSharesOf({d.quantity, d.issued + posting.change[id], d.taken - d.ownTaken, d.taken}, stock,
                           factors.conversion(d.material), draft.quantityDecimals);
        if (shares.beyond)
            return BillOutcome::refused(overIssued(d.material));
        for (int k = 0; k < onLine.size(); ++k)
            posting.moved[onLine.at(k)] = shares.shares.at(k);
    }
    for (int i = 0; i < draft.lines.size(); ++i)
        if (posting.lineIds[i] != 0)
            posting.change[posting.lineIds[i]] += posting.moved[i];
    return BillOutcome::done();
}

// The net change of every delivery line in one relative update; the lines
// are held in key order since the source was locked.
void SellOutStore::writeDeliveryChange(long long consignBillId, const DeliveryPosting &posting)
{
    QVector<RowDelta> rows;
    for (const auto &[id, change] : posting.change)
        if (!change.isZero())
            rows.append({id, {change}});
    if (!rows.isEmpty())
        addToRows(conn_, QStringLiteral("Xs_ConsignBillSub"), QStringLiteral("ConsignBillSubID"), true,
                  {QStringLiteral("EmergeQuantity")}, rows, QStringLiteral("Xs_ConsignBillSub.ConsignBillMainID = ?"),
                  {consignBillId});
}

long long SellOutStore::writeHeader(SellOutDraft &draft, int year, int period)
{
    QVariantMap header = warehouseHeaderRow(draft, year, period, QStringLiteral("销售出库"), ctx_.operatorName);
    header.insert(QStringLiteral("InOutFlag"), 0);
    header.insert(QStringLiteral("ConsignBillID"), draft.consignBillId);
    header.insert(QStringLiteral("ConsignBillNum"),
                  draft.consignBillId == 0 ? QString() : draft.consignBillNum.trimmed());
    header.insert(QStringLiteral("CusCode"), draft.customer.trimmed());
    header.insert(QStringLiteral("TransferWayCode"), draft.transferWay.trimmed());
    header.insert(QStringLiteral("TranCompanyCode"), draft.carrier.trimmed());
    header.insert(QStringLiteral("KFChecker"), QString());
    // An emptied business number keeps the stored one.
    if (!draft.busNum.trimmed().isEmpty())
        header.insert(QStringLiteral("BusNum"), draft.busNum.trimmed());
    return writeWarehouseHeader(conn_, kSellOutBillCode, draft.id, draft.rowVer, draft.warehouse, header,
                                draft.number);
}

void SellOutStore::writeLines(long long id, const SellOutDraft &draft, const DeliveryPosting &posting, int &lineNo,
                              const std::optional<QVector<int>> &only)
{
    const Decimal sign(draft.red ? -1 : 1);
    // Every row names the same columns, the ones a line leaves out at their
    // defaults.
    writeIssueLines(conn_, id, draft, lineNo, only, [&](QVariantMap &row, int i, const SellOutLine &l) {
        row.insert(QStringLiteral("FactIssueQuan"), (sign * l.quantity).toVariant());
        row.insert(QStringLiteral("pinpai"), l.pinpai.trimmed());
        row.insert(QStringLiteral("fengzhuang"), l.fengzhuang.trimmed());
        row.insert(QStringLiteral("baozhuang"), l.baozhuang.trimmed());
        row.insert(QStringLiteral("ConsignBillSubID"), draft.consignBillId == 0 ? 0 : posting.lineIds.at(i));
        row.insert(QStringLiteral("ConsignQuan"),
                   draft.consignBillId != 0 ? posting.moved.at(i).toVariant() : QVariant());
    });
}

BillOutcome SellOutStore::save(SellOutDraft &draft)
{
    int year = 0, period = 0;
    if (BillOutcome o = checkBeforeSave(draft, year, period); !o)
        return o;

    SellOutDraft next = draft;
    StockPosting posting(conn_, sellOutRule());
    DeliveryPosting delivery;
    WarehouseSaveSteps steps;
    steps.operatorCode = ctx_.operatorCode;
    steps.kept = draft.kept;
    steps.checkLines = [&] { return checkLines(draft); };
    steps.sourceColumn = QStringLiteral("ConsignBillID");
    DeliverySource source;
    steps.billCode = kSellOutBillCode;
    steps.judgeStored = [&](const RecordSet &header) { return judgeStored(header, &draft); };
    steps.readSources = [&](const StoredDocument &stored) { source = readSource(draft, stored, delivery); };
    steps.checkSources = [&](const StoredDocument &stored) { return checkSource(draft, source, delivery, stored.only); };
    steps.stockLines = [&] {
        return warehouseStockLines(draft.lines,
                                   [&](const SellOutLine &l, int lineNo) { return stockLineOf(l, lineNo, draft.red); });
    };
    steps.writeHeader = [&] { return writeHeader(next, year, period); };
    steps.writeLines = [&](long long id, int &lineNo, const std::optional<QVector<int>> &only) {
        writeLines(id, draft, delivery, lineNo, only);
    };
    steps.checkLimits = [&] {
        writeDeliveryChange(draft.consignBillId, delivery);
        return BillOutcome::done();
    };
    steps.bookIn(draft.warehouse, draft.consignBillId, year, period);
    // The lines on one delivery line share it out together.
    steps.asLoaded = linesChangedSinceLoad(
        draft, [&](const SellOutLine &l, int lineNo) { return stockLineOf(l, lineNo, draft.red); },
        draft.consignBillId != 0);
    // A line that keeps no delivery line, or not what it moved there, is
    // posted there again by a rewrite.
    if (draft.consignBillId != 0)
        steps.storedUnlikeRewrite = QStringLiteral("ConsignBillSubID = 0 OR ConsignQuan IS NULL");
    const BillOutcome o = saveWarehouseDraft(conn_, posting, steps, ctx_.operatorName, next, draft);
    if (o) {
        for (int i = 0; i < draft.lines.size(); ++i)
            draft.lines[i].storedSubId = i + 1; // as written, numbered from 1
        draft.loadedLines = draft.lines; // as stored now, under the new version
    }
    return o;
}

// ---------------------------------------------------------------- editable, delete

BillOutcome SellOutStore::editable(long long id)
{
    return storedWarehouseDocumentFrozen(conn_, id, ctx_.operatorCode);
}

BillOutcome SellOutStore::remove(long long id)
{
    StockPosting posting(conn_, sellOutRule());
    WarehouseRemoveSteps steps;
    steps.operatorCode = ctx_.operatorCode;
    steps.sourceColumn = QStringLiteral("ConsignBillID");
    steps.billCode = kSellOutBillCode;
    steps.judgeStored = [&](const RecordSet &header) { return judgeStored(header, nullptr); };
    // The delivery's header and lines locked as a save locks them, and what
    // the issue's lines added there taken back as they kept it.
    steps.lockSource = [&](long long consignBillId) {
        conn_.query(QStringLiteral("SELECT Checker FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?") +
                        conn_.dialect().forUpdate(),
                    {consignBillId});
        DeliveryPosting delivery;
        QVector<DeliveryLine> lines = lockDeliveryLines(consignBillId);
        readIssued(consignBillId, id, lines, &delivery);
        writeDeliveryChange(consignBillId, delivery);
    };
    return removeWarehouseDocument(conn_, posting, id, steps);
}

// ---------------------------------------------------------------- audit, unaudit

BillOutcome SellOutStore::audit(long long id)
{
    return auditWarehouseDocument(conn_, auditRules(), id);
}

BillOutcome SellOutStore::unaudit(long long id)
{
    return unauditWarehouseDocument(conn_, auditRules(), id);
}

WarehouseAuditRules SellOutStore::auditRules() const
{
    return WarehouseAuditRules{
        .billCode = kSellOutBillCode, .right = kRightSellOutCheck, .operatorCode = ctx_.operatorCode, .operatorName = ctx_.operatorName};
}

} // namespace ly
