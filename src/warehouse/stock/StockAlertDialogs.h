#pragma once
#include "templates/QueryDialog.h"
#include "warehouse/stock/StockAlerts.h"

namespace ly {

class WindowRegistry;

// The condition dialogs of the six stock alerts. Their fields come from the
// alerts' field groups; the window reads the hidden dialog through the
// conditions() of each. The lookup context field keeps its lookup to the
// operator's warehouses ("czybm"), and a warehouse typed into it to them as
// well, and restricts the other fields' lookups to its code ("whcode").
class StockAlertQuery : public QueryDialog {
    Q_OBJECT
public:
    StockAlertQuery(QueryDialogDesign design, int contextField, QWidget *parent = nullptr);

protected:
    void applyPresets() override;
    // A coded field's code when the field holds a text, else empty.
    QString codeOf(int field) { return text(field).isEmpty() ? QString() : tag(field); }
    // The warehouse, class and material codes, read alike by every alert
    // that has them.
    template <class Conditions> void readStockCodes(Conditions &c, int warehouse, int materialClass, int material)
    {
        c.whCode = codeOf(warehouse);
        c.classCode = codeOf(materialClass);
        c.material = codeOf(material);
    }

    int contextField_;
};

// "安全库存预警查询条件", "超储预警查询条件", "低储预警查询条件": warehouse,
// material class, material (field group "Kf_alertsafe"); the safety dialog
// adds the query type.
class KF_AlertSafeQuery : public StockAlertQuery {
    Q_OBJECT
public:
    enum Field { Warehouse = 0, MaterialClass = 1, Material = 2 };
    explicit KF_AlertSafeQuery(QWidget *parent = nullptr);
    SafeAlertConditions conditions();
    QComboBox *cmbtype() const { return Lrcomb.value(0); }
};

class KF_AlertLimitQuery : public StockAlertQuery {
    Q_OBJECT
public:
    enum Field { Warehouse = 0, MaterialClass = 1, Material = 2 };
    KF_AlertLimitQuery(const QString &name, const QString &caption, QWidget *parent = nullptr);
    LimitAlertConditions conditions();
};

class KF_AlertExceedQuery : public KF_AlertLimitQuery {
    Q_OBJECT
public:
    explicit KF_AlertExceedQuery(QWidget *parent = nullptr)
        : KF_AlertLimitQuery(QStringLiteral("KF_AlertExceedQuery"), QStringLiteral("超储预警查询条件"), parent)
    {
    }
};

class KF_AlertMinQuery : public KF_AlertLimitQuery {
    Q_OBJECT
public:
    explicit KF_AlertMinQuery(QWidget *parent = nullptr)
        : KF_AlertLimitQuery(QStringLiteral("KF_AlertMinQuery"), QStringLiteral("低储预警查询条件"), parent)
    {
    }
};

// "保质期预警查询条件": expiry dates from and to, the operator's warehouse,
// class, material, batch.
class KF_AlertTimeQuery : public StockAlertQuery {
    Q_OBJECT
public:
    enum Field { ExpiryFrom = 0, ExpiryTo = 1, Warehouse = 2, MaterialClass = 3, Material = 4, Batch = 5 };
    explicit KF_AlertTimeQuery(QWidget *parent = nullptr);
    ShelfLifeConditions conditions();
};

// "呆滞积压分析查询条件": the period (a month back from the business date at
// load), class, material, turnover range, overstock basis and query type;
// 全清 keeps the dates and both lists.
class KF_AlertDzjyQuery : public StockAlertQuery {
    Q_OBJECT
public:
    enum Field { DateFrom = 0, DateTo = 1, MaterialClass = 2, Material = 3, TurnoverFrom = 4, TurnoverTo = 5 };
    explicit KF_AlertDzjyQuery(QWidget *parent = nullptr);
    QComboBox *cmbquan() const { return Lrcomb.value(0); }
    QComboBox *cmbtype() const { return Lrcomb.value(1); }

    // The procedure's six arguments and the conditions on its rows.
    QVariantList procedureArguments();
    SlowMovingConditions conditions();
    bool safetyBasis() const;

protected:
    void applyPresets() override;
    bool checkRanges() override;
};

// "库龄分析查询条件": the analysis date (the business date at load, kept by
// 全清), warehouse, class, material, batch.
class KF_AlertWareageQuery : public StockAlertQuery {
    Q_OBJECT
public:
    enum Field { AnalysisDate = 0, Warehouse = 1, MaterialClass = 2, Material = 3, Batch = 4 };
    explicit KF_AlertWareageQuery(QWidget *parent = nullptr);
    StockAgeConditions conditions();
    QDate analysisDate();

protected:
    bool checkRanges() override;
};

inline constexpr WindowKind<NoParams, QueryDialogResult> KF_AlertSafeQueryKind{"KF_AlertSafeQuery"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_AlertExceedQueryKind{"KF_AlertExceedQuery"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_AlertMinQueryKind{"KF_AlertMinQuery"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_AlertTimeQueryKind{"KF_AlertTimeQuery"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_AlertDzjyQueryKind{"KF_AlertDzjyQuery"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_AlertWareageQueryKind{"KF_AlertWareageQuery"};

void registerStockAlertDialogs(WindowRegistry &registry);

} // namespace ly
