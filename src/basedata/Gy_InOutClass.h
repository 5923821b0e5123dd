#pragma once
#include "templates/CodeTableWindow.h"
#include "widgets/WindowRegistry.h"

class QLabel;
class QRadioButton;

namespace ly {

inline constexpr WindowKind<> Gy_InOutClassKind{"Gy_InOutClass"};

// 收发类别设置: the receive/issue categories. A category that warehouse
// documents use keeps its flag: its options are locked and the note says so.
class Gy_InOutClass : public CodeTableWindow {
    Q_OBJECT
public:
    explicit Gy_InOutClass(QWidget *parent = nullptr);

    QRadioButton *Option1 = nullptr; // "收"
    QRadioButton *Option2 = nullptr; // "发"
    QLabel *lblMsg = nullptr;        // the note on a category in use

    static CodeTableDescription description();

    void FillGridRows(const RecordSet &rec, int row) override;

protected:
    void setOwnInitialValues() override;
    void releaseInUseLocks() override;
    void applyInUseLocks() override;
    void showOwnValues(const RecordSet &row) override;
    void addOwnValues(QVariantMap &values, bool adding) override;
};

} // namespace ly
