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

// The material receipt shares its tables and its bill code with the costing
// receipts a settlement writes; what tells them apart is the invoice it names
// (InvoiceID) and the settlement bill that made it (BanlanceId).
inline const QString kMaterialReceiptBillCode = QStringLiteral("1212");

inline const QString kMaterialReceiptRightEdit = QStringLiteral("Kf_MaterialIn_edit");
inline const QString kMaterialReceiptRightCheck = QStringLiteral("Kf_MaterialIn_check");
inline const QString kMaterialReceiptRightList = QStringLiteral("Kf_MaterialInList");

inline const QString kMaterialReceiptSaveFailed = QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!");
inline const QString kMaterialReceiptDeleteFailed =
    QStringLiteral("单据删除过程中出现未知错误,程序自动恢复保存前状态!");
inline const QString kMaterialReceiptNoLines = QStringLiteral("单据分录行数不能为零!");
inline const QString kMaterialReceiptVanished = QStringLiteral("此材料入库单已被其他用户删除!");
inline const QString kMaterialReceiptAuditedOrPosted = QStringLiteral("该单据已审核或记帐,不能修改或删除!");
inline const QString kMaterialReceiptFromSettlement = QStringLiteral("该单据由结算单生成,不能修改或删除!");
inline const QString kMaterialReceiptPostedNoUnaudit = QStringLiteral("该单据已记帐,不能弃审!");
inline const QString kMaterialReceiptAlreadyAudited = QStringLiteral("该单据已审核确认,不能再审核!");
inline const QString kMaterialReceiptNotAudited = QStringLiteral("该单据尚未审核,不能弃审!");
inline const QString kMaterialReceiptInvoiceTaken = QStringLiteral("此发票已生成材料入库单,不能重复入库!");
inline const QString kMaterialReceiptInvoiceNotOpen = QStringLiteral("此发票未审核或已结算,不能生成材料入库单!");
inline const QString kMaterialReceiptNoInvoiceLines = QStringLiteral("此材料不属于本仓库!");
inline const QString kMaterialReceiptCopiedNoNewLine = QStringLiteral("此单据为复制单据，不能再增加分录!");

// A line of a "1212" receipt as typed (the settlement's costing receipts
// too): the numbers are the cells' texts (blank = 0), which the stores read
// exactly or refuse.
struct MaterialReceiptLine {
    QString material;
    QString quantity, price, money, planPrice = {}, planMoney = {};
    QString name = {}, model = {}, unit = {}; // shown only; the store writes the code
};

// The numbers of a line as they are written.
struct MaterialReceiptNumbers {
    Decimal quantity, price, money, planPrice, planMoney;
};

// The cells of a receipt line's plan money and money ("008", "009"): amounts
// of the account set's amount digits, as their columns keep them, though
// the grid's layout rows type them as prices. The windows' cells and the
// store judge them so alike.
inline const QStringList &materialReceiptMoneyCells()
{
    static const QStringList cells{QStringLiteral("008"), QStringLiteral("009")};
    return cells;
}

// The digits a receipt's typed numbers may have: the account set's as the
// login loaded them, or by default what the columns hold (widths of 0: no
// bound of integer digits but the columns').
struct MaterialReceiptDigits {
    int quantity = 6;
    int price = 8;
    int amount = 4;
    int quantityWidth = 0; // decimal point included
    int priceWidth = 0;
    int amountWidth = 0;
};

// The typed numbers of every line, read exactly and stored as typed, or the
// refusal at the first cell that holds none (its caption + "必须为数字!", at
// its line and column) or holds a figure its cell would not take
// (typedFigureTaken: the quantity by the quantity digits, the prices by the
// price digits, the money cells by the amount digits), never rounded.
BillOutcome readMaterialReceiptLines(const QVector<MaterialReceiptLine> &lines, const MaterialReceiptDigits &digits,
                                     QVector<MaterialReceiptNumbers> &read);

// The accounting year and period of a receipt's date (of the date's own
// year, as every warehouse document finds it), refused at the header field
// `dateField` when the calendar has none ("所选年度不正确!") or stock is
// closed for it, and at `warehouseField` when the warehouse closed that
// period of its own. Inside the save's transaction: the calendar row and the
// warehouse row are share-locked, so that a close waits for the save under
// way or the save for the close.
BillOutcome checkMaterialReceiptPeriod(Connection &conn, const QDate &date, const QString &warehouse, int dateField,
                                       int warehouseField, int &year, int &period);

// A material receipt as the window holds it: codes, not names. The invoice
// is named by its id and number together; a blank number names none.
struct MaterialReceiptDraft {
    long long id = 0;   // 0: a new receipt; set by a new save
    QString number;     // set by a new save; an edit keeps the stored one
    // The header's RowVer as loaded (db/RowVersion.h), which an edit is held to;
    // -1: never read (the edit then only locks). A save sets what it left.
    long long rowVersion = -1;
    long long invoiceId = 0;
    QString invoiceNum;
    QDate date;
    QString warehouse, supplier, inoutClass, department, person, remark;
    QString maker, checker, posted; // as loaded
    bool planColumnsShown = false;  // hidden: the lines carry no plan values
    QVector<MaterialReceiptLine> lines;
    // The rows the fields and cells keep as their checks confirmed them in
    // the window, confirmed again inside the save's transaction.
    KeptRows kept;
};

// One line of a purchase invoice, as the copy puts it into the grid.
struct MaterialReceiptInvoiceLine {
    QString material, name, model, unit;
    Decimal quantity, planPrice, money;
};

struct MaterialReceiptCopy {
    long long invoiceId = 0;
    QString invoiceNum;
    QString supplierCode, supplierName;
    QVector<MaterialReceiptInvoiceLine> lines;
};

// Loading, copying, saving, deleting, auditing and unauditing material
// receipts (Gy_InOutMain / Gy_InoutSub, bill code "1212" with an invoice or
// none; one a settlement made is loaded, never changed, audited or
// unaudited). Nothing here moves stock.
//
// Each writing action is one transaction that locks the receipt's header,
// reads its state again and checks it there (gone, made by a settlement,
// audited or posted; an edit then holds it to the version it loaded, so that a
// receipt another user saved since is refused, not overwritten), then the
// purchase invoice its stored header names (an edit never takes the invoice
// from the screen). One invoice gives at most
// one material receipt: a save under the invoice's row lock refuses an
// invoice another "1212" names, and stamps BanlanceDate, BanlanPeriod and
// BanlanKjYear with the receipt's date, period and year; a delete clears the
// stamp of the invoice its stored header names when no other receipt names
// it. Audit and unaudit are one conditional update each. Every action also
// refuses, under those locks, a stored receipt whose stock period is closed
// (for stock or by its warehouse); a save guards the new date's too.
class MaterialReceiptStore {
public:
    MaterialReceiptStore(Connection &conn, WarehouseContext ctx, MaterialReceiptDigits digits = {});

    // The stored receipt with its lines and the names of their materials
    // (one a settlement made included: edit and delete refuse it); none when
    // there is no such receipt.
    std::optional<MaterialReceiptDraft> load(long long id);

    // The lines and the supplier of the invoice `invoiceId` numbered
    // `invoiceNum`, for a new receipt: refused when the invoice is not
    // audited, is settled or stamped, or another receipt names it, and with
    // "此材料不属于本仓库!" when it has no line.
    BillOutcome copyFromInvoice(long long invoiceId, const QString &invoiceNum, MaterialReceiptCopy &copy);

    // The next number a new receipt would take, reserving nothing.
    QString previewNumber(const QDate &date = QDate::currentDate());

    // The checks, then the save in one transaction. On success the draft
    // holds its id, number and row version and the message is "单据存盘完毕!
    // 单据号:" with the number.
    BillOutcome save(MaterialReceiptDraft &draft);

    // The window's early guard before edit and delete (every writing action
    // checks again under the lock). A receipt that is gone is told so.
    BillOutcome checkEditable(long long id);
    BillOutcome remove(long long id);
    BillOutcome audit(long long id);
    // A posted receipt is refused ("该单据已记帐,不能弃审!").
    BillOutcome unaudit(long long id);

private:
    // The invoice's row as locked, and whether another receipt or a
    // settlement names it.
    struct InvoiceRows {
        bool found = false;
        QString number; // trimmed
        bool audited = false, stamped = false, takenByOther = false, inSettlement = false;
    };
    BillOutcome lockInvoice(long long invoiceId, const QString &invoiceNum, long long receiptId, bool stampAllowed);
    InvoiceRows readInvoice(long long invoiceId, long long receiptId);
    static BillOutcome invoiceVerdict(const InvoiceRows &r, const QString &invoiceNum, bool stampAllowed);

    Connection &conn_;
    WarehouseContext ctx_;
    MaterialReceiptDigits digits_;
};

} // namespace ly
