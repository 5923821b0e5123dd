/*
 * Builds the customer platform, a window of two pages: quotation lines with their material panes,
 * and customers with contacts, events, orders and quotations. makeConfig describes pages,
 * toolbars, popups and fill functions to the base WorkbenchWindow, which calls them back later;
 * afterLoad then reads the operator, sets the lists' conditions and fills both masters. Choosing a
 * row runs keyChosen, which sets customerKey_, the customer that the commands act on. Rows behind
 * some grids are kept in members in grid order, and the commands find their record ids there. Most
 * commands follow one pattern: current customer or row, check, question, change, reload.
 */
#include "crm/Gy_CustomerPingTai.h"

#include "basedata/BaseQueryDialogs.h"
#include "basedata/CustomerFile.h"
#include "basedata/CustomerSearch.h"
#include "basedata/Gy_linkman.h"
#include "core/BusinessClock.h"
#include "core/DocumentOpen.h"
#include "core/MessageSeam.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "crm/CustomerExport.h"
#include "crm/CustomerGridEditors.h"
#include "crm/Form1.h"
#include "crm/MailingList.h"
#include "db/Connection.h"
#include "sales/platform/CustomerEvents.h"
#include "templates/QueryDialog.h"
#include "widgets/ActionGuard.h"
#include "widgets/Grid.h"
#include "widgets/Twips.h"
#include "widgets/WaitWindows.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>

namespace ly {

namespace {

namespace T = CustomerPlatformText;
namespace R = CustomerPlatformRight;
namespace G = CustomerPlatformGrid;

// Windows of the sales folder, opened by their registered kinds (their
// classes are not this folder's to include).
constexpr WindowKind<EventEntryParams, EventEntryResult> kEventEntry{"Xs_SSGZ"};
// These two quotation kinds are shown modally through execWindow, and their results decide whether
// the lines are read again.
constexpr WindowKind<DocumentOpen, DocumentResult> kQuotationWindow{"Xs_Q_Quotation"};
constexpr WindowKind<NoParams, QueryDialogResult> kQuotationQuery{"Xs_Q_QuotationQuery"};

// Builds a toolbar from key and caption pairs. The key becomes the action's object name, by which
// the constructor and toolAction find it; an empty key makes a separator.
QToolBar *makeToolbar(const QString &name, const QVector<std::pair<QString, QString>> &buttons,
                      const QStringList &hidden)
{
    auto *bar = new QToolBar;
    bar->setObjectName(name);
    for (const auto &[key, caption] : buttons) {
        if (key.isEmpty()) {
            bar->addSeparator();
            continue;
        }
        QAction *a = bar->addAction(caption);
        a->setObjectName(key);
        // A hidden button still exists and can be found by its key.
        a->setVisible(!hidden.contains(key));
    }
    return bar;
}

// Leaves the fill function unset. A pane that gets none later, such as OrdersHidden, must stay out
// of the page's fillOrder.
DetailSource paneSource(const QString &name, const QString &caption, const QString &code)
{
    DetailSource d;
    d.name = name;
    d.frameCaption = caption;
    d.gridCode = code;
    return d;
}

PopupEntry entry(const char *name, const QString &caption, const QString &right, std::function<void()> action,
                 bool visible = true)
{
    return PopupEntry{.objectName = QString::fromLatin1(name), .caption = caption, .right = right,
                      .action = std::move(action), .visible = visible};
}

// The current row can also be a heading row or lie outside the grid; rows are checked with this
// before they serve as an index.
bool isDataRow(const Grid &grid, int row) { return row >= grid.FixedRows() && row < grid.Rows(); }

} // namespace

// Fills a pane with what `load` reads; `keep`, when given, keeps the rows.
std::function<void(Grid &, const GridLayout &, const DetailContext &)>
Gy_CustomerPingTai::paneFill(Gy_CustomerPingTai *self, PaneLoad load, PaneRows *keep)
{
    // The lambda holds bare pointers and runs long after this call. `keep` points to a member of
    // the same window, so both live equally long.
    return [self, load, keep](Grid &grid, const GridLayout &layout, const DetailContext &ctx) {
        CustomerPlatformQueries q = self->queries();
        // The rows come back in grid order: kept row i stands in grid row FixedRows() + i, which
        // currentId depends on.
        PaneRows rows = load(q, ctx);
        self->fillRows(grid, layout, rows);
        if (keep)
            *keep = std::move(rows);
    };
}

// Fills two panes from one query. The pane for today asks, shows its part and puts the earlier
// part into the member `kept`; the other pane takes it from there. Today's pane must therefore
// come first in fillOrder.
template <class Ask>
void Gy_CustomerPingTai::fillTodayAndEarlier(WorkbenchPage &page, int today, int earlier, Gy_CustomerPingTai *self,
                                             PaneRows Gy_CustomerPingTai::*kept, Ask ask)
{
    page.details[today].fill = paneFill(self, [self, kept, ask](CustomerPlatformQueries &q, const DetailContext &ctx) {
        auto rows = ask(q, ctx.key.text);
        self->*kept = std::move(rows.earlier);
        return rows.today;
    });
    page.details[earlier].fill = paneFill(self, [self, kept](CustomerPlatformQueries &, const DetailContext &) {
        // Takes the rows out and leaves the member empty, so filling this pane again without
        // today's pane shows nothing rather than the previous key's rows.
        return std::exchange(self->*kept, {});
    });
}

// Page 0: quotation lines and the material's panes.
WorkbenchPage Gy_CustomerPingTai::quotationPage(Gy_CustomerPingTai *self)
{
    WorkbenchPage quotes;
    quotes.caption = QStringLiteral("销售需求");
    quotes.masterName = QStringLiteral("Xs_XuQiouGrid");
    quotes.masterGridCode = G::Quotations;
    MasterSource lines;
    lines.fill = [self](Grid &grid, const GridLayout &layout, const QueryCondition &) {
        // Kept as well as shown: keyOf, openQuotation and deleteQuotation read the line behind a
        // grid row from quotations_.
        self->quotations_ = self->queries().quotationLines(self->quotationCondition_);
        self->fillRows(grid, layout, self->quotations_);
    };
    quotes.masterSources = {lines};
    quotes.toolbar = makeToolbar(QStringLiteral("XS_Toolbar"),
                                 {{"ymsz", "设置"}, {"dy", "打印"}, {"yl", "预览"}, {"", ""}, {"cx", "查询"},
                                  {"Bill", "单据"}, {"", ""}, {"xz", "新增"}, {"sc", "删除"}, {"", ""},
                                  {"bz", "帮助"}, {"fh", "退出"}},
                                 {"ymsz", "dy", "yl"});
    // The panes are addressed below by position (SupplierQuotesToday, StockVirtual and so on), so
    // this order must agree with those constants, and so must the tabs.
    quotes.details = {paneSource("Bj_Grid_0", QStringLiteral("今天报价"), G::SupplierQuotes),
                      paneSource("Bj_Grid_1", QStringLiteral("历史报价"), G::SupplierQuotes),
                      paneSource("Jy_Grid_2", QStringLiteral("销售交易"), G::Orders),
                      paneSource("Jy_Grid_3", QStringLiteral("采购交易"), G::Orders),
                      paneSource("Kc_Grid_0", QStringLiteral("实际库存"), G::Stock),
                      paneSource("Kc_Grid_1", QStringLiteral("虚拟库存"), G::Stock)};
    quotes.details[SupplierQuotesEarlier].hidden = true;
    fillTodayAndEarlier(quotes, SupplierQuotesToday, SupplierQuotesEarlier, self, &Gy_CustomerPingTai::supplierEarlier_,
                        [](CustomerPlatformQueries &q, const QString &key) { return q.supplierQuotes(key); });
    // Stock is asked for by the material's name, which keyOf puts among the key's values; key.text
    // holds its code.
    quotes.details[StockVirtual].fill = paneFill(self, [](CustomerPlatformQueries &q, const DetailContext &ctx) {
        return q.virtualStock(ctx.key.value(QStringLiteral("materialName")));
    });
    quotes.tabs = {{QStringLiteral("采购报价"), {SupplierQuotesToday, SupplierQuotesEarlier}},
                   {QStringLiteral("交易"), {OrdersSale, OrdersPurchase}},
                   {QStringLiteral("虚拟库存"), {StockReal, StockVirtual}}};
    // Lists just the panes that have a fill function, with today's quotes before the earlier ones.
    quotes.fillOrder = {SupplierQuotesToday, SupplierQuotesEarlier, StockVirtual};
    quotes.keyOf = [self](const Grid &grid, const GridLayout &, int row) {
        WorkbenchKey key;
        const int i = row - grid.FixedRows();
        // A heading row, or a row beyond the kept lines, gives an empty key.
        if (i < 0 || i >= self->quotations_.size())
            return key;
        const PaneRow &line = self->quotations_.rows.at(i);
        key.text = line.materialCode;
        // The customer and the line's index are read again in keyChosen, the material's name by
        // the virtual stock pane.
        key.values = {{QStringLiteral("customer"), line.customerCode},
                      {QStringLiteral("materialName"), line.materialName},
                      {QStringLiteral("row"), i}};
        return key;
    };
    // The customer popup shows over the quotation lines too, for the customer
    // grid's current customer.
    quotes.rightClickSelects = false;
    // Right-clicking does not choose a line on this page, so the panes and customerKey_ are first
    // set to the customer grid's current row, the one the popup's commands will act on.
    quotes.beforePopup = [self] { self->ShowCustomerDetails(); };
    // A double click opens the line's quotation, as 单据 does.
    quotes.onDoubleClick = [self] { self->openQuotation(); };
    return quotes;
}

// Page 1: customers and the customer's panes.
WorkbenchPage Gy_CustomerPingTai::customerPage(Gy_CustomerPingTai *self)
{
    WorkbenchPage customers;
    customers.caption = QStringLiteral("客户");
    customers.masterName = QStringLiteral("CxbbGrid");
    customers.masterGridCode = G::Customers;
    MasterSource list;
    // Reads the list as list_ describes it at that moment; commands change list_ first and then
    // refresh.
    list.fill = [self](Grid &grid, const GridLayout &layout, const QueryCondition &) {
        self->fillRows(grid, layout, self->queries().customers(self->list_));
    };
    customers.masterSources = {list};
    customers.toolbar = makeToolbar(QStringLiteral("SzToolbar"),
                                    {{"ymsz", "导出"}, {"dy", "公共"}, {"yl", "个人"}, {"", ""}, {"zj", "增加"},
                                     {"xg", "修改"}, {"sc", "删除"}, {"", ""}, {"cx", "查询"}, {"sx", "刷新"},
                                     {"", ""}, {"bz", "帮助"}, {"fh", "退出"}},
                                    {"bz"});
    // An empty area for now: the contacts grid exists only once the base is built, and the
    // constructor then puts it in here.
    auto *below = new QWidget;
    below->setObjectName(QStringLiteral("ContactsArea"));
    auto *belowBox = new QVBoxLayout(below);
    belowBox->setContentsMargins(0, 0, 0, 0);
    customers.belowMaster = below;
    customers.details = {paneSource("vsFlexGrid_0", {}, G::Contacts),
                         paneSource("SJGG_Grid_0", {}, G::Events),
                         paneSource("Jy_Grid_0", QStringLiteral("采购交易"), G::Orders),
                         paneSource("Jy_Grid_1", QStringLiteral("销售交易"), G::Orders),
                         paneSource("Xgxq_Grid_0", QStringLiteral("3天销售需求"), G::CustomerQuotations),
                         paneSource("Xgxq_Grid_1", QStringLiteral("历史销售需求"), G::CustomerQuotations)};
    customers.details[OrdersHidden].hidden = true;
    // The rows are kept because deleting a contact needs its id and sending mail its address.
    customers.details[Contacts].fill = paneFill(
        self, [](CustomerPlatformQueries &q, const DetailContext &ctx) { return q.contacts(ctx.key.text); },
        &self->contacts_);
    // Kept for the ids that the event commands work with.
    customers.details[Events].fill = paneFill(
        self, [](CustomerPlatformQueries &q, const DetailContext &ctx) { return q.events(ctx.key.text); },
        &self->events_);
    // Not kept: no command here acts on a single order.
    customers.details[Orders].fill =
        paneFill(self, [](CustomerPlatformQueries &q, const DetailContext &ctx) { return q.orders(ctx.key.text); });
    // Both quotation panes come from one query through quotesEarlier_.
    fillTodayAndEarlier(customers, QuotesToday, QuotesEarlier, self, &Gy_CustomerPingTai::quotesEarlier_,
                        [](CustomerPlatformQueries &q, const QString &key) { return q.customerQuotations(key); });
    customers.tabs = {{QStringLiteral("事件跟踪"), {Events}},
                      {QStringLiteral("交易"), {OrdersHidden, Orders}},
                      {QStringLiteral("销售需求"), {QuotesToday, QuotesEarlier}}};
    // QuotesToday has to stay ahead of QuotesEarlier, which only shows what the former left
    // behind.
    customers.fillOrder = {Orders, QuotesToday, QuotesEarlier, Contacts, Events};
    // The editors are made in afterLoad, so a double click before that does nothing.
    customers.onDoubleClick = [self] {
        if (self->editors_)
            self->editors_->openCurrentCell();
    };
    return customers;
}

// The popups of the customer list (shown over the quotation lines too), of
// its contacts and of its events.
void Gy_CustomerPingTai::addCustomerPopups(Gy_CustomerPingTai *self, WorkbenchPage &customers)
{
    const QString none;
    // Entries marked false have no action and are not shown. The object names matter: the toolbar
    // buttons run some of these entries by name.
    customers.masterPopup = {
        entry("XinJian", QStringLiteral("新建客户报价"), none, {}, false),
        entry("BianJi", QStringLiteral("编辑"), none, {}, false),
        entry("ChaXun", QStringLiteral("查询客户"), R::Search, [self] { self->searchCustomers(); }),
        entry("FeiPei", QStringLiteral("分配"), none, {}, false),
        entry("XinZengKeHu", QStringLiteral("新增客户"), R::AddCustomer, [self] { self->newCustomer(); }),
        entry("XiuGaiKeHu", QStringLiteral("修改客户"), R::EditCustomer, [self] { self->editCustomer(); }),
        entry("ShanChuKeHu", QStringLiteral("删除客户"), R::DeleteCustomer, [self] { self->deleteCustomer(); }),
        entry("SheWeiSiYou", QStringLiteral("设为个人"), none, [self] { self->takeOverCustomer(); }),
        entry("DaoChu_Mail", QStringLiteral("导出E_Mail"), none, [self] { self->mailList(); }),
        entry("bcgs1", QStringLiteral("保存格式"), none, [self] { self->saveMasterFormat(CustomerPage); }),
    };
    // The numbers 1, 2 and 3 are passed to openContacts, which casts them to ContactEditMode; 3,
    // for viewing, is the one that reloads nothing afterwards.
    customers.details[Contacts].popup = {
        entry("Tianjia", QStringLiteral("添加联系人"), R::AddContact, [self] { self->openContacts(1); }),
        entry("xiugai", QStringLiteral("修改联系人"), R::EditContact, [self] { self->openContacts(2); }),
        entry("shanchuL", QStringLiteral("删除联系人"), R::DeleteContact, [self] { self->deleteContact(); }),
        entry("ChaKan_LianXiRen", QStringLiteral("查看联系人"), none, [self] { self->openContacts(3); }),
        entry("FaSongYouJian", QStringLiteral("发送邮件"), none, [self] { self->sendMail(); }),
        entry("Bcgs3", QStringLiteral("保存格式"), none,
              [self] {
                  // The widths belong to a pane, so its grid, grid code and layout are named here;
                  // the customer list uses saveMasterFormat instead.
                  self->saveColumnWidths(*self->contactsGrid(), G::Contacts,
                                         self->detailLayout(CustomerPage, Contacts));
              }),
    };
    customers.details[Events].popup = {
        entry("ChaXun_Sj", QStringLiteral("查询事件"), none, {}, false),
        entry("XinJian_Sj", QStringLiteral("新建事件"), none, [self] { self->newEvent(); }),
        entry("XiuGai_Sj", QStringLiteral("修改事件"), none, [self] { self->changeEvent(false); }),
        entry("ChaKan_Sj", QStringLiteral("查看事件"), none, [self] { self->changeEvent(true); }),
        entry("ShanChu_Sj", QStringLiteral("删除事件"), none, [self] { self->deleteEvent(); }),
        entry("BaoCunGeShi", QStringLiteral("保存格式"), none,
              [self] {
                  self->saveColumnWidths(*self->eventsGrid(), G::Events, self->detailLayout(CustomerPage, Events));
              }),
    };

}

// Runs before the base class is built. `self` may therefore only be captured or have a member's
// address taken here; reading a member or calling a window method would be too early.
WorkbenchConfig Gy_CustomerPingTai::makeConfig(Gy_CustomerPingTai *self)
{
    WorkbenchConfig cfg;
    cfg.objectName = QStringLiteral("Gy_CustomerPingTai");
    cfg.caption = QStringLiteral("客户管理平台");
    cfg.rowHeightPage = CustomerPage;
    WorkbenchPage quotes = quotationPage(self);
    WorkbenchPage customers = customerPage(self);
    // Must come before the next two lines: the popup is copied to the quotation page, and the
    // pages are copied into the configuration, so entries added later would reach neither.
    addCustomerPopups(self, customers);
    quotes.masterPopup = customers.masterPopup;
    cfg.pages = {quotes, customers};
    // Its customers are his own or the public ones, by the platform's own
    // lists (a public customer is there to be claimed): the customers'
    // range is the lists' own, not the read's.
    cfg.range = [] {
        ReadRange r = sessionRange();
        r.customersOf.reset();
        return r;
    };
    return cfg;
}

Gy_CustomerPingTai::Gy_CustomerPingTai(QWidget *parent) : WorkbenchWindow(makeConfig(this), parent)
{
    // Members are set only now that the base is built.
    XS_Toolbar = config().pages.at(QuotationPage).toolbar;
    SzToolbar = config().pages.at(CustomerPage).toolbar;
    // The contacts sit under the customers, not on a lower tab.
    if (QWidget *below = config().pages.at(CustomerPage).belowMaster) {
        // Adding the grid to this layout moves it out of its former place, under the customer
        // list; it is then shown explicitly.
        below->layout()->addWidget(contactsGrid());
        contactsGrid()->show();
    }
    // Connects a button found by its key. A key without a button is passed over in silence, so a
    // misspelt key shows up only as a button that does nothing.
    const auto on = [this](QToolBar *bar, const char *key, std::function<void()> fn) {
        if (QAction *a = bar->findChild<QAction *>(QString::fromLatin1(key)))
            connect(a, &QAction::triggered, this, guarded(std::move(fn)));
    };
    on(SzToolbar, "ymsz", [this] { exportCustomers(); });
    on(SzToolbar, "dy", [this] { showPublic(); });
    on(SzToolbar, "yl", [this] { showOwn(); });
    // These four go through the popup's entries, so a button and its menu item share one action
    // and one right.
    on(SzToolbar, "zj", [this] { runPopupEntry(CustomerPage, QStringLiteral("XinZengKeHu")); });
    on(SzToolbar, "xg", [this] { runPopupEntry(CustomerPage, QStringLiteral("XiuGaiKeHu")); });
    on(SzToolbar, "sc", [this] { runPopupEntry(CustomerPage, QStringLiteral("ShanChuKeHu")); });
    on(SzToolbar, "cx", [this] { runPopupEntry(CustomerPage, QStringLiteral("ChaXun")); });
    on(SzToolbar, "sx", [this] { refreshList(); });
    on(SzToolbar, "fh", [this] { close(); });
    on(XS_Toolbar, "cx", [this] { queryQuotations(); });
    on(XS_Toolbar, "Bill", [this] { openQuotation(); });
    on(XS_Toolbar, "xz", [this] { newQuotation(); });
    on(XS_Toolbar, "sc", [this] { deleteQuotation(); });
    on(XS_Toolbar, "fh", [this] { close(); });
    setCurrentPage(CustomerPage);
    // A workbench of its own: it opens maximized over the desktop and comes
    // back to its designed size, centred, when restored.
    resize(twipsToPixels(14565), twipsToPixels(9810));
    setWindowState(windowState() | Qt::WindowMaximized);
}

Gy_CustomerPingTai::~Gy_CustomerPingTai() = default;

// A page other than CustomerPage gets the quotation toolbar. A key that no action bears gives
// nullptr.
QAction *Gy_CustomerPingTai::toolAction(Page page, const QString &key) const
{
    QToolBar *bar = page == CustomerPage ? SzToolbar : XS_Toolbar;
    return bar->findChild<QAction *>(key);
}

// Made anew for each use, with the operator and the day of that moment; operator_ has its values
// only after afterLoad has read them.
CustomerPlatformQueries Gy_CustomerPingTai::queries()
{
    // The panes' days follow the workstation's clock, not the login's business date.
    return CustomerPlatformQueries(Session::current().DataConnect(), operator_, BusinessClock::workstationToday());
}

// Appends the rows to the grid, matching cells to columns by the layout's keys. A grid may show
// fewer columns than were read, and in another order.
void Gy_CustomerPingTai::fillRows(Grid &grid, const GridLayout &layout, const PaneRows &rows)
{
    QVector<int> cols;
    // Worked out once for the whole fill. An empty key means column 0. If the layout has "001" at
    // 3 and lacks "010", the keys "", "001", "010" become 0, 3 and a negative number, and the last
    // is skipped below.
    for (const QString &key : rows.keys)
        cols.push_back(key.isEmpty() ? 0 : layout.ColOf(key));
    for (const PaneRow &r : rows.rows) {
        const int row = grid.AddItem();
        // Stops at the shorter of the two lists, so a row with fewer cells than keys leaves its
        // remaining columns blank.
        for (int i = 0; i < cols.size() && i < r.cells.size(); ++i)
            if (cols.at(i) >= 0)
                grid.setTextMatrix(row, cols.at(i), r.cells.at(i));
    }
}

// The order matters: the operator first, since the lists and queries are built from it, then the
// conditions, and each master's refresh after the state it reads.
void Gy_CustomerPingTai::afterLoad()
{
    const Session &s = Session::current();
    Connection &conn = Session::current().DataConnect();
    operator_ = CustomerPlatformOperator::read(conn, s.ctx.Str_OperatorCode.trimmed(), s.ctx.Str_OperatorName);
    // The editors keep a pointer to the page's layout, so that layout object must outlive them.
    editors_ = std::make_unique<CustomerGridEditors>(customerGrid(), &masterLayout(CustomerPage));
    list_.showOwn(operator_.code, isManagement(conn, operator_.code));
    refreshMaster(CustomerPage);
    // Until this is set, quotationCondition_ is empty as an optional, which quotationNavigation
    // treats as "no row".
    quotationCondition_ = CustomerPlatformQueries::openingQuotationCondition(BusinessClock::workstationToday());
    Sub_Query();
}

// On the customer page it is enough to remember the code. A quotation line also sets the material,
// is itself chosen in the database, and leads the other page's panes to its customer.
void Gy_CustomerPingTai::keyChosen(int page, const WorkbenchKey &key)
{
    if (page == CustomerPage) {
        customerKey_ = key.text;
        return;
    }
    materialKey_ = key.text;
    // The default of -1 makes a key without a line, such as the empty key from keyOf, fail the
    // range check below.
    const int i = key.values.value(QStringLiteral("row"), -1).toInt();
    if (i >= 0 && i < quotations_.size()) {
        const PaneRow line = quotations_.rows.at(i);
        // The ly:: is needed: the member function of the same name takes no arguments and would
        // hide the free one.
        ly::chooseQuotationLine(Session::current().DataConnect(), line, operator_.deptCode);
    }
    // The customer panes follow the line's customer; the material panes are
    // filled right after by the page itself.
    reloadCustomerPanes(key.value(QStringLiteral("customer")));
}

// The one place where the customer's panes and customerKey_ change together. An empty code leaves
// no current customer.
void Gy_CustomerPingTai::reloadCustomerPanes(const QString &customerCode)
{
    customerKey_ = customerCode;
    fillDetails(CustomerPage, WorkbenchKey{.text = customerCode, .values = {}});
}

void Gy_CustomerPingTai::ShowCustomerDetails()
{
    const Grid &grid = *customerGrid();
    // Looks up the column keyed "001" in the layout, as the columns can be rearranged, and falls
    // back to column 0 when the layout lacks it.
    const int col = masterLayout(CustomerPage).FindGridCol(u"001").value_or(0);
    // Without a data row the code is empty, so the former customer's panes do not stay on display.
    const QString code = isDataRow(grid, grid.Row()) ? grid.TextMatrix(grid.Row(), col) : QString();
    reloadCustomerPanes(code);
}

void Gy_CustomerPingTai::chooseQuotationLine() { selectMasterRow(QuotationPage); }

void Gy_CustomerPingTai::refreshCustomers() { refreshMaster(CustomerPage); }

void Gy_CustomerPingTai::Sub_Query() { refreshMaster(QuotationPage); }

void Gy_CustomerPingTai::tell(const QString &text, int icon, const QString &title)
{
    // An empty message shows no box, so callers may pass an outcome's message without testing it.
    if (!text.isEmpty())
        ShowMsgTitled(title, text, MsgOk, icon);
}

// Reads the customer from the database by customerKey_, not from the grid, whose cells can be
// edited without being saved. When none is found the operator has already been told, and callers
// simply return.
std::optional<CurrentCustomer> Gy_CustomerPingTai::currentCustomer()
{
    std::optional<CurrentCustomer> c = readCurrentCustomer(Session::current().DataConnect(), customerKey_);
    if (!c)
        tell(T::NoCustomer, IconExclamation);
    return c;
}

// Gives the record id behind the grid's current row. 0 means that no record is chosen, and the
// contact and quotation commands stop on it.
long long Gy_CustomerPingTai::currentId(Grid *grid, const PaneRows &rows) const
{
    const int i = grid->Row() - grid->FixedRows();
    // isDataRow rules out a negative index; the second test covers a grid with more rows than were
    // kept.
    if (!isDataRow(*grid, grid->Row()) || i >= rows.size())
        return 0;
    return rows.rows.at(i).id;
}

// ---------------------------------------------------------------- customer side

void Gy_CustomerPingTai::exportCustomers()
{
    // Exports by the list's condition and reads the view again, so texts typed into the grid's
    // cells are not in the workbook.
    runCustomerExport(Session::current().DataConnect(), operator_.code, list_.condition());
}

void Gy_CustomerPingTai::showPublic()
{
    list_.showPublic();
    refreshCustomers();
}

void Gy_CustomerPingTai::showOwn()
{
    // Whether the operator belongs to the management is asked anew on each switch, not remembered
    // from afterLoad.
    list_.showOwn(operator_.code, isManagement(Session::current().DataConnect(), operator_.code));
    refreshCustomers();
}

void Gy_CustomerPingTai::refreshList()
{
    list_.refresh();
    refreshCustomers();
}

void Gy_CustomerPingTai::searchCustomers()
{
    // The result says only whether the dialog was confirmed; the search itself is fetched from the
    // dialog, which the registry still has to hold at this point.
    const QueryDialogResult r = execWindow(Gy_CustomerQueryKind);
    std::optional<CustomerSearch> search;
    if (r.confirmed)
        if (auto *dialog = WindowRegistry::current().existing<Gy_CustomerQuery>(Gy_CustomerQueryKind.id()))
            search = dialog->search();
    // Called after a cancelled dialog too, then with nullptr. The search is a local variable, so
    // its pointer is good for this call only.
    list_.searchClosed(search ? &*search : nullptr, Session::current().DataConnect().dialect());
    if (r.confirmed)
        refreshCustomers();
}

void Gy_CustomerPingTai::newCustomer()
{
    openWindow(Gy_Customer_NewKind, {.XinZengOrXiuGai = CustomerFileOpen::New, .CusCode_ChuanDi = {}});
}

void Gy_CustomerPingTai::editCustomer()
{
    const auto c = currentCustomer();
    if (!c)
        return;
    CustomerMaintenance m(Session::current().DataConnect(), operator_.code);
    // Whether the list shows the operator's own customers goes into the check, so the answer for
    // one customer can depend on the list in use.
    const PlatformOutcome o = m.mayEdit(c->code, list_.ownCustomers());
    if (!o) {
        tell(o.message, IconExclamation);
        return;
    }
    openWindow(Gy_Customer_NewKind, {.XinZengOrXiuGai = CustomerFileOpen::Change, .CusCode_ChuanDi = c->code});
}

void Gy_CustomerPingTai::deleteCustomer()
{
    const auto c = currentCustomer();
    if (!c)
        return;
    CustomerMaintenance m(Session::current().DataConnect(), operator_.code);
    // Asked before the question, so the operator is not made to confirm something that would then
    // be refused.
    if (const PlatformOutcome o = m.mayDelete(list_.ownCustomers()); !o) {
        ShowMsg(o.message, MsgOk, IconExclamation);
        return;
    }
    if (ShowMsg(T::ConfirmDelete, MsgOkCancel, IconQuestion) != ResultOk)
        return;
    const PlatformOutcome o = m.remove(c->code, list_.ownCustomers());
    if (!o.message.isEmpty())
        ShowMsg(o.message, MsgOk, o ? IconInformation : IconExclamation);
    // A customer who is already gone is treated like one just deleted: the list is read again and
    // the customer's panes are emptied, which also clears customerKey_.
    if (o || o.kind == PlatformOutcome::Gone) {
        refreshCustomers();
        reloadCustomerPanes({});
    }
}

void Gy_CustomerPingTai::takeOverCustomer()
{
    const auto c = currentCustomer();
    if (!c)
        return;
    const PlatformOutcome o = CustomerMaintenance(Session::current().DataConnect(), operator_.code).takeOver(c->code);
    if (!o) {
        // The box's title depends on which message came back, by comparing the texts; a changed
        // NotSalesperson text must remain the same constant on both sides.
        tell(o.message, IconExclamation,
             o.message == T::NotSalesperson ? QStringLiteral("提示") : QStringLiteral("系统提示"));
        return;
    }
    tell(o.message, IconInformation);
    list_.refresh();
    refreshCustomers();
}

void Gy_CustomerPingTai::mailList() { Form1::DaoChu_Mail(Session::current().DataConnect(), operator_.code, this); }

void Gy_CustomerPingTai::openContacts(int mode)
{
    const auto c = currentCustomer();
    if (!c)
        return;
    OpenContactEditor({.MoKuaiCode = 1, .SheZhiCode = static_cast<ContactEditMode>(mode), .Cd_code = c->code,
                       .ownerName = c->name, .ownerAlias = c->shiming});
    // After adding or changing, the panes are reloaded whatever the editor's outcome; viewing
    // changes nothing and skips it.
    if (mode != 3)
        reloadCustomerPanes(customerKey_);
}

void Gy_CustomerPingTai::deleteContact()
{
    const auto c = currentCustomer();
    if (!c)
        return;
    const long long id = currentId(contactsGrid(), contacts_);
    // No contact under the cursor: ends without a message.
    if (id == 0)
        return;
    if (ShowMsgTitled(QStringLiteral("系统提示"), T::ConfirmContactDelete, MsgOkCancel, IconQuestion) != ResultOk)
        return;
    const PlatformOutcome o = deleteCustomerContact(Session::current().DataConnect(), c->code, id);
    tell(o.message, o ? IconInformation : IconExclamation);
    // Also after a failure, so the pane shows what the database now holds.
    reloadCustomerPanes(customerKey_);
}

void Gy_CustomerPingTai::sendMail()
{
    // Does not ask for the current customer. Without a contact row the address is empty, and the
    // mail step is started all the same.
    const int i = contactsGrid()->Row() - contactsGrid()->FixedRows();
    // Taken from the kept rows by the key "010", so it does not depend on whether the layout shows
    // that column.
    const QString address = isDataRow(*contactsGrid(), contactsGrid()->Row()) && i < contacts_.size()
                                ? contacts_.cell(i, QStringLiteral("010"))
                                : QString();
    FaSongYouJian(address);
}

void Gy_CustomerPingTai::newEvent()
{
    const auto c = currentCustomer();
    if (!c)
        return;
    const EventEntryResult r = execWindow(kEventEntry, {.SheZhiCode = EventEntryMode::New, .Lab_BiaoShi = 0,
                                                        .JL_CusCode = {}, .customerCode = c->code,
                                                        .customerName = c->name});
    // The entry's result is not looked at; the panes are reloaded in either case.
    Q_UNUSED(r);
    reloadCustomerPanes(customerKey_);
}

void Gy_CustomerPingTai::changeEvent(bool view)
{
    const auto c = currentCustomer();
    if (!c)
        return;
    Connection &conn = Session::current().DataConnect();
    const long long id = currentId(eventsGrid(), events_);
    // Viewing and changing have separate rules, and only the latter looks at the operator. An id
    // of 0, for no chosen event, is not stopped here but handed to the rule.
    const std::optional<QString> refusal =
        view ? EventsPaneRules::viewRefusal(id) : EventsPaneRules::changeRefusal(conn, operator_.code, id);
    if (refusal) {
        tell(*refusal, IconStop);
        return;
    }
    execWindow(kEventEntry, {.SheZhiCode = view ? EventEntryMode::View : EventEntryMode::Edit, .Lab_BiaoShi = id,
                             .JL_CusCode = c->code, .customerCode = c->code, .customerName = c->name});
    reloadCustomerPanes(customerKey_);
}

void Gy_CustomerPingTai::deleteEvent()
{
    const auto c = currentCustomer();
    if (!c)
        return;
    Connection &conn = Session::current().DataConnect();
    const long long id = currentId(eventsGrid(), events_);
    // The refusal comes before the question; an id of 0 goes through this rule as well.
    if (const auto refusal = EventsPaneRules::changeRefusal(conn, operator_.code, id)) {
        tell(*refusal, IconStop);
        return;
    }
    if (ShowMsgTitled(QStringLiteral("系统提示"), T::ConfirmEventDelete, MsgOkCancel, IconQuestion) != ResultOk)
        return;
    const PlatformOutcome o = EventsPaneRules::remove(conn, c->code, id);
    tell(o.message, o ? IconInformation : IconStop);
    reloadCustomerPanes(customerKey_);
}

// ---------------------------------------------------------------- quotation side

void Gy_CustomerPingTai::queryQuotations()
{
    const QueryDialogResult r = execWindow(kQuotationQuery);
    // Cancelling keeps the previous condition and the lines on display.
    if (!r.confirmed)
        return;
    quotationCondition_ = r.condition;
    Sub_Query();
}

// Gives the quotation window the same set of rows as the grid. Three cases differ: no condition
// set gives no rows, an empty condition gives all rows and no WHERE, and a condition is passed on
// with its arguments in their order.
QueryCondition Gy_CustomerPingTai::quotationNavigation() const
{
    // The quotation window reads " WHERE ..." against Xs_V_Quotation a, as
    // the grid does; no condition yet is one that no row meets.
    if (!quotationCondition_)
        return {QStringLiteral(" WHERE 1=2"), {}};
    if (quotationCondition_->isEmpty())
        return {};
    return {QStringLiteral(" WHERE ") + quotationCondition_->sql, quotationCondition_->args};
}

// Opening and creating both end here. The lines are read again only if the window changed
// something and the operator agrees.
void Gy_CustomerPingTai::afterQuotationWindow(const DocumentResult &result)
{
    if (!result.changed)
        return;
    if (ShowMsg(T::QuotationsChanged, MsgOkCancel, IconQuestion) != ResultOk)
        return;
    WaitScope wait(this);
    // Both objects work until the end of the function: redrawing comes back first and the wait
    // display goes last, in reverse order of their creation.
    GridRedrawOff off(*quotationGrid());
    Sub_Query();
}

void Gy_CustomerPingTai::openQuotation()
{
    const long long id = currentId(quotationGrid(), quotations_);
    if (id == 0)
        return;
    // Asked of the database first, since the line on display may be older than the quotation's
    // present state.
    if (const PlatformOutcome o = PlatformQuotations::mayOpen(Session::current().DataConnect(), id); !o) {
        ShowMsg(o.message, MsgOk, IconInformation);
        return;
    }
    // Passes the list's condition along with the id, so the window knows the rows the grid was
    // filled from.
    afterQuotationWindow(execWindow(kQuotationWindow, {.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = id,
                                                       .Str_PassQueryCondi = quotationNavigation()}));
}

void Gy_CustomerPingTai::newQuotation()
{
    // The right is checked before the window opens; a refusal leaves nothing to undo.
    if (!CheckRight(R::EditQuotations, operator_.code, RightCheckAndLog, true, true))
        return;
    afterQuotationWindow(
        execWindow(kQuotationWindow, {.Str_CallParam = OpenMode::New, .Lng_OpenBillID = 0, .Str_PassQueryCondi = {}}));
}

void Gy_CustomerPingTai::deleteQuotation()
{
    if (!CheckRight(R::EditQuotations, operator_.code, RightCheckAndLog, true, true))
        return;
    const long long id = currentId(quotationGrid(), quotations_);
    if (id == 0)
        return;
    if (ShowMsg(T::ConfirmQuotationDelete, MsgOkCancel, IconQuestion) != ResultOk)
        return;
    Connection &conn = Session::current().DataConnect();
    // Checked after the question, against the state at that moment rather than the one when the
    // line was read.
    if (const PlatformOutcome o = PlatformQuotations::mayDelete(conn, id, operator_.code); !o) {
        ShowMsg(o.message, MsgOk, IconInformation);
        return;
    }
    // Gone meanwhile: nothing to delete, and its rows go all the same.
    const PlatformOutcome o = PlatformQuotations::remove(conn, id, operator_.code);
    if (o || o.kind == PlatformOutcome::Gone) {
        // Takes the lines out of the grid and the kept rows without a new query, so the rest of
        // the list stays as it is.
        removeQuotationRows(id);
        return;
    }
    ShowMsg(o.message, MsgOk, o.kind == PlatformOutcome::Refused ? IconInformation : IconStop);
}

// Removes the lines of one quotation from the grid and from quotations_ together. Were only one of
// them shortened, currentId and keyOf would give the record of another line.
void Gy_CustomerPingTai::removeQuotationRows(long long id)
{
    Grid &g = *quotationGrid();
    GridRedrawOff off(g);
    // Every line of the quotation, adjacent or not; the pane's rows stay in
    // step with the grid's, which the row keys count on.
    for (int i = quotations_.size() - 1; i >= 0; --i) {
        // Going from the last line to the first keeps the open indexes right: with ids 7, 8, 7 and
        // 7 to go, removing index 2 leaves 0 and 1 in place, and then index 0 is removed.
        if (quotations_.rows.at(i).id != id)
            continue;
        const int row = g.FixedRows() + i;
        if (row < g.Rows())
            g.RemoveItem(row);
        quotations_.rows.remove(i);
    }
}

void registerCustomerPlatformWindow(WindowRegistry &registry)
{
    // Makes the window known by its kind, so the registry can create it when it is asked for.
    registry.registerKind(Gy_CustomerPingTaiKind, [] { return new Gy_CustomerPingTai; });
}

} // namespace ly
