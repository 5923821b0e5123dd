#pragma once
#include "purchasing/PurchaseDocumentWindow.h"
#include "purchasing/notices/ReceiptNoticeStore.h"
#include "templates/DocumentWindow.h"

#include <functional>
#include <memory>

namespace ly {

// What the receipt and the return notice windows do alike: the notice copied
// from the header fields and the rows into a draft and back, and its save,
// edit guard, audit and unaudit through the store of the window's kind. A
// window of one kind says how a row holds a line, which store it works with
// and how a cell is checked.
class NoticeWindow : public DocumentWindow {
    Q_OBJECT
public:
    // `fieldCount`: the header fields the notice of this kind has; `sources`
    // its source fields and which of them keep their source's supplier.
    NoticeWindow(const DocumentDescription &desc, int fieldCount, SourceFieldsShown sources, QWidget *parent);

    const ReceiptNoticeContext &context() const { return ctx_; }
    ReceiptNoticeDraft draft() const;
    // The header as the window holds it: its fields, by index.
    virtual ReceiptNoticeHeader noticeHeader() const;
    virtual ReceiptNoticeLine lineOfRow(int row) const = 0;
    virtual void showLine(int row, const ReceiptNoticeLine &line) = 0;

protected:
    // The store of the window's kind.
    virtual std::unique_ptr<NoticeStore> noticeStore() = 0;
    // The check of cell `code` of line `index` among the notice's `lines`
    // (which it may complete).
    virtual BillOutcome checkNoticeCell(QVector<ReceiptNoticeLine> &lines, int index, const QString &code) = 0;

    // A loaded notice into the empty window: its row version, fields, lines.
    void showLoaded(const ReceiptNoticeDraft &d);
    // A filled draft in place of what the window shows.
    void showDraft(const ReceiptNoticeDraft &d);
    // What follows the check of header field `index` (SourceFieldsShown::fill).
    void fillFromSourceField(int index, const std::function<void()> &fill) { sources_.fill(*this, index, fill); }

    void enableDocumentControls(bool editing) override;

    bool saveDocument() override;
    bool documentEditable(qint64 id) override;
    // Both kinds share the header table: a new entry pages through the
    // business date's notices of its own kind, of the operator's warehouses
    // only, as every action on a notice keeps him to them.
    QVector<qint64> navigationIds(OpenMode mode) override;
    bool runStateAction(StateAction action) override;
    CellCheck checkGridCell(int row, int col) override;

    ReceiptNoticeContext ctx_;

private:
    void showHeader(const ReceiptNoticeHeader &h);

    int fieldCount_;
    SourceFieldsShown sources_;
};

// The hidden cell that keeps a line's order line and the material its source
// lines were copied with ("3:P001"; empty for a line typed by hand).
QString sourceLinkText(const ReceiptNoticeLine &line);
void readSourceLink(const QString &text, ReceiptNoticeLine &line);

// What the windows of both kinds of notice describe alike: the notice's
// tables, view and rights, its number and date fields, the kind's own maker,
// checker and posting fields, no closing and no 打开/关闭 buttons; each kind
// adds its window name and the rest of its own.
DocumentDescription noticeDocumentDescription(const NoticeKind &kind, int makerField, int checkerField,
                                              int postedField);

} // namespace ly
