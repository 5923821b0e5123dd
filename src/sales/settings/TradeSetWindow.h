#pragma once
#include "templates/CodeTreeWindow.h"
#include "widgets/WindowRegistry.h"

namespace ly {

inline const QString kRightTradeSetEdit = QStringLiteral("Xs_B_TradeSetEdit");

// 行业设置: the trades customers are classified by, a tree under the coding
// scheme item "Xs_TradeSet". A trade with sub-trades, or that a customer
// names, is not deleted; the parents' leaf flags are decided in the
// writing transaction.
class Xs_B_TradeSet : public CodeTreeWindow {
    Q_OBJECT
public:
    explicit Xs_B_TradeSet(QWidget *parent = nullptr);
    static CodeTreeDescription description();

protected:
    bool mayDelete() override;
};

inline constexpr WindowKind<> Xs_B_TradeSetKind{"Xs_B_TradeSet"};

void registerTradeSetWindow(WindowRegistry &registry);

} // namespace ly
