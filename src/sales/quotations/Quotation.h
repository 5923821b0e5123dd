#pragma once
#include "core/KeptRows.h"
#include "sales/orders/SalesOrder.h"

#include <array>

namespace ly {

// The quotation (bill code "1410") as its window holds it: header fields by
// index with a shown text and a kept code, the four flags of the header, and
// the lines by grid column code, all as text. The quotation's rules, store and
// print work on these values; the window copies its fields and rows into them
// and back. Who works on it is a SalesOrderContext (operator, business date,
// department, digits), shared with the sales order.

inline const QString kQuotationBillCode = QStringLiteral("1410");
inline const QString kRightQuotationEdit = QStringLiteral("Xs_Q_QuotationEdit");
inline const QString kRightQuotationCheck = QStringLiteral("Xs_Q_QuotationCheck");
inline const QString kRightQuotationClose = QStringLiteral("Xs_Q_QuotationClose");
inline const QString kRightQuotationListEdit = QStringLiteral("Xs_Q_QuotationListEdit");

inline const QString kQuotationVanishedMessage = QStringLiteral("该单据可能被其他用户删除!");
inline const QString kQuotationAuditedEditMessage = QStringLiteral("该单据已审核确认,不能修改或删除!");
inline const QString kQuotationRateMessage = QStringLiteral("汇率必须大于零!");
inline const QString kPrepareBeforeQuotation = QStringLiteral("预发货日期必须大于等于报价单日期!");

// The close causes, in the order the close dialog offers them.
inline const QStringList kQuotationCloseCauses = {QStringLiteral("转订单"), QStringLiteral("转合同"),
                                                  QStringLiteral("作废")};

enum QuotationField {
    QFieldCode = 0,
    QFieldDate = 1,
    QFieldCustomer = 2,     // code: CusCode
    QFieldSellType = 3,     // code: SellTypeCode
    QFieldDepartment = 4,   // code: DeptCode
    QFieldSalesperson = 5,  // code: PersonCode
    QFieldCurrency = 6,     // code: ForeignCurrCode
    QFieldExchangeRate = 7, // code: the conversion flag "1" or "0"
    QFieldConsignAddress = 8,
    QFieldPayment = 9,      // code: PayCode
    QFieldTransferWay = 10, // code: TransferWayCode
    QFieldContact = 11,
    QFieldContactType = 12,
    QFieldRemark = 13,
    QFieldMaker = 14,
    QFieldChecker = 15,
    QFieldCloser = 16,
    QuotationFieldCount = 17
};

// The four flags of the header, stored on every line.
enum QuotationFlag { FlagChangqi = 0, FlagHaiwai = 1, FlagJiliao = 2, FlagCdown = 3 };

struct QuotationHeader {
    std::array<QString, QuotationFieldCount> text{};
    std::array<QString, QuotationFieldCount> code{};
    std::array<bool, 4> flags{};

    QString fieldText(int index) const;
    QString fieldCode(int index) const;
    void setField(int index, const QString &text, const QString &code = {});
    // A currency is chosen (the shown text of the currency field is not empty).
    bool hasCurrency() const { return !text[QFieldCurrency].trimmed().isEmpty(); }
};

// Grid column codes of a quotation line, "001" to "020".
const QStringList &quotationColumnCodes();

struct QuotationLine {
    std::array<QString, 20> cells{};

    // The cell of a column code; "" (and false) for a code the line has not.
    QString cell(QStringView code) const;
    bool setCell(QStringView code, const QString &text);
};

struct QuotationDraft {
    long long id = 0;      // record id; 0 for a quotation not saved yet
    long long rowVersion = -1; // as loaded (db/RowVersion.h); -1 for none
    QuotationHeader header;
    QVector<QuotationLine> lines;
    // The rows the fields and cells keep as their checks confirmed them in
    // the window, confirmed again inside the save's transaction.
    KeptRows kept;
};

} // namespace ly
