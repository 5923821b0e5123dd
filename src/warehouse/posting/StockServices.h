#pragma once
#include "db/Decimal.h"
#include "warehouse/posting/StockPosting.h"

#include <QString>
#include <QVector>

#include <array>
#include <functional>
#include <optional>

class QWidget;

namespace ly {

class Connection;
class Dialect;
class Grid;
class GridLayout;

// Checks that depend on stock on hand, storage areas and batches, and the
// batch bookkeeping of issues: what the warehouse documents call while they
// are edited and saved. Stock on hand itself (Kf_NowQuan) is written only by
// the stock procedures.

// Shows the storage-area ("货区"), batch ("批号") and expiry-date ("失效日期")
// columns of a warehouse document grid that its layout hides, when the
// warehouse options KF_Area, KF_Batch and KF_Quan ask for them (the layout's
// title row 1 names the column, compared exactly). Other hidden columns stay
// hidden.
void ShowStockOptionColumns(Connection &conn, Grid &grid, const QString &gridCode, const GridLayout &layout,
                            const std::array<int, 8> &stockOptions);
void ShowStockOptionColumns(Grid &grid, const QString &gridCode, const GridLayout &layout);

struct StorageArea {
    QString code;
    QString name;
};

// The leaf storage area of the warehouse whose code or name is `areaText`;
// none when the warehouse has no such leaf area (the issue documents then say
// "此货区不存在或不属于本仓库或不是末级货区!").
std::optional<StorageArea> CheckStorageArea(Connection &conn, const QString &warehouseCode, const QString &areaText);

// One place of stock on hand. An empty area or batch means none.
struct StockKey {
    QString warehouse;
    QString area;
    QString material;
    QString batch;
};

struct StockAvailability {
    bool covered = false; // the available quantity covers the request
    Decimal available;    // stock on hand plus what the document itself took when saved before
};

// Whether the stock on hand of `key` covers `requested`. `documentId` is the
// warehouse document being edited (0 for one not saved yet): what its stored
// line of the same material, area and batch issued counts back. A key without
// any stock row has 0 available, whatever the document took. What 查询现存量
// tells; a quantity's check asks stockShortAtLine.
StockAvailability CheckAvailableStock(Connection &conn, const StockKey &key, const Decimal &requested,
                                      long long documentId);

// The lines of the document a line is checked in, as its save posts them
// (each with its number from 1 and the stored line it shows), and the number
// of the line checked (0: the line checked alone). Only the lines the
// judgement reads are built: `linesOf(material)` gives the document's lines
// of `material` and the line checked, whatever its material now (none
// given: no other line).
struct ShownStockLines {
    std::function<QVector<StockLine>(const QString &material)> linesOf;
    int line = 0;
};

// The save's own judgement of a line's quantity, asked as its cell is left:
// the draft `shown` with line `shown.line` as `line` holds it now (its
// place and the quantity it posts, signed as the store signs it) saved into
// `warehouse` over stored document `storedId` (0: none), judged as the
// save's netted posting judges it (StockPosting::judgeSave) on the stock as
// it stands. What the place (or batch) held before the save where the save
// would refuse it at this line, which lowers it; none where it would not.
std::optional<Decimal> stockShortAtLine(Connection &conn, StockFlow flow, const QString &warehouse, long long storedId,
                                        const ShownStockLines &shown, StockLine line);

// What 查询现存量 tells about the stock of one line: "仓库:", "货区:", "批次:"
// and "物料:" with the warehouse text, area name, batch and material name
// that are present, each followed by ",", then "现存量为:" and the available
// quantity (the document's own stored line counted back); "输入信息不全,
// 无法统计现存量!" without warehouse or material.
QString CurrentStockMessage(Connection &conn, const StockKey &key, const QString &warehouseText,
                            const QString &areaName, const QString &materialName, long long documentId);

enum class StockMove { Receipt, Issue };
// Which limits apply (the warehouse option KF_HLFlag): the material's own
// (0) or the warehouse's (any other value).
enum class StockLimitSource { Material, Warehouse };
enum class StockLimitWarning { None, AboveHigh, BelowLow };

StockLimitSource stockLimitSource(int kfHlFlag);

// Warns, never refuses, when a receipt or issue of `quantity` would take the
// stock of the key's material and area (all batches) above its high limit
// ("库存超储,请检查库存量!") or below its low limit ("库存低储,请检查库存量!").
// A limit of 0 is no limit. For an issue, what the document being edited
// already issued there counts back. Returns the warning shown.
StockLimitWarning WarnStockLimits(Connection &conn, StockLimitSource source, const StockKey &key,
                                  const Decimal &quantity, StockMove move, long long documentId);

// A source line of a batch: a receipt line (Gy_InoutSub) or an opening stock
// line (Kf_StartSub) that brought the batch into stock.
struct BatchSource {
    long long headerId = 0;
    long long lineId = 0;
    bool receipt = false; // false: an opening stock line
};

enum class BatchUse {
    Issue,    // lines with quantity left, oldest first: opening stock, then receipts by document
    TakeBack, // every line, in the reverse of that order
};

// The source lines of a batch in a warehouse; empty when the batch has none.
// Material and batch match exactly.
QVector<BatchSource> FindBatchSources(Connection &conn, const QString &warehouseCode, const QString &materialCode,
                                      const QString &batch, BatchUse use);

// The batches of a warehouse a document line may name, as a statement's
// FROM part with the alias `alias` (its columns WhCode, MNumber, BatchNum; a
// batch may come more than once): those the register knows, which a receipt
// or an opening stock line brought in, and those that hold goods beyond
// their source lines, which a give-back left in them, whether their
// receipts have gone since or not.
QString batchesNamedFrom(const Dialect &dialect, const QString &alias);
// Whether an issue's batch cell takes `batch` of the material in the
// warehouse: a source line of it has quantity left (FindBatchSources), or
// it holds goods beyond its source lines. Otherwise the cells say
// "此批号不存在!".
bool BatchHasStockToIssue(Connection &conn, const QString &warehouseCode, const QString &materialCode,
                          const QString &batch);
// Whether an issue's batch cell takes `batch`: a blue line's as
// BatchHasStockToIssue asks; a red line gives goods back to the batch they
// went out of, so it takes every batch of the material the warehouse knows
// (batchesNamedFrom), its goods all gone out or not, as the save takes it.
bool IssueBatchCellTakes(Connection &conn, const QString &warehouseCode, const QString &materialCode,
                         const QString &batch, bool red);

// A warehouse document line's refusal: "(第 n 行分录)-" and the message.
inline QString warehouseLineMessage(int line, const QString &message)
{
    return QStringLiteral("(第 %1 行分录)-").arg(line) + message;
}

// The desktop's stock rebuild: asks "是否整理现存量?", recomputes the stock on
// hand through KF_SP_ModiNowQuan in one transaction behind the wait window,
// then says "现存量整理完毕!". A failure is rolled back and thrown on.
void RebuildCurrentStock(Connection &conn, QWidget *owner = nullptr);
void RebuildCurrentStock();

} // namespace ly
