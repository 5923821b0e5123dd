#pragma once
#include "templates/ListWindow.h"
#include "templates/QueryDialog.h"

namespace ly {

class WindowRegistry;

// The quotation list "报价单列表": one row per quotation line of
// Xs_V_Quotation, newest quotation date first; opens a quotation in
// Xs_Q_Quotation with the list's condition as its navigation set, starts a new
// one, and deletes an unaudited one of an open sales period (lines before the
// header, under a lock; one that another user removed first is told).
class Xs_Q_QuotationList : public ListWindow {
    Q_OBJECT
public:
    explicit Xs_Q_QuotationList(QWidget *parent = nullptr);
    static ListWindowDesign quotationListDesign();

protected:
    ListDeleteOutcome deleteRecord(Connection &conn, qint64 id) override;
};

inline constexpr WindowKind<ListWindowParams> Xs_Q_QuotationListKind{"Xs_Q_QuotationList"};

// The fields of the quotation conditions, which the quotation list's dialog
// and the sales platform's share.
struct QuotationQueryFields {
    enum Field {
        DateFrom = 0,
        DateTo = 1,
        QuotationCode = 2,
        Customer = 3,
        WareCode = 4,
        Department = 5,
        Salesperson = 6,
        SellType = 7,
    };
};

// The query dialog of the quotation list, "报价单列表查询条件": quotation date
// range, number prefix, customer, material, department, salesperson, sell
// type, audit state and close state. An operator outside management is fixed
// to himself as salesperson; 全清 leaves that.
class Xs_Q_QuotationQuery : public QueryDialog, public QuotationQueryFields {
    Q_OBJECT
public:
    explicit Xs_Q_QuotationQuery(QWidget *parent = nullptr);
    static QueryDialogDesign quotationQueryDesign();

    // The close-state option that selects both 转订单 and 转合同.
    static constexpr int kOrderOrContractOption = 4;

protected:
    void addConditionTerms(QueryConditionBuilder &builder) override;
    // A buyer answers every customer's documents: no range (answerRangeOf).
    std::optional<QString> customerRangeOperator() override;
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Xs_Q_QuotationQueryKind{"Xs_Q_QuotationQuery"};

void registerQuotationListWindows(WindowRegistry &registry);

} // namespace ly
