#pragma once
#include "purchasing/PurchaseListWindow.h"
#include "purchasing/PurchaseQueryFields.h"
#include "templates/QueryDialog.h"

#include <functional>

namespace ly {

class WindowRegistry;

// The receipt notice list "收料通知单列表": one row per notice line of
// Cg_V_PurRecipt (receipt notices only), newest date first; price and amount
// of a notice made from an order in the standard currency at the order's own
// stored rate. Opens a notice in Cg_GoodsInput, starts a new one, and deletes
// an unaudited, unposted one through the notice store.
class Cg_GoodsInputList : public PurchaseListWindow {
    Q_OBJECT
public:
    explicit Cg_GoodsInputList(QWidget *parent = nullptr);
    static ListWindowDesign noticeListDesign();
};

inline constexpr WindowKind<ListWindowParams> Cg_GoodsInputListKind{"Cg_GoodsInputList"};

// Its query dialog "收料通知单列表查询条件": date range, number, plan, order,
// supplier, purchase class (with its subclasses), material, audit state.
class Cg_GoodsInputQuery : public QueryDialog {
    Q_OBJECT
public:
    explicit Cg_GoodsInputQuery(QWidget *parent = nullptr);
    static QueryDialogDesign noticeQueryDesign();
    enum Field {
        DateFrom = 0,
        DateTo = 1,
        Number = 2,
        Plan = 3,
        Order = 4,
        Supplier = 5,
        PurSort = 6,
        Material = 7,
    };

protected:
    void addConditionTerms(QueryConditionBuilder &builder) override;
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Cg_GoodsInputQueryKind{"Cg_GoodsInputQuery"};

void registerReceiptNoticeListWindows(WindowRegistry &registry);

struct NoticeKind;

// What both notice lists describe alike: the window `name` (its grid layout
// and page setup of the same code), its caption (also the printed title), the
// query and the document it opens, on the notice view and tables, newest
// first, under the kind's edit right; its columns "001", "002", ... on
// `fields` in order, each shown as `cellOf` its position (from 0) says; and
// its words of the notice (`noun`).
ListWindowDesign noticeListWindowDesign(const NoticeKind &kind, const QString &name, const QString &caption,
                                        const QString &queryKind, const QString &documentKind,
                                        const QStringList &fields, const std::function<ListCell(int)> &cellOf,
                                        const QString &noun);

// The words of a notice query and the columns it may name.
struct NoticeQueryWords {
    QString name;
    QString caption;
    QStringList columns;
    QString dateLabel;
    QString dateToLabel;
    QString numberLabel;
    QStringList sourceLabels; // the fields naming the notice's sources
    QString rangeMessage;
};
// A notice query's fields in the order both kinds ask them: the date range
// (0 and 1), the number (2), the sources (from 3), then supplier, purchase
// class and material; the audit state; the date range checked.
QueryDialogDesign noticeQueryDialogDesign(const NoticeQueryWords &words);
// The supplier (at `supplier`, compared by the copy its own way) and the
// purchase class after it.
PurchaseQueryFields noticeCodeFields(int supplier);

} // namespace ly
