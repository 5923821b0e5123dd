#pragma once
#include "templates/WarehouseDocumentWindow.h"
#include "warehouse/transfer/Transfer.h"
#include "warehouse/transfer/TransferLineRules.h"

namespace ly {

class WindowRegistry;

// 调拨单 (bill code "1207"): the two-warehouse document over the header
// fields 0 number, 1 date, 2 and 3 the sending and receiving departments, 4
// and 5 the sending and receiving warehouses, 6 the and 7 the
// receipt's category, 8 person, 9 remark, 10 posted by, 11 auditor, 12
// maker; grid columns "001" material, "002" name, "003" model, "004" unit,
// "005" and "006" the areas out and in (their codes in the working columns
// "900" and "903"), "007" batch, "008" quantity, "009" plan price, "010"
// price, "011" plan money, "012" money, "013" expiry date, and the
// material's batch and shelf-life flags ("901", "902"). What a line must
// hold as it is typed is the transfer's line rules'; what the save writes
// and posts and which transfers may be changed are TransferStore's.
class KF_FrmDBD final : public TwoWarehouseDocumentWindow {
    Q_OBJECT
public:
    explicit KF_FrmDBD(QWidget *parent = nullptr);

    TransferDraft draft() const;
    static TwoWarehouseDocumentDescription transferDescription();

protected:
    void applyOperatorRules() override;
    DocumentShowing readDocument(qint64 id) override;
    QVector<qint64> navigationIds(OpenMode mode) override;
    void newDocumentDefaults() override;
    bool saveDocument() override;
    DeleteResult deleteDocument(qint64 id) override;
    bool documentEditable(qint64 id) override;
    bool runStateAction(StateAction action) override;
    CellCheck checkGridCell(int row, int col) override;

private:
    TransferStore store() const;
    // The texts of grid row `row` by column key, and where its cells are checked.
    QMap<QString, QString> lineCells(int row) const;
    TransferLineContext lineContext(int row) const;
    // The line grid row `row` holds.
    TransferLine lineOfRow(int row) const;
    void keepLoaded(long long outMainId, const QString &warehouse1);
    bool rowTyped(int row) const;
    long long rowStoredLine(int row) const;
    void keepRow(int row, bool typed, long long stored);

    // The shown transfer's generated issue and the sending warehouse it
    // was stored with (0 and '' for a transfer not saved).
    long long outMainId_ = 0;
    QString storedWarehouse1_;
};

inline constexpr WindowKind<DocumentOpen, DocumentResult> KF_FrmDBDKind{"KF_FrmDBD"};

void registerTransferWindow(WindowRegistry &registry);

} // namespace ly
