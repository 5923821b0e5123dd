#pragma once
#include "templates/ListWindow.h"

namespace ly {

class WindowRegistry;

// The order list "合同/PI列表": one row per order line of Xs_V_OrderBill,
// newest order date first; opens an order in the order window Xs_O_OrderBill
// (for purchasing with the reply flag), starts a new one, deletes an
// unaudited one through the order store, and, after a ready condition of the
// sales platform, marks the listed orders viewed by sales (department 1) or
// by purchasing (any other).
class Xs_O_OrderList : public ListWindow {
    Q_OBJECT
public:
    explicit Xs_O_OrderList(QWidget *parent = nullptr);

    static ListWindowDesign orderListDesign();

    // The operator's department, read when the list loads: 1 sales, 2
    // purchasing, 0 without a staff row.
    int Bumencode = 0;

protected:
    void listLoaded(Connection &conn) override;
    bool recordExists(Connection &conn, qint64 id) override;
    ListDeleteOutcome deleteRecord(Connection &conn, qint64 id) override;
    DocumentResult openDocument(const DocumentOpen &open) override;
    void afterReadyQuery(Connection &conn, const QueryCondition &condition) override;
};

inline constexpr WindowKind<ListWindowParams> Xs_O_OrderListKind{"Xs_O_OrderList"};

// The ready conditions the sales platform opens the list with: the operator
// "000" sees the unaudited orders no buyer has answered; a salesperson
// (department 1) his own orders sales has not viewed; anyone else the orders
// he is the buyer of that purchasing has not viewed.
QueryCondition orderListReadyCondition(const QString &operatorCode, const QString &operatorName, int department);

// The order list and its query dialog.
void registerOrderListWindows(WindowRegistry &registry);

} // namespace ly
