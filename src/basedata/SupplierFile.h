#pragma once
#include "basedata/Suppliers.h"
#include "common/CodeTableWindow.h"
#include "common/QueryCondition.h"
#include "common/WindowRegistry.h"

class QCheckBox;
class QTimer;

namespace ly {

class ContactsPanel;
class RecordNavigator;

inline constexpr WindowKind<> Gy_SupplierKind{"Gy_Supplier"};

// 供应商设置: the supplier file on the code table window. The list shows the
// suppliers its query dialog (Gy_SupplierQuery) selects, or all of them after
// 刷新; the card holds the 26 fields of the field group "Gy_Supplier" and the
// three flags. Names may repeat: a similar or equal name is only asked about.
class Gy_Supplier : public CodeTableWindow {
    Q_OBJECT
public:
    explicit Gy_Supplier(QWidget *parent = nullptr);
    ~Gy_Supplier() override;

    static CodeTableDescription description();

    QString Str_ShownName;
    QVector<QCheckBox *> LrCheck; // 通过质量认证, 评估标志, 停用标志
    ContactsPanel *contacts = nullptr;
    RecordNavigator *navigator = nullptr;
    QTimer *Timer1 = nullptr; // the query after the dialog's OK

    void LoadRecords() override; // 刷新: every supplier
    void loadList(const QueryCondition &condition);
    void FillGridRows(const RecordSet &rec, int row) override;
    bool SaveRecord() override;
    void EditRecord() override;
    SupplierRecord cardRecord() const;
    void ShowQueryDialog();
    void runDialogQuery();

protected:
    void OnLoad() override;
    void clearOwnControls() override;
    void showOwnValues(const RecordSet &row) override;
    void deleteRelatedRows(Connection &conn, const QString &code) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void arrangePanel();
    void supplierAdded(const QString &code);
    void supplierChanged(const QString &code);

    bool fillList_ = true;
};

void registerSupplierWindows(WindowRegistry &registry);

} // namespace ly
