#pragma once
#include "core/BillOutcome.h"
#include "templates/ListWindow.h"

#include <functional>

namespace ly {

// A purchase document list's design from what it names of itself: the
// window `name`, its caption (also the printed title), the code of its grid
// layout and of its page setup, the right of 新增 and 删除, and the query and
// document windows it opens.
ListWindowDesign purchaseListDesign(const QString &name, const QString &caption, const QString &layoutCode,
                                    const QString &rightCode, const QString &queryKind, const QString &documentKind);

// The rows of a purchase document's lines: the view `source`, the tables
// Cg_<stem>Main and Cg_<stem>Sub keyed by <stem>MainID, newest <stem>Date
// first, a document's lines together in the order they were written.
void setPurchaseBillTables(ListWindowDesign &d, const QString &source, const QString &stem);


// A list's words of its document (`noun`, e.g. 采购订单): gone, refresh,
// delete question and failure; `audited` tells why an audited one stays.
ListMessages purchaseListMessages(const QString &noun, const QString &audited);

// What a list tells of its store's answer `o` to a delete, by the refusal's
// kind: a document deleted meanwhile as the list's vanished message, an
// audited one as its audited message, a posted one as
// 该单据已记帐,不能删除!, the store's own failure as the list's; any other
// refusal as the store put it.
ListDeleteOutcome purchaseDeleteOutcome(const BillOutcome &o, const ListMessages &words);

// The purchase lists' number columns (by layout key) shown with `format`
// ("###0.0000"), whatever the layout gives them.
void formatListColumns(ListWindow &list, const QStringList &codes, const QString &format);
// The number format of a quantity with the account set's quantity decimals.
QString quantityListFormat();

// What a purchase list does through its document's store: whether a
// document still stands (none: the list's own check on its main table) and
// its delete, told as purchaseDeleteOutcome tells it.
struct PurchaseListStore {
    std::function<bool(Connection &, qint64)> exists{};
    std::function<BillOutcome(Connection &, qint64)> remove{};
};

// A purchase document list: its quantity columns with the account set's
// decimals and its rate columns with four, whatever the layout gives them;
// existence and delete through its store; and the term of its own that every
// query of the dialog's conditions adds (the lines the list is about).
class PurchaseListWindow : public ListWindow {
    Q_OBJECT
public:
    struct Formats {
        QStringList quantity{};
        QStringList rate{};
    };

protected:
    PurchaseListWindow(ListWindowDesign design, Formats formats, PurchaseListStore store, QWidget *parent,
                       QueryCondition ownTerm = {});
    void listLoaded(Connection &conn) override;
    QueryCondition dialogCondition() override;
    bool recordExists(Connection &conn, qint64 id) override;
    ListDeleteOutcome deleteRecord(Connection &conn, qint64 id) override;

private:
    Formats formats_;
    PurchaseListStore store_;
    QueryCondition ownTerm_;
};

} // namespace ly
