#pragma once
#include "core/BillOutcome.h"
#include "core/KeptRows.h"
#include "db/Decimal.h"
#include "warehouse/posting/WarehouseDocumentSave.h"
#include "warehouse/posting/WarehouseDocumentState.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>

namespace ly {

class Connection;

inline const QString kStocktakeBillCode = QStringLiteral("1208");
inline const QString kStocktakeGainOperType = QStringLiteral("盘盈入库");
inline const QString kStocktakeLossOperType = QStringLiteral("盘亏出库");
// The title of the stocktake's own questions and messages.
inline const QString kStocktakeTitle = QStringLiteral("澜岳ERP-库存管理");

inline const QString kStocktakeRightEdit = QStringLiteral("Kf_PDD_edit");
inline const QString kStocktakeRightPost = QStringLiteral("Kf_PDD_chalk");
inline const QString kStocktakeRightCheck = QStringLiteral("Kf_PDD_check");
inline const QString kStocktakeRightList = QStringLiteral("Kf_PddList");

inline const QString kStocktakeNoWarehouse = QStringLiteral("请选择仓库!");
inline const QString kStocktakeWholeWarehouseQuestion = QStringLiteral("是否对整个仓库进行盘点?");
inline const QString kStocktakePostedMessage = QStringLiteral("该单据已记帐,不能修改或删除!");
inline const QString kStocktakeListPostedMessage = QStringLiteral("该盘点单已记帐,不能删除!");
inline const QString kStocktakePostDone = QStringLiteral("记帐成功!");
inline const QString kStocktakeUndoDone = QStringLiteral("恢复记帐成功!");
inline const QString kStocktakeNoOpenPeriod = QStringLiteral("系统登陆日期应在当前会计期间内!");
inline const QString kStocktakeUndoClosed = QStringLiteral("盈亏单据已经结帐，不能再恢复盘点记帐!");
inline const QString kStocktakeVanished = QStringLiteral("该盘点单已被其他用户删除!");
inline const QString kStocktakeNotActivated = QStringLiteral("该盘点单尚未激活,不能记帐!");
inline const QString kStocktakeAlreadyPosted = QStringLiteral("该盘点单已记帐,不能再记帐!");
inline const QString kStocktakeNotPosted = QStringLiteral("该盘点单尚未记帐,不能恢复!");
inline const QString kStocktakeAlreadyActivated = QStringLiteral("该盘点单已经激活!");
inline const QString kStocktakeDuplicateLine = QStringLiteral("同一物料、货区和批号的分录只能有一条!");
inline const QString kStocktakeBatchIssued = QStringLiteral("盘盈的批次已有出库,不能恢复盘点记帐!");
// A line whose book quantity no longer matches the stock on hand at posting:
// "物料<code>的账面数量已发生变化,请刷新账面数量后再记帐!".
QString stocktakeBookChangedMessage(const QString &material);

// The state a stored stocktake is in, decided by its columns: posted while
// ChalkitupMan is not empty, activated while actstate is 1, saved otherwise.
enum class StocktakeState { Saved, Activated, Posted };

// One line of a stocktake: a material in one storage area and batch of the
// stocktake's warehouse, its book and counted quantities, prices, the
// difference amounts (signed: negative on a loss line) and the cause. The
// names are shown only, never stored.
struct StocktakeLine {
    QString material;
    QString area;  // '' = none
    QString batch; // '' = none
    Decimal bookQuantity;    // AccQuan ("007")
    Decimal countedQuantity; // QuanInve ("008")
    Decimal planPrice;       // "010"
    Decimal price;           // "011"
    Decimal planMoney;       // "012"
    Decimal money;           // "013" (EMoney)
    QString cause;           // "014"
    // Shown with the line.
    QString materialName, model, unit, areaName;
    bool batchManaged = false; // ispcgl
    QDate invalidDate;
    // The key of the first number cell whose text no store can write
    // exactly; '' when every one was read. The save refuses such a line.
    QString unreadNumber;

    Decimal difference() const { return countedQuantity - bookQuantity; }
};

struct StocktakeDraft {
    long long id = 0;      // 0: not saved yet
    long long rowVer = -1; // as loaded; -1: none (a stored one is then refused as changed)
    QString number;
    QDate date;
    QString warehouse;
    QString dept, inClass, outClass, person;
    QString remark;
    // As loaded.
    QString maker, poster; // poster: ChalkitupMan, '' = not posted
    bool activated = false;
    long long gainId = 0; // InMainId; 0 = none
    long long lossId = 0; // OutMainId; 0 = none
    bool warehouseFrozen = false; // the warehouse's freezeflag
    QString warehouseName, priceMode;
    bool warehouseAreas = false; // ishqgl
    QVector<StocktakeLine> lines;

    StocktakeState state() const
    {
        if (!poster.trimmed().isEmpty())
            return StocktakeState::Posted;
        return activated ? StocktakeState::Activated : StocktakeState::Saved;
    }
    // The rows the fields and cells keep as their checks confirmed them in
    // the window, confirmed again inside the save's transaction.
    KeptRows kept;
    // The figures typed into the lines as the window's columns take them,
    // judged again by the save.
    TypedLineFigures typedFigures;
};

// Whether an activated stocktake's activation still holds: under KF_Forbid 1
// only while its warehouse is frozen (another stocktake's posting, undo or
// delete may have lifted the freeze), otherwise always.
bool stocktakeActivationHolds(const StocktakeDraft &d, const std::array<int, 8> &stockOptions);

// Saving, loading, deleting, activating, posting and undoing stocktakes
// (Kf_InventoryMain, Kf_InventorySub). Every writing action is one
// transaction that locks the stocktake's header, re-reads its state there and
// decides by it (or by a conditional update's row count); posting and undo
// write the gain ("1203", "盘盈入库") and loss ("1206", "盘亏出库") documents
// through StockPosting, under the locks of the stock places, the materials
// and the batch sources, each table's change in one statement. Every action
// refuses, under the share locks a close waits for, a closed stock period
// (or one its warehouse closed): the stocktake's own, the one a save dates
// it into, the one a posting posts into and the one an undo takes back from.
// Nothing is shown from here except the right check's and the period
// check's own messages.
class StocktakeStore {
public:
    StocktakeStore(Connection &conn, WarehouseContext ctx);

    // The business date posting dates its documents with and the
    // accounting year whose first open stock period must hold it; the
    // session's when not set.
    void setBusinessDate(const QDate &date) { businessDate_ = date; }
    void setAccountingYear(int year) { accYear_ = year; }

    // The stored stocktake with its lines in line order; none when it is gone.
    std::optional<StocktakeDraft> load(long long id);

    // Book stock of `warehouse` from KF_V_NowQuan, one line per stock row in
    // key order: the whole warehouse, or the stock rows of `materials` only.
    QVector<StocktakeLine> bookStock(const QString &warehouse);
    QVector<StocktakeLine> bookStock(const QString &warehouse, const QStringList &materials);
    // The stock on hand of one place; 0 when there is no stock row.
    Decimal bookQuantity(const QString &warehouse, const QString &area, const QString &batch,
                         const QString &material);
    // Every line's book quantity read again in one statement, 0 where the
    // stock row is gone or holds nothing; the differences and planned money
    // follow.
    void refreshBookQuantities(const QString &warehouse, QVector<StocktakeLine> &lines);

    // The checks before the transaction, in the order the operator is told:
    // a warehouse, an open period (year and period receive it), a remark its
    // column holds, at least one line.
    BillOutcome checkBeforeSave(const StocktakeDraft &draft, int &year, int &period);
    // Then, in the transaction once the stored stocktake and the cells the
    // operator entered have passed, the lines' places (the areas they name
    // read under its locks) and duplicate lines.
    BillOutcome checkLines(const StocktakeDraft &draft);
    // The checks, then the save: a new stocktake takes its number and id, an
    // edited one keeps both; its lines are written anew, its state columns
    // untouched; a posted one is refused under the lock. On success the draft
    // holds its id, number and row version and the message is
    // "单据存盘完毕! 单据号:" with the number.
    BillOutcome save(StocktakeDraft &draft);

    // Whether the stocktake may be edited or deleted (the window's early
    // check): "该单据已记帐,不能修改或删除!" when posted; done when gone.
    BillOutcome editable(long long id);
    // Deletes an unposted stocktake with its lines and lifts the freeze of
    // its warehouse when no other activated unposted stocktake holds it; a
    // posted one is refused with `postedMessage`. A stocktake gone already
    // is done.
    BillOutcome remove(long long id, const QString &postedMessage = kStocktakePostedMessage);

    // Marks the stocktake activated and, under KF_Forbid 1, freezes its
    // warehouse, in one transaction. A posted one is refused.
    BillOutcome activate(long long id);
    // Posts an activated, unposted stocktake: a conditional update first;
    // each line's book quantity compared with the stock on hand under the
    // locks (a changed one refused, naming the material); the gain and loss
    // documents written and posted; the stocktake linked to them; the freeze
    // lifted as remove() lifts it. "记帐成功!" on success.
    BillOutcome post(long long id);
    // Undoes a posting: refused when either generated document is closed or
    // costed, or a gained batch has been issued from (an audited one goes
    // as it is); the documents'
    // postings reversed from their stored lines and the documents deleted;
    // the stocktake back to saved. "恢复记帐成功!" on success.
    BillOutcome undo(long long id);

private:
    Connection &conn_;
    WarehouseContext ctx_;
    QDate businessDate() const;
    int accountingYear() const;
    QString poster() const;

    QDate businessDate_;
    int accYear_ = 0;
};

} // namespace ly
