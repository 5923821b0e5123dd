#pragma once
#include "templates/GridEditWindow.h"
#include "templates/QueryDialog.h"
#include "widgets/WindowRegistry.h"

namespace ly {

// "价格清单查询条件": the customer (its code kept in the tag) and the goods
// code whose rows the price list loads; both blank load every row. OK runs
// the price list's query; Cancel and the close box forget the conditions, so
// that the next showing starts blank.
class Xs_B_PriceListQuery : public QueryDialog {
    Q_OBJECT
public:
    enum Field { Customer = 0, Goods = 1 };
    explicit Xs_B_PriceListQuery(QWidget *parent = nullptr);
    static QueryDialogDesign priceListQueryDesign();

protected:
    void closeEvent(QCloseEvent *event) override;
};

// "价格清单设置": the customer price list, one grid row per customer and
// material, edited in place. A row is written when the cursor leaves it
// (updated in place, or added with an id from the id service), rows are
// inserted and deleted in the grid, and the query dialog chooses which rows
// are loaded. The audits of quotations, orders and contracts write the same
// table through the same writer.
class XS_B_PriceList : public GridEditWindow {
    Q_OBJECT
public:
    explicit XS_B_PriceList(QWidget *parent = nullptr);
    static GridEditDescription priceListDescription();

    // The statement the load reads the rows with, for a condition of the
    // query dialog (columns CusCode and WareCode).
    static QString loadStatement(const QueryCondition &condition);

protected:
    void loadRows(Connection &conn) override;
    std::optional<QString> cellRule(int row, int col) override;
    void writeRow(Connection &conn, int row) override;
    void rowWritten(int row) override;
    void deleteRow(Connection &conn, int row) override;

private:
    long long writtenId_ = 0; // the id the last write gave its row
};

inline constexpr WindowKind<> XS_B_PriceListKind{"XS_B_PriceList"};
inline constexpr WindowKind<> Xs_B_PriceListQueryKind{"Xs_B_PriceListQuery"};

void registerPriceListWindows(WindowRegistry &registry);

} // namespace ly
