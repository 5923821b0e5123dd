#pragma once
#include "warehouse/posting/InOutDocumentWindow.h"
#include "warehouse/no-source/NoSource.h"

namespace ly {

class WindowRegistry;

// A row's data keeps the stored line it shows (NoSourceLine::storedSubId),
// where the in/out window keeps a copied line's source line.
template <const NoSourceDocumentKind &(*Kind)()>
using NoSourceWindowTraits = InOutTraits<NoSourceStoreOf<Kind>, NoSourceDraft, NoSourceLine, &NoSourceLine::storedSubId>;

// The warehouse document without a source document, as its kind configures
// it (bill code, header field map, rights, the operation type and the
// expiry rule): the shared in/out window over the grid columns "001"
// material, "002" name, "003" model, "004" unit, "005" area, "006" batch,
// "007" quantity, "008" price, "009" money, "010" expiry date, "011" plan
// price, "012" plan money, and the working columns of the area code and the
// material's batch and shelf-life flags. Lines are typed, never copied; what
// a line must hold, what the save stores and posts and which documents may
// be changed are the kind's store's.
template <const NoSourceDocumentKind &(*Kind)()>
class NoSourceDocumentWindow : public InOutDocumentWindow<NoSourceWindowTraits<Kind>> {
public:
    using Base = InOutDocumentWindow<NoSourceWindowTraits<Kind>>;

    NoSourceDocumentWindow(const QString &windowName, QWidget *parent);

    static const NoSourceDocumentKind &kind() { return Kind(); }
    NoSourceDraft draft() const override;
    void FillFromSource() override {}

protected:
    typename Base::DocumentShowing readDocument(qint64 id) override;
    bool saveDocument() override;
    typename Base::DocumentShowing readHeader(const NoSourceDraft &d) override;
    void applyOperatorRules() override;
    void warehouseNewDefaults() override;
    void enableDocumentControls(bool editing) override;
    bool mayAskToDelete(qint64 id) override;
    CellCheck checkGridCell(int row, int col) override;
    // Row data keeps the stored line alone; the quantity is column "007".
    NoSourceLine lineAtRow(int row) const override;

private:
    // The view's names of the document's header and lines, one row per line.
    static QString namesQuery();
    void showHeaderWithNames(const NoSourceDraft &d, const RecordSet &names);
    void showLine(int row, const NoSourceLine &line, const RecordSet &names);
    // Batch and expiry columns: shown while their stock option is on, and
    // while the shown document holds a stored batch or expiry date.
    void showBatchAndExpiry(bool storedBatch, bool storedExpiry);
    bool checkOperationType(EntryField &field);
};

// 产成品入库单 (bill code "1202"): header fields 0 date, 1 warehouse, 2
// number, 3 department, 4 production date, 5 receive/issue category, 6
// remark, 7 maker, 8 auditor, 9 posted by.
class KF_FrmProductIn final : public NoSourceDocumentWindow<&productInKind> {
    Q_OBJECT
public:
    explicit KF_FrmProductIn(QWidget *parent = nullptr);
};

// 其它入库单 ("1203") and 其它出库单 ("1206"): header fields 0 date, 1
// warehouse, 2 number, 3 operation type, 4 operation document number, 5
// receive/issue category, 6 department, 7 person, 8 remark, 9 maker, 10
// auditor, 11 posted by. The issue never shows an expiry date.
class KF_FrmOtherIn final : public NoSourceDocumentWindow<&otherInKind> {
    Q_OBJECT
public:
    explicit KF_FrmOtherIn(QWidget *parent = nullptr);
};

class KF_FrmOtherOut final : public NoSourceDocumentWindow<&otherOutKind> {
    Q_OBJECT
public:
    explicit KF_FrmOtherOut(QWidget *parent = nullptr);
};

inline constexpr WindowKind<DocumentOpen, DocumentResult> KF_FrmProductInKind{"KF_FrmProductIn"};
inline constexpr WindowKind<DocumentOpen, DocumentResult> KF_FrmOtherInKind{"KF_FrmOtherIn"};
inline constexpr WindowKind<DocumentOpen, DocumentResult> KF_FrmOtherOutKind{"KF_FrmOtherOut"};

void registerNoSourceWindows(WindowRegistry &registry);

} // namespace ly
