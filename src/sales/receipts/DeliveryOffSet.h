#pragma once
#include "templates/ReportWindow.h"

class QLineEdit;

namespace ly {

class WindowRegistry;

// What the write-off view shows of one delivery: the audited and unaudited
// invoice lines made against it, or the money write-offs of its lines.
enum class DeliveryOffSetMode { Invoices = 1, WriteOffs = 2 };

struct DeliveryOffSetParams {
    DeliveryOffSetMode mode = DeliveryOffSetMode::Invoices;
    qint64 Lng_OpenBillID = 0; // the delivery's ConsignBillMainID
};

inline constexpr WindowKind<DeliveryOffSetParams> Xs_CI_OffSetKind{"Xs_CI_OffSet"};

// The write-off view "发货单核销列表" of one delivery, opened by the delivery
// list beside itself. Each mode has its layout and page setup: "Xs_CI_OffSet"
// for the invoice lines of Xs_V_InvoiceConsign, "Xs_CRM_OffSet" for the
// goods-side rows of Xs_V_MoneyWare. Quantities and amounts show without
// their sign, prices with theirs; the invoice line's amounts with and without
// tax are its quantity times the price, in decimals, rounded to the account
// set's amount decimals. The delivery number stands in Text1 once a query
// found rows.
class Xs_CI_OffSet : public ParameterizedReport<DeliveryOffSetParams> {
    Q_OBJECT
public:
    explicit Xs_CI_OffSet(QWidget *parent = nullptr);
    static ReportWindowDesign offSetDesign(DeliveryOffSetMode mode);

    // The mode the window was laid out for (what the Tag of Text1 held).
    DeliveryOffSetMode mode() const;
    QLineEdit *Text1 = nullptr;

protected:
    std::optional<ReportWindowDesign> designFor(const DeliveryOffSetParams &p) const override;
    QueryCondition paramsCondition(const DeliveryOffSetParams &p) override;
    RecordSet queryRows(Connection &conn, const QueryCondition &condition) override;
    void gridFilled() override;
};

void registerDeliveryOffSetWindow(WindowRegistry &registry);

} // namespace ly
