#pragma once
#include "core/DocumentFailure.h"
#include "core/KeptRows.h"
#include "core/OperatorDept.h"
#include "core/BillOutcome.h"
#include "core/DocumentContext.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace ly {

class Connection;
class RecordSet;

// The sales order (bill code "1401") as its window holds it: header fields by
// index with a shown text and a hidden value, grid lines by column code, all
// as text, exactly what the operator sees. The classes of this folder check,
// compute, store and print orders from these values; the window copies its
// fields and grid rows into them and back.

inline const QString kSalesOrderBillCode = QStringLiteral("1401");
inline const QString kRightOrderEdit = QStringLiteral("Xs_O_OrderBillEdit");
inline const QString kRightOrderCheck = QStringLiteral("Xs_O_OrderBillCheck");
inline const QString kRightOrderClose = QStringLiteral("Xs_O_OrderBillClose");
inline const QString kRightOrderListEdit = QStringLiteral("Xs_O_OrderlistEdit");

// Messages shared by the order's actions.
inline const QString kOrderVanishedMessage = QStringLiteral("该单据可能被其他用户删除!");
inline const QString kOrderAuditedEditMessage = QStringLiteral("该单据已审核确认,不能修改或删除!");
inline const QString kZeroRateMessage = QStringLiteral("汇率不能为零!");
inline const QString &kTryAgainMessage = kDocumentBusyMessage;

// Header field indexes of the sales order.
enum SalesOrderField {
    FieldOrderCode = 0,
    FieldOrderDate = 1,
    FieldQuotation = 2,   // hidden: quotation record id
    FieldContract = 3,    // hidden: contract record id
    FieldCustomer = 4,    // hidden: customer code
    FieldSellType = 5,
    FieldDepartment = 6,
    FieldSalesperson = 7,
    FieldCurrency = 8,
    FieldExchangeRate = 9, // hidden: conversion flag "1" or "0"
    FieldBuyerSigner = 10,
    FieldSellerSigner = 11,
    FieldSignAddress = 12,
    FieldConsignAddress = 13,
    FieldPayment = 14,
    FieldTransferWay = 15,
    FieldErnest = 16,
    FieldRemark = 17,
    FieldMaker = 18,
    FieldChecker = 19,
    FieldCloser = 20,
    FieldBuyer = 21,
    FieldBillTo = 22,
    FieldShipTo = 23,
    FieldMarginUsd = 24,
    FieldMarginRmb = 25,
    FieldContact = 26,
    FieldCustomerOrder = 27,
    FieldCollection = 28,
    FieldContact2 = 29,
    SalesOrderFieldCount = 30
};

struct SalesOrderHeader {
    // Shown text of each header field, and the hidden value of those that keep one.
    QString OrderCode;        // 0
    QString OrderDate;        // 1, "yyyy-mm-dd"
    QString QuotationCode;    // 2
    QString QuotationMainId;
    QString ContractCode;     // 3
    QString ContractMainId;
    QString CusName;          // 4
    QString CusCode;
    QString SellTypeName;     // 5
    QString SellTypeCode;
    QString DeptName;         // 6
    QString DeptCode;
    QString PersonName;       // 7
    QString PersonCode;
    QString ForeignCurrName;  // 8
    QString ForeignCurrCode;
    QString ExchRate;         // 9
    QString ConVertFlag;
    QString BuyerSigner;      // 10
    QString SellerSigner;     // 11
    QString SignAddress;      // 12
    QString ConsignAddress;   // 13
    QString PayName;          // 14
    QString PayCode;
    QString TransferWayName;  // 15
    QString TransferWayCode;
    QString Ernest;           // 16
    QString Remark;           // 17
    QString Maker;            // 18
    QString Checker;          // 19
    QString Closer;           // 20
    QString Caigou;           // 21
    QString BillTo;           // 22
    QString ShipTo;           // 23
    QString MarginUsd;        // 24 (shown only)
    QString MarginRmb;        // 25 (shown only)
    QString LinkmanName;      // 26
    QString Kehudd;           // 27
    QString ShouKuanName;     // 28
    QString ShouKuanCode;
    QString LinkmanName1;     // 29
    // The four check boxes 长期, 海外, 急料, Cdown.
    bool Changqi = false;
    bool Haiwai = false;
    bool Jiliao = false;
    bool Cdown = false;

    // Field `index` by the order's field map; an unknown index gives "" and is not written.
    QString fieldText(int index) const;
    QString fieldValue(int index) const; // "" for a field without a hidden value
    void setField(int index, const QString &text, const QString &value = {});
};

// Grid column codes of the order's lines, in the order the window loads them.
const QStringList &salesOrderColumnCodes();

struct SalesOrderLine {
    QString WareCode;        // "001"
    QString MName;           // "002"
    QString Model;           // "003"
    QString SaleUnitName;    // "004"
    QString Quantity;        // "005"
    QString TaxUnitPrice;    // "006"
    QString TaxMoney;        // "007"
    QString TaxRate;         // "008", a fraction: 0.17
    QString WholeMoney;      // "009"
    QString UnitPrice;       // "010"
    QString OrderMoney;      // "011"
    QString PrepareDate;     // "012", "yyyy-mm-dd"
    QString Remark;          // "013"
    QString Batch;           // "014"
    QString Fengzhuang;      // "015" package
    QString Pinpai;          // "016" brand
    QString Baozhuang;       // "017" packing
    QString Cgdj;            // "018" purchase price
    QString Cgje;            // "019" purchase amount
    QString Gongyingshang;   // "020" supplier
    QString Miaoshu;         // "021" description
    QString RoHS;            // "022"
    QString Jiaohuotiaojian; // "023" delivery terms
    QString G_chrq;          // "024" shipping date
    QString G_chfs;          // "025"
    QString G_beizhu;        // "026"
    QString CusPN;           // "027"

    // The cell of a column code; "" and false for a code the order has not.
    QString cell(QStringView code) const;
    bool setCell(QStringView code, const QString &text);
};

// A stored value as the order's fields and cells show it: a number as plain
// text ("" for NULL), a date as yyyy-mm-dd ("" for none and for a date in 1900).
QString storedNumberText(const RecordSet &rs, QStringView column);
QString storedDateText(const RecordSet &rs, QStringView column);

// The lines are the grid's marked rows from the first data row down to the
// first unmarked one; line n (from 1) is grid row FixedRows + n - 1.
struct SalesOrderDraft {
    long long id = 0; // record id; 0 for an order not saved yet
    // The header's RowVer when the order was loaded (-1: not read); an
    // edit-save refuses when another user saved the order since, and leaves
    // here the version its own save wrote.
    long long rowVersion = -1;
    SalesOrderHeader header;
    QVector<SalesOrderLine> lines;
    // The rows the fields and cells keep as their checks confirmed them in
    // the window, confirmed again inside the save's transaction.
    KeptRows kept;
};

// Who works on the order and with which digits. Read once when the window opens.
struct SalesOrderContext : DocumentContext {
    int operatorDept = 0;    // the operator's department as a number: 1 sales, 2 the buyers
    bool management = false; // Gy_Czygl.Explain is "管理层"
    OperatorStanding standing = OperatorStanding::NoRow; // as read with `management`

    bool isBuyer() const { return operatorDept == kBuyerDept; }

    // Whose customers an action on a stored quotation or order keeps to
    // (operatorCustomerFlag, core/OperatorRange.h): the operator's, and no
    // one's for a buyer, who answers the quotations and orders of every
    // customer.
    std::optional<QString> answerRange() const
    {
        return isBuyer() ? std::nullopt : std::optional<QString>(operatorCode);
    }

    // From the installed session: its operator, business date and digits,
    // the operator's department as the caller has read it (readOperatorDept),
    // and his role read from `conn`.
    static SalesOrderContext fromSession(Connection &conn, int operatorDept);
};

// SalesOrderContext::answerRange for operator `operatorCode`, his department
// read from `conn` (readOperatorDept): for an action whose caller holds no
// context of his (a list's delete).
std::optional<QString> answerRangeOf(Connection &conn, const QString &operatorCode);
// The same for an operator whose department (readOperatorDept) is known.
std::optional<QString> answerRangeOfDept(const QString &operatorCode, int operatorDept);

} // namespace ly
