#pragma once
#include "templates/WindowSetUp.h"
#include "widgets/GridLayout.h"
#include "widgets/WindowRegistry.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ly {

class WindowRegistry;

// What the stocktake hands its picker: the warehouse whose stock is listed.
struct MaterialPickerParams {
    QString warehouse{};
};
// The materials chosen with 选定, in list order; empty after 退出, the close
// box, or 选定 with nothing selected.
struct MaterialPickerResult {
    QStringList materials{};
};

// 物料选择: the stock material classes as a tree with a check box on every
// node beside the materials of the ticked classes that the warehouse holds
// stock of (one row per material, however many areas and batches), every
// listed row selected. A click on a row selects or deselects it; 选定 hands
// the selected codes back. Every showing starts with nothing ticked.
// Its grid layout and the class tree are its set-up, read as it shows.
class KF_FrmMateChoice : public QDialog,
                         public ParameterizedWindow<MaterialPickerParams>,
                         public ResultWindow<MaterialPickerResult>,
                         public SetUpWindow {
    Q_OBJECT
public:
    explicit KF_FrmMateChoice(QWidget *parent = nullptr);

    // Takes the warehouse; the picker is read afresh as it shows (at once
    // when it shows already).
    void setWindowParams(const MaterialPickerParams &params) override;
    MaterialPickerResult windowResult() const override { return result_; }
    bool setUpWhole() const override { return setUp_.whole(); }

    QTreeWidget *TreeView = nullptr;
    Grid *vs = nullptr;
    QPushButton *CmdChoice = nullptr; // 选定
    QPushButton *CmdExit = nullptr;   // 退出
    GridLayout layout;

    // The root "T" (物料选择) and one node per class keyed "T" + its code.
    void LoadClassTree();
    QTreeWidgetItem *classNode(const QString &code) const; // "" the root
    // Ticks or unticks the class and every class below it (the root: all).
    void CheckClassBranch(const QString &code, bool ticked);
    // The ticked classes' codes in tree order.
    QStringList classList() const;
    void LoadClassMaterials();
    bool isRowSelected(int row) const;
    void setRowSelected(int row, bool selected);
    // 选定 and 退出.
    void choose();
    void leave();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    void openPicker();
    void nodeChecked(QTreeWidgetItem *item);

    QString warehouse_;
    QHash<QString, QTreeWidgetItem *> nodes_;
    MaterialPickerResult result_;
    bool chosen_ = false;
    int ownChanges_ = 0;
    WindowSetUp setUp_{this, {QStringLiteral("CmdExit")}};
};

inline constexpr WindowKind<MaterialPickerParams, MaterialPickerResult> KF_FrmMateChoiceKind{"KF_FrmMateChoice"};

void registerMaterialPicker(WindowRegistry &registry);

} // namespace ly
