#include "basedata/CustomerFile.h"

#include "basedata/BaseDataPanels.h"
#include "basedata/BaseQueryDialogs.h"
#include "basedata/BaseRecords.h"
#include "basedata/CustomerSearch.h"
#include "basedata/Gy_linkman.h"
#include "widgets/ActionGuard.h"
#include "widgets/EntryField.h"
#include "core/MessageSeam.h"
#include "core/Numbering.h"
#include "templates/QueryDialog.h"
#include "core/Session.h"
#include "db/Connection.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

namespace ly {

namespace {

const QString kQueryKind = QStringLiteral("Gy_CustomerQuery");

// The card's fields in their two columns (left, then right), by index.
const int kLeftColumn[] = {0, 1, 28, 29, 2, 3, 4, 15, 5, 12, 10, 7};
const int kRightColumn[] = {26, 25, 16, 17, 18, 19, 27, 8, 9, 6, 11, 13, 14};

} // namespace

CodeTableDescription Gy_Customer::description(const QString &kindName)
{
    CodeTableDescription d;
    d.windowName = kindName;
    d.caption = QStringLiteral("客户设置");
    d.reportTitle = QStringLiteral("客 户 设 置");
    d.reportCode = QStringLiteral("Gy_Customer");
    d.textGroupCode = QStringLiteral("Gy_Customer");
    d.gridCode = QStringLiteral("Gy_Customer");
    d.rightEdit = QStringLiteral("Gy_Customer_Edit");
    d.table = QStringLiteral("Gy_Customer");
    d.view = QStringLiteral("Gy_V_Customer");
    d.codeColumn = QStringLiteral("CusCode");
    d.nameColumn = QStringLiteral("CusName");
    d.entityWord = QStringLiteral("客户");
    d.enterTabLimit = 34;
    d.fields = {
        cardField(0, "客户编码:", "CusCode"),
        cardField(1, "客户名称:", "CusName"),
        cardCodedField(2, "所属地区:", "AreaCode", "AreaName"),
        cardCodedField(3, "所属行业:", "TradeCode", "TradeName"),
        cardField(4, "客户地址:", "Address"),
        cardField(5, "邮政编码:", "postcode"),
        cardField(6, "税    号:", "TaxCode"),
        cardField(7, "法人名称:", "fictperson"),
        cardField(8, "开户银行:", "Bank"),
        cardField(9, "银行账号:", "BankAccount"),
        cardField(10, "上级单位:", "CusSuper"),
        cardField(11, "E-Mail:", "email"),
        cardField(12, "客户网址:", "worknet"),
        cardField(13, "联系人:", "contactperson"),
        cardField(14, "联系方式:", "contacttype"),
        cardField(15, "收货地址:", "DesAddress"),
        cardField(16, "客户等级:", "creditgrade"),
        cardField(17, "信用额度:", "creditmoney"),
        cardField(18, "帐龄额度:", "creditagemoney"),
        cardField(19, "信用天数:", "creditdate"),
        cardCodedField(25, "分管部门:", "DeptCode", "DeptName"),
        cardCodedField(26, "所属业务员:", "PersonCode", "PersonName"),
        cardField(27, "建档日期:", "relationdate"),
        cardField(28, "别名:", "shiming"),
        cardField(29, "英文名称:", "VendorCode"),
    };
    const std::pair<const char *, const char *> columns[] = {
        {"001", "CusCode"},  {"002", "CusName"},     {"003", "AreaName"},   {"004", "TradeName"},
        {"005", "Address"},  {"006", "PostCode"},    {"007", "TaxCode"},    {"008", "FictPerson"},
        {"009", "Bank"},     {"010", "BankAccount"}, {"011", "CusSuper"},   {"012", "DeptName"},
        {"013", "PersonName"}, {"014", "StopFlag"},  {"015", "CreditGrade"}, {"016", "CreditMoney"},
        {"017", "CreditageMoney"}, {"018", "CreditDate"}, {"020", "VendorCode"},
    };
    d.columns = cardColumns(columns);
    return d;
}

Gy_Customer::Gy_Customer(const QString &kindName, QWidget *parent)
    : PartnerFileWindow(description(kindName), OwnerKind::Customer, Gy_CustomerQueryKind, parent)
{
    Combo1 = new QComboBox;
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->addItems({QStringLiteral("交易"), QStringLiteral("活动"), QStringLiteral("停用")});
    Combo1->setCurrentText(QStringLiteral("活动"));
    Combo2 = new QComboBox;
    Combo2->setObjectName(QStringLiteral("Combo2"));
    auto *statusLabel = new QLabel(QStringLiteral("客户状态:"));
    statusLabel->setObjectName(QStringLiteral("TsLabel_30"));
    addOwnRow(statusLabel, Combo1);
    addOwnRow(nullptr, nullptr, {Combo2});
    // Choosing a grade makes it the customer's grade.
    connect(Combo2, &QComboBox::activated, this, [this] {
        if (EntryField *f = field(16)) {
            f->setText(Combo2->currentText());
            f->markUnchecked();
        }
    });

    addPartnerControls(kLeftColumn, kRightColumn);
    // The grade list beside the grade, the status under the right column.
    const int gradeRow = int(std::find(std::begin(kRightColumn), std::end(kRightColumn), 16) - std::begin(kRightColumn));
    placeOnCard(Combo2, gradeRow, 6, 1, Qt::AlignLeft);
    placeOnCard(statusLabel, int(std::size(kRightColumn)), 4);
    placeOnCard(Combo1, int(std::size(kRightColumn)), 5);

    // The code is numbered; the credit days are shown only.
    field(0)->setEnabled(false);
    field(19)->setEnabled(false);
    // A code typed on a new card that names a customer takes its values over.
    connect(field(0), &QLineEdit::editingFinished, this, [this] {
        if (EditState == New && !isLoading())
            runGuarded([this] { codeLeft(); });
    });
}

Gy_Customer::~Gy_Customer() = default;

void Gy_Customer::setWindowParams(const CustomerFileParams &params)
{
    pending_ = params;
}

void Gy_Customer::OnLoad()
{
    // The hand-over counts for this opening only.
    handOver_ = pending_;
    pending_ = {};
    PartnerFileWindow::OnLoad();

    switch (handOver_.XinZengOrXiuGai) {
    case CustomerFileOpen::New:
        EnterEditState();
        EditState = New;
        ShowRecord(ClearForNew);
        focusField(1);
        break;
    case CustomerFileOpen::Change:
        EditRecord();
        break;
    case CustomerFileOpen::Browse:
        break;
    }
}

void Gy_Customer::setOwnInitialValues()
{
    Combo2->clear();
    Combo2->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
}

void Gy_Customer::clearOwnControls()
{
    Str_ShownName.clear();
}

QueryCondition Gy_Customer::operatorCondition() const
{
    Session &s = Session::current();
    if (operatorStanding(s.DataConnect(), s.ctx.Str_OperatorCode) == OperatorStanding::Management)
        return {};
    return ownCustomersCondition(s.ctx.Str_OperatorCode);
}

QueryCondition Gy_Customer::listCondition(const QueryCondition &condition) const
{
    return andConditions(condition, operatorCondition());
}

void Gy_Customer::connectQueryDialog()
{
    // The dialog's OK fills this list (the dialog may have been made anew
    // since the window opened: another customer file unloaded it).
    if (!WindowRegistry::hasCurrent() || !WindowRegistry::current().isRegistered(kQueryKind))
        return;
    if (auto *q = WindowRegistry::current().instance<QueryDialog>(kQueryKind)) {
        disconnect(queryConnection_);
        queryConnection_ = connect(q, &QueryDialog::conditionsConfirmed, Timer1, qOverload<>(&QTimer::start));
    }
}

bool Gy_Customer::salespersonHeld() const
{
    Session &s = Session::current();
    // A salesperson may not hand his customer to another; an operator without
    // an operator row is not held back.
    return operatorStanding(s.DataConnect(), s.ctx.Str_OperatorCode) == OperatorStanding::Other;
}

void Gy_Customer::holdSalesperson(bool held)
{
    if (EntryField *f = field(26))
        f->setEnabled(!held);
    if (QToolButton *b = Ydcommand1.value(26))
        b->setEnabled(!held);
}

bool Gy_Customer::ShowRecord(int mode)
{
    if (mode == ClearForNew) {
        CodeTableWindow::ShowRecord(ClearForNew);
        Connection &conn = Session::current().DataConnect();
        setFieldValue(0, CustomerStore::previewCode(conn));
        setFieldValue(27, dateText(QDate::currentDate()));
        setFieldValue(16, QStringLiteral("A"));
        Combo2->setCurrentText(QStringLiteral("A"));
        holdSalesperson(false);
        return true;
    }
    // The customer and the operator's standing are read before the card
    // shows any of them: a read that fails leaves the card as it was.
    const QString code = handedOver() ? handOver_.CusCode_ChuanDi.trimmed() : currentCode();
    const std::optional<CustomerRecord> rec =
        code.isEmpty() ? std::nullopt : FindCustomerByCode(Session::current().DataConnect(), code);
    if (!rec) {
        Str_ShownName.clear();
        ShowMsg(CodeTableText::RowGone, MsgOk, IconInformation);
        CancelEdit();
        return false;
    }
    const bool held = salespersonHeld();
    FillEditPanel(*rec);
    holdSalesperson(held);
    editedCode_ = rec->CusCode.trimmed();
    return true;
}

void Gy_Customer::FillEditPanel(const CustomerRecord &c)
{
    LoadingGuard guard(*this);
    const auto set = [this](int index, const QString &text, const QString &tag = {}) {
        setFieldValue(index, text.trimmed(), tag.trimmed());
    };
    set(0, c.CusCode);
    set(1, c.CusName);
    set(2, c.AreaName, c.AreaCode);
    set(3, c.TradeName, c.TradeCode);
    set(4, c.Address);
    set(5, c.postcode);
    set(6, c.TaxCode);
    set(7, c.fictperson);
    set(8, c.Bank);
    set(9, c.BankAccount);
    set(10, c.CusSuper);
    set(11, c.email);
    set(12, c.worknet);
    set(13, c.contactperson);
    set(14, c.contacttype);
    set(15, c.DesAddress);
    set(16, c.creditgrade);
    set(17, c.creditmoney.toString());
    set(18, c.creditagemoney.toString());
    set(19, dateText(c.creditdate));
    set(25, c.DeptName, c.DeptCode);
    set(26, c.PersonName, c.PersonCode);
    set(27, dateText(c.relationdate));
    set(28, c.shiming);
    set(29, c.VendorCode);
    Combo2->setCurrentText(c.creditgrade.trimmed());
    Combo1->setCurrentText(customerStatusText(customerStatus(c.stopflag, c.POdingdan)));
    Str_ShownName = c.CusName.trimmed();
}

CustomerRecord Gy_Customer::cardRecord() const
{
    const auto text = [this](int i) { return fieldText(i); };
    const auto tag = [this](int i) { return fieldTag(i); };
    CustomerRecord c;
    c.CusCode = text(0);
    c.CusName = text(1);
    c.AreaCode = tag(2);
    c.TradeCode = tag(3);
    c.Address = text(4);
    c.postcode = text(5);
    c.TaxCode = text(6);
    c.fictperson = text(7);
    c.Bank = text(8);
    c.BankAccount = text(9);
    c.CusSuper = text(10);
    c.email = text(11);
    c.worknet = text(12);
    c.contactperson = text(13);
    c.contacttype = text(14);
    c.DesAddress = text(15);
    c.creditgrade = text(16);
    c.creditmoney = leadingDecimal(text(17));
    c.creditagemoney = leadingDecimal(text(18));
    c.creditdate = typedDate(text(19));
    c.DeptCode = tag(25);
    c.PersonCode = tag(26);
    c.relationdate = typedDate(text(27));
    c.shiming = field(28) ? field(28)->text() : QString();
    c.VendorCode = text(29);
    const CustomerStatus status = customerStatusOf(Combo1->currentText());
    c.stopflag = status == CustomerStatus::Stopped;
    c.POdingdan = status == CustomerStatus::Trading;
    return c;
}

void Gy_Customer::EditRecord()
{
    if (handedOver()) {
        EnterEditState();
        EditState = Edit;
        if (ShowRecord(ShowCurrent))
            field(0)->setEnabled(false);
        return;
    }
    PartnerFileWindow::EditRecord();
}

void Gy_Customer::cancelPressed()
{
    CodeTableWindow::cancelPressed();
    // A card that was handed over ends with its window; a customer found
    // missing leaves it open with its message.
    if (handedOver())
        QTimer::singleShot(0, this, &QWidget::close);
}

bool Gy_Customer::SaveRecord()
{
    if (!checkPanelFields())
        return false;

    const bool adding = EditState == New;
    CustomerRecord card = cardRecord();
    // An edit writes the customer the card read, by its code.
    if (!adding)
        card.CusCode = editedCode();
    if (!adding && card.CusCode.isEmpty())
        return false;
    Session &s = Session::current();
    Connection &conn = s.DataConnect();
    if (CustomerStore::nameTaken(conn, card.CusName, card.CusCode))
        return saveRefused(CustomerText::DuplicateName, 1);
    if (adding || card.CusName != Str_ShownName) {
        // A changed name is tested once per change: the next attempt asks again.
        if (!adding)
            Str_ShownName.clear();
        if (!confirmSimilarNames(CustomerStore::similarNames(conn, card.CusName, adding ? QString() : card.CusCode)))
            return false;
    }

    CustomerStore::SaveOutcome out;
    try {
        const KeptRows kept = panelKeptRows();
        out = adding ? CustomerStore::insert(conn, card, s.ctx.Str_OperatorName, QDate::currentDate(),
                                             QDate::currentDate(), kept)
                     : CustomerStore::update(conn, card, s.ctx.Str_OperatorName, QDate::currentDate(), kept);
    } catch (const NumberingError &e) {
        ShowMsg(e.message(), MsgOk, IconStop);
        return false;
    } catch (const DbError &e) {
        showSaveFailure(e);
        return false;
    }
    switch (out.kind) {
    case CustomerStore::SaveOutcome::Saved:
        if (adding) {
            setFieldValue(0, out.code);
            newCustomerSaved(out.code);
        } else {
            editedCustomerSaved(out.code);
        }
        return true;
    case CustomerStore::SaveOutcome::DuplicateName:
        return saveRefused(out.message, 1);
    case CustomerStore::SaveOutcome::DuplicateCode:
        // The number is taken; the field shows it, the next attempt takes another.
        setFieldValue(0, out.code);
        return saveRefused(out.message, 0);
    case CustomerStore::SaveOutcome::NoNumber:
        return saveRefused(out.message);
    case CustomerStore::SaveOutcome::Vanished:
        return savedRowGone(out.message);
    case CustomerStore::SaveOutcome::Unkept:
        return saveRefused(out.message, out.field);
    }
    return false;
}

void Gy_Customer::newCustomerSaved(const QString &code)
{
    listNewRow(code);
    // The new customer's first contacts.
    OpenContactEditor({.MoKuaiCode = 1, .SheZhiCode = ContactEditMode::Add, .Cd_code = code,
                       .ownerName = field(1)->text(), .ownerAlias = field(28)->text()});
    if (handedOver()) {
        close();
        return;
    }
    EnterBrowseState();
    navigator->EnableNavButtons();
}

void Gy_Customer::editedCustomerSaved(const QString &code)
{
    ShowMsg(CodeTableText::Saved, MsgOk, IconInformation);
    if (handedOver()) {
        close();
        return;
    }
    refreshSavedRow(code);
}

void Gy_Customer::codeLeft()
{
    const QString code = field(0)->text().trimmed();
    if (code.isEmpty())
        return;
    // Typing an existing customer's code on a new card takes its values over;
    // the card stays new.
    if (const auto rec = FindCustomerByCode(Session::current().DataConnect(), code))
        FillEditPanel(*rec);
}

void Gy_Customer::closeEvent(QCloseEvent *event)
{
    disconnect(queryConnection_);
    PartnerFileWindow::closeEvent(event);
}

void registerCustomerWindows(WindowRegistry &registry)
{
    registry.registerKind(Gy_CustomerKind, [] { return freshWindow<Gy_Customer>(QStringLiteral("Gy_Customer")); });
    registry.registerKind(Gy_Customer_NewKind,
                          [] { return freshWindow<Gy_Customer>(QStringLiteral("Gy_Customer_New")); });
    registry.registerKind(Gy_CustomerQueryKind, [] { return new Gy_CustomerQuery; });
    registry.registerKind(Gy_SupplierQueryKind, [] { return new Gy_SupplierQuery; });
    registerContactEditor(registry);
}

} // namespace ly
