#pragma once
#include "templates/CodeTableWindow.h"
#include "widgets/WindowRegistry.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;

namespace ly {

inline constexpr WindowKind<> Gy_WarehouseKind{"Gy_Warehouse"};

// The note of a warehouse in use, also the refusal of a change to what it keeps.
inline const QString kWarehouseInUseNotice = QStringLiteral("说明：此仓库已被使用，只能修改部分属性!");

// 仓库档案设置: the warehouses, with their department, prefix, attribute,
// price mode and flags. A warehouse that other rows refer to keeps its
// prefix, attribute, price mode and area management (the four controls are
// locked and the note says so) and cannot be deleted. The toolbar's two
// "权限" keys open the rights of the selected warehouse (Limit) and the
// warehouse rights of an operator (PersonLimit).
class Gy_Warehouse : public CodeTableWindow {
    Q_OBJECT
public:
    explicit Gy_Warehouse(QWidget *parent = nullptr);

    static CodeTableDescription description();

    std::array<QComboBox *, 2> Lrcomb{};  // 0 attribute ("Gy_WhAttribute"), 1 price mode ("Gy_PriceMode")
    std::array<QCheckBox *, 3> LrCheck{}; // 0 存货核算系统使用, 1 货区管理, 2 储备预警
    QLabel *lblMsg = nullptr;

    void FillGridRows(const RecordSet &rec, int row) override;

    // The toolbar's "权限" keys.
    void OpenWarehousePower();
    void OpenPersonPower();

protected:
    void setOwnInitialValues() override;
    void releaseInUseLocks() override;
    void applyInUseLocks() override;
    void clearOwnControls() override;
    void showOwnValues(const RecordSet &row) override;
    bool checkOwnRules() override;
    void addOwnValues(QVariantMap &values, bool adding) override;

private:
    void setPrefixRequired(bool required);
};

} // namespace ly
