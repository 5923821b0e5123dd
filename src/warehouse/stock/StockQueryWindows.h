#pragma once
#include "templates/GridEditWindow.h"
#include "templates/QueryDialog.h"
#include "warehouse/stock/StockLimits.h"
#include "warehouse/stock/VirtualStock.h"

#include <QHash>
#include <QSet>
#include <functional>

class QComboBox;
class QRadioButton;

class QMenu;

namespace ly {

class WindowRegistry;

// "成品库存查询条件": a warehouse (its code kept in the tag) and an exact
// material code. OK runs the stock query window's Sub_Query (loading the
// window hidden when it is not open) and tells the opener's flag true,
// cancel tells it false; the close box tells nothing.
class KF_FrmNowQuanCxtj : public QueryDialog {
    Q_OBJECT
public:
    enum Field { Warehouse = 0, Material = 1 };
    explicit KF_FrmNowQuanCxtj(QWidget *parent = nullptr);
    static QueryDialogDesign nowQuanQueryDesign();

    // The opener's hand-over flag (the sales platform's ChaXun_Pd).
    void setOpenerFlag(std::function<void(bool)> flag) { openerFlag_ = std::move(flag); }

private:
    void warehouseTyped();
    std::function<void(bool)> openerFlag_;
};

// "库存查询": the stock on hand of every warehouse with each stock row's
// limits, which are edited in place and written to their stock row when the
// row is left (a conditional update on the limits as loaded).
class KF_FrmNowQuan : public GridEditWindow {
    Q_OBJECT
public:
    explicit KF_FrmNowQuan(QWidget *parent = nullptr);
    static GridEditDescription nowQuanDescription();
    // The stock row of a data row (nullptr for a fixed row).
    const StockQueryRow *stockRow(int row) const;

protected:
    void loadRows(Connection &conn) override;
    void writeRow(Connection &conn, int row) override;

private:
    QVector<StockQueryRow> rows_;
};

// "现存量查询条件" of the virtual stock: a warehouse among the operator's
// and a model name, both matched as the beginnings of the lines' texts. OK
// runs the virtual stock window's Sub_Query.
class KF_FrmNowQuanCxtj_Out : public QueryDialog {
    Q_OBJECT
public:
    enum Field { Warehouse = 0, Model = 1 };
    explicit KF_FrmNowQuanCxtj_Out(QWidget *parent = nullptr);
    static QueryDialogDesign virtualQueryDesign();

protected:
    void applyPresets() override;
};

// "虚拟库存导入方式设置": overwrite (the lines whose key column holds a value
// of the imported lines are cleared first) or add.
class KF_FrmNowQuan_Out_Op : public QDialog {
    Q_OBJECT
public:
    KF_FrmNowQuan_Out_Op(const QStringList &keyTitles, QWidget *parent = nullptr);
    VirtualImportMode mode() const;
    QString keyTitle() const;

    QRadioButton *Option1_0 = nullptr; // 覆盖库存
    QRadioButton *Option1_1 = nullptr; // 增加库存
    QComboBox *Cbo_Key = nullptr;
};

// "虚拟库存量": the virtual stock lines in an editable grid laid out from the
// column dictionary; a changed line is written as the cursor leaves the
// changed cell, the blank last row takes a new line, the Delete key removes
// a line and the grid's popup menu downloads the template and imports
// workbooks.
class KF_FrmNowQuan_Out : public GridEditWindow {
    Q_OBJECT
public:
    explicit KF_FrmNowQuan_Out(QWidget *parent = nullptr);
    static GridEditDescription virtualDescription();

    // Where the installed template lies (the program's folder by default).
    QString programFolder;

    // The popup menu's actions.
    void downloadTemplate();
    void importWorkbook();
    // Writes the grid as it shows into a workbook the operator names.
    void exportWorkbook();
    // The grid's popup menu: "Excel_Create_Template", the separator
    // "Excel_OP", "Excel_To_Data", "Data_To_Excel".
    QMenu *makeGridMenu(QWidget *parent);
    // Removes the current line (Delete key).
    void DeleteRow();
    // The layout's column order saved: the dictionary follows it.
    void RelinkDictionaryColumns();
    // 保存格式: the layout's widths and order, and the dictionary's ColID, in
    // one transaction.
    void saveGridFormat();

    const VirtualDictionary &dictionary() const { return dict_; }

protected:
    void loadRows(Connection &conn) override;
    void writeRow(Connection &conn, int row) override;
    void cellChanged(int row, int col) override;
    void rowWritten(int row) override;
    bool deleteKey(int row) override;
    void gridMenu(const QPoint &globalPos) override;

private:
    void readDictionary(Connection &conn);
    void paintRow(int row, const QColor &colour);
    // The workbook to write, asked of the operator: an existing file only
    // when it may be overwritten, never the installed template; empty when
    // the operator cancels.
    QString chooseWorkbookTarget(const QString &title);

    VirtualDictionary dict_;
    bool unknownTold_ = false;
    QHash<int, QSet<QString>> changed_; // grid row -> fields changed here
    long long insertedId_ = 0;
};

inline constexpr WindowKind<> KF_FrmNowQuanKind{"KF_FrmNowQuan"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmNowQuanCxtjKind{"KF_FrmNowQuanCxtj"};
inline constexpr WindowKind<> KF_FrmNowQuan_OutKind{"KF_FrmNowQuan_Out"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmNowQuanCxtj_OutKind{"KF_FrmNowQuanCxtj_Out"};

void registerStockQueryWindows(WindowRegistry &registry);

} // namespace ly
