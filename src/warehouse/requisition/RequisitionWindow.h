#pragma once
#include "templates/DocumentWindow.h"
#include "warehouse/requisition/Requisition.h"

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<DocumentOpen, DocumentResult> KF_FrmIssueApplyKind{"KF_FrmIssueApply"};

// The requisition window "领料申请单" (bill code "1209"): the simple document
// window with the requisition's header fields 0 to 9 and its lines. What it
// checks and stores is RequisitionLineRules' and RequisitionStore's; the
// window copies its fields and rows into a RequisitionDraft and back.
class KF_FrmIssueApply final : public DocumentWindow {
    Q_OBJECT
public:
    explicit KF_FrmIssueApply(QWidget *parent = nullptr);

    const RequisitionContext &context() const { return ctx_; }
    RequisitionDraft draft() const;
    RequisitionLine lineOfRow(int row) const;
    void showLine(int row, const RequisitionLine &line);

protected:
    DocumentWindow::DocumentShowing readDocument(qint64 id) override;
    bool saveDocument() override;
    DeleteResult deleteDocument(qint64 id) override;
    bool documentEditable(qint64 id) override;
    bool runStateAction(StateAction action) override;
    CellCheck checkGridCell(int row, int col) override;
    void applyOperatorRules() override;
    StoredQuery headerLookupQuery(int index) override;
    QVector<qint64> navigationIds(OpenMode mode) override;

private:
    RequisitionContext ctx_;
};

// Registers the requisition window.
void registerRequisitionWindow(WindowRegistry &registry);

} // namespace ly
