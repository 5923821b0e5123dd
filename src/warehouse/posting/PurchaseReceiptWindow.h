#pragma once
#include "core/CodeLookup.h"
#include "core/FieldChecks.h"
#include "core/Numbering.h"
#include "core/PeriodChecks.h"
#include "warehouse/posting/InOutDocumentWindow.h"
#include "warehouse/stock-in/StockInLineRules.h"
#include "warehouse/stock-in/StockInStore.h"

namespace ly {

// The header fields of a purchase receipt and of the receipts built like it.
enum PurchaseReceiptField {
    PrNotice = 0, // its hidden value the notice's id
    PrDate = 1,
    PrNumber = 2,
    PrWarehouse = 3,
    PrSupplier = 4,
    PrClass = 5,
    PrDept = 6,
    PrPerson = 7,
    PrTransferWay = 8,
    PrCarrier = 9,
    PrRemark = 10,
    PrMaker = 11,
    PrChecker = 12,
    PrPosted = 13,
};

// The description of a receipt with the purchase receipt's header; Enter
// moves on from the fields below tab index `enterTabLimit`.
inline WarehouseDocumentDescription purchaseReceiptDescription(const InOutDocumentNames &names, int enterTabLimit)
{
    WarehouseDocumentDescription d = inOutDescription(names, {.number = PrNumber,
                                                              .date = PrDate,
                                                              .maker = PrMaker,
                                                              .checker = PrChecker,
                                                              .warehouse = PrWarehouse,
                                                              .source = PrNotice});
    d.document.enterTabLimit = enterTabLimit;
    // The notice decides where the goods go and whose they are.
    d.sourceKeptFields = {PrWarehouse, PrSupplier};
    return d;
}

// What tells one receipt of this build from another on screen.
struct PurchaseReceiptSetup {
    QString view; // the names beside the header's codes, by InOutMainID
    QString billCode; // the number a notice's warehouse previews
    // Whether the receipt moves stock: then it takes purchasable materials
    // only, a quantity only after its material, and warns of stock limits.
    bool movesStock = true;
};

// A row keeps the notice line it was copied from and the stored line it shows.
template <class S>
using PurchaseReceiptTraits =
    InOutTraits<S, StockInDraft, StockInLine, &StockInLine::noticeSubId, &StockInLine::storedSubId>;

// A receipt with the purchase receipt's header and lines, made from a receipt
// notice (a return notice when red) through its store `S`: the header as the
// operator sees it, the notice's copy, and the line checks.
template <class S>
class PurchaseReceiptWindow : public InOutDocumentWindow<PurchaseReceiptTraits<S>> {
    using Base = InOutDocumentWindow<PurchaseReceiptTraits<S>>;

public:
    PurchaseReceiptWindow(const InOutDocumentNames &names, int enterTabLimit, PurchaseReceiptSetup setup,
                          QWidget *parent)
        : Base(purchaseReceiptDescription(names, enterTabLimit), parent), setup_(std::move(setup))
    {
        // The area, batch and expiry a line needs before the cursor leaves it.
        this->entry->checkLine = [this](int row) {
            const int area = this->entry->colOf(u"005");
            const BillOutcome o = checkStockInLine(this->ctx_, area >= 0 && !this->WglrGrid->ColHidden(area),
                                                   warehouseLineCells(*this->entry, row));
            return o ? CellCheck::passed() : CellCheck::refused(o.message, this->entry->colOf(o.column));
        };
        this->entry->confirmKeptIn(QStringLiteral("001"), [this] {
            return lineMaterialRule(setup_.movesStock ? QStringLiteral("ispurchase = 1") : QString());
        });
    }

    StockInDraft draft() const override
    {
        StockInDraft d;
        d.id = this->billId();
        d.rowVer = d.id == 0 ? -1 : this->loadedRowVersion();
        d.red = this->isRed();
        d.noticeNum = this->headerText(PrNotice).trimmed();
        d.noticeId = d.noticeNum.isEmpty() ? 0 : noticeId();
        d.number = this->headerText(PrNumber).trimmed();
        d.date = parseDocumentDate(this->headerText(PrDate).trimmed());
        d.warehouse = this->headerTag(PrWarehouse).trimmed();
        d.supplier = this->headerTag(PrSupplier).trimmed();
        d.inOutClass = this->headerTag(PrClass).trimmed();
        d.dept = this->headerTag(PrDept).trimmed();
        d.person = this->headerTag(PrPerson).trimmed();
        d.transferWay = this->headerTag(PrTransferWay).trimmed();
        d.carrier = this->headerTag(PrCarrier).trimmed();
        d.remark = this->headerText(PrRemark).trimmed();
        d.lines = this->gridLines();
        d.loadedLines = this->loadedLines();
        d.quantityDecimals = Session::current().params.Int_QuantityDecimals;
        return d;
    }

    void FillFromSource() override
    {
        this->fillWhole([this]() -> typename Base::DocumentShowing {
            const bool fresh = this->operStatus().trimmed() == u"2";
            const std::optional<long long> id = this->store().findNotice(this->headerText(PrNotice), this->isRed(), fresh);
            std::optional<StockInDraft> d =
                this->filledDraft(id, kStockInNoticeNotOpenMessage, [](S &s, long long notice, StockInDraft &draft) {
                    return s.fillFromNotice(notice, draft);
                });
            if (!d)
                return {};
            auto name = this->namesOf(QStringLiteral("SELECT WhName, SupplierName, TransferWayName, TranCompanyName "
                                                     "FROM kf_V_PurRecipt WHERE PurReciptMainId = ?"),
                                      *id);
            std::optional<QString> number;
            if (!d->warehouse.isEmpty() && fresh)
                number = NextBillNumber(Base::connection(), setup_.billCode, NumberTake::Preview, d->warehouse).number;
            auto lines =
                Base::readSourceLines(d->lines, d->warehouse.isEmpty() ? this->warehouseCode() : d->warehouse);
            return [this, d = std::move(*d), id = *id, name = std::move(name), number, lines = std::move(lines)] {
                this->setHeaderValue(PrNotice, d.noticeNum, QString::number(id));
                if (!d.warehouse.isEmpty())
                    this->setHeaderValue(PrWarehouse, name(u"WhName"), d.warehouse);
                if (number)
                    this->setHeaderValue(PrNumber, *number);
                this->setHeaderValue(PrSupplier, name(u"SupplierName"), d.supplier);
                this->setHeaderValue(PrTransferWay, name(u"TransferWayName"), d.transferWay);
                this->setHeaderValue(PrCarrier, name(u"TranCompanyName"), d.carrier);
                this->replaceLines(lines);
                noticeLinesShown();
            };
        });
    }

protected:
    // After a notice's lines replaced the grid's.
    virtual void noticeLinesShown() {}

    typename Base::DocumentShowing readHeader(const StockInDraft &d) override
    {
        auto name = this->namesOf(QStringLiteral("SELECT WhName, SupplierName, InOutClassName, DeptName, "
                                                 "PersonName, TransferWayName, TranCompanyName FROM ") +
                                      setup_.view + QStringLiteral(" WHERE InOutMainID = ?"),
                                  d.id);
        return [this, d, name = std::move(name)] {
            this->setHeaderValue(PrNotice, d.noticeNum, d.noticeId == 0 ? QString() : QString::number(d.noticeId));
            this->setHeaderValue(PrDate, d.date.toString(u"yyyy-MM-dd"));
            this->setHeaderValue(PrNumber, d.number);
            this->setHeaderValue(PrWarehouse, name(u"WhName"), d.warehouse);
            this->setHeaderValue(PrSupplier, name(u"SupplierName"), d.supplier);
            this->setHeaderValue(PrClass, name(u"InOutClassName"), d.inOutClass);
            this->setHeaderValue(PrDept, name(u"DeptName"), d.dept);
            this->setHeaderValue(PrPerson, name(u"PersonName"), d.person);
            this->setHeaderValue(PrTransferWay, name(u"TransferWayName"), d.transferWay);
            this->setHeaderValue(PrCarrier, name(u"TranCompanyName"), d.carrier);
            this->setHeaderValue(PrRemark, d.remark);
            this->setHeaderValue(PrMaker, d.maker);
            this->setHeaderValue(PrChecker, d.checker);
            this->setHeaderValue(PrPosted, d.posted);
        };
    }

    void enableDocumentControls(bool editing) override
    {
        WarehouseDocumentWindow::enableDocumentControls(editing);
        // A stored receipt keeps its notice, number and warehouse (and the
        // supplier of its notice, as the template keeps it).
        if (editing && this->operStatus().trimmed() == u"3")
            for (int i : {int(PrNotice), int(PrNumber), int(PrWarehouse)})
                if (EntryField *f = this->LrText(i))
                    f->setEnabled(false);
    }

    StoredQuery headerLookupQuery(int index) override
    {
        if (index != PrNotice)
            return WarehouseDocumentWindow::headerLookupQuery(index);
        EntryField *f = this->LrText(index);
        if (!f)
            return {};
        return GetHelpFilter(Base::connection(), f->fieldLayout().helpCode, QStringLiteral("billcode"),
                             noticeCodeFor(this->isRed()));
    }

    CellCheck checkGridCell(int row, int col) override
    {
        StockInCells cells = warehouseLineCells(*this->entry, row);
        this->entry->takeKeptCode(cells, row, col);
        StockInLineContext where;
        where.warehouse = this->warehouseCode();
        where.receiptDate = parseDocumentDate(this->headerText(PrDate).trimmed());
        where.red = this->isRed();
        const AccountSetParams &p = Session::current().params;
        where.priceDecimals = p.Int_PriceDecimals;
        where.amountDecimals = p.Int_AmountDecimals;
        where.purchasableOnly = setup_.movesStock;
        where.quantityNeedsMaterial = setup_.movesStock;
        where.warnStockLimits = setup_.movesStock;
        const QString key = this->entry->layout.col(col).Texts.ColIndex.trimmed();
        const BillOutcome o = checkStockInCell(Base::connection(), this->ctx_, where, cells, key);
        if (!o)
            return CellCheck::refused(o.message, o.column.isEmpty() ? -1 : this->entry->colOf(o.column));
        for (auto it = cells.cbegin(); it != cells.cend(); ++it)
            this->entry->setCell(row, it.key(), it.value());
        if (key == u"001")
            this->keepSourceLineOfMaterial(row, cells.value(QStringLiteral("001")), noticeId(),
                                           QStringLiteral("SELECT MNumber FROM Cg_PurReciptSub "
                                                          "WHERE PurReciptMainID = ? AND PurReciptSubID = ?"));
        return CellCheck::passed();
    }

private:
    long long noticeId() const { return leadingDecimal(this->headerTag(PrNotice)).toInt64(); }

    PurchaseReceiptSetup setup_;
};

} // namespace ly
