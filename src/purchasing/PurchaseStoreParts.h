#pragma once
// What the purchase documents' stores take and say alike: the layout rules a
// save checks, and the failure texts every document words the same way.
#include "core/DocumentSaveRules.h"

#include <QString>
#include <QVector>

namespace ly {

// What a save checks by layout: required header fields and required cells.
// The order's name stays because its list declares it ahead; the other
// documents' stores take the same rules under their own names.
struct PurchaseOrderSaveRules {
    QVector<HeaderFieldRule> header;
    QVector<LineColumnRule> columns; // visible columns only, in grid order
};

inline const QString kPurchaseSaveFailed = QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!");
inline const QString kPurchaseDeleteFailed = QStringLiteral("单据删除过程中出现未知错误,程序自动恢复保存前状态!");
inline const QString kPurchaseAuditFailed = QStringLiteral("审核过程出现错误，恢复到审核前状态!");
inline const QString kPurchaseUnauditFailed = QStringLiteral("弃审过程出现错误，恢复到弃审前状态!");
inline const QString kPurchaseCloseFailed = QStringLiteral("关闭过程中出现错误，请与有关方面联系!");
inline const QString kPurchaseReopenFailed = QStringLiteral("恢复关闭过程中出现错误，请与有关方面联系!");

} // namespace ly
