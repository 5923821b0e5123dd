#pragma once
#include "basedata/WarehouseAccess.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace ly {

class Connection;

// An operator as the rights windows list him: the code is what every action
// uses, the name only what the list shows.
struct OperatorRef {
    QString code; // czybm, trimmed
    QString name; // czymc, trimmed
    bool operator==(const OperatorRef &) const = default;
};

// The warehouse rights (gy_whlimit), kept from both sides: the operators of
// one warehouse and the warehouses of one operator. Make one per action on
// the connection it uses. The administrator's tool: it reads every
// operator's rights and every warehouse, outside anyone's range.
class WarehouseRights {
public:
    explicit WarehouseRights(Connection &conn) : conn_(conn) {}

    // Every operator, in code order.
    QVector<OperatorRef> allOperators() const;
    // The operators holding a right on the warehouse, in code order.
    QVector<OperatorRef> warehouseOperators(const QString &whCode) const;
    // Every warehouse, in code order.
    QVector<WarehouseRef> allWarehouses() const;

    enum class Grant {
        Added,
        AlreadyHeld, // also when another workstation added it a moment ago
        NoOperator,  // the operator is gone (deleted at another workstation)
    };
    // Gives the operator a right on the warehouse. Other failures throw;
    // nothing is written then.
    Grant grant(const QString &operatorCode, const QString &whCode);
    // Takes the operator's right on the warehouse away (nothing when none).
    void revoke(const QString &operatorCode, const QString &whCode);

    // The operator a typed text names: his code, else his name (the lowest
    // code of that name), else his code, "-" and name as the operator list
    // shows them. Nothing when no operator fits.
    std::optional<OperatorRef> findOperator(const QString &typed) const;
    // The codes of the warehouses the operator may use.
    QSet<QString> operatorWarehouseCodes(const QString &operatorCode) const;
    // Makes the warehouses given the operator's rights, exactly: his other
    // rows go, one row per code is written. One transaction, the operator's
    // row locked first, so two workstations saving one operator's rights at
    // once write one after the other. Throws on failure, nothing changed.
    void replaceOperatorRights(const QString &operatorCode, const QStringList &whCodes);

private:
    Connection &conn_;
};

// The text of an operator in the per-operator list: code "-" name.
inline QString operatorItemText(const OperatorRef &op) { return op.code + u'-' + op.name; }

} // namespace ly
