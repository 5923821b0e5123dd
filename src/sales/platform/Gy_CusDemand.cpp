/*
 * Builds a sales workbench: a searchable stock list, detail grids for its chosen row, and reminder
 * labels refreshed by a poll. The helpers at the top describe the page as data, with queries, row
 * writers, tabs and popups, and the base window works from that description through stored
 * callbacks. A search or query puts its condition in Str_ListCondi and then refills the list. The
 * stock writers leave key data on the rows, and the detail queries start from that key. The poll
 * keeps a condition beside each reminder, so that a click can open the matching records.
 */
#include "sales/platform/Gy_CusDemand.h"

#include "core/AccountOptions.h"
#include "core/BusinessClock.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "sales/platform/Gy_CK_Supplier.h"
#include "sales/platform/Gy_CusDemandQuery.h"
#include "sales/platform/PlatformStamp.h"
#include "sales/orders/OrderList.h"
#include "sales/orders/SalesOrder.h"
#include "sales/quotations/QuotationList.h"
#include "sales/quotations/QuotationWindow.h"
#include "templates/DocumentEntryGrid.h"
#include "templates/QueryDialog.h"
#include "widgets/ActionGuard.h"
#include "widgets/Grid.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ly {

namespace {

const QString kTitle = QStringLiteral("系统提示");
// The stock list and the virtual stock tab both use this layout, so a change to its columns shows
// in both grids.
const QString kListGrid = QStringLiteral("Gy_CusDemand_kc");
const QString kQuoteGrid = QStringLiteral("Gy_CusDemand_bj");
const QString kTradeGrid = QStringLiteral("Gy_CusDemand_jy");
const QString kOwnGrid = QStringLiteral("Gy_CusDemand_xgxq");
// The reminder labels carry this text from construction until a poll replaces it.
const QString kPromptCaption = QStringLiteral("新订单提示");

// The stock query dialog and the virtual stock window are warehouse
// windows: reached by their kinds, never by their headers.
inline constexpr WindowKind<NoParams, QueryDialogResult> kStockQueryDialog{"KF_FrmNowQuanCxtj"};
inline constexpr WindowKind<> kVirtualStockWindow{"KF_FrmNowQuan_Out"};
inline constexpr WindowKind<NoParams, QueryDialogResult> kVirtualStockDialog{"KF_FrmNowQuanCxtj_Out"};
// The same name as in kVirtualStockWindow above, as a QString for the lookup in beforeClose. The
// two must stay equal, or the window is not found there.
const QString kVirtualStockWindowName = QStringLiteral("KF_FrmNowQuan_Out");

// Row kinds of the stock list, kept with each row.
const QString kLocal = QStringLiteral("local");
const QString kVirtual = QStringLiteral("virtual");

// A null shows as an empty cell, while a stored zero still goes through toString. A column that
// should hide zeros has to test for them itself, as writeLocalRow does for EndQuan.
QString number(const RecordSet &rs, QStringView field)
{
    return rs.isNull(field) ? QString() : rs.dec(field).toString();
}
// An invalid date gives an empty text. A placeholder date such as 1900-01-01 is valid and would be
// printed, so a column that may hold one needs its own test.
QString dateText(const RecordSet &rs, QStringView field)
{
    const QDate d = rs.date(field);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

void cell(Grid &g, const GridLayout &l, int row, QStringView key, const QString &text)
{
    setWorkbenchCell(g, l, row, key, text);
}

// --- writers ----------------------------------------------------------------------

void writeLocalRow(Grid &g, const GridLayout &l, int row, const RecordSet &rs, const DetailContext &)
{
    const std::pair<const char16_t *, QString> cells[] = {
        {u"001", rs.trimmed(u"MName")},      {u"002", rs.trimmed(u"baozhuang")},
        {u"003", rs.trimmed(u"BatchNum")},   {u"004", rs.trimmed(u"Model")},
        {u"005", rs.trimmed(u"fengzhuang")}, {u"006", rs.trimmed(u"WhName")},
        {u"008", rs.dec(u"EndQuan").isZero() ? QString() : number(rs, u"EndQuan")},
        {u"012", number(rs, u"consultcost")}, {u"013", number(rs, u"consultprice")},
        {u"014", QStringLiteral("实")},       {u"015", number(rs, u"lowprice")},
    };
    for (const auto &[key, text] : cells)
        cell(g, l, row, key, text);
    // The stock row's key, which order lines and supplier quotes match by
    // its material code.
    g.setRowData(row, QVariantMap{{QStringLiteral("kind"), kLocal},
                                  {QStringLiteral("MNumber"), rs.trimmed(u"MNumber")},
                                  {QStringLiteral("WhCode"), rs.trimmed(u"WhCode")},
                                  {QStringLiteral("MArea"), rs.trimmed(u"MArea")},
                                  {QStringLiteral("BatchNum"), rs.trimmed(u"BatchNum")}});
}

// Serves both the stock list and the virtual stock tab. The first eleven cells are written for
// either; the rest depends on whether the result has an ID column.
void writeVirtualRow(Grid &g, const GridLayout &l, int row, const RecordSet &rs, const DetailContext &)
{
    const std::pair<const char16_t *, QString> cells[] = {
        {u"001", rs.trimmed(u"Mname")},      {u"002", rs.trimmed(u"pinpai")},
        {u"003", rs.trimmed(u"batch")},      {u"004", rs.trimmed(u"fengzhuang")},
        {u"005", rs.trimmed(u"baozhuang")},  {u"006", rs.trimmed(u"whname")},
        {u"007", number(rs, u"ztendquan")},  {u"008", number(rs, u"endquan")},
        {u"009", rs.trimmed(u"beizhu")},     {u"010", rs.trimmed(u"gengxin")},
        {u"011", rs.trimmed(u"gengxinDate")},
    };
    for (const auto &[key, text] : cells)
        cell(g, l, row, key, text);
    // Only a result with an ID gets the price cells, the mark and the row data. The data holds no
    // MNumber, which is how materialOf comes to fall back on the model text for such a row.
    if (rs.hasField(u"ID")) {
        cell(g, l, row, u"012", number(rs, u"consultcost"));
        cell(g, l, row, u"013", number(rs, u"consultprice"));
        cell(g, l, row, u"014", QStringLiteral("虚"));
        cell(g, l, row, u"015", number(rs, u"lowprice"));
        g.setRowData(row, QVariantMap{{QStringLiteral("kind"), kVirtual}, {QStringLiteral("ID"), rs.toInt64(u"ID")}});
    }
}

void writeQuoteRow(Grid &g, const GridLayout &l, int row, const RecordSet &rs, const DetailContext &ctx)
{
    // The flag is put into the context by the page's prepare step. If it were missing, toBool
    // would give false and the supplier's name and contact would be masked, so the absence of a
    // role hides rather than shows.
    const bool sees = ctx.prepared.value(QStringLiteral("sees")).toBool();
    // Column 0 is written directly by its index, not through a layout key, and holds the
    // identifier of the quote's main record.
    g.setTextMatrix(row, 0, rs.trimmed(u"AskPriceMainID"));
    const std::pair<const char16_t *, QString> cells[] = {
        {u"001", SalesPlatformQueries::maskedText(rs.trimmed(u"SupplierName"), sees)},
        {u"002", SalesPlatformQueries::maskedText(rs.trimmed(u"lianxiren"), sees)},
        {u"003", rs.trimmed(u"Maker")},         {u"004", dateText(rs, u"AskPriceDate")},
        {u"005", rs.trimmed(u"pinpai")},        {u"006", rs.trimmed(u"MName")},
        {u"007", number(rs, u"Quantity")},      {u"008", number(rs, u"Price")},
        {u"009", rs.trimmed(u"ForeignCurrName")}, {u"010", rs.trimmed(u"huoqi")},
        {u"011", rs.trimmed(u"batch")},         {u"012", rs.trimmed(u"baozhuang")},
        {u"013", rs.trimmed(u"fengzhuang")},    {u"014", rs.trimmed(u"PayName")},
        {u"015", rs.trimmed(u"ArriveAddress")}, {u"016", rs.trimmed(u"Consent")},
    };
    for (const auto &[key, text] : cells)
        cell(g, l, row, key, text);
    // The supplier's code goes with the row only where its name may show.
    g.setRowData(row, sees ? QVariant(rs.trimmed(u"SupplierCode")) : QVariant());
}

void writeTradeRow(Grid &g, const GridLayout &l, int row, const RecordSet &rs, const DetailContext &)
{
    // One writer serves both trade grids and tells them apart by the columns of the result. With
    // TaxPriceYb present, the price comes from it and the date from OrderFormDate; otherwise they
    // come from TaxUnitPrice and OrderDate. A purchase query that dropped TaxPriceYb would be read
    // as sales.
    const bool purchase = rs.hasField(u"TaxPriceYb");
    const std::pair<const char16_t *, QString> cells[] = {
        {u"001", rs.trimmed(u"PersonName")},
        {u"002", rs.trimmed(u"MName")},
        {u"003", rs.trimmed(u"batch")},
        {u"004", rs.trimmed(u"model")},
        {u"005", rs.trimmed(u"fengzhuang")},
        {u"006", number(rs, u"Quantity")},
        {u"007", number(rs, purchase ? u"TaxPriceYb" : u"TaxUnitPrice")},
        {u"008", rs.trimmed(u"ForeignCurrName")},
        {u"009", dateText(rs, purchase ? u"OrderFormDate" : u"OrderDate")},
        {u"010", rs.trimmed(u"Remark")},
    };
    for (const auto &[key, text] : cells)
        cell(g, l, row, key, text);
}

void writeOwnQuotationRow(Grid &g, const GridLayout &l, int row, const RecordSet &rs, const DetailContext &)
{
    g.setTextMatrix(row, 0, rs.trimmed(u"QuotationMainId"));
    // Read apart from dateText because of the year test below: 1900-01-01 is a valid date and
    // dateText would print it, while here it gives an empty cell. A date such as 2024-03-05 prints
    // unchanged.
    const QDate prepare = rs.date(u"PrepareDate");
    const std::pair<const char16_t *, QString> cells[] = {
        {u"001", dateText(rs, u"QuotationDate")},
        {u"002", rs.trimmed(u"QuotationCode")},
        {u"003", rs.trimmed(u"CusName")},
        {u"004", rs.trimmed(u"DeptName")},
        {u"005", rs.trimmed(u"PersonName")},
        {u"006", rs.trimmed(u"SellTypeName")},
        {u"007", rs.trimmed(u"MName")},
        {u"008", number(rs, u"Quantity")},
        {u"009", number(rs, u"ConsultCost")},
        {u"010", number(rs, u"TaxUnitPrice")},
        {u"011", number(rs, u"CapitalWholeMoney")},
        {u"012", number(rs, u"CapitalTax")},
        // The database's empty date (1900) shows as nothing.
        {u"013", prepare.isValid() && prepare.year() != 1900 ? prepare.toString(QStringLiteral("yyyy-MM-dd")) : QString()},
        {u"014", rs.trimmed(u"ContactPerson")},
        {u"015", rs.trimmed(u"ContactType")},
        {u"016", rs.trimmed(u"Closer")},
        {u"017", rs.trimmed(u"CloseCause")},
        {u"018", rs.trimmed(u"Checker")},
        {u"019", rs.trimmed(u"pinpai")},
        {u"020", rs.trimmed(u"fengzhuang")},
        {u"021", rs.trimmed(u"batch")},
        {u"022", rs.trimmed(u"fenpeizhe")},
        {u"023", rs.trimmed(u"caigou")},
        {u"024", rs.trimmed(u"fenpeiDate")},
        {u"025", rs.trimmed(u"youbaojia")},
        {u"026", rs.trimmed(u"haiwai")},
        {u"027", rs.trimmed(u"youdingdan")},
        {u"028", rs.trimmed(u"guanbi")},
        {u"029", rs.trimmed(u"Cdown")},
        {u"030", rs.trimmed(u"jiliao")},
        {u"031", rs.trimmed(u"WareCode")},
        {u"032", rs.trimmed(u"ForeignCurrName")},
    };
    for (const auto &[key, text] : cells)
        cell(g, l, row, key, text);
}

// The material code order lines and supplier quotes match: a local row's
// own; a virtual row has none but its model.
QString materialOf(const WorkbenchKey &key)
{
    // For a row whose key data has MNumber "A1" the result is "A1". For a row without one and with
    // the text " LM358 " it is "LM358", trimmed so that padding does not spoil the match.
    const QString code = key.value(QStringLiteral("MNumber"));
    return code.isEmpty() ? key.text.trimmed() : code;
}

DetailSource source(const char *name, const char *caption, const QString &gridCode, CellWriter writer,
                    std::function<std::optional<RecordSet>(Connection &, const DetailContext &)> statement)
{
    DetailSource d;
    d.name = QString::fromLatin1(name);
    // The captions are Chinese literals and need the UTF-8 conversion, whereas the object names
    // are plain ASCII and Latin-1 is enough for them.
    d.frameCaption = QString::fromUtf8(caption);
    d.gridCode = gridCode;
    d.writer = std::move(writer);
    d.statement = std::move(statement);
    return d;
}

QLabel *linkLabel(const QString &text, const QString &name)
{
    auto *l = new QLabel(text);
    l->setObjectName(name);
    // The same blue that eventFilter puts back when the mouse leaves a link; change both together.
    l->setStyleSheet(QStringLiteral("color: #0000FF"));
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

// The refresh link, the similarity, the model and its search, and the
// actual stock button above the stock list.
QWidget *stockSearchRow()
{
    auto *row = new QWidget;
    // The object names set in this row are more than labels: the window's constructor finds the
    // controls by them with findChild. A renamed control would leave a null pointer there.
    row->setObjectName(QStringLiteral("SearchRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(linkLabel(QStringLiteral("刷新"), QStringLiteral("TsLabel_4")));
    auto *caption = new QLabel(QStringLiteral("产品相似度%"));
    caption->setObjectName(QStringLiteral("ChanP_label"));
    h->addWidget(caption);
    auto *combo = new QComboBox;
    combo->setObjectName(QStringLiteral("Combo1"));
    // Not editable: the similarity is chosen from the list, never typed.
    combo->addItems({QStringLiteral("70"), QStringLiteral("80"), QStringLiteral("90"), QStringLiteral("100")});
    combo->setCurrentText(QStringLiteral("80"));
    h->addWidget(combo);
    auto *text = new QLineEdit;
    text->setObjectName(QStringLiteral("Text1"));
    // The stretch factor of 1 lets the model field take up spare width when the window grows.
    h->addWidget(text, 1);
    h->addWidget(linkLabel(QStringLiteral("型号查询"), QStringLiteral("TsLabel_5")));
    auto *actual = new QPushButton(QStringLiteral("实际库存"));
    actual->setObjectName(QStringLiteral("Command2"));
    h->addWidget(actual);
    h->addStretch();
    return row;
}

// The stock on hand, then the virtual stock while the list shows it.
QVector<MasterSource> stockSources(Gy_CusDemand *self)
{
    MasterSource local;
    local.statement = [](Connection &conn, const QueryCondition &c, RowSlice slice) {
        return SalesPlatformQueries::localStock(conn, c, slice);
    };
    local.writer = writeLocalRow;
    MasterSource virt;
    virt.statement = [](Connection &conn, const QueryCondition &c, RowSlice slice) {
        return SalesPlatformQueries::virtualStock(conn, c, slice);
    };
    virt.writer = writeVirtualRow;
    // A callback rather than a stored value, so the flag is read when the workbench asks. That
    // lets ActualStock and afterLoad switch the virtual stock off for a single refresh.
    virt.enabled = [self] { return self->Bl_WithVirtual; };
    return {local, virt};
}

// The detail grids of a stock row, in the order of Gy_CusDemand::Detail.
QVector<DetailSource> rowDetails()
{
    // Builds the query for either quote grid. The lambda keeps its own copy of ofToday, since the
    // parameter is gone by the time the query runs.
    const auto quotes = [](bool ofToday) {
        return [ofToday](Connection &conn, const DetailContext &ctx) -> std::optional<RecordSet> {
            return SalesPlatformQueries::supplierQuotes(conn, materialOf(ctx.key), ctx.today, ofToday);
        };
    };
    // Own quotations are matched by the model text of the key, not by the material code that the
    // quotes and trade lines use.
    const auto own = [](bool ofToday) {
        return [ofToday](Connection &conn, const DetailContext &ctx) -> std::optional<RecordSet> {
            return SalesPlatformQueries::ownQuotations(conn, ctx.operatorName, ctx.key.text, ctx.today, ofToday);
        };
    };
    // The position in this list is the detail's number: arrangeDetails indexes page.details with
    // the Detail values, so an entry inserted or moved here without the same change in the enum
    // would attach popups and tabs to the wrong grids.
    return {
        source("Bj_Grid_0", "今天报价", kQuoteGrid, writeQuoteRow, quotes(true)),
        source("Bj_Grid_1", "历史报价", kQuoteGrid, writeQuoteRow, quotes(false)),
        source("Jy_Grid_0", "采购交易", kTradeGrid, writeTradeRow,
               [](Connection &conn, const DetailContext &ctx) -> std::optional<RecordSet> {
                   // Purchase lines are for management and purchasing only;
                   // others keep the grid as it stands.
                   if (!ctx.prepared.value(QStringLiteral("sees")).toBool())
                       return std::nullopt;
                   return SalesPlatformQueries::purchaseLines(conn, materialOf(ctx.key));
               }),
        source("Jy_Grid_1", "销售交易", kTradeGrid, writeTradeRow,
               [](Connection &conn, const DetailContext &ctx) -> std::optional<RecordSet> {
                   return SalesPlatformQueries::salesLines(conn, materialOf(ctx.key));
               }),
        source("Kc_Grid_1", "虚拟库存", kListGrid, writeVirtualRow,
               [](Connection &conn, const DetailContext &ctx) -> std::optional<RecordSet> {
                   // Looks up virtual stock by the model text, so it works the same for a local
                   // row as for a virtual one.
                   return SalesPlatformQueries::virtualStockOf(conn, ctx.key.text);
               }),
        source("Xgxq_Grid_0", "当天客户报价", kOwnGrid, writeOwnQuotationRow, own(true)),
        source("Xgxq_Grid_1", "历史客户报价", kOwnGrid, writeOwnQuotationRow, own(false)),
    };
}

// The popups of the quote and virtual stock grids, the tabs that hold the
// details and the order a row change refills them in.
void arrangeDetails(WorkbenchPage &page, Gy_CusDemand *self)
{
    using D = Gy_CusDemand;
    // Each popup entry captures its own d, so SupplierContacts knows which of the two quote grids
    // was clicked.
    for (const int d : {D::QuotesToday, D::QuotesBefore})
        page.details[d].popup = {{QStringLiteral("ChaKanGys"), QStringLiteral("查看供应商联系人"),
                                  QStringLiteral("Gy_CusDemand_gys"), [self, d] { self->SupplierContacts(d); }, true}};
    page.details[D::VirtualStock].popup = {{QStringLiteral("shangckc"), QStringLiteral("上传库存"),
                                            QStringLiteral("Xs_NowQuan_Out"), [self] { self->UploadStock(); }, true}};
    page.tabs = {{QStringLiteral("采购报价"), {D::QuotesToday, D::QuotesBefore}},
                 {QStringLiteral("交易"), {D::PurchaseLines, D::SalesLines}},
                 {QStringLiteral("虚拟库存"), {D::VirtualStock}},
                 {QStringLiteral("客户报价"), {D::OwnToday, D::OwnRecent}}};
    // The fill order is separate from the tab order: the customer's own quotations are filled
    // before the virtual stock, although their tab comes after it.
    page.fillOrder = {D::QuotesToday, D::QuotesBefore, D::PurchaseLines, D::SalesLines,
                      D::OwnToday,    D::OwnRecent,    D::VirtualStock};
}

// The stock list's popup: a new quotation from the row, the queries and the
// list's format.
QVector<PopupEntry> stockPopup(Gy_CusDemand *self)
{
    // The entries capture self and call it only when chosen. This list is built while the window's
    // base class is still being constructed, so nothing here may use self's members directly.
    return {
        {QStringLiteral("XinJian"), QStringLiteral("新建"), QStringLiteral("Gy_CusDemand_xj"),
         [self] { self->NewQuotationFromRow(); }, true},
        {QStringLiteral("ChaXun"), QStringLiteral("查询"), QStringLiteral("Gy_CusDemand_cx"),
         [self] { self->StockQuery(); }, true},
        {QStringLiteral("BjChaXun"), QStringLiteral("报价单查询"), QStringLiteral("Gy_CusDemand_bjcx"),
         [self] { self->QuotationQuery(); }, true},
        {QStringLiteral("bcgs1"), QStringLiteral("保存格式"), QString(), [self] { self->saveMasterFormat(0); }, true},
    };
}

// The stock page: the searched stock list, the details of its chosen row
// and the popups of both.
WorkbenchPage stockPage(Gy_CusDemand *self)
{
    WorkbenchPage page;
    page.caption = QStringLiteral("库存");
    page.masterName = QStringLiteral("CxbbGrid");
    page.masterGridCode = kListGrid;
    // A screen and a half at a time: the first screen shows at once however
    // much stock matches.
    page.masterPageRows = 60;
    page.searchRow = stockSearchRow();
    page.masterSources = stockSources(self);
    // The details must be in place before arrangeDetails, which indexes into them.
    page.details = rowDetails();
    arrangeDetails(page, self);
    page.keyOf = [](const Grid &g, const GridLayout &l, int r) {
        // A layout without column 001 gives -1, and the key then has an empty text. The map is the
        // row data left by the stock writers, and it is empty for a row that has none.
        const int col = l.ColOf(u"001");
        return WorkbenchKey{col >= 0 ? g.TextMatrix(r, col) : QString(), g.RowData(r).toMap()};
    };
    // The role is read once for every grid of the fill.
    page.prepare = [self](Connection &conn, DetailContext &ctx) {
        // The entry name "sees" is the link to its readers: writeQuoteRow masks suppliers by it
        // and the purchase lines are skipped without it. Str_DeptCode is read when the step runs,
        // so it must have been set by afterLoad.
        ctx.prepared[QStringLiteral("sees")] =
            SalesPlatformQueries::seesSuppliers(conn, ctx.operatorCode, self->Str_DeptCode);
    };
    page.masterPopup = stockPopup(self);
    return page;
}

} // namespace

// Called while the arguments of the base constructor are evaluated, when self's own members do not
// exist yet. The functions below therefore only store the pointer in lambdas and never read
// through it.
WorkbenchConfig Gy_CusDemand::platformConfig(Gy_CusDemand *self)
{
    WorkbenchConfig cfg;
    cfg.objectName = QStringLiteral("Gy_CusDemand");
    cfg.caption = QStringLiteral("销售平台");
    cfg.pages = {stockPage(self)};
    // A poll that succeeds rewrites the labels and their conditions; pollFailed clears both, so
    // that an old count is not left on show. With the interval of 1000 ms, a label that has
    // something to report changes between shown and hidden about once a second.
    cfg.poll = [self] { self->PollReminders(); };
    cfg.pollFailed = [self] { self->blankReminders(); };
    cfg.pollIntervalMs = 1000;
    cfg.range = [self] { return SalesPlatformQueries::readRange(self->platformOperator()); };
    return cfg;
}

// The base class builds the grids and the search row from the configuration first, which is why
// the body can look the controls up by name. The reminder labels are not part of the configuration
// and are built here in the top strip.
Gy_CusDemand::Gy_CusDemand(QWidget *parent) : WorkbenchWindow(platformConfig(this), parent)
{
    CxbbGrid = masterGrid(0);
    TsLabel4 = findChild<QLabel *>(QStringLiteral("TsLabel_4"));
    TsLabel5 = findChild<QLabel *>(QStringLiteral("TsLabel_5"));
    Combo1 = findChild<QComboBox *>(QStringLiteral("Combo1"));
    Text1 = findChild<QLineEdit *>(QStringLiteral("Text1"));
    Command2 = findChild<QPushButton *>(QStringLiteral("Command2"));

    auto *top = new QHBoxLayout(topStrip());
    top->setContentsMargins(0, 0, 0, 0);
    auto *left = new QVBoxLayout;
    TsLabelDj1 = new QLabel(kPromptCaption);
    TsLabelDj1->setObjectName(QStringLiteral("TsLabelDj1"));
    TsLabelDj2 = new QLabel(kPromptCaption);
    TsLabelDj2->setObjectName(QStringLiteral("TsLabelDj2"));
    // Starts hidden and is shown only by a poll that brings an audit count above zero. An operator
    // for whom the poll gives no audit count never sees it.
    TsLabelDj2->setHidden(true);
    TsLabelDj = new QLabel(kPromptCaption);
    TsLabelDj->setObjectName(QStringLiteral("TsLabelDj"));
    for (QLabel *l : {TsLabelDj, TsLabelDj1, TsLabelDj2}) {
        l->setStyleSheet(QStringLiteral("color: #FF0000"));
        l->setCursor(Qt::PointingHandCursor);
    }
    left->addWidget(TsLabelDj1);
    left->addWidget(TsLabelDj2);
    top->addLayout(left);
    top->addWidget(TsLabelDj);
    top->addStretch();

    // QLabel has no clicked signal, so the clicks and the hover colours of these five labels are
    // handled in eventFilter.
    for (QLabel *l : {TsLabel4, TsLabel5, TsLabelDj, TsLabelDj1, TsLabelDj2})
        l->installEventFilter(this);
    connect(Text1, &QLineEdit::returnPressed, this, guarded(this, &Gy_CusDemand::ModelSearch));
    connect(Command2, &QPushButton::clicked, this, guarded(this, &Gy_CusDemand::ActualStock));
    resize(1100, 760);
}

Gy_CusDemand::~Gy_CusDemand() = default;

// Only the two blue links change colour under the mouse; the red reminder labels keep theirs.
// Actions start on the release of any mouse button and run through runGuarded, as the connected
// signals run through guarded.
bool Gy_CusDemand::eventFilter(QObject *watched, QEvent *event)
{
    auto *label = qobject_cast<QLabel *>(watched);
    if (!label)
        return WorkbenchWindow::eventFilter(watched, event);
    const bool link = label == TsLabel4 || label == TsLabel5;
    if (link && event->type() == QEvent::Enter)
        label->setStyleSheet(QStringLiteral("color: #FF0000"));
    else if (link && event->type() == QEvent::Leave)
        label->setStyleSheet(QStringLiteral("color: #0000FF"));
    else if (event->type() == QEvent::MouseButtonRelease) {
        if (label == TsLabel4)
            runGuarded([this] { RefreshStockList(); });
        else if (label == TsLabel5)
            runGuarded([this] { ModelSearch(); });
        else if (label == TsLabelDj)
            runGuarded([this] { DemandPromptClicked(); });
        else if (label == TsLabelDj1)
            runGuarded([this] { OpenOrderPrompt(false); });
        else if (label == TsLabelDj2)
            runGuarded([this] { OpenOrderPrompt(true); });
        // The release is used up here and goes no further. Hover events fall through to the base
        // class after the colour change, so the label still gets them.
        return true;
    }
    return WorkbenchWindow::eventFilter(watched, event);
}

void Gy_CusDemand::afterLoad()
{
    Connection &conn = Session::current().DataConnect();
    const Session &s = Session::current();
    // The department comes first because operator_ includes it, and both the poll and the role
    // check depend on these values.
    Str_DeptCode = SalesPlatformQueries::readDeptCode(conn, s.ctx.Str_OperatorCode);
    operator_ = {s.ctx.Str_OperatorCode.trimmed(), s.ctx.Str_OperatorName, Str_DeptCode};

    // The list's cells can be edited in place; nothing of it is stored.
    editor_ = std::make_unique<EntryGrid>(CxbbGrid);
    editor_->layout = masterLayout(0);
    editor_->fixedRows = true;
    // A changed cell stamps its row as the customer platform's edits do.
    editor_->checkCell = [this](int row, int col) {
        stampEditedRow(*CxbbGrid, editor_->layout, row, col);
        return CellCheck::passed();
    };
    // Moving a column changes the positions in the master layout. Without this new copy, an edit
    // after a move would be judged by the old positions.
    connect(CxbbGrid, &Grid::AfterMoveColumn, this, [this] { editor_->layout = masterLayout(0); });

    // The first list after every opening is the local stock alone.
    Bl_WithVirtual = false;
    Str_ListCondi = SalesPlatformQueries::wholeStock();
    RefreshStockList();
    // Set only after the first fill. Later refreshes and searches then include the virtual rows.
    Bl_WithVirtual = true;
}

void Gy_CusDemand::beforeClose()
{
    // The registry is asked for only while there is one. The lookup gives null when the virtual
    // stock window is not open, and then there is nothing to close.
    if (WindowRegistry::hasCurrent()) {
        if (QWidget *w = WindowRegistry::current().existing(kVirtualStockWindowName))
            w->close();
    }
}

// Each change of the list goes through here: the caller sets Str_ListCondi, and the condition must
// be handed to the page before the refill, or the list would be filled by the previous one.
void Gy_CusDemand::RefreshStockList()
{
    setCondition(0, Str_ListCondi);
    refreshMaster(0);
}

QString Gy_CusDemand::currentModelText() const
{
    const int row = CxbbGrid->Row();
    const int col = masterLayout(0).ColOf(u"001");
    // Guards against a header row, an empty list and a missing column. With one fixed row and no
    // data, FixedRows and Rows are both 1, so no row number passes and the result is empty.
    if (row < CxbbGrid->FixedRows() || row >= CxbbGrid->Rows() || col < 0)
        return {};
    return CxbbGrid->TextMatrix(row, col);
}

void Gy_CusDemand::SelectPlatformRow() { selectMasterRow(0); }

// Keeps the model text of the row the base window reports as chosen.
void Gy_CusDemand::keyChosen(int, const WorkbenchKey &key) { Str_CurModel = key.text; }

void Gy_CusDemand::ModelSearch()
{
    // The result holds either a message for the user or a ready condition. On a message the
    // function returns early, and the list and its condition stay as they were.
    const auto result = SalesPlatformQueries::modelCondition(Session::current().DataConnect(), Text1->text(),
                                                             Combo1->currentText());
    if (const QString *message = std::get_if<QString>(&result)) {
        // The missing-model case is recognised by its exact wording, which must stay the same as
        // in modelCondition. It alone puts the cursor back in the field; other messages get a
        // different title.
        if (*message == u"请输入型号！") {
            ShowMsgTitled(kTitle, *message, MsgOk, IconStop);
            Text1->setFocus();
        } else {
            ShowMsgTitled(QStringLiteral("提示"), *message, MsgOk, IconStop);
        }
        return;
    }
    Str_ListCondi = std::get<QueryCondition>(result);
    // The virtual stock tab follows the row that was current before the
    // list is filled again.
    const int row = CxbbGrid->Row();
    if (row >= CxbbGrid->FixedRows() && row < CxbbGrid->Rows()) {
        // Uses the page's own keyOf, so the key is made just as for a chosen row. After the refill
        // the same row number may hold another record, so the key has to be taken now.
        const WorkbenchKey key = config().pages.at(0).keyOf(*CxbbGrid, masterLayout(0), row);
        fillDetail(0, VirtualStock, detailContext(0, key));
    }
    RefreshStockList();
}

void Gy_CusDemand::ActualStock()
{
    Str_ListCondi = SalesPlatformQueries::wholeStock();
    // The flag is down only for this one refill, which makes the list local stock alone. It is
    // raised again afterwards so that the next search or refresh brings the virtual rows back.
    Bl_WithVirtual = false;
    RefreshStockList();
    Bl_WithVirtual = true;
}

void Gy_CusDemand::StockQuery()
{
    const QueryDialogResult r = execWindow(kStockQueryDialog);
    ChaXun_Pd = r.confirmed;
    if (!ChaXun_Pd)
        return;
    // The entered texts are read from the dialog object itself, which is looked up by name after
    // it has been confirmed. If it no longer exists, both texts are empty.
    auto *dialog = WindowRegistry::current().existing<QueryDialog>(QString::fromLatin1(kStockQueryDialog.name));
    const QString warehouse = dialog ? dialog->text(0) : QString();
    const QString material = dialog ? dialog->text(1) : QString();
    Str_ListCondi = SalesPlatformQueries::stockQueryCondition(warehouse, material);
    RefreshStockList();
}

void Gy_CusDemand::NewQuotationFromRow()
{
    // The help number is registered under the window's name before the window opens. With no data
    // row current, the quotation opens with an empty model text.
    WindowRegistry::current().setHelpNumber(QString::fromLatin1(Xs_Q_QuotationPrefillKind.name), 1405001);
    openWindow(Xs_Q_QuotationPrefillKind, {.open = DocumentOpen{}, .Mnumber_Str = currentModelText().trimmed()});
}

void Gy_CusDemand::UploadStock()
{
    // The stock window opens first and its query dialog then runs on top of it.
    openWindow(kVirtualStockWindow);
    execWindow(kVirtualStockDialog);
}

void Gy_CusDemand::SupplierContacts(int detail)
{
    // The detail number is the grid's position in the page's details, as captured by the popup
    // entry. With no data row current the call does nothing.
    const Grid *g = detailGrid(0, detail);
    const int row = g->Row();
    if (row < g->FixedRows() || row >= g->Rows())
        return;
    // Only a quote whose supplier the operator may see carries its code.
    const QString code = g->RowData(row).toString();
    if (!code.isEmpty())
        openWindow(Gy_CK_SupplierKind, {.supplierCode = code});
}

void Gy_CusDemand::QuotationQuery()
{
    const QueryDialogResult r = execWindow(Gy_CusDemandQueryKind);
    ChaXun_Pd = r.confirmed;
    if (!ChaXun_Pd)
        return;
    const QueryCondition terms = r.condition;
    // The list receives a complete WHERE clause. Empty terms give " WHERE 1=1", so that the
    // statement stays valid and nothing is filtered; terms such as "a.x = ?" give " WHERE a.x =
    // ?". The arguments are passed on in the same order as their placeholders.
    openWindow(Xs_Q_QuotationListKind,
               {.readyCondition = QueryCondition{QStringLiteral(" WHERE ") +
                                                     (terms.isEmpty() ? QStringLiteral("1=1") : terms.sql),
                                                 terms.args}});
}

// --- reminders -------------------------------------------------------------------

namespace {
// The condition must have text, because an empty one would leave a bare WHERE. The poll calls this
// only for counts above zero, and stores an empty condition otherwise.
QueryCondition platformWhere(const QueryCondition &c) { return {QStringLiteral(" WHERE ") + c.sql, c.args}; }
} // namespace

void Gy_CusDemand::PollReminders()
{
    Connection &conn = Session::current().DataConnect();
    // The eight days counted end on the workstation's date of this poll,
    // whatever business date the login works on.
    const QDate today = BusinessClock::workstationToday();
    const ReminderCounts n = SalesPlatformQueries::poll(conn, operator_, today);

    if (n.demand > 0) {
        TsLabelDj->setText(QStringLiteral("你有%1个客户需求！").arg(n.demand));
        Str_DemandCondi = platformWhere(SalesPlatformQueries::demandCondition(operator_, today, QStringLiteral("a"),
                                                                            QStringLiteral("a")));
        // Flipping the hidden state at each poll makes the label blink while there is something to
        // report. In the other branch it is shown steadily, because it may have been hidden by the
        // last flip.
        TsLabelDj->setHidden(!TsLabelDj->isHidden());
    } else {
        TsLabelDj->setText(QStringLiteral("你没有客户需求！"));
        // The empty condition tells DemandPromptClicked that there are no lines to open, so it
        // must be cleared together with the text.
        Str_DemandCondi = {};
        TsLabelDj->setHidden(false);
    }

    const QString hello = operator_.name + QStringLiteral(",你好!");
    if (n.orders > 0) {
        TsLabelDj1->setText(hello + QStringLiteral("你有%1个订单！").arg(n.orders));
        Str_OrderCondi = platformWhere(SalesPlatformQueries::orderCondition(operator_));
        TsLabelDj1->setHidden(!TsLabelDj1->isHidden());
    } else {
        TsLabelDj1->setText(hello + QStringLiteral("你没有订单！"));
        Str_OrderCondi = {};
        TsLabelDj1->setHidden(false);
    }

    // The audit count is optional. Without a value the label and its condition are left as they
    // are; a zero hides the label, unlike the other two, which then show a text saying there is
    // nothing.
    if (n.audit) {
        if (*n.audit > 0) {
            TsLabelDj2->setText(QStringLiteral("你有%1个订单需审核！").arg(*n.audit));
            Str_AuditCondi = platformWhere(SalesPlatformQueries::auditCondition(operator_));
            TsLabelDj2->setHidden(!TsLabelDj2->isHidden());
        } else {
            TsLabelDj2->setHidden(true);
            Str_AuditCondi = {};
        }
    }
}

void Gy_CusDemand::blankReminders()
{
    // What the last good poll counted may be stale: show nothing rather
    // than an old count, and hand on nothing.
    for (QLabel *l : {TsLabelDj, TsLabelDj1, TsLabelDj2})
        l->setHidden(true);
    Str_DemandCondi = Str_OrderCondi = Str_AuditCondi = {};
}

void Gy_CusDemand::DemandPromptClicked()
{
    // Without demand lines a click on the label shows the whole stock again instead of opening a
    // list.
    if (Str_DemandCondi.isEmpty()) {
        Str_ListCondi = SalesPlatformQueries::wholeStock();
        RefreshStockList();
        return;
    }
    // The counted lines themselves, in the quotation list.
    openWindow(Xs_Q_QuotationListKind, {.readyCondition = Str_DemandCondi});
}

void Gy_CusDemand::OpenOrderPrompt(bool audit)
{
    // A local copy taken before the window closes, so the order list does not depend on the
    // members of a window that is on its way out.
    const QueryCondition condition = audit ? Str_AuditCondi : Str_OrderCondi;
    if (condition.isEmpty())
        return;
    // With WA_DeleteOnClose set, close only schedules the deletion for the event loop, so the rest
    // of this function and the event filter that called it can still finish.
    close();
    openWindow(Xs_O_OrderListKind, {.readyCondition = condition});
}

void registerSalesPlatform(WindowRegistry &registry)
{
    // The registry creates a new window through this function. Since a closed window is deleted,
    // state such as Str_ListCondi and the reminder conditions does not carry over to the next
    // opening.
    registry.registerKind(Gy_CusDemandKind, [] {
        auto *w = new Gy_CusDemand;
        // Every opening loads afresh: mode, layouts, the first list.
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
}

} // namespace ly
