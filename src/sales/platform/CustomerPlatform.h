#pragma once
#include "core/QueryCondition.h"
#include "sales/platform/SupplierMasking.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace ly {

class Connection;
struct CustomerSearch;

// The customer relations platform (Gy_CustomerPingTai) without its window:
// what each pane lists, and the writes its menus and toolbars start. The
// window keeps two current keys, the customer and the material; it hands
// them to the loaders below and puts what they return into its grids by
// column key (FindGridCol). Nothing here shows a message: every refusal and
// failure comes back as a text for the window to show (titled "系统提示"
// unless said otherwise).
//
// Wiring, in short:
//   customer click        keys.customer = row key "001";
//                         orders(), customerQuotations(), contacts(), events()
//   quotation line click  chooseQuotationLine(row) -> keys; supplierQuotes(),
//                         virtualStock(row's MName), and the customer panes
//                         for keys.customer
//   an empty key          the loader returns no rows (the pane keeps only its
//                         heading rows); it never lists every customer's rows

// ------------------------------------------------------------------ texts

namespace CustomerPlatformText {
// Every popup action that needs the current customer (readCurrentCustomer).
inline const QString NoCustomer = QStringLiteral("没有选择客户！");
// Customer maintenance.
inline const QString OnlyOwnEdit = QStringLiteral("只能修改自己的客户！");
inline const QString OnlyOwnDelete = QStringLiteral("只能删除自己的客户！");
inline const QString ConfirmDelete = QStringLiteral("请确认是否删除当前记录?"); // ShowMsg, OK/Cancel, question
inline const QString CustomerInUse = QStringLiteral("此客户已经被使用,不能删除!");
inline const QString CustomerDeleteFailed = QStringLiteral("出现未知情况,此客户不能被删除!");
inline const QString CustomerGone = QStringLiteral("此客户已被其他用户删除!");
inline const QString NotSalesperson = QStringLiteral("该操作员没有设置为业务员！"); // title "提示"
inline const QString HasSalesperson = QStringLiteral("此客户已有业务员,不能设为个人！");
// Contacts.
inline const QString ConfirmContactDelete = QStringLiteral("确定删除当前联系人吗?"); // OK/Cancel, question
inline const QString ContactDeleted = QStringLiteral("联系人删除成功!");
inline const QString ContactGone = QStringLiteral("此联系人已被其他用户删除!");
inline const QString ContactDeleteFailed = QStringLiteral("联系人删除失败!");
// Events (plain message boxes, error icon).
inline const QString ChooseCustomer = QStringLiteral("请选择客户！");
inline const QString NotManager = QStringLiteral("你不是管理员,不能修改事件！");
inline const QString ChooseEvent = QStringLiteral("请选择有个事件记录！");
inline const QString ConfirmEventDelete = QStringLiteral("请确认是否删除当前记录?");
inline const QString EventDeleteFailed = QStringLiteral("删除失败！");
// Quotations (ShowMsg).
inline const QString ConfirmQuotationDelete = QStringLiteral("请确认是否删除当前销售报价单?");
inline const QString QuotationAudited = QStringLiteral("该销售报价单已审核确认,不能删除!");
inline const QString QuotationGone = QStringLiteral("此销售报价单已被其他用户删除!");
inline const QString QuotationDeleteFailed =
    QStringLiteral("删除销售报价单过程中出现未知错误,程序自动恢复删除前状态!");
inline const QString QuotationsChanged = QStringLiteral("销售报价单发生变化,是否刷新销售报价单列表?");
} // namespace CustomerPlatformText

// The rights the window checks with CheckRight (check-and-log mode, message
// on) before the action; a refusal ends the action after CheckRight's own
// message.
namespace CustomerPlatformRight {
inline const QString Open = QStringLiteral("Gy_CustomerPingTai");
inline const QString Search = QStringLiteral("Gy_CusDemand_cx");
inline const QString AddCustomer = QStringLiteral("Gy_Customer_Xj");
inline const QString EditCustomer = QStringLiteral("Gy_Customer_Edit");
inline const QString DeleteCustomer = QStringLiteral("Gy_Customer_ShanChu");
inline const QString AddContact = QStringLiteral("Gy_Customer_Xj_L");
inline const QString EditContact = QStringLiteral("Gy_Customer_Edit_L");
inline const QString DeleteContact = QStringLiteral("Gy_Customer_ShanChu_L");
inline const QString EditQuotations = QStringLiteral("Xs_Q_QuotationListEdit"); // new and delete
} // namespace CustomerPlatformRight

// The grid layouts (Xt_Grid) of the platform's grids.
namespace CustomerPlatformGrid {
inline const QString Customers = QStringLiteral("Gy_Customer");       // its DataRowHeight is every pane's
inline const QString Contacts = QStringLiteral("Gy_Customer_Xl");
inline const QString Quotations = QStringLiteral("Xs_Q_QuotationList");
inline const QString Orders = QStringLiteral("Gy_CusDemand_jy");
inline const QString CustomerQuotations = QStringLiteral("Gy_CusDemand_xgxq");
inline const QString SupplierQuotes = QStringLiteral("Gy_CusDemand_bj");
inline const QString Stock = QStringLiteral("Gy_CusDemand_kc");
inline const QString Events = QStringLiteral("Gy_CusDemand_SJGG");
} // namespace CustomerPlatformGrid

// ------------------------------------------------------------------ rows

// One data row of a pane. `cells` follow PaneRows::keys; the values a
// menu needs later ride along (they are not columns of the layout).
struct PaneRow {
    long long id = 0;       // customers: 0; contacts: Gy_linkman.ID; events: ShiJianId;
                            // quotation lines: QuotationMainId; supplier quotes: AskPriceMainID
    QString customerCode{}; // quotation lines: the line's CusCode; customers: CusCode
    QString materialCode{}; // quotation lines: WareCode
    QString materialName{}; // quotation lines: MName (the virtual stock's key)
    QStringList cells{};
};

// The rows of one pane. A key is a layout column key ("001"); the empty key
// stands for column 0 (the record id), which the window writes as is. A key
// its layout lacks is skipped (never sent to column 0). Cells are texts:
// trimmed, NULL as empty, numbers as plain decimals, dates yyyy-MM-dd (a
// date in 1900 as empty where the column is a planned date), date-times
// followed by the time when it is not midnight.
struct PaneRows {
    QStringList keys{};
    QVector<PaneRow> rows{};
    int size() const { return int(rows.size()); }
    bool isEmpty() const { return rows.isEmpty(); }
    // The cell of `key` in row `row`; empty when the pane has no such key.
    QString cell(int row, const QString &key) const;
};

// The customer panes' two date windows of quotation lines.
struct CustomerQuotationRows {
    PaneRows today{};   // "3天销售需求": QuotationDate is today
    PaneRows earlier{}; // "历史销售需求": one to six days before today
};

// The supplier quote pane's two date windows.
struct SupplierQuoteRows {
    PaneRows today{};   // "今天报价"
    PaneRows earlier{}; // "历史报价": any day before today
};

// ------------------------------------------------------------------ context

// The operator as the platform sees him, read once when the window opens.
struct CustomerPlatformOperator {
    QString code{}; // Str_OperatorCode
    QString name{}; // Str_OperatorName
    QString deptCode{}; // readOperatorDeptCode: "1" the sales side, "2" the buyers, empty without a staff row
    // The operator and his department; one statement.
    static CustomerPlatformOperator read(Connection &conn, const QString &code, const QString &name);
};

// Whether the operator is management (Gy_Czygl.Explain "管理层", read afresh).
bool isManagement(Connection &conn, const QString &operatorCode);

// ------------------------------------------------------------------ the customer list

// Which list the customer grid holds and under what condition (the toolbar's
// 个人, 公共, 刷新 and the customer search). The condition names only columns
// that Gy_V_Customer and Gy_V_Customer_lin both carry, so the export can
// apply it to the customer-and-contact view.
class CustomerListState {
public:
    // The own customers: for management every customer, for anyone else the
    // customers whose salesperson is the operator. Sets the own mark.
    void showOwn(const QString &operatorCode, bool management);
    // The customers without a salesperson; clears the own mark.
    void showPublic();
    // 刷新: same condition, own mark cleared.
    void refresh();
    // The search dialog closed: the mark is cleared whether or not it was
    // confirmed; a confirmed search becomes the condition (then refresh).
    // `confirmed` is the dialog's fields after OK, nullptr after Cancel.
    void searchClosed(const CustomerSearch *confirmed, const class Dialect &dialect);

    const QueryCondition &condition() const { return condition_; } // Str_CustomerCondi
    bool ownCustomers() const { return own_; }                     // Bl_OwnCustomers

private:
    QueryCondition condition_{};
    bool own_ = false;
};

// ------------------------------------------------------------------ loaders

// The pane loaders. Each sends one statement per date window and reads it to
// the end; customers and materials are matched by equality (a code ending in
// the key, or a "_" in it, never matches another code).
class CustomerPlatformQueries {
public:
    // `today` is the workstation's date (the panes follow its clock, not the
    // business date).
    CustomerPlatformQueries(Connection &conn, CustomerPlatformOperator op, QDate today = QDate::currentDate());

    // CxbbGrid, by CusCode (an empty condition: every customer): keys "001".."018", "020".."025" (no "019"); "014"
    // the stop flag as "True"/"False", "022" "停用", "交易" or "活动".
    // PaneRow::customerCode is the code.
    PaneRows customers(const QueryCondition &condition);
    PaneRows customers(const CustomerListState &list) { return customers(list.condition()); }

    // vsFlexGrid(0): the customer's contacts (owner kind 1) in the order they
    // were added; keys "002".."017"; PaneRow::id is the contact's row key.
    PaneRows contacts(const QString &customerCode);

    // SJGG_Grid(0): the customer's events, newest first; column 0 and
    // PaneRow::id the 64-bit ShiJianId; keys "001".."008".
    PaneRows events(const QString &customerCode);

    // Xgxq_Grid(0) and (1): the customer's quotation lines of today and of
    // the six days before; column 0 the QuotationMainId; keys "001".."032".
    CustomerQuotationRows customerQuotations(const QString &customerCode);

    // Jy_Grid(1): the customer's sales order lines, newest order first;
    // keys "001".."010".
    PaneRows orders(const QString &customerCode);

    // Bj_Grid(0) and (1): the suppliers' quotes of a material (MNumber) of
    // today and of the days before, newest first; column 0 the request's id;
    // keys "001".."016", the supplier and its contact masked by the
    // operator's visibility, read once for the load.
    SupplierQuoteRows supplierQuotes(const QString &materialCode);

    // Kc_Grid(1): the virtual stock lines of a material name (Mname);
    // keys "001".."011".
    PaneRows virtualStock(const QString &materialName);

    // Xs_XuQiouGrid (Sub_Query): the quotation lines that meet the condition
    // (the quotation query dialog's, alias a on Xs_V_Quotation; an empty one
    // lists every line, none at all — a refresh before any query — lists
    // nothing), newest date first; column 0 the QuotationMainId; keys
    // "001".."022"; the rows carry their customer, material code and name for
    // the line click.
    PaneRows quotationLines(const std::optional<QueryCondition> &condition);
    // The condition the window opens with: QuotationDate from one calendar
    // month before `today` (the month's last day when shorter) to `today`.
    static QueryCondition openingQuotationCondition(const QDate &today);

private:
    Connection &conn_;
    CustomerPlatformOperator op_;
    QDate today_;
};

// ------------------------------------------------------------------ actions

// What a write of the platform came to. `message` is what the window shows
// (empty when it shows nothing).
struct PlatformOutcome {
    enum Kind {
        Done,
        Refused, // a rule refused it: nothing written
        Gone,    // the row was deleted by another user meanwhile: nothing written
        Failed,  // the database failed it: rolled back
    };
    Kind kind = Done;
    QString message{};
    explicit operator bool() const { return kind == Done; }
};

// The customer a popup action works on: the Gy_Customer row of the current
// customer grid row, read when the action runs.
struct CurrentCustomer {
    QString code{};
    QString name{};    // Cusname
    QString shiming{}; // alias, NULL as empty
    QString personCode{};
};
// The row of `code` (trimmed); nothing when the code is empty or names no
// customer, in which case the action tells CustomerPlatformText::NoCustomer.
std::optional<CurrentCustomer> readCurrentCustomer(Connection &conn, const QString &code);

// 修改客户, 删除客户 and 设为个人. The window checks the right first; the
// ownership rule is decided again in the statement that reads or writes, so
// a customer handed to another salesperson meanwhile is refused as well.
class CustomerMaintenance {
public:
    CustomerMaintenance(Connection &conn, QString operatorCode);

    // Whether the customer may be opened in the editor: management always;
    // anyone else only from the own list (`ownList`) and only a customer
    // whose salesperson he is. OnlyOwnEdit or CustomerGone otherwise.
    PlatformOutcome mayEdit(const QString &customerCode, bool ownList);
    // Refusal before the confirmation: OnlyOwnDelete when not management and
    // not on the own list.
    PlatformOutcome mayDelete(bool ownList);
    // The delete, after the confirmation: in one transaction the customer and
    // its contacts go, the customer only when it still is the operator's
    // (management: any); CustomerInUse when documents or events name it,
    // CustomerGone when it is no longer there, OnlyOwnDelete when it has
    // another salesperson now.
    PlatformOutcome remove(const QString &customerCode, bool ownList);
    // 设为个人: one conditional update that makes the operator the
    // salesperson of a customer without one (management: of any customer);
    // HasSalesperson when it has one, CustomerGone when it is gone,
    // NotSalesperson when the operator is no staff member. The window then
    // refreshes the list (CustomerListState::refresh).
    PlatformOutcome takeOver(const QString &customerCode);

private:
    Connection &conn_;
    QString operator_;
};

// 删除联系人: the contact by its row key, and only while it is a contact of
// that customer. ContactDeleted on success (the window then reloads the
// customer's panes), ContactGone when it went meanwhile.
PlatformOutcome deleteCustomerContact(Connection &conn, const QString &customerCode, long long contactId);

// The events pane's rules. Change and delete are for management only, and
// that refusal comes before the test for a current event row (id 0: none).
class EventsPaneRules {
public:
    // 新建事件: ChooseCustomer without a current customer row.
    static std::optional<QString> newRefusal(const QString &customerCode);
    // 修改事件 and 删除事件: NotManager, then ChooseEvent.
    static std::optional<QString> changeRefusal(Connection &conn, const QString &operatorCode, long long eventId);
    // 查看事件: ChooseEvent.
    static std::optional<QString> viewRefusal(long long eventId);
    // The delete after "请确认是否删除当前记录?": one transaction deleting the
    // event of that customer and id; Gone (CustomerEventText::Vanished) when
    // it went meanwhile, Failed (EventDeleteFailed) when the database fails.
    static PlatformOutcome remove(Connection &conn, const QString &customerCode, long long eventId);
};

// The quotation side's delete and open checks.
class PlatformQuotations {
public:
    // Before the quotation window opens a row: QuotationGone when it went.
    static PlatformOutcome mayOpen(Connection &conn, long long quotationId);
    // Before the confirmation: kCustomerOutOfRangeMessage for one whose
    // customer is outside the range of operator `operatorCode`
    // (answerRangeOf), QuotationAudited for an audited one.
    static PlatformOutcome mayDelete(Connection &conn, long long quotationId, const QString &operatorCode);
    // After the confirmation: the unaudited quotation and its lines in one
    // transaction that re-reads the audit mark under the header's lock.
    // The operator's range refused as mayDelete refuses it;
    // QuotationAudited when audited meanwhile; the sales period guard's
    // refusal when it is booked in a closed sales period; Gone (no message)
    // when another user removed it first (its rows leave the grid all the same);
    // QuotationDeleteFailed (or the shared busy/connection texts) on failure.
    static PlatformOutcome remove(Connection &conn, long long quotationId, const QString &operatorCode);
};

// A click on a quotation line: the two keys it gives and the seen mark.
struct QuotationLineChoice {
    QString customerCode{}; // the line's customer: the customer panes reload for it
    QString materialCode{}; // the line's WareCode: supplier quotes follow it
    QString materialName{}; // the line's MName: the virtual stock follows it
    int marked = 0;         // lines whose seen mark this click set
};
// Marks the lines of the quotation and material as seen by the operator's
// side (xs_ck for the department code "1", cg_ck for any other, an empty
// one included) in one statement that leaves lines already marked alone,
// inside the caller's transaction or, without one, a transaction of its own.
QuotationLineChoice chooseQuotationLine(Connection &conn, const PaneRow &line, const QString &operatorDeptCode);

} // namespace ly
