#pragma once
#include "templates/GridEditWindow.h"
#include "widgets/WindowRegistry.h"

namespace ly {

// The coding schemes of the tree-coded items ("系统分级编码方案设置"): one row
// per item of Gy_CodeScheme, whose scheme ("005") the operator edits in place
// within the item's maximum number of levels ("003") and total length
// ("004"). Only CodeScheme is ever written; rows come with the account set.
class Gy_CodeScheme : public GridEditWindow {
    Q_OBJECT
public:
    explicit Gy_CodeScheme(QWidget *parent = nullptr);

protected:
    void loadRows(Connection &conn) override;
    std::optional<QString> cellRule(int row, int col) override;
    void writeRow(Connection &conn, int row) override;
};

inline constexpr WindowKind<> Gy_CodeSchemeKind{"Gy_CodeScheme"};

} // namespace ly
