#include "warehouse/stocktake/Stocktake.h"

#include "core/AccountOptions.h"
#include "core/DocumentFailure.h"
#include "core/Numbering.h"
#include "core/PeriodChecks.h"
#include "core/PeriodGuard.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "basedata/BaseRecords.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "warehouse/no-source/NoSource.h"
#include "warehouse/posting/StockPosting.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace ly {

namespace {

constexpr int kQuantityScale = 6;
constexpr int kAmountScale = 4;
// From this many places on, a count reads the warehouse's stock rows at once.
constexpr int kWholeWarehousePlaces = 300;

QString folded(const QString &code) { return code.trimmed().toLower(); }

// A line's place as codes compare.
QString placeKey(const QString &material, const QString &area, const QString &batch)
{
    return folded(material) + QChar(0x1f) + folded(area) + QChar(0x1f) + folded(batch);
}

// The amounts follow the quantities and prices: the difference at the
// planned price and at the unit price, signed as the difference.
void computeAmounts(StocktakeLine &l)
{
    l.planMoney = (l.difference() * l.planPrice).rounded(kAmountScale);
    l.money = (l.difference() * l.price).rounded(kAmountScale);
}

const QString kBookColumns = QStringLiteral("SELECT WhCode, MArea, MAreaName, MNumber, MName, Model, PrimaryUnitName, "
                                            "PlanPrice, BatchNum, ispcgl, EndQuan FROM KF_V_NowQuan WHERE WhCode = ?");
const QString kBookOrder = QStringLiteral(" ORDER BY MNumber, MArea, BatchNum");

// A stock row as a line: the book quantity loaded, nothing counted yet.
StocktakeLine bookLine(const RecordSet &rs, int r)
{
    // WhCode, MArea, MAreaName, MNumber, MName, Model, PrimaryUnitName, PlanPrice, BatchNum, ispcgl, EndQuan
    StocktakeLine l;
    l.area = rs.text(r, 1).trimmed();
    l.areaName = rs.text(r, 2).trimmed();
    l.material = rs.text(r, 3).trimmed();
    l.materialName = rs.text(r, 4).trimmed();
    l.model = rs.text(r, 5).trimmed();
    l.unit = rs.text(r, 6).trimmed();
    l.planPrice = rs.dec(r, 7);
    // The line names the stock row it came from, a batch text on a material
    // no longer batch-managed included, so that posting moves that row.
    l.batch = rs.text(r, 8).trimmed();
    l.batchManaged = rs.toBool(r, 9);
    l.bookQuantity = rs.dec(r, 10);
    computeAmounts(l);
    return l;
}

// The lines as the posting moves them: a gain line into stock, a loss line
// out of it as a negative receipt line (which draws on its batch's source
// lines as an issue does). Gain lines are numbered as in the gain document,
// loss lines by the negated number of theirs, lines without difference 0.
struct PostedLines {
    QVector<StockLine> all;     // every line, for the locks and the book check
    QVector<StockLine> changed; // the gain and loss lines
    int gains = 0, losses = 0;
};

} // namespace

QString stocktakeBookChangedMessage(const QString &material)
{
    return QStringLiteral("物料%1的账面数量已发生变化,请刷新账面数量后再记帐!").arg(material.trimmed());
}

bool stocktakeActivationHolds(const StocktakeDraft &d, const std::array<int, 8> &stockOptions)
{
    if (!d.activated || d.state() == StocktakeState::Posted)
        return false;
    return stockOptions[KF_Forbid] != 1 || d.warehouseFrozen;
}

StocktakeStore::StocktakeStore(Connection &conn, WarehouseContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

QDate StocktakeStore::businessDate() const
{
    if (businessDate_.isValid())
        return businessDate_;
    return Session::hasCurrent() ? Session::current().ctx.Dat_BusinessDate : QDate::currentDate();
}

// Posted is a non-empty ChalkitupMan: an operator without a name posts
// under his code.
QString StocktakeStore::poster() const
{
    const QString name = ctx_.operatorName.trimmed();
    return name.isEmpty() ? ctx_.operatorCode.trimmed() : name;
}

int StocktakeStore::accountingYear() const
{
    if (accYear_ != 0)
        return accYear_;
    if (Session::hasCurrent() && Session::current().ctx.Int_AccYear != 0)
        return Session::current().ctx.Int_AccYear;
    return businessDate().year();
}

// ---------------------------------------------------------------- load

std::optional<StocktakeDraft> StocktakeStore::load(long long id)
{
    const RecordSet h = conn_.query(QStringLiteral("SELECT h.*, w.WhName, w.pricemode, w.ishqgl, w.freezeflag "
                                                   "FROM Kf_InventoryMain h LEFT JOIN gy_warehouse w ON w.WhCode = h.WhCode "
                                                   "WHERE h.InventoryMainId = ?"),
                                    {id});
    if (h.eof())
        return std::nullopt;
    StocktakeDraft d;
    d.id = id;
    d.rowVer = h.toInt64(u"RowVer");
    d.number = h.trimmed(u"BillNum");
    d.date = h.date(u"BillDate");
    d.warehouse = h.trimmed(u"WhCode");
    d.dept = h.trimmed(u"DeptCode");
    d.inClass = h.trimmed(u"InClass");
    d.outClass = h.trimmed(u"OutClass");
    d.person = h.trimmed(u"PersonCode");
    d.remark = h.trimmed(u"Remark");
    d.maker = h.trimmed(u"Maker");
    d.poster = h.trimmed(u"ChalkitupMan");
    d.activated = h.toInt(u"actstate") == 1;
    d.gainId = h.toInt64(u"InMainId");
    d.lossId = h.toInt64(u"OutMainId");
    d.warehouseFrozen = h.toInt64(u"freezeflag") != 0;
    d.warehouseName = h.trimmed(u"WhName");
    d.priceMode = h.trimmed(u"pricemode");
    d.warehouseAreas = h.toBool(u"ishqgl");
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM KF_V_PDD WHERE InventoryMainId = ? ORDER BY InventorySubId"),
                               {id});
    d.lines.reserve(rs.recordCount());
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        StocktakeLine l;
        readLinePlace(rs, l);
        l.bookQuantity = rs.dec(u"AccQuan");
        l.countedQuantity = rs.dec(u"QuanInve");
        l.planPrice = rs.dec(u"PlanPrice");
        l.price = rs.dec(u"Price");
        l.planMoney = rs.dec(u"PlanMoney");
        l.money = rs.dec(u"EMoney");
        l.cause = rs.trimmed(u"Cause");
        l.batchManaged = rs.toBool(u"ispcgl");
        l.invalidDate = rs.date(u"InvalidDate");
        d.lines.append(l);
    }
    return d;
}

// ---------------------------------------------------------------- book stock

QVector<StocktakeLine> StocktakeStore::bookStock(const QString &warehouse)
{
    const RecordSet rs = conn_.query(kBookColumns + kBookOrder, {warehouse.trimmed()});
    QVector<StocktakeLine> lines;
    lines.reserve(rs.recordCount());
    for (int r = 0; r < rs.recordCount(); ++r)
        lines.append(bookLine(rs, r));
    return lines;
}

QVector<StocktakeLine> StocktakeStore::bookStock(const QString &warehouse, const QStringList &materials)
{
    std::map<QString, QString> codes;
    for (const QString &m : materials)
        if (!m.trimmed().isEmpty())
            codes.emplace(folded(m), m.trimmed());
    QVariantList keys;
    for (const auto &[k, code] : codes)
        keys << code;
    std::vector<StocktakeLine> found;
    queryInChunks(conn_, kBookColumns + QStringLiteral(" AND MNumber IN "), {warehouse.trimmed()}, keys, kBookOrder, {},
                  [&](RecordSet &rs) {
                      for (int r = 0; r < rs.recordCount(); ++r)
                          found.push_back(bookLine(rs, r));
                  },
                  kAllKeys);
    // Chunks each come in order; the whole list follows the same order.
    std::stable_sort(found.begin(), found.end(), [](const StocktakeLine &a, const StocktakeLine &b) {
        return std::tuple(folded(a.material), folded(a.area), folded(a.batch)) <
               std::tuple(folded(b.material), folded(b.area), folded(b.batch));
    });
    return QVector<StocktakeLine>(found.begin(), found.end());
}

Decimal StocktakeStore::bookQuantity(const QString &warehouse, const QString &area, const QString &batch,
                                     const QString &material)
{
    return RecordSet::variantDecimal(conn_.scalar(QStringLiteral("SELECT EndQuan FROM Kf_NowQuan WHERE WhCode = ? "
                                                                 "AND MArea = ? AND MNumber = ? AND BatchNum = ?"),
                                                  {warehouse.trimmed(), area.trimmed(), material.trimmed(),
                                                   batch.trimmed()}));
}

void StocktakeStore::refreshBookQuantities(const QString &warehouse, QVector<StocktakeLine> &lines)
{
    std::map<QString, QString> codes;
    for (const StocktakeLine &l : lines)
        if (!l.material.trimmed().isEmpty())
            codes.emplace(folded(l.material), l.material.trimmed());
    QVariantList keys;
    for (const auto &[k, code] : codes)
        keys << code;
    QHash<QString, Decimal> onHand;
    queryInChunks(conn_, QStringLiteral("SELECT MNumber, MArea, BatchNum, EndQuan FROM Kf_NowQuan WHERE WhCode = ? "
                                        "AND MNumber IN "),
                  {warehouse.trimmed()}, keys, {}, {},
                  [&](RecordSet &rs) {
                      for (int r = 0; r < rs.recordCount(); ++r)
                          onHand.insert(placeKey(rs.text(r, 0), rs.text(r, 1), rs.text(r, 2)), rs.dec(r, 3));
                  },
                  kAllKeys);
    // A place whose stock is gone holds nothing: its book quantity is 0.
    for (StocktakeLine &l : lines) {
        l.bookQuantity = onHand.value(placeKey(l.material, l.area, l.batch));
        computeAmounts(l);
    }
}

// ---------------------------------------------------------------- save

BillOutcome StocktakeStore::checkBeforeSave(const StocktakeDraft &draft, int &year, int &period)
{
    constexpr int kWarehouseField = 1, kDateField = 2, kRemarkField = 7;
    if (draft.warehouse.trimmed().isEmpty())
        return BillOutcome::refused(kStocktakeNoWarehouse).atField(kWarehouseField);
    if (BillOutcome o = checkWarehouseDocumentPeriod(conn_, draft.warehouse, draft.date, kDateField, year, period); !o)
        return o;
    if (BillOutcome o = warehouseRemarkFits(conn_, QStringLiteral("Kf_InventoryMain"), draft.remark, kRemarkField); !o)
        return o;
    if (draft.lines.isEmpty())
        return BillOutcome::refused(kWarehouseNoLines).atGrid();
    // Before the lines' codes are looked up with them.
    const auto texts = [](const StocktakeLine &l) {
        return QVariantMap{{QStringLiteral("MNumber"), l.material},
                           {QStringLiteral("MArea"), l.area},
                           {QStringLiteral("BatchNum"), l.batch},
                           {QStringLiteral("Cause"), l.cause}};
    };
    if (BillOutcome o = warehouseLinesTextsFit(conn_, QStringLiteral("Kf_InventorySub"), draft.lines, texts); !o)
        return o;

    // The materials and the leaf areas of the warehouse, each read once.
    std::map<QString, QString> codes;
    QStringList areas;
    for (const StocktakeLine &l : draft.lines) {
        codes.emplace(folded(l.material), l.material.trimmed());
        if (!l.area.trimmed().isEmpty())
            areas << l.area.trimmed();
    }
    QVariantList keys;
    for (const auto &[k, code] : codes)
        keys << code;
    QHash<QString, bool> batchManaged;
    queryInChunks(conn_, QStringLiteral("SELECT MNumber, ispcgl FROM gy_material WHERE MNumber IN "), keys, {},
                  [&](RecordSet &rs) {
                      for (int r = 0; r < rs.recordCount(); ++r)
                          batchManaged.insert(folded(rs.text(r, 0)), rs.toBool(r, 1));
                  },
                  kAllKeys);
    const QSet<QString> leafAreas = warehouseLeafAreas(conn_, draft.warehouse, areas);
    const bool keepsAreas = warehouseKeepsAreas(conn_, draft.warehouse);

    QHash<QString, int> seen;
    for (int i = 0; i < draft.lines.size(); ++i) {
        const StocktakeLine &l = draft.lines.at(i);
        const int n = i + 1;
        if (!l.unreadNumber.isEmpty())
            return BillOutcome::refused(lineMessage(n, QStringLiteral("数值不正确!"))).atCell(n, l.unreadNumber);
        const auto m = batchManaged.constFind(folded(l.material));
        if (l.material.trimmed().isEmpty() || m == batchManaged.constEnd())
            return BillOutcome::refused(lineMessage(n, QStringLiteral("物料编码不存在!"))).atCell(n, QStringLiteral("001"));
        if (l.countedQuantity.sign() < 0 && !warehouseQuantityZero(l.countedQuantity))
            return BillOutcome::refused(lineMessage(n, QStringLiteral("盘点数量不能为负数!")))
                .atCell(n, QStringLiteral("008"));
        WarehouseLine place;
        place.material = l.material;
        place.area = l.area;
        place.batch = l.batch;
        if (BillOutcome o = warehouseLinePlaceRequired(ctx_.stockOptions, keepsAreas, *m, place, n); !o)
            return o;
        if (BillOutcome o = warehouseLineAreaValid(leafAreas, place, n); !o)
            return o;
        const QString key = placeKey(l.material, l.area, l.batch);
        if (seen.contains(key))
            return BillOutcome::refused(lineMessage(n, kStocktakeDuplicateLine)).atCell(n, QStringLiteral("001"));
        seen.insert(key, n);
    }
    return BillOutcome::done();
}

// The period of the date a stocktake is saved with, read again under the
// share lock a close waits for: the one written into its header.
BillOutcome StocktakeStore::guardSavedPeriod(const StocktakeDraft &draft, QVariantMap &header)
{
    constexpr int kDateField = 2;
    LockedPeriod p;
    if (BillOutcome o = guardStockPeriod(conn_, draft.date, {draft.warehouse}, &p); !o)
        return p.isOpen() ? o : o.atField(kDateField);
    header.insert(QStringLiteral("kjyear"), p.year);
    header.insert(QStringLiteral("period"), p.period);
    return BillOutcome::done();
}

namespace {

// Where Kf_InventoryMain keeps a stocktake's booking.
const BookingColumns kStocktakeBooking{QStringLiteral("Kf_InventoryMain"), QStringLiteral("InventoryMainId"),
                                       QStringLiteral("kjyear"),           QStringLiteral("period"),
                                       QStringLiteral("BillDate"),         QStringLiteral("WhCode")};

// The draft as it is stored: quantities at the column's scale, amounts
// worked out from them.
StocktakeDraft storedForm(const StocktakeDraft &draft)
{
    StocktakeDraft next = draft;
    for (StocktakeLine &l : next.lines) {
        l.bookQuantity = l.bookQuantity.rounded(kQuantityScale);
        l.countedQuantity = l.countedQuantity.rounded(kQuantityScale);
        computeAmounts(l);
    }
    return next;
}

QVariantMap stocktakeHeaderRow(const StocktakeDraft &next, int year, int period, const QString &maker)
{
    return QVariantMap{
        {QStringLiteral("BillDate"), dateOrNull(next.date)},
        {QStringLiteral("WhCode"), next.warehouse.trimmed()},
        {QStringLiteral("DeptCode"), trimmedOrNull(next.dept)},
        {QStringLiteral("InClass"), trimmedOrNull(next.inClass)},
        {QStringLiteral("OutClass"), trimmedOrNull(next.outClass)},
        {QStringLiteral("PersonCode"), trimmedOrNull(next.person)},
        {QStringLiteral("kjyear"), year},
        {QStringLiteral("period"), period},
        {QStringLiteral("Remark"), next.remark.trimmed()},
        {QStringLiteral("Maker"), maker},
    };
}

const QStringList kLineColumns{QStringLiteral("InventoryMainId"), QStringLiteral("InventorySubId"),
                               QStringLiteral("MNumber"),         QStringLiteral("MArea"),
                               QStringLiteral("BatchNum"),        QStringLiteral("AccQuan"),
                               QStringLiteral("QuanInve"),        QStringLiteral("PlanPrice"),
                               QStringLiteral("Price"),           QStringLiteral("PlanMoney"),
                               QStringLiteral("EMoney"),          QStringLiteral("Cause")};

// Whether a value is what the column gets when the insert leaves it out.
bool atColumnDefault(const ColumnDef &c, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return c.nullable && c.defaultSql.isEmpty();
    if (c.isText())
        return c.defaultSql == QStringLiteral("''") && v.toString().isEmpty();
    return c.isDecimal() && c.defaultSql == QStringLiteral("0") && Decimal::fromVariant(v).isZero();
}

// The lines as their insert writes them, made before the write transaction
// begins: the columns, without those every line leaves at their default (a
// count without batches or causes sends none), and their values in line
// order. The stocktake's id, the first column, is filled in under the lock,
// where a new one is taken.
struct LineRows {
    QStringList columns;
    QVariantList values;
};

LineRows lineRows(const TableDef &table, const StocktakeDraft &next)
{
    std::vector<QVariantList> all;
    all.reserve(next.lines.size());
    for (int i = 0; i < next.lines.size(); ++i) {
        const StocktakeLine &l = next.lines.at(i);
        all.push_back({QVariant(), i + 1, l.material.trimmed(), trimmedOrNull(l.area), l.batch.trimmed(),
                       l.bookQuantity.toVariant(), l.countedQuantity.toVariant(), l.planPrice.toVariant(),
                       l.price.toVariant(), l.planMoney.toVariant(), l.money.toVariant(), l.cause.trimmed()});
    }
    constexpr int kKeyColumns = 3; // id, line number, material
    QVector<int> kept;
    LineRows rows;
    for (int c = 0; c < kLineColumns.size(); ++c) {
        const ColumnDef *col = table.column(kLineColumns.at(c));
        const bool defaulted = c >= kKeyColumns && col && std::all_of(all.cbegin(), all.cend(), [&](const QVariantList &v) {
                                   return atColumnDefault(*col, v.at(c));
                               });
        if (!defaulted) {
            kept << c;
            rows.columns << kLineColumns.at(c);
        }
    }
    rows.values.reserve(qsizetype(all.size()) * kept.size());
    for (const QVariantList &v : all)
        for (const int c : std::as_const(kept))
            rows.values << v.at(c);
    return rows;
}

// The first line whose values do not fit their columns (from 1); 0 when
// every one does.
int firstMisfit(const TableDef *table, const LineRows &rows)
{
    const qsizetype width = rows.columns.size();
    QVariantMap named;
    for (qsizetype at = 0; at < rows.values.size(); at += width) {
        for (qsizetype c = 1; c < width; ++c)
            named.insert(rows.columns.at(c), rows.values.at(at + c));
        if (!rowFitsColumns(table, named))
            return int(at / width) + 1;
    }
    return 0;
}

// The lines under the stocktake's id `id`, in one statement however long
// the count. A value the data layer refuses fails them all; the refusal
// then names the first line that does not fit (`lineNo`), else the last.
void writeStocktakeLines(Connection &conn, long long id, LineRows &rows, int &lineNo)
{
    const qsizetype width = rows.columns.size();
    for (qsizetype at = 0; at < rows.values.size(); at += width)
        rows.values[at] = id;
    lineNo = int(rows.values.size() / width);
    try {
        conn.insertRows(QStringLiteral("Kf_InventorySub"), rows.columns, rows.values);
    } catch (const DbError &e) {
        if (e.kind() == DbError::OutOfRange)
            if (const int n = firstMisfit(conn.catalog().table(u"Kf_InventorySub"), rows))
                lineNo = n;
        throw;
    }
}

} // namespace

// The stored stocktake locked and its state read there: a posted one stays
// as it was posted, and neither leaves a closed period nor enters one.
BillOutcome StocktakeStore::lockStoredForSave(const StocktakeDraft &next, long long rowVer, QVariantMap &header)
{
    // Both periods, the stored one and the new date's, and both warehouses
    // before the header, in the order a close takes them; the guards below
    // read what is held then.
    const DocumentBooking stored = readDocumentBooking(conn_, kStocktakeBooking, next.id);
    lockPeriodsFirst(conn_, CloseModule::Stock, {wantedPeriodOf(stored), WantedPeriod{0, 0, next.date}},
                     {stored.warehouse, next.warehouse});
    const RecordSet rs = conn_.query(QStringLiteral("SELECT WhCode, actstate, ChalkitupMan, RowVer, kjyear, period, "
                                                    "BillDate FROM Kf_InventoryMain WHERE InventoryMainId = ?") +
                                         conn_.dialect().forUpdate(),
                                     {next.id});
    if (rs.eof())
        return BillOutcome::told(kStocktakeVanished);
    // What another user did while this save waited for the lock is told
    // first, as a save after theirs tells it.
    if (!rs.trimmed(u"ChalkitupMan").isEmpty())
        return BillOutcome::told(kStocktakePostedMessage);
    if (rowVer >= 0 && rs.toInt64(u"RowVer") != rowVer)
        return BillOutcome::told(kDocumentChangedMessage);
    requireSameBooking(stored, bookingOfRow(rs, kStocktakeBooking));
    if (BillOutcome o = guardStoredStockPeriod(conn_, rs.toInt(u"kjyear"), rs.toInt(u"period"), rs.date(u"BillDate"),
                                               {rs.trimmed(u"WhCode")});
        !o)
        return o;
    if (BillOutcome o = guardSavedPeriod(next, header); !o)
        return o;
    // An activated count belongs to its warehouse.
    if (rs.toInt(u"actstate") == 1 && rs.trimmed(u"WhCode").compare(next.warehouse.trimmed(), Qt::CaseInsensitive) != 0)
        return BillOutcome::refused(QStringLiteral("已激活的盘点单不能更换仓库!")).atField(1);
    return BillOutcome::done();
}

BillOutcome StocktakeStore::save(StocktakeDraft &draft)
{
    int year = 0, period = 0;
    if (BillOutcome o = checkBeforeSave(draft, year, period); !o)
        return o;
    StocktakeDraft next = storedForm(draft);
    LineRows lines = lineRows(*conn_.catalog().table(u"Kf_InventorySub"), next);
    int lineNo = 0;
    bool writingLines = false;
    try {
        Transaction t(conn_);
        QVariantMap header = stocktakeHeaderRow(next, year, period, ctx_.operatorName);
        if (next.id == 0) {
            if (BillOutcome o = guardSavedPeriod(next, header); !o)
                return o;
            const NewBill bill = takeNewBill(conn_, kStocktakeBillCode);
            next.id = bill.id;
            next.number = bill.number;
            header.insert(QStringLiteral("InventoryMainId"), next.id);
            header.insert(QStringLiteral("BillCode"), kStocktakeBillCode);
            header.insert(QStringLiteral("BillNum"), next.number);
            conn_.insertRow(QStringLiteral("Kf_InventoryMain"), header);
        } else {
            if (BillOutcome o = lockStoredForSave(next, draft.rowVer, header); !o)
                return o;
            conn_.updateRow(QStringLiteral("Kf_InventoryMain"), {{QStringLiteral("InventoryMainId"), next.id}}, header,
                            -1);
            conn_.execute(QStringLiteral("DELETE FROM Kf_InventorySub WHERE InventoryMainId = ?"), {next.id});
        }
        writingLines = true;
        writeStocktakeLines(conn_, next.id, lines, lineNo);
        writingLines = false;
        next.rowVer = RecordSet::variantInt64(conn_.scalar(
            QStringLiteral("SELECT RowVer FROM Kf_InventoryMain WHERE InventoryMainId = ?"), {next.id}));
        t.commit();
    } catch (const std::exception &e) {
        return warehouseSaveFailure(e, writingLines, lineNo, [](const std::exception &failed) {
            return storeFailure(failed, kWarehouseSaveFailed, {});
        });
    }
    next.maker = ctx_.operatorName;
    draft = std::move(next);
    return warehouseDocumentSaved(draft.number);
}

// ---------------------------------------------------------------- editable, delete

BillOutcome StocktakeStore::editable(long long id)
{
    const RecordSet rs =
        conn_.query(QStringLiteral("SELECT ChalkitupMan FROM Kf_InventoryMain WHERE InventoryMainId = ?"), {id});
    if (!rs.eof() && !rs.trimmed(u"ChalkitupMan").isEmpty())
        return BillOutcome::told(kStocktakePostedMessage);
    return BillOutcome::done();
}

namespace {

// The stocktake's header locked, with what the actions decide by.
struct LockedStocktake {
    bool found = false;
    int year = 0, period = 0; // the stocktake's own stock period
    QDate date;
    QString warehouse;
    bool activated = false;
    bool posted = false;
    long long gainId = 0, lossId = 0;
};

// What an action reads of a stocktake before locking it: its booking and
// the documents its posting wrote.
struct StocktakeFirstRead {
    DocumentBooking booking;
    long long gainId = 0, lossId = 0;
};

StocktakeFirstRead readStocktakeFirst(Connection &conn, long long id)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT kjyear, period, BillDate, WhCode, InMainId, OutMainId "
                                                   "FROM Kf_InventoryMain WHERE InventoryMainId = ?"),
                                    {id});
    return {bookingOfRow(rs, kStocktakeBooking), rs.eof() ? 0 : rs.toInt64(u"InMainId"),
            rs.eof() ? 0 : rs.toInt64(u"OutMainId")};
}

// The stocktake as locked is the one read first: not moved to another
// period or warehouse, nor posted or taken back meanwhile.
void requireSameStocktake(const StocktakeFirstRead &first, const LockedStocktake &s)
{
    requireSameBooking(first.booking, DocumentBooking{s.found, s.year, s.period, s.date, s.warehouse});
    if (s.found && (first.gainId != s.gainId || first.lossId != s.lossId))
        documentMovedMeanwhile();
}

LockedStocktake lockStocktake(Connection &conn, long long id)
{
    LockedStocktake s;
    const RecordSet rs = conn.query(QStringLiteral("SELECT WhCode, actstate, ChalkitupMan, InMainId, OutMainId, kjyear, "
                                                   "period, BillDate FROM Kf_InventoryMain WHERE InventoryMainId = ?") +
                                        conn.dialect().forUpdate(),
                                    {id});
    if (rs.eof())
        return s;
    s.found = true;
    readStoredPeriod(rs, s);
    s.warehouse = rs.trimmed(u"WhCode");
    s.activated = rs.toInt(u"actstate") == 1;
    s.posted = !rs.trimmed(u"ChalkitupMan").isEmpty();
    s.gainId = rs.toInt64(u"InMainId");
    s.lossId = rs.toInt64(u"OutMainId");
    return s;
}

// The warehouse row locked for its freeze mark; whether it is frozen.
bool lockWarehouse(Connection &conn, const QString &warehouse)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT freezeflag FROM gy_warehouse WHERE WhCode = ?") +
                                        conn.dialect().forUpdate(),
                                    {warehouse});
    return !rs.eof() && rs.toInt64(u"freezeflag") != 0;
}

using StockPeriods = std::set<std::pair<int, int>>; // year, period

// A stocktake's own period added to `others` (those its action posts into
// or takes back from): the one it was saved in or, kept without it, the one
// its date lies in; none when neither is known. Finding the date's row
// share-locks it, so the rows of `others` are locked with it first, in
// period order.
StockPeriods withOwnPeriod(Connection &conn, const DocumentBooking &own, StockPeriods others = {})
{
    if (own.year != 0) {
        others.insert({own.year, own.period});
        return others;
    }
    if (!own.date.isValid())
        return others;
    if (!others.empty()) {
        QVector<WantedPeriod> wanted{WantedPeriod{0, 0, own.date}};
        for (const auto &[year, period] : others)
            wanted.append(WantedPeriod{year, period, {}});
        lockPeriodsFirst(conn, CloseModule::Stock, wanted);
    }
    if (const LockedPeriod p = lockPeriodOfDate(conn, CloseModule::Stock, own.date); p.found)
        others.insert({p.year, p.period});
    return others;
}

// The stock periods an action on a stocktake touches (its own, and those it
// posts into or takes back from), each still open for stock and for the
// warehouse: a count of a closed period stays as the close found it. Every
// calendar row is share-locked first, then the warehouse row is locked for
// update, as a close takes them; these actions change the warehouse's freeze
// mark, and a share lock on it first would let two of them deadlock
// upgrading it. `refusedIn` receives the period refused.
BillOutcome guardPeriods(Connection &conn, const StockPeriods &periods, const QString &warehouse,
                         std::pair<int, int> *refusedIn = nullptr)
{
    for (const auto &p : periods)
        if (BillOutcome o = guardStockPeriod(conn, p.first, p.second); !o) {
            if (refusedIn)
                *refusedIn = p;
            return o;
        }
    lockWarehouse(conn, warehouse);
    for (const auto &p : periods)
        if (WarehouseClosedInPeriod(conn, warehouse, p.first, p.second)) {
            if (refusedIn)
                *refusedIn = p;
            return BillOutcome::refused(kWarehouseClosedMessage);
        }
    return BillOutcome::done();
}

// A stocktake's own period and warehouse, as read before its lock, guarded
// before it; nothing for one not found (its lock tells it) or kept without a
// warehouse.
BillOutcome guardFirstRead(Connection &conn, const StocktakeFirstRead &first)
{
    const DocumentBooking &b = first.booking;
    if (!b.found || b.warehouse.isEmpty())
        return BillOutcome::done();
    return guardPeriods(conn, withOwnPeriod(conn, b), b.warehouse);
}

// The freeze lifted unless another activated, unposted stocktake of the
// warehouse still holds it. The warehouse row is locked first, so that the
// stocktakes are read after every activation that got there before.
void liftFreeze(Connection &conn, const QString &warehouse, long long exceptId)
{
    if (warehouse.isEmpty())
        return;
    lockWarehouse(conn, warehouse);
    if (conn.scalar(QStringLiteral("SELECT 1 FROM Kf_InventoryMain WHERE WhCode = ? AND actstate = 1 "
                                   "AND ChalkitupMan = '' AND InventoryMainId <> ?"),
                    {warehouse, exceptId})
            .isValid())
        return;
    conn.execute(QStringLiteral("UPDATE gy_warehouse SET freezeflag = 0 WHERE WhCode = ? AND freezeflag <> 0"),
                 {warehouse});
}

BillOutcome actionFailure(const std::exception &e, const QString &fallback)
{
    return warehouseActionFailure(e, fallback);
}

} // namespace

BillOutcome StocktakeStore::remove(long long id, const QString &postedMessage)
{
    try {
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            const StocktakeFirstRead first = readStocktakeFirst(conn_, id);
            const BillOutcome periods = guardFirstRead(conn_, first);
            const LockedStocktake s = lockStocktake(conn_, id);
            if (!s.found)
                return BillOutcome::done();
            requireSameStocktake(first, s);
            if (s.posted)
                return BillOutcome::told(postedMessage);
            if (!periods)
                return periods;
            conn_.execute(QStringLiteral("DELETE FROM Kf_InventorySub WHERE InventoryMainId = ?"), {id});
            conn_.execute(QStringLiteral("DELETE FROM Kf_InventoryMain WHERE InventoryMainId = ?"), {id});
            liftFreeze(conn_, s.warehouse, id);
            t.commit();
            return BillOutcome::done();
        });
    } catch (const std::exception &e) {
        return actionFailure(e, kWarehouseDeleteFailed);
    }
}

// ---------------------------------------------------------------- activation

BillOutcome StocktakeStore::activate(long long id)
{
    const auto failed = [](const std::exception &e) {
        return actionFailure(e, QStringLiteral("激活过程中出现未知错误,程序自动恢复激活前状态!"));
    };
    return warehouseStateAction(conn_, kStocktakeRightEdit, ctx_.operatorCode, failed,
                                [&](Transaction &t) -> BillOutcome {
        const StocktakeFirstRead first = readStocktakeFirst(conn_, id);
        const BillOutcome periods = guardFirstRead(conn_, first);
        const LockedStocktake s = lockStocktake(conn_, id);
        if (!s.found)
            return BillOutcome::told(kStocktakeVanished);
        requireSameStocktake(first, s);
        if (s.posted)
            return BillOutcome::told(kStocktakePostedMessage);
        if (s.warehouse.isEmpty())
            return BillOutcome::silent();
        if (!periods)
            return periods;
        const bool freezes = ctx_.stockOptions[KF_Forbid] == 1;
        if (freezes) {
            if (s.activated && lockWarehouse(conn_, s.warehouse))
                return BillOutcome::told(kStocktakeAlreadyActivated);
            conn_.execute(QStringLiteral("UPDATE gy_warehouse SET freezeflag = 1 WHERE WhCode = ?"), {s.warehouse});
        } else if (s.activated) {
            return BillOutcome::told(kStocktakeAlreadyActivated);
        }
        conn_.execute(QStringLiteral("UPDATE Kf_InventoryMain SET actstate = 1, investate = 'A', RowVer = RowVer + 1 "
                                     "WHERE InventoryMainId = ? AND ChalkitupMan = ''"),
                      {id});
        t.commit();
        return BillOutcome::done();
    });
}

// ---------------------------------------------------------------- posting

namespace {

// The gain (or loss) document's lines copied from the stocktake's stored
// lines by one insert-select, whatever the count's length: each line whose
// difference has that sign, numbered in line order as the posting numbers
// them, its quantity the difference and the loss document's amounts what was
// lost (positive); no area and no batch are NULL there, as the column rules
// make an empty code of a one-row insert.
void writePostedLines(Connection &conn, long long documentId, long long stocktakeId, bool gain)
{
    const Dialect &d = conn.dialect();
    const QString difference = d.round(QStringLiteral("QuanInve - AccQuan"), kQuantityScale);
    const QString lost = d.round(QStringLiteral("AccQuan - QuanInve"), kQuantityScale);
    const QString quantities = gain ? QStringLiteral("%1, %1, 0, 0").arg(difference)
                                    : QStringLiteral("0, 0, %1, %1").arg(lost);
    const QString money = gain ? QStringLiteral("EMoney, 0") : QStringLiteral("0, ABS(EMoney)");
    conn.execute(QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, MArea, BatchNum, "
                                "QuanReceipt, FactReceiptQuan, QuanIssue, FactIssueQuan, Price, EMoney, IssueMoney, "
                                "PlanPrice, PlanMoney) "
                                "SELECT ?, ROW_NUMBER() OVER (ORDER BY InventorySubId), MNumber, NULLIF(MArea, ''), "
                                "NULLIF(BatchNum, ''), "
                                "%1, Price, %2, PlanPrice, ABS(PlanMoney) FROM Kf_InventorySub "
                                "WHERE InventoryMainId = ? AND %3 %4 0")
                     .arg(quantities, money, difference, gain ? QStringLiteral(">") : QStringLiteral("<")),
                 {documentId, stocktakeId});
}

// The period posted into: the first stock period of the accounting year the
// warehouse has not closed, when it holds the business date.
std::optional<std::pair<int, int>> postingPeriod(Connection &conn, int accountingYear, const QDate &date)
{
    const RecordSet open = conn.query(QStringLiteral("SELECT KjYear, Period, qsrq, zzrq FROM gy_kjrlb WHERE KjYear = ? "
                                                     "AND kfjzbz = 0 ORDER BY Period"),
                                      {accountingYear});
    if (open.eof() || !(open.date(u"qsrq") <= date && date <= open.date(u"zzrq")))
        return std::nullopt;
    return std::pair{open.toInt(u"KjYear"), open.toInt(u"Period")};
}

// The guard first: activated, not posted, decided by the update; when it
// takes no row, the stored header tells why.
BillOutcome claimForPosting(Connection &conn, long long id)
{
    if (conn.execute(QStringLiteral("UPDATE Kf_InventoryMain SET RowVer = RowVer + 1 WHERE InventoryMainId = ? "
                                    "AND actstate = 1 AND ChalkitupMan = ''"),
                     {id}) == 1)
        return BillOutcome::done();
    const RecordSet rs = conn.query(QStringLiteral("SELECT ChalkitupMan FROM Kf_InventoryMain "
                                                   "WHERE InventoryMainId = ?"),
                                    {id});
    if (rs.eof())
        return BillOutcome::told(kStocktakeVanished);
    if (!rs.trimmed(u"ChalkitupMan").isEmpty())
        return BillOutcome::told(kStocktakeAlreadyPosted);
    return BillOutcome::told(kStocktakeNotActivated);
}

struct CountedLine {
    StockLine stock;
    Decimal book, difference;
};

struct CountedLines {
    std::vector<CountedLine> lines;
    PostedLines posted;
};

CountedLines readCountedLines(Connection &conn, long long id)
{
    RecordSet rs = conn.query(QStringLiteral("SELECT InventorySubId, MNumber, MArea, BatchNum, AccQuan, QuanInve "
                                             "FROM Kf_InventorySub WHERE InventoryMainId = ? "
                                             "ORDER BY InventorySubId"),
                              {id});
    CountedLines counted;
    counted.lines.reserve(rs.recordCount());
    PostedLines &posted = counted.posted;
    for (int r = 0; r < rs.recordCount(); ++r) {
        // InventorySubId, MNumber, MArea, BatchNum, AccQuan, QuanInve
        CountedLine l;
        l.book = rs.dec(r, 4);
        l.difference = (rs.dec(r, 5) - l.book).rounded(kQuantityScale);
        const int no = l.difference.sign() > 0 ? ++posted.gains : (l.difference.sign() < 0 ? -++posted.losses : 0);
        l.stock = StockLine{no, rs.text(r, 1).trimmed(), rs.text(r, 2).trimmed(), rs.text(r, 3).trimmed(),
                            l.difference, 0};
        posted.all.append(l.stock);
        if (no != 0)
            posted.changed.append(l.stock);
        counted.lines.push_back(l);
    }
    return counted;
}

// Every place counted locked in key order, then the materials and the batch
// sources the losses draw on; the book quantities checked against what the
// places hold now.
BillOutcome lockCountedPlaces(StockPosting &posting, const QString &wh, const CountedLines &counted)
{
    // A count of many places reads the warehouse's stock rows at once.
    if (counted.posted.all.size() >= kWholeWarehousePlaces)
        posting.lockWarehousePlaces(wh);
    posting.lockPlaces(wh, counted.posted.all);
    posting.lockMaterials(counted.posted.changed);
    posting.lockBatchSources(wh, counted.posted.changed);
    for (const CountedLine &l : counted.lines)
        if (posting.onHand(wh, l.stock).value_or(Decimal()) != l.book)
            return BillOutcome::refused(stocktakeBookChangedMessage(l.stock.material));
    return BillOutcome::done();
}

struct PostedDocuments {
    long long gainId = 0, lossId = 0;
};

// The gain document, then the loss document, each only when the count has
// lines of its sign; `common` is the header both share. Both are numbered
// together before either is written.
PostedDocuments writePostedDocuments(Connection &conn, long long stocktakeId, const QString &wh,
                                     const RecordSet &h, const QVariantMap &common, const PostedLines &posted)
{
    QVector<BillToNumber> documents;
    if (posted.gains != 0)
        documents.append({kOtherInBillCode, wh});
    if (posted.losses != 0)
        documents.append({kOtherOutBillCode, wh});
    const QVector<NewBill> taken = takeNewBills(conn, documents);
    PostedDocuments docs;
    qsizetype next = 0;
    for (int gain = 1; gain >= 0; --gain) {
        if ((gain ? posted.gains : posted.losses) == 0)
            continue;
        QVariantMap header = common;
        header.insert(QStringLiteral("OperType"), gain ? kStocktakeGainOperType : kStocktakeLossOperType);
        header.insert(QStringLiteral("InOutFlag"), gain);
        header.insert(QStringLiteral("InOutClassCode"),
                      trimmedOrNull(h.trimmed(gain ? QStringView(u"InClass") : QStringView(u"OutClass"))));
        const NewBill &bill = taken[next++];
        insertWarehouseDocument(conn, gain ? kOtherInBillCode : kOtherOutBillCode, bill, header);
        (gain ? docs.gainId : docs.lossId) = bill.id;
        writePostedLines(conn, bill.id, stocktakeId, bool(gain));
    }
    return docs;
}

} // namespace

BillOutcome StocktakeStore::post(long long id)
{
    if (!CheckRightBeforeAction(kStocktakeRightPost, ctx_.operatorCode, conn_))
        return BillOutcome::silent();
    const QDate date = businessDate();
    const auto into = postingPeriod(conn_, accountingYear(), date);
    if (!into)
        return BillOutcome::refused(kStocktakeNoOpenPeriod);
    const auto [year, period] = *into;

    try {
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            // The count's own period and the period posted into, whose close
            // may have committed since the check above, before the count's
            // header is claimed.
            const DocumentBooking first = readDocumentBooking(conn_, kStocktakeBooking, id);
            BillOutcome guarded = BillOutcome::done();
            if (first.found && !first.warehouse.isEmpty())
                guarded = guardPeriods(conn_, withOwnPeriod(conn_, first, {{year, period}}), first.warehouse);
            if (BillOutcome o = claimForPosting(conn_, id); !o)
                return o;
            const RecordSet h = conn_.query(QStringLiteral("SELECT WhCode, BillNum, InClass, OutClass, DeptCode, PersonCode, "
                                                           "Remark, kjyear, period, BillDate FROM Kf_InventoryMain "
                                                           "WHERE InventoryMainId = ?"),
                                            {id});
            requireSameBooking(first, bookingOfRow(h, kStocktakeBooking));
            const QString wh = h.trimmed(u"WhCode");
            if (wh.isEmpty())
                return BillOutcome::refused(kStocktakeNoWarehouse);
            if (!guarded)
                return guarded;
            // Under KF_Forbid the activation holds only while the freeze does.
            if (!lockWarehouse(conn_, wh) && ctx_.stockOptions[KF_Forbid] == 1)
                return BillOutcome::told(kStocktakeNotActivated);

            const CountedLines counted = readCountedLines(conn_, id);
            StockPosting posting(conn_, PostingRule{StockFlow::Receipt, {}});
            if (BillOutcome o = lockCountedPlaces(posting, wh, counted); !o)
                return o;

            const QVariantMap common{
                {QStringLiteral("BillDate"), dateOrNull(date)},
                {QStringLiteral("kjYear"), year},
                {QStringLiteral("Period"), period},
                {QStringLiteral("WhCode"), wh},
                {QStringLiteral("OperbillNum"), h.trimmed(u"BillNum")},
                {QStringLiteral("DeptCode"), trimmedOrNull(h.trimmed(u"DeptCode"))},
                {QStringLiteral("PersonCode"), trimmedOrNull(h.trimmed(u"PersonCode"))},
                {QStringLiteral("Remark"), h.trimmed(u"Remark")},
                {QStringLiteral("Maker"), ctx_.operatorName},
                {QStringLiteral("KFChecker"), QString()},
            };
            const PostedDocuments docs = writePostedDocuments(conn_, id, wh, h, common, counted.posted);
            // The gains registered as sources of their batches under the gain
            // document; the losses drawn from their batches' sources.
            posting.post(docs.gainId, wh, 0, counted.posted.changed);

            conn_.execute(QStringLiteral("UPDATE Kf_InventoryMain SET InMainId = ?, OutMainId = ?, ChalkitupMan = ? "
                                         "WHERE InventoryMainId = ?"),
                          {docs.gainId != 0 ? QVariant(docs.gainId) : QVariant(),
                           docs.lossId != 0 ? QVariant(docs.lossId) : QVariant(), poster(), id});
            liftFreeze(conn_, wh, id);
            t.commit();
            return BillOutcome::done(kStocktakePostDone);
        });
    } catch (const StockShortage &e) {
        return BillOutcome::refused(e.message());
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(
            e, QStringLiteral("记帐中出现{%1}错误,程序自动恢复记帐前状态!").arg(QString::fromUtf8(e.what()).trimmed())));
    }
}

// ---------------------------------------------------------------- undo

BillOutcome StocktakeStore::undo(long long id)
{
    const auto failed = [](const std::exception &e) {
        if (const auto *shortage = dynamic_cast<const StockShortage *>(&e))
            return BillOutcome::refused(shortage->message());
        return BillOutcome::refused(documentFailureMessage(
            e, QStringLiteral("恢复记帐过程中出现{%1}错误,程序自动恢复到以前状态!").arg(QString::fromUtf8(e.what()).trimmed())));
    };
    return warehouseStateAction(conn_, kStocktakeRightPost, ctx_.operatorCode, failed,
                                [&](Transaction &t) -> BillOutcome {
        // Its own period and those of the documents it posted, read and
        // guarded before the stocktake and those documents are locked (the
        // stocktake's lock then keeps them as they were read). A closed
        // period of the documents is told as their close.
        const StocktakeFirstRead first = readStocktakeFirst(conn_, id);
        QVariantList docs;
        for (long long d : std::set<long long>{first.gainId, first.lossId})
            if (d != 0)
                docs << d;
        StockPeriods postedIn;
        if (!docs.isEmpty()) {
            const RecordSet posted = conn_.query(QStringLiteral("SELECT kjYear, Period FROM Gy_InOutMain WHERE InOutMainID IN %1")
                                                     .arg(Dialect::inList(int(docs.size()))),
                                                 docs);
            for (int r = 0; r < posted.recordCount(); ++r)
                postedIn.insert({int(posted.toInt64(r, 0)), int(posted.toInt64(r, 1))});
        }
        std::pair<int, int> refusedIn;
        BillOutcome guarded = BillOutcome::done();
        if (first.booking.found)
            if (BillOutcome o = guardPeriods(conn_, withOwnPeriod(conn_, first.booking, postedIn),
                                             first.booking.warehouse, &refusedIn);
                !o)
                guarded = postedIn.count(refusedIn) ? BillOutcome::refused(kStocktakeUndoClosed) : o;
        const LockedStocktake s = lockStocktake(conn_, id);
        if (!s.found)
            return BillOutcome::told(kStocktakeVanished);
        requireSameStocktake(first, s);
        if (!s.posted)
            return BillOutcome::told(kStocktakeNotPosted);
        if (!guarded)
            return guarded;
        // The generated documents locked in id order; a closed or costed
        // one keeps the posting. A storekeeper's audit of one does not: it
        // goes with the documents.
        StoredDocument stored;
        stored.found = true;
        stored.warehouse = s.warehouse;
        if (!docs.isEmpty()) {
            const RecordSet heads = conn_.query(QStringLiteral("SELECT InOutMainID, WhCode, CheckFlag, ChalkitupMan "
                                                               "FROM Gy_InOutMain WHERE InOutMainID IN %1 "
                                                               "ORDER BY InOutMainID")
                                                        .arg(Dialect::inList(int(docs.size()))) +
                                                    conn_.dialect().forUpdate(),
                                                docs);
            for (int r = 0; r < heads.recordCount(); ++r) {
                if (heads.toInt64(r, 2) != 0 || !heads.text(r, 3).trimmed().isEmpty())
                    return BillOutcome::refused(kStocktakeUndoClosed);
                stored.warehouse = heads.text(r, 1).trimmed();
            }

            // What the documents moved, from their stored lines: a gain
            // line back out of stock, a loss line back in (a negative
            // receipt line given back to its batch's sources).
            RecordSet rs = conn_.query(QStringLiteral("SELECT InOutMainID, InOutSubID, MNumber, MArea, BatchNum, "
                                                      "FactReceiptQuan, FactIssueQuan FROM Gy_InoutSub WHERE "
                                                      "InOutMainID IN %1 ORDER BY InOutMainID, InOutSubID")
                                           .arg(Dialect::inList(int(docs.size()))),
                                       docs);
            for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
                const bool gain = rs.toInt64(u"InOutMainID") == s.gainId;
                const int no = rs.toInt(u"InOutSubID");
                stored.lines.append(StockLine{gain ? no : -no, rs.trimmed(u"MNumber"), rs.trimmed(u"MArea"),
                                              rs.trimmed(u"BatchNum"),
                                              gain ? rs.dec(u"FactReceiptQuan") : -rs.dec(u"FactIssueQuan"), 0});
            }
        }
        StockPosting posting(conn_, PostingRule{StockFlow::Receipt, {}});
        lockWarehouse(conn_, stored.warehouse);
        posting.lockPlaces(stored.warehouse, stored.lines);
        posting.lockMaterials(stored.lines);
        posting.lockBatchSources(stored.warehouse, stored.lines);
        // A gained batch issued onward keeps the posting: the gain lines
        // are locked after the batch sources, as an issue takes them.
        if (s.gainId != 0) {
            const RecordSet gained = conn_.query(QStringLiteral("SELECT InOutSubID, AddupIssueQuan FROM Gy_InoutSub "
                                                                "WHERE InOutMainID = ? ORDER BY InOutSubID") +
                                                     conn_.dialect().forUpdate(),
                                                 {s.gainId});
            for (int r = 0; r < gained.recordCount(); ++r)
                if (!gained.dec(r, 1).isZero())
                    return BillOutcome::refused(kStocktakeBatchIssued);
        }

        conn_.execute(QStringLiteral("UPDATE Kf_InventoryMain SET InMainId = NULL, OutMainId = NULL, ChalkitupMan = '', "
                                     "actstate = 0, investate = 'N', RowVer = RowVer + 1 WHERE InventoryMainId = ?"),
                      {id});
        posting.reverse(s.gainId, stored, StockPosting::Write::Now);
        for (const QVariant &d : docs)
            deleteWarehouseDocument(conn_, d.toLongLong());
        liftFreeze(conn_, s.warehouse, id);
        t.commit();
        return BillOutcome::done(kStocktakeUndoDone);
    });
}

} // namespace ly
