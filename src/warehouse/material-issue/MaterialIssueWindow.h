#pragma once
#include "warehouse/posting/InOutDocumentWindow.h"
#include "warehouse/material-issue/MaterialIssue.h"

#include <QHash>

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<DocumentOpen, DocumentResult> KF_FrmMateOutKind{"KF_FrmMateOut"};

// A row's data keeps its requisition line and the stored line it shows.
using MaterialIssueWindowTraits = InOutTraits<MaterialIssueStore, MaterialIssueDraft, MaterialIssueLine,
                                              &MaterialIssueLine::issueSubId, &MaterialIssueLine::storedSubId>;

// The material issue window "材料出库单" (bill code "1204"): the warehouse
// document template with header fields 0 requisition number (its hidden
// value the requisition's id), 1 warehouse, 2 number, 3 department, 4 date,
// 5 receive/issue class, 6 use, 7 person, 8 remark, 9 maker, 10 auditor, 11
// posted by; grid columns "001" material to "015" project and the working
// columns of the area, cost object and project codes and the material's
// flags. Naming a requisition replaces the grid with its open lines, each
// keeping its requisition line; a stored issue keeps its requisition,
// warehouse and number. What a line must hold, what the save stores and
// posts and which issues may be changed are MaterialIssueStore's.
class KF_FrmMateOut final : public InOutDocumentWindow<MaterialIssueWindowTraits> {
    Q_OBJECT
public:
    explicit KF_FrmMateOut(QWidget *parent = nullptr);

    MaterialIssueDraft draft() const override;
    // Copies the open lines of the requisition of field 0 into the window.
    void FillFromSource() override;

protected:
    DocumentShowing readDocument(qint64 id) override;
    DocumentShowing readHeader(const MaterialIssueDraft &d) override;
    void enableDocumentControls(bool editing) override;
    void applyOperatorRules() override;
    void warehouseNewDefaults() override;
    DeleteResult deleteDocument(qint64 id) override;
    CellCheck checkGridCell(int row, int col) override;

private:
    // Writes `line` into grid row `row` with the names of the view's row
    // `names` is on (that line's).
    void showIssueLine(int row, const MaterialIssueLine &line, const RecordSet &names);
    MaterialIssueCells lineCells(int row) const;
    // The filled lines' quantities, plan money and charges as the fill read them.
    void showChargesAndQuantities(const MaterialIssueDraft &d,
                                  const QHash<long long, std::pair<QString, QString>> &charges);
    void keepRequisitionLineOfMaterial(int row, const QString &material);
};

void registerMaterialIssueWindows(WindowRegistry &registry);

} // namespace ly
