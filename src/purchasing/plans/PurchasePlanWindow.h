#pragma once
#include "purchasing/plans/PurchasePlan.h"
#include "templates/DocumentWindow.h"
#include "templates/QueryDialog.h"

#include <functional>
#include <optional>

class QCheckBox;

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<DocumentOpen, DocumentResult> Cg_planinputKind{"Cg_planinput"};

// The buyer a plan is issued to, as the picker leaves it.
struct PickedBuyer {
    QString str_PersonCode;
    QString str_PersonName;
};

// The purchase plan window "采购计划单" (bill code "1101"): the document
// window with the plan's header fields 0 to 12, the urgency box Chk_JJPlan
// and the lines, plus the two-state buttons 下达/收回 ("exec") and 关闭/恢复
// ("close"). Open modes "1" new entry, "2" from the plan list, "3" (the
// split and merge list) and "4" (the requirements plan list) read-only over
// the opener's plans. What it checks and stores is PurchasePlanStore's, the
// state changes PurchasePlanActions'.
class Cg_planinput final : public DocumentWindow {
    Q_OBJECT
public:
    explicit Cg_planinput(QWidget *parent = nullptr);

    QCheckBox *Chk_JJPlan = nullptr;
    // Asks for the buyer of an issue; nothing when cancelled. Shows
    // Cg_FrmPerson unless replaced.
    std::function<std::optional<PickedBuyer>()> pickBuyer;

    PurchasePlanDraft draft() const;
    PurchasePlanLine lineOfRow(int row) const;
    bool readOnlyMode() const;

protected:
    DocumentShowing readDocument(qint64 id) override;
    void newDocumentDefaults() override;
    bool saveDocument() override;
    DeleteResult deleteDocument(qint64 id) override;
    bool documentEditable(qint64 id) override;
    QVector<qint64> navigationIds(OpenMode mode) override;
    CellCheck checkGridCell(int row, int col) override;
    bool runStateAction(StateAction action) override;
    void extraToolbarAction(const QString &key) override;
    void applyOperatorRules() override;
    void afterOpenMode() override;
    bool applyExtraOpenMode(OpenMode mode) override;
    void blankDocument() override;
    void enableDocumentControls(bool editing) override;
    void afterAuditButtons() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void makeReadOnly();

    PurchasePlanContext ctx_;
    std::optional<PlanStateRow> state_; // as the shown plan was last read
};

// The buyer picker "采购员": one field (group "Cg_PlanExecMan") whose lookup
// and check give the buyer's name and code.
class Cg_FrmPerson : public QueryDialog {
    Q_OBJECT
public:
    explicit Cg_FrmPerson(QWidget *parent = nullptr);
    static QueryDialogDesign personDesign();
    QString str_PersonCode() { return tag(0); }
    QString str_PersonName() { return text(0); }
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Cg_FrmPersonKind{"Cg_FrmPerson"};

// Registers the plan window, the buyer picker, the plan list and the
// requirements plan list with their query dialogs.
void registerPurchasePlanWindows(WindowRegistry &registry);

} // namespace ly
