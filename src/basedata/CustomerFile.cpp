#include "basedata/CustomerFile.h"

#include "basedata/BaseDataPanels.h"
#include "basedata/BaseQueryDialogs.h"
#include "basedata/BaseRecords.h"
#include "basedata/CustomerSearch.h"
#include "basedata/Gy_linkman.h"
#include "basedata/SimilarNames.h"
#include "common/ActionGuard.h"
#include "common/EntryField.h"
#include "common/Grid.h"
#include "common/MessageSeam.h"
#include "common/Numbering.h"
#include "common/QueryDialog.h"
#include "common/Session.h"
#include "db/Connection.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace ly {

namespace {

const QString kQueryKind = QStringLiteral("Gy_CustomerQuery");

// The card's fields in their two columns (left, then right), by index.
const int kLeftColumn[] = {0, 1, 28, 29, 2, 3, 4, 15, 5, 12, 10, 7};
const int kRightColumn[] = {26, 25, 16, 17, 18, 19, 27, 8, 9, 6, 11, 13, 14};

CodeTableField lookupField(int index, const char *caption, const char *code, const char *name)
{
    return {index, QString::fromUtf8(caption), QString::fromLatin1(code), QString::fromLatin1(name),
            QString::fromLatin1(code)};
}

CodeTableField textField(int index, const char *caption, const char *column)
{
    return {index, QString::fromUtf8(caption), QString::fromLatin1(column), {}, {}};
}

struct RedrawOff {
    Grid &g;
    explicit RedrawOff(Grid &grid) : g(grid) { g.setRedraw(false); }
    ~RedrawOff() { g.setRedraw(true); }
};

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
        textField(0, "客户编码:", "CusCode"),
        textField(1, "客户名称:", "CusName"),
        lookupField(2, "所属地区:", "AreaCode", "AreaName"),
        lookupField(3, "所属行业:", "TradeCode", "TradeName"),
        textField(4, "客户地址:", "Address"),
        textField(5, "邮政编码:", "postcode"),
        textField(6, "税    号:", "TaxCode"),
        textField(7, "法人名称:", "fictperson"),
        textField(8, "开户银行:", "Bank"),
        textField(9, "银行账号:", "BankAccount"),
        textField(10, "上级单位:", "CusSuper"),
        textField(11, "E-Mail:", "email"),
        textField(12, "客户网址:", "worknet"),
        textField(13, "联系人:", "contactperson"),
        textField(14, "联系方式:", "contacttype"),
        textField(15, "收货地址:", "DesAddress"),
        textField(16, "客户等级:", "creditgrade"),
        textField(17, "信用额度:", "creditmoney"),
        textField(18, "帐龄额度:", "creditagemoney"),
        textField(19, "信用天数:", "creditdate"),
        lookupField(25, "分管部门:", "DeptCode", "DeptName"),
        lookupField(26, "所属业务员:", "PersonCode", "PersonName"),
        textField(27, "建档日期:", "relationdate"),
        textField(28, "别名:", "shiming"),
        textField(29, "英文名称:", "VendorCode"),
    };
    const std::pair<const char *, const char *> columns[] = {
        {"001", "CusCode"},  {"002", "CusName"},     {"003", "AreaName"},   {"004", "TradeName"},
        {"005", "Address"},  {"006", "PostCode"},    {"007", "TaxCode"},    {"008", "FictPerson"},
        {"009", "Bank"},     {"010", "BankAccount"}, {"011", "CusSuper"},   {"012", "DeptName"},
        {"013", "PersonName"}, {"014", "StopFlag"},  {"015", "CreditGrade"}, {"016", "CreditMoney"},
        {"017", "CreditageMoney"}, {"018", "CreditDate"}, {"020", "VendorCode"},
    };
    for (const auto &[key, column] : columns)
        d.columns.append({QString::fromLatin1(key), QString::fromLatin1(column)});
    return d;
}

Gy_Customer::Gy_Customer(const QString &kindName, QWidget *parent) : CodeTableWindow(description(kindName), parent)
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

    navigator = new RecordNavigator(CzxsGrid, Frame1, [this] {
        EditState = Edit;
        if (ShowRecord(ShowCurrent)) {
            focusField(1);
            if (EntryField *code = field(0))
                code->setEnabled(false);
            lockSalesperson();
        }
    });
    arrangePanel();

    // The code is numbered; the credit days are shown only.
    field(0)->setEnabled(false);
    field(19)->setEnabled(false);
    // A code typed on a new card that names a customer takes its values over.
    connect(field(0), &QLineEdit::editingFinished, this, [this] {
        if (EditState == New && !isLoading())
            runGuarded([this] { codeLeft(); });
    });

    QAction *query = addToolButton(QStringLiteral("cx"), QStringLiteral("查询"), QStringLiteral("sx"));
    connect(query, &QAction::triggered, this, guarded(this, &Gy_Customer::ShowQueryDialog));

    contacts = new ContactsPanel(OwnerKind::Customer, CzxsGrid, &gridLayout_, this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, guarded(this, &Gy_Customer::runDialogQuery));
    connect(CzxsGrid, &Grid::AfterRowColChange, this, [this] { navigator->EnableNavButtons(); });
}

Gy_Customer::~Gy_Customer() = default;

void Gy_Customer::arrangePanel()
{
    auto *outer = qobject_cast<QVBoxLayout *>(Frame1->layout());
    auto *grid = outer ? qobject_cast<QGridLayout *>(outer->itemAt(0)->layout()) : nullptr;
    if (!grid)
        return;
    const auto place = [&](QWidget *w, int row, int col, Qt::Alignment align = {}) {
        if (!w)
            return;
        grid->removeWidget(w);
        grid->addWidget(w, row, col, align);
    };
    const auto placeField = [&](int index, int row, int base) {
        place(TsLabel.value(index), row, base);
        place(LrText.value(index), row, base + 1);
        place(Ydcommand1.value(index), row, base + 2, Qt::AlignLeft);
    };
    int row = 0;
    for (int index : kLeftColumn)
        placeField(index, row++, 0);
    int right = 0;
    for (int index : kRightColumn) {
        placeField(index, right, 4);
        if (index == 16)
            place(Combo2, right, 6, Qt::AlignLeft);
        ++right;
    }
    place(findChild<QLabel *>(QStringLiteral("TsLabel_30")), right, 4);
    place(Combo1, right, 5);
    for (int c = 0; c < 8; ++c)
        grid->setColumnStretch(c, 0);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(5, 1);
    grid->setColumnMinimumWidth(3, 12);
    outer->insertWidget(0, navigator->buttonRow);
}

void Gy_Customer::setWindowParams(const CustomerFileParams &params)
{
    pending_ = params;
}

void Gy_Customer::OnLoad()
{
    // The hand-over counts for this opening only.
    handOver_ = pending_;
    pending_ = {};
    // The list waits for the query dialog.
    fillList_ = false;
    CodeTableWindow::OnLoad();
    fillList_ = true;

    connectQueryDialog();
    navigator->EnableNavButtons();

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

void Gy_Customer::LoadRecords()
{
    if (!fillList_) {
        CzxsGrid->setRows(CzxsGrid->FixedRows());
        return;
    }
    loadList({});
}

void Gy_Customer::loadList(const QueryCondition &condition)
{
    const QueryCondition c = andConditions(condition, operatorCondition());
    Grid &g = *CzxsGrid;
    {
        RedrawOff redraw(g);
        g.setRows(g.FixedRows());
        RecordSet rs = Session::current().DataConnect().query(
            QStringLiteral("SELECT * FROM Gy_V_Customer") + whereClause(c) + QStringLiteral(" ORDER BY CusCode"), c.args);
        const int height = gridLayout_.Settings.DataRowHeight;
        for (; !rs.eof(); rs.moveNext()) {
            const int row = g.AddItem();
            FillGridRows(rs, row);
            if (height > 0)
                g.setRowHeight(row, height);
        }
    }
    navigator->EnableNavButtons();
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

void Gy_Customer::ShowQueryDialog()
{
    connectQueryDialog();
    execWindow(Gy_CustomerQueryKind);
}

void Gy_Customer::runDialogQuery()
{
    auto *q = WindowRegistry::current().existing<QueryDialog>(kQueryKind);
    loadList(q ? q->condition() : QueryCondition{});
}

void Gy_Customer::lockSalesperson()
{
    Session &s = Session::current();
    // A salesperson may not hand his customer to another; an operator without
    // an operator row is not held back.
    const bool locked = EditState == Edit &&
                        operatorStanding(s.DataConnect(), s.ctx.Str_OperatorCode) == OperatorStanding::Other;
    if (EntryField *f = field(26))
        f->setEnabled(!locked);
    if (QToolButton *b = Ydcommand1.value(26))
        b->setEnabled(!locked);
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
        lockSalesperson();
        return true;
    }
    const QString code = handedOver() ? handOver_.CusCode_ChuanDi.trimmed() : currentCode();
    Str_ShownName.clear();
    const std::optional<CustomerRecord> rec =
        code.isEmpty() ? std::nullopt : FindCustomerByCode(Session::current().DataConnect(), code);
    if (!rec) {
        ShowMsg(BaseText::RowGone, MsgOk, IconInformation);
        CancelEdit();
        return false;
    }
    FillEditPanel(*rec);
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
    const auto text = [this](int i) { return field(i) ? field(i)->text().trimmed() : QString(); };
    const auto tag = [this](int i) { return field(i) ? field(i)->tag().trimmed() : QString(); };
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
        lockSalesperson();
        return;
    }
    CodeTableWindow::EditRecord();
    navigator->EnableNavButtons();
    if (EditState == Edit)
        lockSalesperson();
}

void Gy_Customer::CancelEdit()
{
    CodeTableWindow::CancelEdit();
    // A card that was handed over ends with its window.
    if (handedOver())
        QTimer::singleShot(0, this, &QWidget::close);
}

bool Gy_Customer::SaveRecord()
{
    const QVector<FieldLayout> rows = fieldLayout_.fields();
    for (const FieldLayout &r : rows)
        if (EntryField *f = field(r.index); f && !f->checkRequired())
            return false;
    for (const FieldLayout &r : rows)
        if (field(r.index) && r.checksOnSave() && !CheckHeaderField(r.index))
            return false;

    const bool adding = EditState == New;
    const CustomerRecord card = cardRecord();
    Session &s = Session::current();
    Connection &conn = s.DataConnect();
    if (CustomerStore::nameTaken(conn, card.CusName, card.CusCode)) {
        ShowMsg(CustomerText::DuplicateName, MsgOk, IconStop);
        focusField(1);
        return false;
    }
    if (adding || card.CusName != Str_ShownName) {
        // A changed name is tested once per change: the next attempt asks again.
        if (!adding)
            Str_ShownName.clear();
        const QStringList similar = CustomerStore::similarNames(conn, card.CusName, adding ? QString() : card.CusCode);
        if (!similar.isEmpty() &&
            ShowMsg(similarNamesQuestion(QStringLiteral("客户"), similar), MsgYesNo, IconQuestion) != ResultYes) {
            focusField(1);
            return false;
        }
    }

    CustomerStore::SaveOutcome out;
    try {
        out = adding ? CustomerStore::insert(conn, card, s.ctx.Str_OperatorName)
                     : CustomerStore::update(conn, card, s.ctx.Str_OperatorName);
    } catch (const NumberingError &e) {
        ShowMsg(e.message(), MsgOk, IconStop);
        return false;
    } catch (const DbError &e) {
        ShowMsg(e.kind() == DbError::ConnectionLost || e.kind() == DbError::Busy ? actionFailureMessage(&e)
                                                                                  : BaseText::SaveFailed,
                MsgOk, IconStop);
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
        ShowMsg(out.message, MsgOk, IconStop);
        focusField(1);
        return false;
    case CustomerStore::SaveOutcome::DuplicateCode:
        // The number is taken; the field shows it, the next attempt takes another.
        setFieldValue(0, out.code);
        ShowMsg(out.message, MsgOk, IconStop);
        focusField(0);
        return false;
    case CustomerStore::SaveOutcome::NoNumber:
        ShowMsg(out.message, MsgOk, IconStop);
        return false;
    case CustomerStore::SaveOutcome::Vanished:
        ShowMsg(out.message, MsgOk, IconInformation);
        CancelEdit();
        return false;
    }
    return false;
}

void Gy_Customer::newCustomerSaved(const QString &code)
{
    Grid &g = *CzxsGrid;
    const RecordSet rs = readRow(Session::current().DataConnect(), code);
    if (rs.recordCount() > 0) {
        const int row = g.AddItem();
        if (gridLayout_.Settings.DataRowHeight > 0)
            g.setRowHeight(row, gridLayout_.Settings.DataRowHeight);
        FillGridRows(rs, row);
    }
    ShowMsg(BaseText::Saved, MsgOk, IconInformation);
    const int codeCol = gridLayout_.ColOf(u"001");
    if (codeCol >= 0 && g.Rows() > g.FixedRows()) {
        g.SortByColumn(codeCol, SortStringAscending);
        const int row = findCodeRow(code);
        if (row >= 0)
            g.Select(row, codeCol);
    }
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
    ShowMsg(BaseText::Saved, MsgOk, IconInformation);
    if (handedOver()) {
        close();
        return;
    }
    const RecordSet rs = readRow(Session::current().DataConnect(), code);
    const int row = findCodeRow(code);
    if (rs.recordCount() > 0 && row >= 0)
        FillGridRows(rs, row);
}

void Gy_Customer::deleteRelatedRows(Connection &conn, const QString &code)
{
    // Its contacts go with it, so that a later customer of the code does not inherit them.
    ContactBook::removeAllOf(conn, OwnerKind::Customer, code);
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
    CodeTableWindow::closeEvent(event);
    // The query dialog goes with its list; its conditions are not kept.
    unloadQueryDialog(kQueryKind);
}

void registerCustomerWindows(WindowRegistry &registry)
{
    const auto fresh = [](const QString &kind) {
        auto *w = new Gy_Customer(kind);
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    };
    registry.registerKind(Gy_CustomerKind, [fresh] { return fresh(QStringLiteral("Gy_Customer")); });
    registry.registerKind(Gy_Customer_NewKind, [fresh] { return fresh(QStringLiteral("Gy_Customer_New")); });
    registry.registerKind(Gy_CustomerQueryKind, [] { return new Gy_CustomerQuery; });
    registry.registerKind(Gy_SupplierQueryKind, [] { return new Gy_SupplierQuery; });
    registerContactEditor(registry);
}

} // namespace ly
