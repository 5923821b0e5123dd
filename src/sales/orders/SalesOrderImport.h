#pragma once
#include "core/ReadRange.h"
#include "sales/orders/SalesOrder.h"

#include <optional>

namespace ly {

class Connection;

// Fills a sales order being entered from an audited, open quotation or sales
// contract found by its number: the source's header values go into header
// fields 2 to 20 (a quotation also sets the four check boxes) and its lines
// replace the order's lines, copied as stored (neither rounded nor
// recomputed). The order is linked to one source: importing one clears the
// other's field. Nothing is written to the database. On a refusal the draft
// is left as it was; the window shows the message and starts a new order.
class SalesOrderImport {
public:
    // `rangeOf`: the operator whose customer range the source must be in
    // (SalesOrderContext::answerRange); a source outside it is one he cannot
    // pick, told as no such source. None: every source.
    explicit SalesOrderImport(Connection &conn, std::optional<QString> rangeOf = std::nullopt);

    // Refusals: "此报价单号不存在!", "此报价单已经被关闭或未被审核!".
    BillOutcome importQuotation(const QString &quotationCode, SalesOrderDraft &draft);
    // What importQuotation writes that the quotation keeps without a key
    // (its department, payment terms and transport way): another
    // workstation may have deleted those rows, and the save asks them again.
    static inline const QVector<int> kQuotationFieldsAskedAgain{FieldDepartment, FieldPayment, FieldTransferWay};
    // Refusals: "此合同号不存在!", "此合同已经被关闭或未被审核!".
    BillOutcome importContract(const QString &contractCode, SalesOrderDraft &draft);

private:
    // The sources are read within the customers of `rangeOf`.
    ReadRange sourceRange() const;

    Connection &conn_;
    std::optional<QString> rangeOf_;
};

} // namespace ly
