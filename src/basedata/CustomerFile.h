#pragma once
#include "basedata/Customers.h"
#include "basedata/PartnerFileWindow.h"
#include "core/QueryCondition.h"
#include "widgets/WindowRegistry.h"

class QComboBox;

namespace ly {

// How the customer file opens (the hand-over XinZengOrXiuGai / CusCode_ChuanDi).
enum class CustomerFileOpen {
    Browse, // the list (the desktop): the query dialog's OK fills it
    New,    // a new customer's card; the window closes once it is saved
    Change, // the card of CusCode_ChuanDi; the window closes once it is saved
};

// What an opener hands the customer file for its next opening; the values
// hold for that one opening.
struct CustomerFileParams {
    CustomerFileOpen XinZengOrXiuGai = CustomerFileOpen::Browse;
    QString CusCode_ChuanDi{};
};

// The one customer file, registered under both kinds.
inline constexpr WindowKind<CustomerFileParams> Gy_CustomerKind{"Gy_Customer"};
inline constexpr WindowKind<CustomerFileParams> Gy_Customer_NewKind{"Gy_Customer_New"};

// 客户设置: the customer file on the code table window. The list shows the
// customers the query dialog (Gy_CustomerQuery) selects, an operator who is
// not management only his own; the card holds the 25 fields of the field
// group "Gy_Customer" with the status and the grade; new customers are
// numbered under bill code "3301" by the save; a new customer's first contact
// is entered in the contact editor right after its save.
class Gy_Customer : public PartnerFileWindow, public ParameterizedWindow<CustomerFileParams> {
    Q_OBJECT
public:
    explicit Gy_Customer(const QString &kindName = QStringLiteral("Gy_Customer"), QWidget *parent = nullptr);
    ~Gy_Customer() override;

    static CodeTableDescription description(const QString &kindName);

    // Kept for the next opening (applied when the window loads).
    void setWindowParams(const CustomerFileParams &params) override;

    // --- the window's values ---------------------------------------------------
    CustomerFileParams handOver() const { return handOver_; } // of this opening
    QComboBox *Combo1 = nullptr; // status: "交易", "活动", "停用"
    QComboBox *Combo2 = nullptr; // grade: "A", "B", "C"

    // --- members ---------------------------------------------------------------
    bool SaveRecord() override;
    bool ShowRecord(int mode) override;
    void EditRecord() override;
    void cancelPressed() override;
    void FillEditPanel(const CustomerRecord &rec);
    // The card as a record (codes from the tags).
    CustomerRecord cardRecord() const;
    // The operator sees only his own customers.
    QueryCondition operatorCondition() const;

protected:
    void OnLoad() override;
    void setOwnInitialValues() override;
    void clearOwnControls() override;
    void closeEvent(QCloseEvent *event) override;
    // Every list shows only the customers the operator may see.
    QueryCondition listCondition(const QueryCondition &condition) const override;
    void connectQueryDialog() override;

private:
    bool handedOver() const { return handOver_.XinZengOrXiuGai != CustomerFileOpen::Browse; }
    // Whether the operator's standing keeps an edited customer's salesperson (read).
    bool salespersonHeld() const;
    void holdSalesperson(bool held);
    void codeLeft();
    void newCustomerSaved(const QString &code);
    void editedCustomerSaved(const QString &code);

    CustomerFileParams pending_;
    CustomerFileParams handOver_;
    QMetaObject::Connection queryConnection_;
};

void registerCustomerWindows(WindowRegistry &registry);

} // namespace ly
