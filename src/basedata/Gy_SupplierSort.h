#pragma once
#include "templates/CodeTreeWindow.h"
#include "widgets/WindowRegistry.h"

namespace ly {

inline constexpr WindowKind<> Gy_SupplierSortKind{"Gy_SupplierSort"};

// 分级设置: the supplier classes as a tree under the coding scheme item
// "Gy_SupplierSort", with the messages of its own (a new class's name is
// "类别名称重复!", a renamed one's "供应商分类名称重复!"). The desktop keeps
// the generic classification editor for the same table.
class Gy_SupplierSort : public CodeTreeWindow {
    Q_OBJECT
public:
    explicit Gy_SupplierSort(QWidget *parent = nullptr);
    static CodeTreeDescription description();

    bool SaveRecord() override;
};

} // namespace ly
