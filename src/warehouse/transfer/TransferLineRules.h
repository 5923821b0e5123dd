#pragma once
#include "core/BillOutcome.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/posting/WarehouseDocumentState.h"

#include <QDate>
#include <QMap>
#include <QString>

namespace ly {

class Connection;

// One grid line of a transfer by column key: "001" material, "002" name,
// "003" model, "004" unit, "005" and "006" the names of the areas out and
// in, "007" batch, "008" quantity, "009" plan price, "010" price, "011" plan
// money, "012" money, "013" expiry date, and the working columns "900" and
// "903" (the codes of the areas out and in), "901" and "902" (the
// material's batch and shelf-life flags, "1" or "0"; empty counts as not
// managed).
using TransferCells = QMap<QString, QString>;

// Where the line is checked: both warehouses, the receiving one's price
// mode, which area columns show, whether the row holds a line yet, the
// issue the stored transfer generated in the sending warehouse (0 for a
// transfer not saved, or whose sending warehouse was changed: only that
// issue's own lines are given back there), the transfer's lines as the
// window shows them with the line checked (its quantity is judged with
// them, as the save judges the sending side), the login's business date and
// decimals, and today for the date message.
struct TransferLineContext {
    QString warehouse1, warehouse2;
    QString priceMode2;
    bool areaShown1 = false, areaShown2 = false;
    bool marked = true;
    long long issueId = 0;
    ShownStockLines shown{};
    QDate businessDate;
    int priceDecimals = 4;
    int amountDecimals = 2;
    QDate today = QDate::currentDate();
};

inline const QString kTransferExpiryBeforeLoginMessage = QStringLiteral("失效日期不能小于系统登录日期!");
inline const QString kTransferBatchRequiredMessage = QStringLiteral("此物料是批次管理，批号不能为空!");

// The check of the cell `key` after the operator changed it: fills what it
// implies (a material's names, flags and plan price, typed as its code or
// its name; an area's code), recomputes price, money and plan money from the
// cell just changed, and refuses a batch the sending warehouse never
// received or a quantity the save of the sending side would refuse
// (stockShortAtLine: beyond the stock only where the account set allows it
// and no batch is involved). The stock limits only warn. A refusal's
// `column` names the cell to correct.
BillOutcome checkTransferCell(Connection &conn, const WarehouseContext &ctx, const TransferLineContext &where,
                              TransferCells &cells, const QString &key);

// What a line needs before the cursor leaves it beyond its layout's own
// rules: the batch of a batch-managed material.
BillOutcome checkTransferLine(const WarehouseContext &ctx, const TransferCells &cells);

} // namespace ly
