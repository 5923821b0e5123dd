#pragma once
#include "templates/CodeTableWindow.h"
#include "widgets/WindowRegistry.h"

namespace ly {

class Connection;

// The three code tables that purchase documents carry: purchase types (with
// the receipt category that goes with each), order types and invoice types.
// Whether a type is in use is the database's word: the notices, invoices and
// orders refer to it, so its delete is refused while any names it.

// Shared by the three: a refused edit right says so and opens nothing (the
// code table's default shows the row with saving locked).
class PurchaseCodeTable : public CodeTableWindow {
    Q_OBJECT
public:
    using CodeTableWindow::CodeTableWindow;

protected:
    bool mayEdit() override;
};

// 采购类型设置
class Cg_PurTypeSet : public PurchaseCodeTable {
    Q_OBJECT
public:
    explicit Cg_PurTypeSet(QWidget *parent = nullptr);
    static CodeTableDescription description();
    enum Field { Code, Name, Category };
};

// 订单类型设置
class Cg_OrderTypeSet : public PurchaseCodeTable {
    Q_OBJECT
public:
    explicit Cg_OrderTypeSet(QWidget *parent = nullptr);
    static CodeTableDescription description();
};

// 发票类型设置: without a selected row its delete does nothing at all, not
// even the right check.
class Cg_InvoiceTypeSet : public PurchaseCodeTable {
    Q_OBJECT
public:
    explicit Cg_InvoiceTypeSet(QWidget *parent = nullptr);
    static CodeTableDescription description();
    void DeleteRecord() override;
};

inline constexpr WindowKind<> Cg_PurTypeSetKind{"Cg_PurTypeSet"};
inline constexpr WindowKind<> Cg_OrderTypeSetKind{"Cg_OrderTypeSet"};
inline constexpr WindowKind<> Cg_InvoiceTypeSetKind{"Cg_InvoiceTypeSet"};

inline const QString kRightPurTypeEdit = QStringLiteral("Cg_PurTypeSet_edit");
inline const QString kRightOrderTypeEdit = QStringLiteral("Cg_ordertype_edit");
inline const QString kRightInvoiceTypeEdit = QStringLiteral("Cg_Invoicetype_edit");

void registerPurchaseTypeWindows(WindowRegistry &registry);

// The demo's purchase types, each with its receipt category where the demo
// set has it; rows already there are kept.
void addPurchaseTypeDemoData(Connection &conn);

} // namespace ly
