/*
 * Ties the general ledger window to the three warehouse ledgers. Each window's constructor passes
 * its design and a StockLedger of the matching kind to the base class, and the design names the
 * condition dialog that belongs to it. Registration supplies the factories for windows and dialogs
 * and gives each ledger window the function that opens a line's document.
 */
#include "warehouse/books/StockLedgerWindows.h"

#include "warehouse/books/StockLedger.h"
#include "warehouse/posting/WarehouseDocumentOpen.h"
#include "widgets/WindowRegistry.h"

namespace ly {

namespace {

inline constexpr WindowKind<> KF_FrmStockAccKind{"KF_FrmStockAcc"};
inline constexpr WindowKind<> KF_FrmBatchAccKind{"KF_FrmBatchAcc"};
inline constexpr WindowKind<> KF_FrmMateAccKind{"KF_FrmMateAcc"};
// The names of these three kinds are repeated as queryKind in the window designs; the two
// spellings must stay equal for a window to name its own dialog.
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmStockAccCxtjKind{"KF_FrmStockAccCxtj"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmBatchAccCxtjKind{"KF_FrmBatchAccCxtj"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmMateAccCxtjKind{"KF_FrmMateAccCxtj"};
inline constexpr WindowKind<> KF_FrmDigestKind{"KF_FrmDigest"};

// Sets the opener after construction, so a ledger window created elsewhere with new does not get
// it from here. The concrete type is kept for the factory's return value.
template <class W> W *withOpener(W *w)
{
    w->openDocument = openLedgerDocument;
    return w;
}

} // namespace

LedgerWindowDesign stockLedgerDesign()
{
    return {.name = QStringLiteral("KF_FrmStockAcc"), .caption = QStringLiteral("帐簿分析_库存台帐"),
            .title = QStringLiteral("库存台帐"), .reportCode = QStringLiteral("KF_StockAcc"),
            .gridCode = QStringLiteral("KF_StockAcc"), .queryKind = QStringLiteral("KF_FrmStockAccCxtj"),
            .helpContext = 1217002};
}

LedgerWindowDesign batchLedgerDesign()
{
    return {.name = QStringLiteral("KF_FrmBatchAcc"), .caption = QStringLiteral("帐簿分析_批次台帐"),
            .title = QStringLiteral("批次台帐"), .reportCode = QStringLiteral("KF_BatchAcc"),
            .gridCode = QStringLiteral("KF_BatchAcc"), .queryKind = QStringLiteral("KF_FrmBatchAccCxtj"),
            .helpContext = 1217003, .batchHeading = true};
}

// Has its own report code but the grid code of the stock ledger, so a change to that grid's
// settings concerns both windows.
LedgerWindowDesign materialLedgerDesign()
{
    return {.name = QStringLiteral("KF_FrmMateAcc"), .caption = QStringLiteral("帐簿分析_材料台帐"),
            .title = QStringLiteral("材料台帐"), .reportCode = QStringLiteral("KF_MateAcc"),
            .gridCode = QStringLiteral("KF_StockAcc"), .queryKind = QStringLiteral("KF_FrmMateAccCxtj"),
            .helpContext = 5001};
}

LedgerQueryDesign stockLedgerQueryDesign()
{
    return {.name = QStringLiteral("KF_FrmStockAccCxtj"), .caption = QStringLiteral("帐簿分析_库存台帐查询条件"),
            .fieldGroup = QStringLiteral("KF_StockAccCxtj")};
}

// The batch flag belongs with the batchHeading of the window's design: only this ledger has pages
// by batch.
LedgerQueryDesign batchLedgerQueryDesign()
{
    return {.name = QStringLiteral("KF_FrmBatchAccCxtj"), .caption = QStringLiteral("帐簿分析_批次台帐查询条件"),
            .fieldGroup = QStringLiteral("KF_BatchAccCxtj"), .batch = true};
}

// Uses the field group of the stock ledger's dialog; the two differ in name, caption and
// focusOnOk.
LedgerQueryDesign materialLedgerQueryDesign()
{
    return {.name = QStringLiteral("KF_FrmMateAccCxtj"), .caption = QStringLiteral("帐簿分析_材料台帐查询条件"),
            .fieldGroup = QStringLiteral("KF_StockAccCxtj"), .focusOnOk = true};
}

// The base class takes ownership of the ledger. Design and kind are chosen separately here and
// must belong together.
KF_FrmStockAcc::KF_FrmStockAcc()
    : LedgerWindow(stockLedgerDesign(), std::make_unique<StockLedger>(StockLedger::Kind::Stock))
{
}

KF_FrmBatchAcc::KF_FrmBatchAcc()
    : LedgerWindow(batchLedgerDesign(), std::make_unique<StockLedger>(StockLedger::Kind::Batch))
{
}

KF_FrmMateAcc::KF_FrmMateAcc()
    : LedgerWindow(materialLedgerDesign(), std::make_unique<StockLedger>(StockLedger::Kind::Material))
{
}

bool openLedgerDocument(const QString &billCode, qint64 billId)
{
    // A code without a window ends here, before anything is opened. The caller gets the same false
    // as for a document that was viewed and left unchanged.
    if (!warehouseDocumentKind(billCode))
        return false;
    return viewWarehouseDocument(billCode, billId).changed;
}

void registerStockLedgerWindows(WindowRegistry &registry)
{
    // Only the three ledger windows pass through withOpener; the dialogs and the summary-field
    // choice get no opener.
    registry.registerKind(KF_FrmStockAccKind, [] { return withOpener(new KF_FrmStockAcc); });
    registry.registerKind(KF_FrmBatchAccKind, [] { return withOpener(new KF_FrmBatchAcc); });
    registry.registerKind(KF_FrmMateAccKind, [] { return withOpener(new KF_FrmMateAcc); });
    registry.registerKind(KF_FrmStockAccCxtjKind, [] { return new KF_FrmStockAccCxtj; });
    registry.registerKind(KF_FrmBatchAccCxtjKind, [] { return new KF_FrmBatchAccCxtj; });
    registry.registerKind(KF_FrmMateAccCxtjKind, [] { return new KF_FrmMateAccCxtj; });
    registry.registerKind(KF_FrmDigestKind, [] { return new KF_FrmDigest; });
}

} // namespace ly
