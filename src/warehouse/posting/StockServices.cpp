/*
 * Answers the stock questions that warehouse documents raise while they are edited: which area a
 * text names, what a place holds, whether a line would be refused, whether a limit is crossed and
 * which batches may be named. Quantities come from two sides, the stock rows in Kf_NowQuan and the
 * lines an edited document already has in Gy_InoutSub, whose issue is added back so that a
 * document does not compete with itself. The functions keep no state between calls and read
 * through a connection; the rebuild alone changes stock, through a procedure run in a transaction
 * of its own.
 */
#include "warehouse/posting/StockServices.h"

#include "core/AccountOptions.h"
#include "widgets/GridLayout.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "widgets/WaitWindows.h"
#include "db/Connection.h"

#include <algorithm>

namespace ly {

namespace {

// The storage-area condition on a document line, whose MArea is NULL for none.
QString lineAreaCondition(const QString &area, QVariantList &args)
{
    // In SQL, MArea = ? matches no row whose MArea is NULL, so a line without an area needs IS
    // NULL and takes no argument. The queries on Kf_NowQuan differ: they compare MArea with the
    // trimmed key text, empty or not.
    if (area.trimmed().isEmpty())
        return QStringLiteral("MArea IS NULL");
    // The value is appended here, so the call has to come after the values of earlier placeholders
    // are added and before those of later ones; CheckAvailableStock therefore adds the batch
    // afterwards.
    args << area.trimmed();
    return QStringLiteral("MArea = ?");
}


} // namespace

void ShowStockOptionColumns(Connection &conn, Grid &grid, const QString &gridCode, const GridLayout &layout,
                            const std::array<int, 8> &stockOptions)
{
    // Only hidden columns are read, so an option that is off does not hide a column the layout
    // shows.
    const RecordSet rs = conn.query(QStringLiteral("SELECT ColIndex, ColTitle1 FROM Xt_Grid WHERE Grid_Code = ? "
                                                   "AND ColHidden = 1 ORDER BY ColIndex"),
                                    {gridCode.trimmed()});
    for (int i = 0; i < rs.recordCount(); ++i) {
        const QString title = RecordSet::variantText(rs.at(i, u"ColTitle1")).trimmed();
        // An option counts as on only at exactly 1; a hidden column with another title is skipped
        // whatever the options say.
        const bool show = (title == u"货区" && stockOptions[KF_Area] == 1) ||
                          (title == u"批号" && stockOptions[KF_Batch] == 1) ||
                          (title == u"失效日期" && stockOptions[KF_Quan] == 1);
        if (!show)
            continue;
        const int col = layout.ColOf(RecordSet::variantText(rs.at(i, u"ColIndex")).trimmed());
        if (col >= 0)
            grid.setColHidden(col, false);
    }
}

void ShowStockOptionColumns(Grid &grid, const QString &gridCode, const GridLayout &layout)
{
    Session &s = Session::current();
    ShowStockOptionColumns(s.DataConnect(), grid, gridCode, layout, s.params.StockOptions);
}

std::optional<StorageArea> CheckStorageArea(Connection &conn, const QString &warehouseCode, const QString &areaText)
{
    const QString text = areaText.trimmed();
    // One text is tried as code and as name in a single query. The CASE puts a code match first:
    // if A1 is the code of one area and the name of another, the text A1 gives the area coded A1.
    // Ordering by MArea then settles areas that share a name.
    const RecordSet rs = conn.query(QStringLiteral("SELECT MArea, MAreaName FROM KF_MArea WHERE WhCode = ? "
                                                   "AND (MArea = ? OR MAreaName = ?) AND endflag = 1 "
                                                   "ORDER BY CASE WHEN MArea = ? THEN 0 ELSE 1 END, MArea") +
                                        Dialect::limit(1),
                                    {warehouseCode.trimmed(), text, text, text});
    if (rs.eof())
        return std::nullopt;
    return StorageArea{rs.trimmed(u"MArea"), rs.trimmed(u"MAreaName")};
}

StockAvailability CheckAvailableStock(Connection &conn, const StockKey &key, const Decimal &requested,
                                      long long documentId)
{
    StockAvailability r;
    Decimal own;
    if (documentId > 0) {
        QVariantList args{documentId, key.material.trimmed()};
        const QString area = lineAreaCondition(key.area, args);
        args << key.batch.trimmed();
        // One stored line counts back, the one with the lowest InOutSubID among those of this
        // material, area and batch. COALESCE lets a NULL BatchNum match a key without a batch.
        const RecordSet line = conn.query(QStringLiteral("SELECT FactIssueQuan FROM Gy_InoutSub WHERE InOutMainID = ? "
                                                         "AND MNumber = ? AND %1 AND COALESCE(BatchNum, '') = ? ORDER BY InOutSubID")
                                                  .arg(area) +
                                              Dialect::limit(1),
                                          args);
        if (!line.eof())
            own = line.dec(u"FactIssueQuan");
    }
    // A sum over no rows is NULL, which is how a place without any stock row shows itself. The
    // return below then drops the quantity read into own and leaves covered false, even for a
    // request of 0.
    const QVariant onHand = conn.scalar(QStringLiteral("SELECT %1 FROM Kf_NowQuan WHERE MNumber = ? "
                                                       "AND WhCode = ? AND MArea = ? AND BatchNum = ?")
                                            .arg(conn.dialect().sum(QStringLiteral("EndQuan"), Dialect::kQuantityScale)),
                                        {key.material.trimmed(), key.warehouse.trimmed(), key.area.trimmed(),
                                         key.batch.trimmed()});
    if (!onHand.isValid() || onHand.isNull())
        return r;
    r.available = RecordSet::variantDecimal(onHand) + own;
    // With 5 on hand and 3 issued by the stored line, 8 are available: a request of 8 is covered,
    // one of 9 is not.
    r.covered = r.available - requested >= Decimal();
    return r;
}

std::optional<Decimal> stockShortAtLine(Connection &conn, StockFlow flow, const QString &warehouse, long long storedId,
                                        const ShownStockLines &shown, StockLine line)
{
    QVector<StockLine> lines = shown.linesOf ? shown.linesOf(line.material) : QVector<StockLine>();
    int n = shown.line;
    if (n <= 0) {
        n = 1;
        for (const StockLine &l : lines)
            n = std::max(n, l.lineNo + 1);
    }
    line.lineNo = n;
    const auto at = std::find_if(lines.begin(), lines.end(), [n](const StockLine &l) { return l.lineNo == n; });
    if (at != lines.end()) {
        // The line as typed replaces its copy in the draft, or its quantity would count twice. The
        // stored line it shows is taken over from that copy, whatever the caller's line says.
        line.storedLine = at->storedLine;
        *at = line;
    } else {
        lines.append(line);
    }
    // Places before batches, as the save tells them.
    for (const StockShortfall &s : StockPosting::judgeSave(conn, flow, storedId, warehouse, lines, line.material))
        if (std::find(s.lines.begin(), s.lines.end(), n) != s.lines.end())
            return s.available;
    return std::nullopt;
}

QString CurrentStockMessage(Connection &conn, const StockKey &key, const QString &warehouseText,
                            const QString &areaName, const QString &materialName, long long documentId)
{
    QString prefix;
    // For warehouse and area the key's code decides whether the part appears, while the text shown
    // is the name passed alongside. The material part depends on its name alone.
    if (!key.warehouse.trimmed().isEmpty())
        prefix += QStringLiteral("仓库:") + warehouseText.trimmed() + u',';
    if (!key.area.trimmed().isEmpty())
        prefix += QStringLiteral("货区:") + areaName.trimmed() + u',';
    if (!key.batch.trimmed().isEmpty())
        prefix += QStringLiteral("批次:") + key.batch.trimmed() + u',';
    if (!materialName.trimmed().isEmpty())
        prefix += QStringLiteral("物料:") + materialName.trimmed() + u',';
    if (key.warehouse.trimmed().isEmpty() || key.material.trimmed().isEmpty())
        return QStringLiteral("输入信息不全,无法统计现存量!");
    // The request of 0 is only a filler: the message uses the available quantity and ignores
    // whether it covers anything.
    const StockAvailability a = CheckAvailableStock(conn, key, Decimal(), documentId);
    return prefix + QStringLiteral("现存量为:") + a.available.toString();
}

StockLimitSource stockLimitSource(int kfHlFlag)
{
    return kfHlFlag == 0 ? StockLimitSource::Material : StockLimitSource::Warehouse;
}

StockLimitWarning WarnStockLimits(Connection &conn, StockLimitSource source, const StockKey &key,
                                  const Decimal &quantity, StockMove move, long long documentId)
{
    const QString material = key.material.trimmed();
    Decimal addBack;
    // The sum takes in all stored lines of the material in this area whatever their batch, because
    // the stock below is not split by batch either. A receipt has nothing added back.
    if (move == StockMove::Issue && documentId > 0) {
        // What the document already took out there comes back when it is
        // saved again.
        QVariantList args{documentId, material};
        const QString area = lineAreaCondition(key.area, args);
        addBack = RecordSet::variantDecimal(conn.scalar(
            QStringLiteral("SELECT %1 FROM Gy_InoutSub WHERE InOutMainID = ? AND MNumber = ? AND ")
                    .arg(conn.dialect().sum(QStringLiteral("FactIssueQuan"), Dialect::kQuantityScale)) +
                area,
            args));
    }

    Decimal high, low, stock;
    if (source == StockLimitSource::Warehouse) {
        const RecordSet rs = conn.query(QStringLiteral("SELECT MAX(HighQuan) AS HighQuan, MIN(LowQuan) AS LowQuan, "
                                                       "%1 AS EndQuan FROM Kf_NowQuan "
                                                       "WHERE MNumber = ? AND WhCode = ? AND MArea = ?")
                                            .arg(conn.dialect().sum(QStringLiteral("EndQuan"), Dialect::kQuantityScale)),
                                        {material, key.warehouse.trimmed(), key.area.trimmed()});
        // An aggregate query returns a row even when no stock row matches, so eof alone would not
        // reveal an unknown place; all three values being NULL does.
        if (rs.eof() || (rs.isNull(u"HighQuan") && rs.isNull(u"LowQuan") && rs.isNull(u"EndQuan")))
            return StockLimitWarning::None;
        high = rs.dec(u"HighQuan");
        low = rs.dec(u"LowQuan");
        stock = rs.dec(u"EndQuan");
    } else {
        // The material's limits are held against its total stock, so the key's warehouse plays no
        // part here and its area matters only for what an issue adds back.
        const RecordSet rs = conn.query(QStringLiteral("SELECT HighStorage, LowStorage, NowStorage FROM gy_material "
                                                       "WHERE MNumber = ?"),
                                        {material});
        if (rs.eof())
            return StockLimitWarning::None;
        high = rs.dec(u"HighStorage");
        low = rs.dec(u"LowStorage");
        stock = rs.dec(u"NowStorage");
    }

    // Stock of 5, 10 already issued by the stored document and an issue of 6 now give 10 + 5 - 6 =
    // 9, so a low limit of 8 stays silent. A negative quantity, as a red line passes, reverses the
    // direction of the move.
    const Decimal projected = move == StockMove::Receipt ? stock + quantity : addBack + stock - quantity;
    // The high limit is tested first and at most one warning is shown. A projected stock exactly
    // on a limit passes.
    if (!high.isZero() && projected > high) {
        ShowMsg(QStringLiteral("库存超储,请检查库存量!"), MsgOk, IconStop);
        return StockLimitWarning::AboveHigh;
    }
    if (!low.isZero() && projected < low) {
        ShowMsg(QStringLiteral("库存低储,请检查库存量!"), MsgOk, IconStop);
        return StockLimitWarning::BelowLow;
    }
    return StockLimitWarning::None;
}

QVector<BatchSource> FindBatchSources(Connection &conn, const QString &warehouseCode, const QString &materialCode,
                                      const QString &batch, BatchUse use)
{
    // IsQc is 0 for opening stock, so ascending order puts it before the receipts. Taking back
    // reverses all three sort columns and drops the IsCk condition, so lines with nothing left are
    // listed too: where issuing lists receipts 7 and 9, taking back lists 9 and 7. A change to one
    // order has to be mirrored in the other.
    const QString sql =
        use == BatchUse::Issue
            ? QStringLiteral("SELECT FatherTableNum, SubTableNum, IsQc FROM kf_V_Batch WHERE WhCode = ? "
                             "AND MNumber = ? AND BatchNum = ? AND IsCk = 0 "
                             "ORDER BY IsQc, FatherTableNum, SubTableNum")
            : QStringLiteral("SELECT FatherTableNum, SubTableNum, IsQc FROM kf_V_Batch WHERE WhCode = ? "
                             "AND MNumber = ? AND BatchNum = ? "
                             "ORDER BY IsQc DESC, FatherTableNum DESC, SubTableNum DESC");
    const RecordSet rs = conn.query(sql, {warehouseCode.trimmed(), materialCode.trimmed(), batch.trimmed()});
    QVector<BatchSource> list;
    list.reserve(rs.recordCount());
    for (int i = 0; i < rs.recordCount(); ++i)
        list.append(BatchSource{RecordSet::variantDecimal(rs.at(i, u"FatherTableNum")).toInt64(),
                                RecordSet::variantDecimal(rs.at(i, u"SubTableNum")).toInt64(),
                                RecordSet::variantDecimal(rs.at(i, u"IsQc")).toInt64() != 0});
    return list;
}

namespace {

// A batch's goods beyond its source lines, compared at the quantity's
// decimals.
QString holdsUnassigned(const Dialect &dialect, const QString &alias)
{
    return dialect.compare(alias + QStringLiteral(".LeftQuan"), u">", QStringLiteral("0"), Dialect::kQuantityScale);
}

} // namespace

QString batchesNamedFrom(const Dialect &dialect, const QString &alias)
{
    // UNION ALL keeps duplicates, which does no harm to a test for existence, but a join on this
    // part could multiply rows. The register is taken whole; only the unassigned goods are
    // filtered by quantity.
    return QStringLiteral("(SELECT r.WhCode, r.MNumber, r.BatchNum FROM KF_Batch r UNION ALL "
                          "SELECT u.WhCode, u.MNumber, u.BatchNum FROM KF_BatchUnassigned u WHERE %1) %2")
        .arg(holdsUnassigned(dialect, QStringLiteral("u")), alias);
}

bool BatchHasStockToIssue(Connection &conn, const QString &warehouseCode, const QString &materialCode,
                          const QString &batch)
{
    const QVariantList place{warehouseCode.trimmed(), materialCode.trimmed(), batch.trimmed()};
    // Each half of the union has its own three placeholders in the same order, which is why the
    // place is passed twice. One row from either half is enough.
    return !conn.query(QStringLiteral("SELECT 1 FROM kf_V_Batch WHERE WhCode = ? AND MNumber = ? AND BatchNum = ? "
                                      "AND IsCk = 0 UNION ALL SELECT 1 FROM KF_BatchUnassigned u WHERE u.WhCode = ? "
                                      "AND u.MNumber = ? AND u.BatchNum = ? AND ") +
                           holdsUnassigned(conn.dialect(), QStringLiteral("u")),
                       place + place)
                .eof();
}

bool IssueBatchCellTakes(Connection &conn, const QString &warehouseCode, const QString &materialCode,
                         const QString &batch, bool red)
{
    if (!red)
        return BatchHasStockToIssue(conn, warehouseCode, materialCode, batch);
    // The conditions use the alias handed to batchesNamedFrom, so both have to change together. No
    // quantity is asked for in the register, so a batch that is fully issued still passes.
    return !conn.query(QStringLiteral("SELECT 1 FROM %1 WHERE k.WhCode = ? AND k.MNumber = ? AND k.BatchNum = ?")
                           .arg(batchesNamedFrom(conn.dialect(), QStringLiteral("k"))),
                       {warehouseCode.trimmed(), materialCode.trimmed(), batch.trimmed()})
                .eof();
}

void RebuildCurrentStock(Connection &conn, QWidget *owner)
{
    // Any answer but yes ends here, before a transaction is opened.
    if (ShowMsg(QStringLiteral("是否整理现存量?"), MsgYesNo, IconQuestion) != ResultYes)
        return;
    {
        // On a failure the transaction rolls back first, then the wait
        // window goes, and the error travels on to the caller.
        WaitMessageScope wait(QStringLiteral("正在整理现存量!"), owner);
        // The procedure holds stock locked against postings until its caller commits, so the
        // commit follows directly. The block closes before the final message, so the wait window
        // is gone by the time that message appears.
        Transaction t(conn);
        conn.callProc(QStringLiteral("KF_SP_ModiNowQuan"));
        t.commit();
    }
    ShowMsg(QStringLiteral("现存量整理完毕!"), MsgOk, IconInformation);
}

void RebuildCurrentStock()
{
    RebuildCurrentStock(Session::current().DataConnect());
}

} // namespace ly
