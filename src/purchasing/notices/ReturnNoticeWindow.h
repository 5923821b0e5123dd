#pragma once
#include "purchasing/notices/NoticeWindow.h"

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<DocumentOpen, DocumentResult> Cg_GoodsOutputKind{"Cg_GoodsOutput"};

// The purchase return notice window "退货通知单" (bill code "1105"): the
// document window with header fields 0 to 16 (2 the receipt notice returned
// against, 3 plan, 4 order, 12 return reason, 16 posted by) and the lines
// "001".."009". The hidden working columns left of the layout hold the
// receipt notice line a line was filled from (1), the material's batch flag
// (2) and its order line (3). What it checks, fills and stores is
// ReturnNoticeStore's and the notice line rules'.
class Cg_GoodsOutput : public NoticeWindow {
    Q_OBJECT
public:
    explicit Cg_GoodsOutput(QWidget *parent = nullptr);

    ReceiptNoticeLine lineOfRow(int row) const override;
    void showLine(int row, const ReceiptNoticeLine &line) override;

protected:
    std::unique_ptr<NoticeStore> noticeStore() override;
    BillOutcome checkNoticeCell(QVector<ReceiptNoticeLine> &lines, int index, const QString &code) override;
    DocumentShowing readDocument(qint64 id) override;
    DeleteResult deleteDocument(qint64 id) override;
    void headerFieldChecked(int index) override;
    void applyOperatorRules() override;
};

// Registers the return notice window, its list and the list's query dialog.
void registerReturnNoticeWindows(WindowRegistry &registry);

} // namespace ly
