#pragma once
#include "basedata/RuleRefusal.h"
#include "db/Decimal.h"

#include <QString>
#include <optional>

namespace ly {

class Connection;

// The fourteen columns the warehouse file writes.
struct WarehouseEntry {
    QString code;
    QString name;
    QString prefix;      // Whprofix
    QString deptCode;    // '' = no department (stored NULL)
    QString address;
    QString manager;     // manageman
    QString telephone;
    Decimal fundQuota;   // moneyration
    QString remark;
    QString attribute;   // warehouseattribute
    QString priceMode;   // pricemode
    bool costing = false;        // chhsuseflag
    bool areaManaged = false;    // ishqgl
    bool reserveWarning = false; // isrepertory
};

// A warehouse as the file shows it (Gy_V_Warehouse): the entry and the name
// of its department.
struct WarehouseRecord {
    WarehouseEntry entry;
    QString deptName;
};

inline const QString kWarehouseInUseNotice = QStringLiteral("说明：此仓库已被使用，只能修改部分属性!");

class WarehouseStore {
public:
    explicit WarehouseStore(Connection &conn) : conn_(conn) {}

    std::optional<WarehouseRecord> read(const QString &code) const;

    // Whether other rows refer to the warehouse: its row is deleted inside a
    // transaction that is always rolled back, and the database's refusal
    // (DbError InUse) says so. Other failures reach the caller.
    bool inUse(const QString &code);

    void insert(const WarehouseEntry &w);
    // Writes every column but the code. A changed prefix, attribute, price
    // mode or area flag is written only while the warehouse is unused, tested
    // inside the transaction with the row locked: RuleRefusal with the in-use
    // notice otherwise. False when the row is gone (nothing written).
    bool update(const WarehouseEntry &w);
    // Deletes the warehouse; DbError(InUse) while other rows refer to it.
    void remove(const QString &code);

private:
    bool inUseNow(const QString &code);
    Connection &conn_;
};

} // namespace ly
