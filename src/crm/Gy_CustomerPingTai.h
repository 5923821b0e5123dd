#pragma once
#include "core/DocumentOpen.h"
#include "sales/platform/CustomerPlatform.h"
#include "templates/WorkbenchWindow.h"
#include "widgets/WindowRegistry.h"

#include <memory>

class QToolBar;

namespace ly {

class CustomerGridEditors;
class Grid;
class GridLayout;

inline constexpr WindowKind<> Gy_CustomerPingTaiKind{"Gy_CustomerPingTai"};

// 客户管理平台: the salespeople's customer workbench. Upper page 0 "销售需求"
// lists quotation lines (XS_Toolbar, lower tabs 采购报价, 交易, 虚拟库存),
// page 1 "客户" the customers with the chosen customer's contacts under them
// (SzToolbar, lower tabs 事件跟踪, 交易, 销售需求). The window keeps two
// current keys: the customer, whose panes are the contacts, events, its
// quotation lines and orders, and the material, whose panes are the supplier
// quotes and the virtual stock. A customer click sets the customer; a
// quotation-line click sets the material from the line and the customer from
// the line's customer. An empty key leaves its panes with their headings only.
class Gy_CustomerPingTai : public WorkbenchWindow {
    Q_OBJECT
public:
    // Pages and the indexes of their detail grids.
    enum Page { QuotationPage = 0, CustomerPage = 1 };
    enum QuotationDetail { SupplierQuotesToday = 0, SupplierQuotesEarlier, OrdersSale, OrdersPurchase, StockReal, StockVirtual };
    enum CustomerDetail { Contacts = 0, Events, OrdersHidden, Orders, QuotesToday, QuotesEarlier };

    explicit Gy_CustomerPingTai(QWidget *parent = nullptr);
    ~Gy_CustomerPingTai() override;

    // The two current keys (Str_CurrentKey is the one set last).
    const QString &customerKey() const { return customerKey_; }
    const QString &materialKey() const { return materialKey_; }
    const CustomerPlatformOperator &platformOperator() const { return operator_; }

    Grid *customerGrid() const { return masterGrid(CustomerPage); }
    Grid *quotationGrid() const { return masterGrid(QuotationPage); }
    Grid *contactsGrid() const { return detailGrid(CustomerPage, Contacts); }
    Grid *eventsGrid() const { return detailGrid(CustomerPage, Events); }
    QToolBar *SzToolbar = nullptr;
    QToolBar *XS_Toolbar = nullptr;
    QAction *toolAction(Page page, const QString &key) const;
    CustomerGridEditors *cellEditors() const { return editors_.get(); }

    // The customer grid's current row becomes the customer key and its panes
    // are reloaded: orders, its quotation lines, contacts, events.
    void ShowCustomerDetails();
    // The quotation grid's current line: marks it seen, the customer panes
    // follow its customer and the material panes its material.
    void chooseQuotationLine();
    // The customer list under the list's state; the quotation lines under
    // their condition (Sub_Query).
    void refreshCustomers();
    void Sub_Query();
    const CustomerListState &customerList() const { return list_; }
    // The pane rows as the loaders gave them (ids and keys ride along).
    const PaneRows &contactRows() const { return contacts_; }
    const PaneRows &eventRows() const { return events_; }
    const PaneRows &quotationRows() const { return quotations_; }

protected:
    void afterLoad() override;
    void keyChosen(int page, const WorkbenchKey &key) override;

private:
    static WorkbenchConfig makeConfig(Gy_CustomerPingTai *self);
    // The steps of makeConfig().
    using PaneLoad = std::function<PaneRows(CustomerPlatformQueries &, const DetailContext &)>;
    static std::function<void(Grid &, const GridLayout &, const DetailContext &)>
    paneFill(Gy_CustomerPingTai *self, PaneLoad load, PaneRows *keep = nullptr);
    // Two panes answered by one query: the `today` pane asks it and keeps
    // its earlier rows in `kept` for the `earlier` pane, which shows them once.
    template <class Ask>
    static void fillTodayAndEarlier(WorkbenchPage &page, int today, int earlier, Gy_CustomerPingTai *self,
                                    PaneRows Gy_CustomerPingTai::*kept, Ask ask);
    static WorkbenchPage quotationPage(Gy_CustomerPingTai *self);
    static WorkbenchPage customerPage(Gy_CustomerPingTai *self);
    static void addCustomerPopups(Gy_CustomerPingTai *self, WorkbenchPage &customers);
    CustomerPlatformQueries queries();
    void fillRows(Grid &grid, const GridLayout &layout, const PaneRows &rows);
    // The customer of the customer key, read now; told when there is none.
    std::optional<CurrentCustomer> currentCustomer();
    long long currentId(Grid *grid, const PaneRows &rows) const;
    void reloadCustomerPanes(const QString &customerCode);
    void tell(const QString &text, int icon, const QString &title = QStringLiteral("系统提示"));

    // customer side
    void exportCustomers();
    void showPublic();
    void showOwn();
    void searchCustomers();
    void refreshList();
    void newCustomer();
    void editCustomer();
    void deleteCustomer();
    void takeOverCustomer();
    void mailList();
    void openContacts(int mode);
    void deleteContact();
    void sendMail();
    void newEvent();
    void changeEvent(bool view);
    void deleteEvent();
    // quotation side
    void queryQuotations();
    void openQuotation();
    void newQuotation();
    void deleteQuotation();
    // The quotation window's navigation: the grid's condition on its view.
    QueryCondition quotationNavigation() const;
    // The refresh question after the quotation window changed something.
    void afterQuotationWindow(const DocumentResult &result);
    // The grid rows (and pane rows) of quotation `id` leave without a query.
    void removeQuotationRows(long long id);

    CustomerPlatformOperator operator_{};
    CustomerListState list_{};
    std::optional<QueryCondition> quotationCondition_{};
    QString customerKey_;
    QString materialKey_;
    PaneRows contacts_;
    PaneRows events_;
    PaneRows quotations_;
    // The second date window of a two-window load, waiting for its grid's
    // turn in the same fill.
    PaneRows quotesEarlier_;
    PaneRows supplierEarlier_;
    std::unique_ptr<CustomerGridEditors> editors_;
};

void registerCustomerPlatformWindow(WindowRegistry &registry);

} // namespace ly
