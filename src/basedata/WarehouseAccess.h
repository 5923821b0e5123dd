#pragma once

#include <QString>
#include <QVector>
#include <optional>

namespace ly {

class Connection;

// The price mode whose warehouses show and fill plan prices.
inline const QString kPlanPriceMode = QStringLiteral("计划价法");

// A warehouse as the operator's lists offer it.
struct WarehouseRef {
    QString code;        // WhCode, trimmed
    QString name;        // WhName, trimmed
    bool closed = false; // EndDealFlagWh non-zero
};

// What the documents read of one warehouse. Flags that hold NULL read false.
struct WarehouseInfo {
    QString code;
    QString name;
    QString priceMode;        // pricemode, trimmed
    QString deptCode;         // '' for none
    bool areaManaged = false; // ishqgl
    bool closed = false;      // EndDealFlagWh
    bool frozen = false;      // freezeflag
    bool planPrice() const { return priceMode == kPlanPriceMode; }
};

// Reads the warehouses and the operators' rights on them (gy_whlimit), for
// every window that offers an operator only the warehouses he may use. Make
// one for an action on the connection the action uses; it keeps nothing else.
class WarehouseAccess {
public:
    explicit WarehouseAccess(Connection &conn) : conn_(conn) {}

    // The warehouses the operator has a right on, in code order.
    QVector<WarehouseRef> operatorWarehouses(const QString &operatorCode) const;
    // Whether the operator has a right on the warehouse (codes trimmed; an
    // empty code is no warehouse of his), as operatorMayUseWarehouses
    // (core/OperatorRange.h) judges it.
    bool mayUse(const QString &operatorCode, const QString &whCode) const;
    // The operator's warehouse whose code, or else whose name, equals the
    // trimmed text; nothing when he has no right on such a warehouse.
    std::optional<WarehouseRef> operatorWarehouse(const QString &operatorCode, const QString &codeOrName) const;
    // One warehouse by its code; nothing when there is no such row.
    std::optional<WarehouseInfo> warehouse(const QString &whCode) const;

private:
    Connection &conn_;
};

} // namespace ly
