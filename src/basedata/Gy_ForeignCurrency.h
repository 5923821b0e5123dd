#pragma once
#include "templates/CodeTableWindow.h"
#include "widgets/WindowRegistry.h"

class QComboBox;
class QLabel;

namespace ly {

inline constexpr WindowKind<> Gy_ForeignCurrencyKind{"Gy_ForeignCurrency"};

// 币种设置: the currencies with their booking and adjustment rates, conversion
// method and decimal places. The standard currency is shown but never edited
// or deleted here.
class Gy_ForeignCurrency : public CodeTableWindow {
    Q_OBJECT
public:
    explicit Gy_ForeignCurrency(QWidget *parent = nullptr);

    QComboBox *ComboZsfs = nullptr; // "0-外币*汇率=本位币", "1-外币/汇率=本位币"

    static CodeTableDescription description();
    // The list's texts of a conversion method (column "003").
    static QString conversionText(const RecordSet &rec);

    void FillGridRows(const RecordSet &rec, int row) override;
    void LayoutHeaderFields() override;

protected:
    void showOwnValues(const RecordSet &row) override;
    bool checkOwnRules() override;
    void addOwnValues(QVariantMap &values, bool adding) override;
    void insertRecord(Connection &conn, const QVariantMap &values) override;
    bool mayEdit() override;
    bool mayDelete() override;

private:
    bool currentIsStandard();
};

} // namespace ly
