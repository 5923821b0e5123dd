#pragma once
// 库存流水帐: the stock journal (a report window over warehouse/StockJournal.h)
// and its condition dialog.
#include "templates/QueryDialog.h"
#include "templates/ReportWindow.h"
#include "warehouse/books/StockJournal.h"

#include <QVector>

class QCheckBox;
class QLabel;
class QTabWidget;

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<> KF_FrmGliadKind{"KF_FrmGliad"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmGliadCxtjKind{"KF_FrmGliadCxtj"};

// "帐簿分析_库存流水帐查询条件": seventeen fields on two tabs, the six
// document types (all ticked at load) and the audit state; both dates start
// at the business date.
class KF_FrmGliadCxtj : public QueryDialog {
    Q_OBJECT
public:
    enum Field {
        Warehouse = 0, NumberFrom, NumberTo, DateFrom, DateTo, MaterialClass, Material,
        InOutClass, Customer, Supplier, Department, Salesperson, Batch, Area, CostObject, Project, Maker,
    };
    explicit KF_FrmGliadCxtj(QWidget *parent = nullptr);
    static QueryDialogDesign queryDesign();

    QTabWidget *SSTab1 = nullptr;
    QVector<QCheckBox *> Check1; // by the design's index: 0 采购入库, 1 材料出库, ... 5 其它出库
    QLabel *Label2 = nullptr;    // the chosen material's name

    // The conditions of the present entries (read after OK).
    StockJournalConditions conditions();

protected:
    void applyPresets() override;
    void clearConditions() override;
};

class KF_FrmGliad : public ReportWindow {
    Q_OBJECT
public:
    explicit KF_FrmGliad(QWidget *parent = nullptr);
    static ReportWindowDesign design();

protected:
    std::optional<ReportStatement> chosenStatement(Connection &conn, const QueryCondition &condition) override;
    // The line's document, read-only, in the window of its bill code: the
    // record id alone goes over, never the journal's condition.
    DocumentResult openDocument(const DocumentOpen &open) override;
};

void registerStockJournalWindows(WindowRegistry &registry);

} // namespace ly
