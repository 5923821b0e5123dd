#pragma once
#include "purchasing/ReceiptNotice.h"
#include "templates/DocumentWindow.h"

#include <functional>

class QCheckBox;

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<DocumentOpen, DocumentResult> Cg_GoodsInputKind{"Cg_GoodsInput"};

// The receipt notice window "收料通知单" (bill code "1104"): the document
// window with the notice's header fields 0 to 15, the check box 免检 and its
// lines. What it checks, computes, fills and stores is the business classes'
// (ReceiptNoticeStore, ReceiptNoticeLineRules); the window copies its fields
// and rows into a ReceiptNoticeDraft and back. A line filled from an order
// keeps the order line's number in the hidden column 1.
class Cg_GoodsInput : public DocumentWindow {
    Q_OBJECT
public:
    explicit Cg_GoodsInput(QWidget *parent = nullptr, const NoticeKind &kind = receiptNoticeKind());

    QCheckBox *NoCheck = nullptr;

    const ReceiptNoticeContext &context() const { return ctx_; }
    ReceiptNoticeDraft draft() const;
    ReceiptNoticeHeader noticeHeader() const;
    ReceiptNoticeLine lineOfRow(int row) const;
    void showLine(int row, const ReceiptNoticeLine &line);

protected:
    bool loadDocument(qint64 id) override;
    bool saveDocument() override;
    DeleteResult deleteDocument(qint64 id) override;
    bool documentEditable(qint64 id) override;
    CellCheck checkGridCell(int row, int col) override;
    void headerFieldChecked(int index) override;
    bool runStateAction(StateAction action) override;
    void applyOperatorRules() override;
    void blankDocument() override;
    void enableDocumentControls(bool editing) override;

private:
    void showOutcome(const BillOutcome &outcome);
    void showDraft(const ReceiptNoticeDraft &d);

    NoticeKind kind_;
    ReceiptNoticeContext ctx_;
    long long rowVer_ = 0; // of the notice as it was loaded, for the edit's save
};

// The notice lines of the grid with the row being checked among them (added
// after them when it lies below the lines); `index` gets its place.
QVector<ReceiptNoticeLine> noticeLinesWithRow(const EntryGrid &entry, int row, int &index,
                                              const std::function<ReceiptNoticeLine(int row)> &lineOfRow);

// Registers the notice window, its list and the list's query dialog.
void registerReceiptNoticeWindows(WindowRegistry &registry);

} // namespace ly
