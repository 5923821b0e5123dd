#pragma once
#include "core/BillOutcome.h"
#include "core/KeptRows.h"
#include "db/Decimal.h"
#include "warehouse/posting/WarehouseDocumentState.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

namespace ly {

class Connection;
class StockPosting;

inline const QString kOpeningStockBillCode = QStringLiteral("1213");
inline const QString kOpeningStockRight = QStringLiteral("Kf_StartInput_edit");

inline const QString kOpeningStockPostedMessage = QStringLiteral("该期初单据已记帐,不能修改或删除!");
inline const QString kOpeningStockVanishedMessage = QStringLiteral("此期初单据已被其他用户删除!");
inline const QString kOpeningStockInitDoneMessage =
    QStringLiteral("系统已经完成初始化操作,不允许进行期初数据录入操作!");
inline const QString kOpeningStockWarehouseClosedMessage =
    QStringLiteral("该仓库期初数据已经结帐,不允许进行期初数据录入操作!");
inline const QString kOpeningStockBatchIssuedMessage = QStringLiteral("该期初单据的批次已有出库,不能修改或删除!");
inline const QString kOpeningStockNegativeMessage = QStringLiteral("期初数量不能为负数!");
inline const QString kOpeningStockDeleteFailed =
    QStringLiteral("单据删除过程中出现未知错误,程序自动恢复保存前状态!");

// Header field indexes of the opening stock window, where a refusal sends
// the focus.
enum OpeningStockField {
    OpeningNumberField = 0,
    OpeningWarehouseField = 1,
    OpeningSupplierField = 2,
    OpeningDeptField = 3,
    OpeningPersonField = 4,
    OpeningPostedField = 5,
};

// One opening line: what the warehouse holds of a material in one storage
// area and batch ('' = none) when the company goes live.
struct OpeningStockLine {
    QString material;
    QString area;
    QString batch;
    Decimal quantity;
    Decimal price;
    Decimal money;
    QDate invalidDate;
    Decimal issued; // IssueQuan as stored (what batch issues drew out of it)
    // Shown only (the view's names and flags).
    QString materialName, model, unit, areaName;
    bool batchManaged = false, shelfLife = false;
    // The key of the first number cell whose text is no number ('' = none).
    QString unreadNumber;
};

struct OpeningStockDraft {
    long long id = 0;      // 0: not saved yet
    long long rowVer = -1; // as loaded; -1: none (a stored one is then refused as changed)
    QString number;
    QDate date; // the date the opening stock counts from; null: the business date
    QString warehouse, supplier, dept, person;
    QString posted; // ChalkitupMan as loaded
    QString maker;
    // Names as loaded.
    QString whName, supplierName, deptName, personName;
    bool warehouseAreas = false;
    QVector<OpeningStockLine> lines;
    // The rows the fields and cells keep as their checks confirmed them in
    // the window, confirmed again inside the save's transaction.
    KeptRows kept;
    // The figures typed into the lines as the window's columns take them,
    // judged again by the save.
    TypedLineFigures typedFigures;
};

// Whether the opening of `warehouse` is closed (Gy_WareHouse.EndDealFlagWh
// non-zero): an unknown warehouse counts as open. No lock; a state action
// locks the warehouse row itself (lockOpeningWarehouse) and asks again.
bool warehouseOpeningClosed(Connection &conn, const QString &warehouse);
// Locks the KFInit row and then the warehouse row, in that order, inside the
// caller's transaction, and tells why the warehouse takes no opening entries
// any more: the initialisation is complete, or its opening is closed.
// Anything that closes a warehouse or completes the initialisation takes the
// same locks in the same order, so an opening save and a close never pass
// each other.
BillOutcome lockOpeningWarehouse(Connection &conn, const QString &warehouse);

// Saving and deleting opening stock bills (Kf_StartMain, Kf_StartSub and
// their KF_Batch rows with isqc 0). Nothing here moves stock: the opening
// lines reach stock on hand when the initialisation is completed. Their
// batch lines are their batches' oldest sources whenever they were entered:
// a save spreads those batches again on what their documents draw. Every
// writing action is one transaction: KFInit and the warehouse locked and
// checked, the bill's header locked and re-read (vanished, posted, row
// version), its stored batch lines checked for issues, then the lines
// written set-based and checked where they stand against the materials and
// areas; the number and id of a new bill taken inside.
class OpeningStockStore {
public:
    OpeningStockStore(Connection &conn, WarehouseContext ctx);

    std::optional<OpeningStockDraft> load(long long id);
    // The number a new bill would get now (takes nothing).
    QString previewNumber();

    // The window's early check of an edit or delete ("该期初单据已记帐,不能修改或删除!").
    BillOutcome editable(long long id);
    // The checks of the lines before the transaction (the store checks them
    // again from the materials read inside it).
    BillOutcome checkLines(const OpeningStockDraft &draft);
    // On success the draft holds its id, number and row version and the
    // message is "单据存盘完毕! 单据号:" with the number; its lines are as
    // typed (load shows what was kept of them).
    BillOutcome save(OpeningStockDraft &draft);
    BillOutcome remove(long long id);

private:
    struct Stored;
    void readStored(long long id, Stored &stored);
    static BillOutcome judgeStored(const Stored &stored, long long rowVer);
    BillOutcome recheckLines(long long id, const OpeningStockDraft &draft, bool areasManaged);
    void writeHeader(OpeningStockDraft &draft);
    void writeLines(const OpeningStockDraft &draft, bool areasManaged);
    BillOutcome writeLinesOfKnownMaterials(const OpeningStockDraft &draft, bool areasManaged);
    void registerBatches(long long id, const QString &warehouse);
    void lockBatches(StockPosting &batches, const OpeningStockDraft &draft);
    void spreadBatches(StockPosting &batches, long long id, const QString &warehouse);
    void deleteLines(long long id);

    Connection &conn_;
    WarehouseContext ctx_;
    int lineNo_ = 0; // the line being written, for a refusal of its values
};

} // namespace ly
