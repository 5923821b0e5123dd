#include "warehouse/opening/OpeningPurchaseReceiptWindow.h"

#include "core/AccountOptions.h"
#include "widgets/WindowRegistry.h"

namespace ly {

KF_FrmStartStockIn::KF_FrmStartStockIn(QWidget *parent)
    : PurchaseReceiptWindow({QStringLiteral("KF_FrmStartStockIn"), kOpeningReceiptBillCode, kRightOpeningReceiptEdit,
                             kRightOpeningReceiptCheck, QStringLiteral("KF_V_StartStockIn")},
                            13, // Enter moves on from the fields up to tab index 12
                            {.view = QStringLiteral("KF_V_StartStockIn"),
                             .billCode = kOpeningReceiptBillCode,
                             .movesStock = false},
                            parent)
{
    // Nothing is posted: the grid offers no stock query.
    WglrGrid->setContextMenuPolicy(Qt::NoContextMenu);
}

void KF_FrmStartStockIn::applyOperatorRules()
{
    PurchaseReceiptWindow::applyOperatorRules();
    // The areas were typed for the warehouse the field held: a change of it,
    // typed or looked up, empties them at once.
    if (EntryField *f = LrText(PrWarehouse); f && !areasFollowWarehouse_) {
        areasFollowWarehouse_ = true;
        connect(f, &QLineEdit::textChanged, this, [this] { clearAreas(); });
    }
}

DocumentWindow::DocumentShowing KF_FrmStartStockIn::readDocument(qint64 id)
{
    DocumentShowing show = PurchaseReceiptWindow::readDocument(id);
    if (!show)
        return {};
    return [this, show = std::move(show)] {
        show();
        formatPlanMoney();
    };
}

void KF_FrmStartStockIn::noticeLinesShown() { formatPlanMoney(); }

bool KF_FrmStartStockIn::mayStartNew()
{
    if (!IsStockInitDone(connection()))
        return true;
    ShowMsg(kOpeningEntryClosedMessage, MsgOk, IconStop);
    return false;
}

DocumentWindow::DeleteResult KF_FrmStartStockIn::deleteDocument(qint64 id)
{
    return deleteOutcome(store().remove(id), kOpeningReceiptVanished);
}

void KF_FrmStartStockIn::clearAreas()
{
    const int count = entry->lineCount();
    for (int n = 1; n <= count; ++n) {
        const int row = entry->rowOfLine(n);
        entry->setCell(row, u"005", QString());
        entry->setCell(row, kLineAreaCode, QString());
    }
}

void KF_FrmStartStockIn::formatPlanMoney()
{
    const int decimals = Session::current().params.Int_AmountDecimals;
    const int count = entry->lineCount();
    for (int n = 1; n <= count; ++n) {
        const int row = entry->rowOfLine(n);
        const Decimal money = leadingDecimal(entry->cell(row, u"013"));
        if (!money.isZero())
            entry->setCell(row, u"013", stockInNumberText(money.rounded(decimals), decimals));
    }
}

void registerOpeningPurchaseReceiptWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmStartStockInKind, [] { return new KF_FrmStartStockIn; });
}

} // namespace ly
