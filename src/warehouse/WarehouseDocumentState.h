#pragma once
#include "core/BillOutcome.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace ly {

class Connection;
class RecordSet;

// The states of a stored warehouse document (Gy_InOutMain) that its stores
// share: what forbids editing and deleting it, and its audit stamp.
inline const QString kWarehouseDocumentVanished = QStringLiteral("该单据可能被其他用户删除!");
inline const QString kWarehouseDocumentAudited = QStringLiteral("该单据已审核确认,不能修改或删除!");
inline const QString kWarehouseDocumentClosed = QStringLiteral("该单据已结帐,不能修改或删除!");
inline const QString kWarehouseDocumentCosted = QStringLiteral("该单据在物料核算系统已经记帐,不能修改或删除!");

// The first of audited (KFChecker), closed (CheckFlag) and posted by cost
// accounting (ChalkitupMan) that `header` (a row holding those columns)
// shows, as the refusal of an edit or delete; done when none.
BillOutcome warehouseDocumentFrozen(const RecordSet &header);

// Who may audit and what an audit or unaudit says when its transaction fails.
struct WarehouseAuditRules {
    QString billCode;
    QString right; // checked with its usage-log row; a refusal says nothing more
    QString operatorCode;
    QString operatorName;
    QString auditFailed;
    QString unauditFailed;
};

// The audit: one conditional update of an unaudited document of the bill
// code, in its own transaction; "该单据已审核确认,不能再审核!" when it was
// audited meanwhile.
BillOutcome auditWarehouseDocument(Connection &conn, const WarehouseAuditRules &rules, long long id);
// The unaudit: the header locked, `guard` run under the lock (a copy's own
// refusal, e.g. a settled receipt), closed and posted documents refused, then
// one conditional update; "该单据已经弃审,不能再弃审!" when not audited.
BillOutcome unauditWarehouseDocument(Connection &conn, const WarehouseAuditRules &rules, long long id,
                                     const std::function<BillOutcome()> &guard = {});

// The stock period that holds `date` (the period check tells the operator
// itself, the focus going to header field `dateField`) and whether the
// warehouse has closed it ("本仓库在所选会计期间已经结帐,不能再填制单据!");
// `year` and `period` receive the period found.
BillOutcome checkWarehouseDocumentPeriod(Connection &conn, const QString &warehouse, const QDate &date, int dateField,
                                         int &year, int &period);

// Whether the warehouse keeps its stock per storage area, and whether it
// prices by plan ("计划价法").
bool warehouseKeepsAreas(Connection &conn, const QString &warehouse);
bool warehousePricedByPlan(Connection &conn, const QString &warehouse);

// Inserts the header of a new document of `billCode` into Gy_InOutMain with
// the number (per warehouse) and the record id taken in the caller's
// transaction, in that order; returns the id and sets `number`.
long long insertWarehouseDocument(Connection &conn, const QString &billCode, const QString &warehouse,
                                  QVariantMap header, QString &number);

} // namespace ly
