#pragma once
#include "core/DocumentContext.h"
#include "core/KeptRows.h"
#include "purchasing/PurchaseStoreParts.h"
#include "core/BillOutcome.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

namespace ly {

// The request for quotation (bill code "1103") as its window holds it: header
// fields by index with a shown text and a kept code, and the lines by grid
// column code, all as text. Its rules and store work on these values; the
// window copies its fields and rows into them and back.

inline const QString kAskPriceBillCode = QStringLiteral("1103");
inline const QString kRightAskPriceEdit = QStringLiteral("Cg_xjlr_edit");

inline const QString kAskPriceMaterialMissing = QStringLiteral("此物料编码不存在或不具备采购属性!");
inline const QString kAskPriceVanished = QStringLiteral("此采购询价单已被其他用户删除!");
inline const QString kAskPriceNumberMessage = QStringLiteral("请输入数字!");
inline const QString kAskPriceDateBeforeBusiness = QStringLiteral("询价日期不能小于系统日期!");
inline const QString kAskPriceGiveBeforeAsk = QStringLiteral("交货日期不能小于询价日期!");
inline const QString kAskPriceValidBeforeAsk = QStringLiteral("报价有效期不能小于询价日期!");
inline const QString &kAskPriceSaveFailed = kPurchaseSaveFailed;
inline const QString &kAskPriceDeleteFailed = kPurchaseDeleteFailed;

enum AskPriceField {
    AFieldDate = 0,
    AFieldNumber = 1,
    AFieldSupplier = 2,    // code: SupplierCode
    AFieldDepartment = 3,  // code: DeptCode
    AFieldPerson = 4,      // code: PersonCode
    AFieldPayment = 5,     // code: PayCode
    AFieldTransferWay = 6, // code: TransferWayCode
    AFieldAddress = 7,
    AFieldRemark = 8,
    AFieldMaker = 9,
    AFieldContact = 10,    // checked and looked up with the supplier of field 2
    AFieldCurrency = 11,
    AskPriceFieldCount = 12
};

struct AskPriceHeader {
    std::array<QString, AskPriceFieldCount> text{};
    std::array<QString, AskPriceFieldCount> code{};

    QString fieldText(int index) const;
    QString fieldCode(int index) const;
    void setField(int index, const QString &text, const QString &code = {});
    // The request date as a calendar date (a time of day after it ignored);
    // invalid when the field holds no date.
    QDate date() const;
};

// Grid column codes of a request line, "001" to "015".
const QStringList &askPriceColumnCodes();

struct AskPriceLine {
    std::array<QString, 15> cells{};

    QString cell(QStringView code) const;
    bool setCell(QStringView code, const QString &text);
};

struct AskPriceDraft {
    long long id = 0;          // record id; 0 for a request not saved yet
    long long rowVersion = -1; // as loaded; -1 for none
    AskPriceHeader header;
    QVector<AskPriceLine> lines;
    // The rows the fields and cells keep as their checks confirmed them in
    // the window, confirmed again inside the save's transaction.
    KeptRows kept;
};

// Who saves, and with which digits.
struct AskPriceContext : DocumentContext {
    static AskPriceContext fromSession();
};

} // namespace ly
