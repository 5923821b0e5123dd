#include "warehouse/no-source/NoSource.h"

#include "core/AccountOptions.h"
#include "core/Conversions.h"
#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RowVersion.h"
#include "basedata/BaseRecords.h"
#include "warehouse/no-source/NoSourceLineCodes.h"
#include "warehouse/posting/BatchReceiptEdit.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/posting/WarehouseDocumentSave.h"
#include "warehouse/posting/WarehouseDocumentState.h"

#include <map>
#include <set>

namespace ly {

namespace {

constexpr int kQuantityScale = 6;

const QString kAuditedAlready = QStringLiteral("该单据已审核确认,不能再审核!");
const QString kUnauditedAlready = QStringLiteral("该单据已经弃审,不能再弃审!");

// The clause that holds while a header row (aliased `m`, or the updated
// table itself) is of no operation type the system produces; a header
// without one is looked up as the empty name.
const QString kNotSystemGenerated = QStringLiteral(
    "NOT EXISTS (SELECT 1 FROM KF_Operation o WHERE o.operationName = COALESCE(%1.OperType, '') AND o.UseFlag <> 0)");

// A kind's rights, views, list and query names follow from its stem, and
// its list's captions and questions from its caption; its quantity and
// money columns from its flow.
void nameKind(NoSourceDocumentKind &k, const QString &stem, const QString &caption, StockFlow flow,
              const QString &otherUsers)
{
    k.caption = caption;
    k.flow = flow;
    k.view = QStringLiteral("KF_V_") + stem;
    const bool receipt = flow == StockFlow::Receipt;
    k.quantityColumn = receipt ? QStringLiteral("FactReceiptQuan") : QStringLiteral("FactIssueQuan");
    k.moneyColumn = receipt ? QStringLiteral("EMoney") : QStringLiteral("IssueMoney");
    k.rightEdit = QStringLiteral("Kf_%1_edit").arg(stem);
    k.rightCheck = QStringLiteral("Kf_%1_check").arg(stem);
    k.rightList = QStringLiteral("Kf_%1List").arg(stem);
    k.listTitle = caption + QStringLiteral("列表");
    k.listGridCode = QStringLiteral("kf_%1List").arg(stem);
    k.queryGroup = QStringLiteral("KF_%1Query").arg(stem);
    k.queryCaption = caption + QStringLiteral("列表查询条件");
    k.vanishedMessage = QStringLiteral("此%1已被%2用户删除!").arg(caption, otherUsers);
    k.refreshQuestion = QStringLiteral("%1发生变化,是否刷新%1列表?").arg(caption);
    k.deleteQuestion = QStringLiteral("请确认是否删除当前%1?").arg(caption);
    k.listDeleteFailed = QStringLiteral("删除%1过程中出现未知错误,程序自动恢复删除前状态!").arg(caption);
}

NoSourceDocumentKind makeProductIn()
{
    NoSourceDocumentKind k;
    nameKind(k, QStringLiteral("ProductIn"), QStringLiteral("产成品入库单"), StockFlow::Receipt, QStringLiteral("其他"));
    k.billCode = kProductInBillCode;
    k.operType = QStringLiteral("产品入库");
    k.operTypeFixed = true;
    k.guardsSystemGenerated = true;
    k.fields = NoSourceHeaderFields{.date = 0, .warehouse = 1, .number = 2, .inOutClass = 5, .dept = 3,
                                    .produceDate = 4, .remark = 6, .maker = 7, .checker = 8, .posted = 9};
    k.lastHeaderField = 9;
    k.materialKindRequired = true;
    k.expiryRule = ExpiryRule::BusinessDate;
    return k;
}

// The other receipt and the other issue lay their header out alike.
NoSourceDocumentKind otherKind(const QString &billCode, const QString &stem, const QString &caption, StockFlow flow,
                               const QString &operType)
{
    NoSourceDocumentKind k;
    nameKind(k, stem, caption, flow, QStringLiteral("其它"));
    k.billCode = billCode;
    k.operType = operType;
    k.guardsSystemGenerated = true;
    k.fields = NoSourceHeaderFields{.date = 0, .warehouse = 1, .number = 2, .operType = 3, .operBillNum = 4,
                                    .inOutClass = 5, .dept = 6, .person = 7, .remark = 8, .maker = 9,
                                    .checker = 10, .posted = 11};
    k.lastHeaderField = 11;
    return k;
}

NoSourceDocumentKind makeOtherIn()
{
    NoSourceDocumentKind k = otherKind(kOtherInBillCode, QStringLiteral("OtherIn"), QStringLiteral("其它入库单"),
                                       StockFlow::Receipt, QStringLiteral("其它入库"));
    k.expiryRule = ExpiryRule::DocumentDate;
    return k;
}

NoSourceDocumentKind makeOtherOut()
{
    return otherKind(kOtherOutBillCode, QStringLiteral("OtherOut"), QStringLiteral("其它出库单"), StockFlow::Issue,
                     QStringLiteral("其它出库"));
}

// The captions of the number cells, as a refusal of an unreadable number
// names them.
QString numberCaption(const QString &key)
{
    static const std::map<QString, QString> captions{
        {QStringLiteral("007"), QStringLiteral("数量")},   {QStringLiteral("008"), QStringLiteral("单价")},
        {QStringLiteral("009"), QStringLiteral("金额")},   {QStringLiteral("011"), QStringLiteral("计划价")},
        {QStringLiteral("012"), QStringLiteral("计划金额")}};
    const auto c = captions.find(key);
    return c == captions.end() ? key : c->second;
}

QVariant textOrNull(const QString &s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(t);
}

BillOutcome lineRefusal(int n, const QString &message, const QString &column)
{
    return BillOutcome::refused(warehouseLineMessage(n, message)).atCell(n, column);
}

// The expiry date each stored line holds, by its line (InOutSubID).
using StoredExpiries = std::map<long long, QDate>;

StoredExpiries storedExpiries(const StoredDocument &stored)
{
    StoredExpiries out;
    for (const StockLine &l : stored.lines)
        out.emplace(l.lineNo, l.invalidDate);
    return out;
}

// Whether line `l` shows a stored line with that line's expiry as it was:
// one left as stored, whatever its material or batch has become. Each
// stored line answers for the first line that shows it only, so that a copy
// of it is judged as entered.
bool expiryAsStored(StoredExpiries &stored, const NoSourceLine &l)
{
    const auto it = l.storedSubId > 0 ? stored.find(l.storedSubId) : stored.end();
    if (it == stored.end())
        return false;
    const bool same = it->second == l.invalidDate;
    stored.erase(it);
    return same;
}

} // namespace

QString notSystemGeneratedClause(const QString &header)
{
    return kNotSystemGenerated.arg(header);
}

BillOutcome refuseSystemGenerated(Connection &conn, long long id)
{
    if (conn.scalar(QStringLiteral("SELECT 1 FROM Gy_InOutMain m WHERE m.InOutMainID = ? AND NOT (%1)")
                        .arg(notSystemGeneratedClause(QStringLiteral("m"))),
                    {id})
            .isValid())
        return BillOutcome::told(kSystemGeneratedMessage);
    return BillOutcome::done();
}

const NoSourceDocumentKind &productInKind()
{
    static const NoSourceDocumentKind k = makeProductIn();
    return k;
}

const NoSourceDocumentKind &otherInKind()
{
    static const NoSourceDocumentKind k = makeOtherIn();
    return k;
}

const NoSourceDocumentKind &otherOutKind()
{
    static const NoSourceDocumentKind k = makeOtherOut();
    return k;
}

const NoSourceDocumentKind *noSourceKind(const QString &billCode)
{
    for (const NoSourceDocumentKind *k : {&productInKind(), &otherInKind(), &otherOutKind()})
        if (k->billCode == billCode.trimmed())
            return k;
    return nullptr;
}

NoSourceStore::NoSourceStore(Connection &conn, NoSourceContext ctx, const NoSourceDocumentKind &kind)
    : conn_(conn), ctx_(std::move(ctx)), kind_(kind)
{
}

// ---------------------------------------------------------------- load

std::optional<NoSourceDraft> NoSourceStore::load(long long id)
{
    const RecordSet h = conn_.query(QStringLiteral("SELECT m.RowVer, m.RedBlueFlag, m.BillNum, m.BillDate, m.WhCode, "
                                                   "m.OperType, m.OperbillNum, m.InOutClassCode, m.DeptCode, "
                                                   "m.PersonCode, m.ProduceDate, m.Remark, m.Maker, m.KFChecker, "
                                                   "m.ChalkitupMan, w.PriceMode FROM Gy_InOutMain m "
                                                   "LEFT JOIN gy_warehouse w ON w.WhCode = m.WhCode "
                                                   "WHERE m.InOutMainID = ? AND m.BillCode = ?"),
                                    {id, kind_.billCode});
    if (h.eof())
        return std::nullopt;
    NoSourceDraft d;
    readStoredWarehouseHeader(h, id, d);
    d.operType = h.trimmed(u"OperType");
    d.operBillNum = h.trimmed(u"OperbillNum");
    d.person = h.trimmed(u"PersonCode");
    d.produceDate = h.date(u"ProduceDate");
    d.posted = h.trimmed(u"ChalkitupMan");
    d.priceMode = h.trimmed(u"PriceMode");
    const bool receipt = kind_.flow == StockFlow::Receipt;
    const WarehouseLineColumns columns{kind_.quantityColumn,
                                       receipt ? QStringLiteral("QuanReceipt") : QStringLiteral("QuanIssue"),
                                       kind_.moneyColumn};
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM Gy_InoutSub WHERE InOutMainID = ? ORDER BY InOutSubID"), {id});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        NoSourceLine l;
        static_cast<WarehouseLine &>(l) = storedWarehouseLine(rs, d.red, columns);
        l.storedSubId = rs.toInt64(u"InOutSubID");
        d.lines.append(l);
    }
    d.loadedLines = d.lines;
    return d;
}

QString noSourceMaterialCondition(const NoSourceDocumentKind &kind)
{
    return kind.materialKindRequired ? QStringLiteral("(isSale = 1 OR isproduce = 1 OR isinthemill = 1)") : QString();
}

std::optional<NoSourceMaterial> NoSourceStore::findMaterial(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QString kind = noSourceMaterialCondition(kind_);
    const RecordSet rs = conn_.query(QStringLiteral("SELECT MNumber, MName, Model, PrimaryUnitName, Ispcgl, Isbzqgl, "
                                                    "PlanPrice FROM gy_material WHERE ") +
                                         (kind.isEmpty() ? QString() : kind + QStringLiteral(" AND ")) +
                                         QStringLiteral("(MNumber = ? OR MName = ?) "
                                                        "ORDER BY CASE WHEN MNumber = ? THEN 0 ELSE 1 END, MNumber") +
                                         Dialect::limit(1),
                                     {t, t, t});
    if (rs.eof())
        return std::nullopt;
    return NoSourceMaterial{rs.trimmed(u"MNumber"), rs.trimmed(u"MName"), rs.trimmed(u"Model"),
                            rs.trimmed(u"PrimaryUnitName"), rs.toInt(u"Ispcgl") != 0, rs.toInt(u"Isbzqgl") != 0,
                            rs.dec(u"PlanPrice")};
}

bool NoSourceStore::systemOperationType(const QString &operType)
{
    if (operType.trimmed().isEmpty())
        return false;
    const QVariant flag =
        conn_.scalar(QStringLiteral("SELECT UseFlag FROM KF_Operation WHERE operationName = ?"), {operType.trimmed()});
    return flag.isValid() && !flag.isNull() && flag.toInt() != 0;
}

// ---------------------------------------------------------------- checks

namespace {

// Before the lines' codes are looked up with them.
QVariantMap lineTexts(const NoSourceLine &l)
{
    return QVariantMap{{QStringLiteral("MNumber"), l.material},     {QStringLiteral("MArea"), l.area},
                       {QStringLiteral("BatchNum"), l.batch},       {QStringLiteral("pinpai"), l.pinpai},
                       {QStringLiteral("fengzhuang"), l.fengzhuang}, {QStringLiteral("baozhuang"), l.baozhuang}};
}

} // namespace

// What the checks look up, in one statement: the operation type, and (when
// every line's texts fit their columns, `withLines`) the lines' materials,
// their batches in the warehouse (of the lines' own materials, not every
// material's batch of the same number) and their areas in the warehouse.
NoSourceLineCodes NoSourceStore::readLineCodes(const NoSourceDraft &draft, bool withLines)
{
    NoSourceCodesAsked asked;
    if (!kind_.operTypeFixed && kind_.guardsSystemGenerated)
        asked.operationType = draft.operType.trimmed();
    asked.warehouse = draft.warehouse.trimmed();
    if (withLines) {
        std::set<QString> codes;
        for (const NoSourceLine &l : draft.lines) {
            codes.insert(l.material.trimmed());
            if (!l.area.trimmed().isEmpty())
                asked.areas << l.area.trimmed();
        }
        for (const QString &c : codes)
            asked.materials << c;
        // An issue takes a batch only from the warehouse's register of it.
        if (kind_.checksStock() && ctx_.stockOptions[KF_Batch] == 1)
            namedMaterialBatches(draft.lines, [](const QString &code) { return code.trimmed().toUpper(); },
                                 asked.batchMaterials, asked.batches);
    }
    return readNoSourceLineCodes(conn_, asked);
}

// The checks of a save, in the order the operator is told, in its
// transaction on the rows its locks read (saveWarehouseDocument's
// checkUnderLocks) and what readLineCodes looks up: the operation type, the
// header's texts, a warehouse, then as checkWarehouseDraft checks them the
// period of the date open (its refusal told at the date, with the stop icon,
// as the period check shows it), the warehouse not closed in it, the lines,
// at least one line.
BillOutcome NoSourceStore::checkUnderLocks(const NoSourceDraft &draft, const StockGuardRows &rows,
                                           qsizetype newPeriod, const StoredDocument &stored, int &year,
                                           int &period, bool &plan)
{
    const BillOutcome textsFit = warehouseLinesTextsFit(conn_, QStringLiteral("Gy_InoutSub"), draft.lines, lineTexts);
    const NoSourceLineCodes codes = readLineCodes(draft, bool(textsFit));
    // A type the system writes is not the operator's to give a document.
    if (codes.systemOperationType)
        return BillOutcome::refused(kSystemOperationTypeMessage).atField(kind_.fields.operType);
    // A header text too long for its column is told at its field before
    // anything is written.
    {
        const TableDef *header = conn_.catalog().table(u"Gy_InOutMain");
        const struct {
            int field;
            const char *column;
            const QString *value;
            const char *caption;
        } texts[] = {{kind_.fields.remark, "Remark", &draft.remark, "备注"},
                     {kind_.fields.operBillNum, "OperbillNum", &draft.operBillNum, "业务单号"},
                     {kind_.fields.operType, "OperType", &draft.operType, "业务类型"}};
        for (const auto &t : texts)
            if (t.field >= 0 && !rowFitsColumns(header, {{QString::fromLatin1(t.column), t.value->trimmed()}}))
                return BillOutcome::refused(QString::fromUtf8(t.caption) + QStringLiteral("录入数据超出允许范围!"))
                    .atField(t.field);
    }
    if (draft.warehouse.trimmed().isEmpty())
        return BillOutcome::refused(QStringLiteral("仓库不能为空!")).atField(kind_.fields.warehouse);
    const LockedPeriod &p = rows.period(newPeriod);
    if (BillOutcome o = stockPeriodVerdict(p); !o)
        return o.atField(kind_.fields.date);
    year = p.year;
    period = p.period;
    if (rows.warehouseClosed(draft.warehouse, year, period))
        return BillOutcome::told(kWarehouseClosedMessage);
    if (!textsFit)
        return textsFit;
    if (BillOutcome o = checkLines(draft, rows, codes, stored); !o)
        return o;
    if (draft.lines.isEmpty())
        return BillOutcome::refused(kWarehouseNoLines);
    plan = pricedByPlan(rows.warehousePriceMode(draft.warehouse));
    return BillOutcome::done();
}

// The expiry date's rule (not before the business date, or the document's
// date) is the cell's: it judges an expiry entered, on a line of a new
// document or one entered, or changed since the document was loaded or last
// saved, never one a stored line keeps as it was (its own line, by its
// InOutSubID), whatever the date, the line's material or its batch has
// become since. A document gone or changed since it was loaded is refused
// after these checks (judgeStored); its stored lines are not the ones the
// operator saw, and judge nothing.
BillOutcome NoSourceStore::checkLines(const NoSourceDraft &draft, const StockGuardRows &rows,
                                      const NoSourceLineCodes &codes, const StoredDocument &stored)
{
    const std::array<int, 8> &opt = ctx_.stockOptions;
    const std::map<QString, NoSourceLineCodes::Material> &materials = codes.materials;
    const bool areas = rows.warehouseKeepsAreas(draft.warehouse);
    const bool receipt = kind_.flow == StockFlow::Receipt;
    QDate expiryFloor;
    if (kind_.expiryRule == ExpiryRule::DocumentDate)
        expiryFloor = draft.date;
    else if (kind_.expiryRule == ExpiryRule::BusinessDate)
        expiryFloor = businessDate();
    const bool storedAsLoaded =
        draft.id == 0 || (stored.found && (draft.rowVer < 0 || stored.rowVer == draft.rowVer));
    StoredExpiries kept = storedExpiries(stored);
    for (int i = 0; i < draft.lines.size(); ++i) {
        const NoSourceLine &l = draft.lines.at(i);
        const int n = i + 1;
        // A line a save leaves as stored (one that rewrites only the lines
        // changed) keeps its expiry.
        const bool expiryKept = !writesLine(stored.only, n) || expiryAsStored(kept, l);
        const auto m = materials.find(l.material.trimmed().toUpper());
        if (m == materials.end())
            return lineRefusal(n, QStringLiteral("此物料编码不存在!"), QStringLiteral("001"));
        if (BillOutcome o = warehouseLineNumbersRead(l, n, numberCaption); !o)
            return o;
        if (BillOutcome o = warehouseLineFiguresTaken(draft.typedFigures, n, ctx_.digits); !o)
            return o;
        if (warehouseQuantityZero(l.quantity))
            return lineRefusal(n, QStringLiteral("数量不能为0!"), QStringLiteral("007"));
        if (BillOutcome o = warehouseLinePlaceRequired(opt, areas, m->second.batch, l, n); !o)
            return o;
        if (receipt && opt[KF_Quan] == 1 && m->second.shelfLife && !l.invalidDate.isValid())
            return lineRefusal(n, QStringLiteral("物料设置为保质期管理,失效日期不能为空!"), QStringLiteral("010"));
        if (storedAsLoaded && l.invalidDate.isValid() && expiryFloor.isValid() && expiryFloor > l.invalidDate &&
            !expiryKept)
            return lineRefusal(n, kExpiryBeforeDateMessage, QStringLiteral("010"));
        if (BillOutcome o = warehouseLineAreaValid(codes.areas, l, n); !o)
            return o;
        if (kind_.checksStock() && opt[KF_Batch] == 1 && m->second.batch && !l.batch.trimmed().isEmpty() &&
            !codes.batches.count(l.material.trimmed().toUpper() + u'|' + l.batch.trimmed().toUpper()))
            return lineRefusal(n, kNoSourceBatchMissingMessage, QStringLiteral("006"));
    }
    return BillOutcome::done();
}

QDate NoSourceStore::businessDate() const
{
    if (businessDate_.isValid())
        return businessDate_;
    return Session::hasCurrent() ? Session::current().ctx.Dat_BusinessDate : QDate();
}

// ---------------------------------------------------------------- guards under the lock

namespace {

// What the state checks read of the header beyond the shared columns
// (StockPosting::lockStoredHeader): whether the system wrote it.
const QString &storedSystemMadeColumn()
{
    static const QString column =
        QStringLiteral("CASE WHEN %1 THEN 0 ELSE 1 END AS SystemMade").arg(kNotSystemGenerated.arg(QStringLiteral("m")));
    return column;
}

} // namespace

// The header's state checked on its locked row, in the order the operator
// is told: gone, audited, closed, posted by costing, settled, of a system
// operation type (the stored one, whatever the screen shows), then changed
// since it was loaded (`rowVer`; kVersionNotChecked: a delete, which holds none).
BillOutcome NoSourceStore::judgeStored(long long id, long long rowVer, const RecordSet &rs)
{
    if (rs.eof())
        return BillOutcome::told(kWarehouseDocumentVanished).as(BillOutcome::Refusal::Gone);
    if (BillOutcome o = warehouseDocumentFrozen(rs); !o)
        return o;
    if (kind_.flow == StockFlow::Receipt && receiptInSettlement(conn_, id))
        return BillOutcome::told(kNoSourceSettledMessage);
    if (kind_.guardsSystemGenerated && rs.toInt(u"SystemMade") != 0)
        return BillOutcome::told(kSystemGeneratedMessage);
    if (!rowVersionHolds(rs.toInt64(u"RowVer"), rowVer))
        return BillOutcome::told(kDocumentChangedMessage);
    return BillOutcome::done();
}

// A receipt's stored lines locked (after the stock places and the batch
// sources, in the order an issue takes them) and checked for a delete: none
// settled, none whose batch has been issued from. An issue's lines guard
// nothing.
BillOutcome NoSourceStore::guardLines(long long id)
{
    if (kind_.flow != StockFlow::Receipt)
        return BillOutcome::done();
    return guardReceiptLines(conn_, id, kNoSourceSettledMessage, kNoSourceBatchIssuedMessage);
}

// The same for a re-save: a line whose batch gave out goods stays as the
// issues drew on it (guardReceiptResave).
BillOutcome NoSourceStore::guardResavedLines(long long id, const StoredDocument &stored, const NoSourceDraft &next,
                                             const QVector<StockLine> &posted)
{
    if (kind_.flow != StockFlow::Receipt)
        return BillOutcome::done();
    ReceiptResave resave{next.warehouse, posted, {}};
    for (const NoSourceLine &l : next.lines)
        resave.storedLines.append(l.storedSubId);
    return guardReceiptResave(conn_, id, stored, resave, kNoSourceSettledMessage,
                              {kind_.fields.warehouse, QStringLiteral("007"), QStringLiteral("数量")});
}

// ---------------------------------------------------------------- save

long long NoSourceStore::writeHeader(NoSourceDraft &draft, int year, int period)
{
    const NoSourceHeaderFields &f = kind_.fields;
    // An emptied operation type or reference clears the stored one.
    const QVariant operType = kind_.operTypeFixed ? QVariant(kind_.operType) : textOrNull(draft.operType);
    QVariantMap header{
        {QStringLiteral("BillDate"), dateOrNull(draft.date)},
        {QStringLiteral("kjYear"), year},
        {QStringLiteral("Period"), period},
        {QStringLiteral("OperType"), operType},
        {QStringLiteral("InOutFlag"), kind_.inOutFlag()},
        {QStringLiteral("RedBlueFlag"), draft.red ? 1 : 0},
        {QStringLiteral("WhCode"), draft.warehouse.trimmed()},
        {QStringLiteral("InOutClassCode"), textOrNull(draft.inOutClass)},
        {QStringLiteral("DeptCode"), draft.dept.trimmed()},
        {QStringLiteral("Remark"), draft.remark.trimmed()},
        {QStringLiteral("Maker"), ctx_.operatorName},
        {QStringLiteral("KFChecker"), QString()},
    };
    if (f.person >= 0)
        header.insert(QStringLiteral("PersonCode"), draft.person.trimmed());
    if (f.operBillNum >= 0)
        header.insert(QStringLiteral("OperbillNum"), textOrNull(draft.operBillNum));
    if (f.produceDate >= 0)
        header.insert(QStringLiteral("ProduceDate"), dateOrNull(draft.produceDate));
    return writeRenumberedWarehouseHeader(conn_, kind_.billCode, draft.id, draft.warehouse, header, draft.number);
}

// The lines with all their columns, many to a statement (what a receipt
// line's batch gives out the posting spreads once they are written). A line
// with a value its column cannot hold is written alone first, so that its
// refusal names it (`lineNo`).
void NoSourceStore::writeLines(long long id, const NoSourceDraft &draft, bool plan, int &lineNo,
                               const std::optional<QVector<int>> &only)
{
    const bool receipt = kind_.flow == StockFlow::Receipt;
    const QStringList columns{QStringLiteral("InOutMainID"), QStringLiteral("InOutSubID"), QStringLiteral("MNumber"),
                              QStringLiteral("MArea"),       QStringLiteral("BatchNum"),   QStringLiteral("Price"),
                              kind_.moneyColumn,             kind_.quantityColumn,
                              receipt ? QStringLiteral("QuanReceipt") : QStringLiteral("QuanIssue"),
                              QStringLiteral("PlanPrice"),   QStringLiteral("PlanMoney"),  QStringLiteral("InvalidDate"),
                              QStringLiteral("pinpai"),      QStringLiteral("fengzhuang"), QStringLiteral("baozhuang")};
    // Plan prices go with a warehouse that prices by plan (`plan`): the one
    // the document is saved in, as this save's locks read it. Elsewhere, and
    // where none was given, they stay unset, as a line without batch leaves
    // its batch.
    const auto planned = [plan](const Decimal &v) { return plan && !v.isZero() ? v.toVariant() : QVariant(); };
    const Decimal sign(draft.red ? -1 : 1);
    QVector<QVariantList> rows;
    QVector<int> numbers; // each row's line
    rows.reserve(draft.lines.size());
    for (int i = 0; i < draft.lines.size(); ++i) {
        if (!writesLine(only, i + 1))
            continue;
        numbers.append(i + 1);
        const NoSourceLine &l = draft.lines.at(i);
        const QVariantList values{id,
                                  noSourceStoredLine(i + 1),
                                  l.material.trimmed(),
                                  l.area.trimmed(),
                                  textOrNull(l.batch),
                                  l.price.toVariant(),
                                  (sign * l.money).toVariant(),
                                  (sign * l.quantity.rounded(kQuantityScale)).toVariant(),
                                  (sign * l.quantityDue).toVariant(),
                                  planned(l.planPrice),
                                  planned(sign * l.planMoney),
                                  dateOrNull(l.invalidDate),
                                  l.pinpai.trimmed(),
                                  l.fengzhuang.trimmed(),
                                  l.baozhuang.trimmed()};
        rows.append(values);
    }
    writeNumberedRows(numbers, lineNo, [&](int &rowNo) {
        insertValueRows(conn_, QStringLiteral("Gy_InoutSub"), columns, rows, rowNo);
    });
}

BillOutcome NoSourceStore::save(NoSourceDraft &draft)
{
    int year = 0, period = 0;
    bool plan = false;
    NoSourceDraft next = draft;
    StockPosting posting(conn_, PostingRule{kind_.flow, {}});
    WarehouseSaveSteps steps;
    steps.operatorCode = ctx_.operatorCode;
    steps.kept = draft.kept;
    steps.checkUnderLocks = [&](const StockGuardRows &rows, qsizetype newPeriod, const StoredDocument &stored) {
        return checkUnderLocks(next, rows, newPeriod, stored, year, period, plan);
    };
    steps.date = next.date;
    steps.billCode = kind_.billCode;
    steps.storedColumns = storedSystemMadeColumn();
    steps.judgeStored = [&](const RecordSet &header) { return judgeStored(draft.id, draft.rowVer, header); };
    QVector<StockLine> posted;
    steps.guardLines = [&](long long id, const StoredDocument &s) { return guardResavedLines(id, s, next, posted); };
    steps.stockLines = [&] {
        posted = warehouseStockLines(next.lines, [&](const NoSourceLine &l, int lineNo) {
            return warehouseStockLine(l, lineNo, next.red, 0, l.storedSubId);
        });
        return posted;
    };
    steps.writeHeader = [&] { return writeHeader(next, year, period); };
    steps.writeLines = [&](long long id, int &lineNo, const std::optional<QVector<int>> &only) {
        writeLines(id, next, plan, lineNo, only);
    };
    steps.checkLimits = [] { return BillOutcome::done(); };
    steps.quantityCell = QStringLiteral("007");
    steps.bookIn(next.warehouse, 0, year, period);
    steps.asLoaded = linesChangedSinceLoad(
        next, [&](const NoSourceLine &l, int lineNo) { return warehouseStockLine(l, lineNo, next.red, 0, l.storedSubId); },
        false);
    long long version = -1;
    if (BillOutcome o = saveWarehouseDocument(conn_, posting, draft.id, steps, next.id, version); !o)
        return o;
    next.maker = ctx_.operatorName;
    next.checker.clear();
    next.rowVer = version;
    for (int i = 0; i < next.lines.size(); ++i)
        next.lines[i].storedSubId = noSourceStoredLine(i + 1);
    next.loadedLines = next.lines; // as stored now, under the new version
    draft = std::move(next);
    return warehouseDocumentSaved(draft.number);
}

// ---------------------------------------------------------------- editable, delete

BillOutcome NoSourceStore::editable(long long id)
{
    if (BillOutcome o = storedWarehouseDocumentFrozen(conn_, id, ctx_.operatorCode); !o)
        return o;
    const bool receipt = kind_.flow == StockFlow::Receipt;
    if (receipt && receiptSettled(conn_, id))
        return BillOutcome::told(kNoSourceSettledMessage);
    if (kind_.guardsSystemGenerated)
        if (BillOutcome o = refuseSystemGenerated(conn_, id); !o)
            return o;
    // A receipt whose batch gave out goods may still be corrected; its save
    // and its delete judge what its lines gave out.
    return BillOutcome::done();
}

BillOutcome NoSourceStore::remove(long long id)
{
    StockPosting posting(conn_, PostingRule{kind_.flow, {}});
    WarehouseRemoveSteps steps;
    steps.operatorCode = ctx_.operatorCode;
    steps.billCode = kind_.billCode;
    steps.storedColumns = storedSystemMadeColumn();
    steps.judgeStored = [&](const RecordSet &header) { return judgeStored(id, kVersionNotChecked, header); };
    steps.guardLines = [&](long long storedId, const StoredDocument &) { return guardLines(storedId); };
    steps.lockSource = [](long long) {};
    return removeWarehouseDocument(conn_, posting, id, steps);
}

// ---------------------------------------------------------------- audit, unaudit

// Why an audit (or unaudit) changed no row, read after its update.
BillOutcome NoSourceStore::refusedState(long long id, bool auditing)
{
    const RecordSet rs = conn_.query(QStringLiteral("SELECT KFChecker, CheckFlag, ChalkitupMan FROM Gy_InOutMain "
                                                    "WHERE InOutMainID = ? AND BillCode = ?"),
                                     {id, kind_.billCode});
    if (rs.eof())
        return BillOutcome::told(kWarehouseDocumentVanished).as(BillOutcome::Refusal::Gone);
    const bool audited = !rs.trimmed(u"KFChecker").isEmpty();
    if (auditing)
        return BillOutcome::told(kAuditedAlready);
    if (!audited)
        return BillOutcome::told(kUnauditedAlready);
    if (kind_.flow == StockFlow::Receipt && receiptSettled(conn_, id))
        return BillOutcome::told(kNoSourceSettledMessage);
    if (rs.toInt(u"CheckFlag") != 0)
        return BillOutcome::told(kWarehouseDocumentClosed);
    return BillOutcome::told(kWarehouseDocumentCosted);
}

// Under the stock period's guard (guardStoredBooking): the header locked and
// the operator's range judged on it; a document that is gone is left to the
// update, whose refusal tells it.
BillOutcome NoSourceStore::guardLockedPeriod(long long id, const GuardedBooking &booked)
{
    const RecordSet rs = conn_.query(QStringLiteral("SELECT kjYear, Period, WhCode FROM Gy_InOutMain "
                                                    "WHERE InOutMainID = ? AND BillCode = ?") +
                                         conn_.dialect().forUpdate(),
                                     {id, kind_.billCode});
    if (rs.eof())
        return BillOutcome::done();
    if (BillOutcome o = lockedRangeVerdict(booked.booking, rs, kWarehouseBooking); !o)
        return o;
    return lockedBookingVerdict(booked, rs);
}

// The stored period guarded, the header locked, then the state's
// conditional update (`update`, of this store's fixed texts); one that
// changed no row is told why.
BillOutcome NoSourceStore::changeAudit(long long id, bool auditing, const QString &update, const QVariantList &args,
                                       const QString &failed)
{
    return warehouseStateAction(conn_, kind_.rightCheck, ctx_.operatorCode,
                                failed, [&](Transaction &t) -> BillOutcome {
        const GuardedBooking booked = guardStoredBooking(conn_, id, ctx_.operatorCode);
        // The audit's conditions read the header alone: on PostgreSQL its
        // update takes the header's lock itself and gives back the booking
        // it found, judged as the lock's read would be. The unaudit's read
        // the settlements' links, which only a statement after the lock sees
        // as committed meanwhile. An update that changed nothing goes the
        // long way, to be told why.
        if (auditing && conn_.dialect().isPostgres()) {
            const RecordSet taken = conn_.query(update + QStringLiteral(" RETURNING kjYear, Period, WhCode"), args);
            if (!taken.eof()) {
                // Refused, the update rolls back with the transaction.
                if (BillOutcome o = lockedRangeVerdict(booked.booking, taken, kWarehouseBooking); !o)
                    return o;
                if (BillOutcome o = lockedBookingVerdict(booked, taken); !o)
                    return o;
                t.commit();
                return BillOutcome::done();
            }
        }
        if (BillOutcome o = guardLockedPeriod(id, booked); !o)
            return o;
        if (conn_.execute(update, args) != 1)
            return refusedState(id, auditing);
        t.commit();
        return BillOutcome::done();
    });
}

BillOutcome NoSourceStore::audit(long long id)
{
    const QString sql = QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = ?, RowVer = RowVer + 1 "
                                       "WHERE InOutMainID = ? AND BillCode = ? AND COALESCE(TRIM(KFChecker), '') = ''");
    return changeAudit(id, true, sql, {ctx_.operatorName, id, kind_.billCode},
                       QStringLiteral("审核时出错，数据被恢复！"));
}

// The settlement links a receipt under the lock of its header in its own
// transaction. The header is locked first (with the period guard) so that
// the update, a statement of its own, reads the links committed while it
// waited; the update's own conditions then decide.
BillOutcome NoSourceStore::unaudit(long long id)
{
    QString sql = QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '', RowVer = RowVer + 1 "
                                 "WHERE InOutMainID = ? AND BillCode = ? AND COALESCE(TRIM(KFChecker), '') <> '' "
                                 "AND CheckFlag = 0 AND COALESCE(TRIM(ChalkitupMan), '') = ''");
    if (kind_.flow == StockFlow::Receipt)
        sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM Kf_BalanceRelation r "
                              "WHERE r.InOutMainId = Gy_InOutMain.InOutMainID) "
                              "AND NOT EXISTS (SELECT 1 FROM Gy_InoutSub s WHERE s.InOutMainID = "
                              "Gy_InOutMain.InOutMainID AND s.BalanceDate IS NOT NULL)");
    return changeAudit(id, false, sql, {id, kind_.billCode}, QStringLiteral("弃审时出错，数据被恢复!"));
}

} // namespace ly
