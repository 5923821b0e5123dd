#pragma once
#include "basedata/PartnerFileWindow.h"
#include "basedata/Suppliers.h"
#include "core/QueryCondition.h"
#include "widgets/WindowRegistry.h"

class QCheckBox;

namespace ly {

inline constexpr WindowKind<> Gy_SupplierKind{"Gy_Supplier"};

// 供应商设置: the supplier file on the code table window. The list shows the
// suppliers its query dialog (Gy_SupplierQuery) selects, or all of them after
// 刷新; the card holds the 26 fields of the field group "Gy_Supplier" and the
// three flags. Names may repeat: a similar or equal name is only asked about.
class Gy_Supplier : public PartnerFileWindow {
    Q_OBJECT
public:
    explicit Gy_Supplier(QWidget *parent = nullptr);
    ~Gy_Supplier() override;

    static CodeTableDescription description();

    QVector<QCheckBox *> LrCheck; // 通过质量认证, 评估标志, 停用标志

    void FillGridRows(const RecordSet &rec, int row) override;
    bool SaveRecord() override;
    SupplierRecord cardRecord() const;

protected:
    void clearOwnControls() override;
    void showOwnValues(const RecordSet &row) override;
    void connectQueryDialog() override;

private:
    void supplierAdded(const QString &code);
    void codeLeft();
};

void registerSupplierWindows(WindowRegistry &registry);

} // namespace ly
