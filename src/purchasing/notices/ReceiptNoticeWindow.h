#pragma once
#include "purchasing/notices/NoticeWindow.h"

class QCheckBox;

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<DocumentOpen, DocumentResult> Cg_GoodsInputKind{"Cg_GoodsInput"};

// The receipt notice window "收料通知单" (bill code "1104"): the document
// window with the notice's header fields 0 to 15, the check box 免检 and its
// lines. What it checks, computes, fills and stores is the business classes'
// (ReceiptNoticeStore, ReceiptNoticeLineRules); the window copies its fields
// and rows into a ReceiptNoticeDraft and back. A line filled from an order
// keeps the order line's number in the hidden column 1, a line stored its
// stored line in the row's data.
class Cg_GoodsInput : public NoticeWindow {
    Q_OBJECT
public:
    explicit Cg_GoodsInput(QWidget *parent = nullptr, const NoticeKind &kind = receiptNoticeKind());

    QCheckBox *NoCheck = nullptr;

    ReceiptNoticeHeader noticeHeader() const override;
    ReceiptNoticeLine lineOfRow(int row) const override;
    void showLine(int row, const ReceiptNoticeLine &line) override;

protected:
    std::unique_ptr<NoticeStore> noticeStore() override;
    BillOutcome checkNoticeCell(QVector<ReceiptNoticeLine> &lines, int index, const QString &code) override;
    DocumentShowing readDocument(qint64 id) override;
    bool saveDocument() override;
    DeleteResult deleteDocument(qint64 id) override;
    void headerFieldChecked(int index) override;
    void applyOperatorRules() override;
    void blankDocument() override;
    void enableDocumentControls(bool editing) override;

private:
    NoticeKind kind_;
};

// Registers the notice window, its list and the list's query dialog.
void registerReceiptNoticeWindows(WindowRegistry &registry);

} // namespace ly
