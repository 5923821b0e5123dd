#pragma once
#include "core/KeptRows.h"
#include "sales/BillTexts.h"
#include "sales/orders/SalesOrder.h"

#include <array>

namespace ly {

// The sales contract (bill code "1411") as its window holds it: header fields
// by index with a shown text and a kept code, and the lines by grid column
// code, all as text. The contract's rules and store work on these values; the
// window copies its fields and rows into them and back. Who works on it is a
// SalesOrderContext (operator, business date, digits), shared with the sales
// order and the quotation.

inline const QString kContractBillCode = QStringLiteral("1411");
inline const QString kRightContractEdit = QStringLiteral("Xs_C_ContractEdit");
inline const QString kRightContractCheck = QStringLiteral("Xs_C_ContractCheck");
inline const QString kRightContractClose = QStringLiteral("Xs_C_ContractClose");
inline const QString kRightContractListEdit = QStringLiteral("Xs_C_ContractListEdit");
inline const QString kRightContractTypeEdit = QStringLiteral("Xs_B_ContractTypeedit");

inline const QString kContractVanishedMessage = QStringLiteral("该单据可能被其他用户删除!");
inline const QString kContractAuditedEditMessage = QStringLiteral("该单据已审核确认,不能修改或删除!");
inline const QString kContractHasOrderMessage = QStringLiteral("该合同已产生订单,不允许弃审!");
inline const QString kContractSaveFailed = QStringLiteral("存盘过程中出现未知错误，程序自动恢复保存前状态!");
inline const QString kContractDeleteFailed = QStringLiteral("单据删除过程中出现未知错误，程序自动恢复保存前状态!");
inline const QString kContractDeleteQuestion = QStringLiteral("请确认是否删除当前单据?");
inline const QString kPrepareBeforeContract = QStringLiteral("预发货日期必须大于等于合同日期!");
inline const QString kFinishBeforeContract = QStringLiteral("合同到期日不能小于合同日期!");
inline const QString kContractRateMessage = QStringLiteral("汇率必须大于零!");
inline const QString kContractCurrencyMessage = QStringLiteral("币种不能为空!");
inline const QString kContractTaxRateMessage = QStringLiteral("税率不能为-100%!");
inline const QString kDuplicateWareMessage = QStringLiteral("不能重复录入货物编码!");
inline const QString kQuotationMissingMessage = QStringLiteral("此报价单号不存在!");
inline const QString kQuotationNotOpenMessage = QStringLiteral("此报价单已经被关闭或未被审核!");

enum ContractField {
    CFieldCode = 0,
    CFieldDate = 1,
    CFieldQuotation = 2,    // code: the quotation's record id
    CFieldCustomer = 3,     // code: CusCode
    CFieldSellType = 4,     // code: SellTypeCode
    CFieldDepartment = 5,   // code: DeptCode
    CFieldSalesperson = 6,  // code: PersonCode
    CFieldCurrency = 7,     // code: ForeignCurrCode
    CFieldExchangeRate = 8, // code: the conversion flag "1" or "0"
    CFieldType = 9,         // code: ContractTypeCode
    CFieldBuyerSigner = 10,
    CFieldSellerSigner = 11,
    CFieldSignAddress = 12,
    CFieldConsignAddress = 13,
    CFieldPayment = 14,     // code: PayCode
    CFieldTransferWay = 15, // code: TransferWayCode
    CFieldErnest = 16,      // deposit
    CFieldFinishDate = 17,
    CFieldRemark = 18,
    CFieldMaker = 19,
    CFieldChecker = 20,
    CFieldCloser = 21,
    ContractFieldCount = 22
};

struct ContractHeader : BillHeaderTexts<ContractFieldCount> {
    // A currency is chosen (the shown text of the currency field is not empty).
    bool hasCurrency() const { return !text[CFieldCurrency].trimmed().isEmpty(); }
};

// Grid column codes of a contract line, "001" to "013": 001 material code,
// 002 name, 003 model, 004 sales unit, 005 quantity, 006 price with tax,
// 007 tax, 008 tax rate (a fraction), 009 amount with tax, 010 price without
// tax, 011 amount without tax, 012 planned delivery date, 013 remark.
const QStringList &contractColumnCodes();

using ContractLine = BillLineCells<13>;

// The lines are the grid's marked rows from the first data row down to the
// first unmarked one; line n (from 1) is the n-th of them.
struct ContractDraft {
    long long id = 0;          // record id; 0 for a contract not saved yet
    long long rowVersion = -1; // as loaded (db/RowVersion.h); -1 for none
    ContractHeader header;
    QVector<ContractLine> lines;
    // The rows the fields and cells keep as their checks confirmed them in
    // the window, confirmed again inside the save's transaction.
    KeptRows kept;
};

} // namespace ly
