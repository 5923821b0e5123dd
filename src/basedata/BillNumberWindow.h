#pragma once
#include "templates/GridEditWindow.h"
#include "widgets/WindowRegistry.h"

namespace ly {

// The numbering settings ("单据设置"): one row per bill code of Gy_BillNumber,
// whose mode, prefix, code length, total length and serial kind are edited in
// place while no document of the row's bill type is stored. The prefix's
// length plus the code length must stay within the total length, whichever of
// the three cells was changed last.
class Gy_BillNumber : public GridEditWindow {
    Q_OBJECT
public:
    explicit Gy_BillNumber(QWidget *parent = nullptr);

protected:
    void loadRows(Connection &conn) override;
    std::optional<QString> cellRule(int row, int col) override;
    void writeRow(Connection &conn, int row) override;
    bool canEditRow(int row) const override;

private:
    QSet<QString> typesWithDocuments_; // as the grid was last loaded
};

inline constexpr WindowKind<> Gy_BillNumberKind{"Gy_BillNumber"};

} // namespace ly
