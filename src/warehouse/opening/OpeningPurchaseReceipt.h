#pragma once
#include "core/BillOutcome.h"
#include "warehouse/stock-in/StockInStore.h"

#include <optional>

namespace ly {

class Connection;

inline const QString kOpeningReceiptBillCode = QStringLiteral("1211");
inline const QString kRightOpeningReceiptEdit = QStringLiteral("Kf_StartStockIn_edit");
inline const QString kRightOpeningReceiptCheck = QStringLiteral("Kf_StartStockIn_check");
inline const QString kRightOpeningReceiptList = QStringLiteral("Kf_StartStockInList");

inline const QString kOpeningReceiptVanished = QStringLiteral("此期初采购入库单已被其他用户删除!");
// Once the warehouse initialisation is complete the opening data stays as it
// was taken into stock.
inline const QString kOpeningEntryClosedMessage =
    QStringLiteral("系统已经完成初始化操作,不允许进行期初数据录入操作!");

// An opening purchase receipt has the purchase receipt's header and lines;
// its lines keep the notice line they were copied from, which it never posts to.
using OpeningReceiptDraft = StockInDraft;
using OpeningReceiptLine = StockInLine;

// The opening purchase receipts (bill code "1211" in Gy_InOutMain and
// Gy_InoutSub): goods received before the account set started and not yet
// invoiced, kept so that settlement can match them against purchase
// invoices. They move nothing: no stock, no NowStorage, no batch register
// row, no received quantity of their notice. Each writing action is one
// transaction that first share-locks the warehouse initialisation flag (so
// that the completion waits for the saves under way, or they for it) and
// refuses once it is set, then locks the receipt's header and checks its
// state there; the header changes by conditional statements whose row
// counts decide. A save sends the same statements for many lines as for few.
// Audit and unaudit stay open after the completion, so that an opening
// receipt can still be settled (and its audit taken back while unsettled).
class OpeningPurchaseReceiptStore {
public:
    OpeningPurchaseReceiptStore(Connection &conn, WarehouseContext ctx);

    std::optional<OpeningReceiptDraft> load(long long id);

    // The notice number field's check: the id of the audited notice of the
    // receipt's colour numbered `number`; for a new receipt only one not yet
    // received in full.
    std::optional<long long> findNotice(const QString &number, bool red, bool newReceipt);

    // Replaces the draft's warehouse, supplier, transport and lines by the
    // notice's: the lines are emptied first, then one line per notice line
    // with something still to receive, that quantity in stock units as due
    // and received, at plan price for a warehouse priced by plan. A material
    // without a usable purchase factor refuses the copy, named.
    BillOutcome fillFromNotice(long long noticeId, OpeningReceiptDraft &draft);

    // The checks before the transaction, in the order the operator is told
    // (the lines' follow in it, after the stored receipt and the cells the
    // operator entered, the areas they name read under its locks);
    // `year` and `period` receive the calendar's opening period (0 without one).
    BillOutcome checkBeforeSave(const OpeningReceiptDraft &draft, int &year, int &period);
    // The checks, then the save. On success the draft holds its id, number
    // and row version and the message is "单据存盘完毕! 单据号:" with the number.
    BillOutcome save(OpeningReceiptDraft &draft);

    // Whether the receipt may be edited or deleted (no lock: the window's
    // early check); the guard's message when not.
    BillOutcome editable(long long id);
    BillOutcome remove(long long id);
    BillOutcome audit(long long id);
    // Refused while a settlement links the receipt, read under its header's lock.
    BillOutcome unaudit(long long id);

private:
    BillOutcome checkLines(const OpeningReceiptDraft &draft);
    BillOutcome refuseAfterInitialisation();
    BillOutcome guardStored(long long id, long long rowVer);
    BillOutcome refuseSettled(long long id);
    void openingPeriod(int &year, int &period);
    BillOutcome writeHeader(OpeningReceiptDraft &draft, int year, int period);
    void writeLines(const OpeningReceiptDraft &draft, int &lineNo);

    Connection &conn_;
    WarehouseContext ctx_;
};

} // namespace ly
