#include "templates/DocumentWindow.h"

#include <utility>

#include "widgets/ActionGuard.h"
#include "print/DocumentPrinting.h"
#include "widgets/Help.h"
#include "templates/ListWindow.h"
#include "core/DocumentFailure.h"
#include "core/MessageSeam.h"
#include "core/Numbering.h"
#include "core/OperatorDept.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/TextInputLayout.h"
#include "widgets/Twips.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/RowVersion.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QToolBar>
#include <QToolButton>

namespace ly {

namespace {

const QString kVanished = QStringLiteral("该单据可能被其他用户删除!");
const QString kAuditedNoChange = QStringLiteral("该单据已审核确认,不能修改或删除!");
const QString kDeleteFailed = QStringLiteral("单据删除过程中出现未知错误，程序自动恢复保存前状态!");
const QString kSaveFailed = QStringLiteral("存盘过程中出现未知错误，程序自动恢复保存前状态!");
const QString kAuditFailed = QStringLiteral("审核时出错，数据被恢复！");
const QString kUnauditFailed = QStringLiteral("弃审时出错，数据被恢复!");

// The keys whose enabling the frame's states decide.
const QStringList kBrowseKeys = {QStringLiteral("dy"), QStringLiteral("yl"), QStringLiteral("xz"),
                                 QStringLiteral("xg"), QStringLiteral("sc"), QStringLiteral("first"),
                                 QStringLiteral("prev"), QStringLiteral("next"), QStringLiteral("last")};
const QStringList kEditKeys = {QStringLiteral("zh"), QStringLiteral("sh"), QStringLiteral("bc"), QStringLiteral("fq")};
const QStringList kStateKeys = {QStringLiteral("shsh"), QStringLiteral("shqs"), QStringLiteral("dk"),
                                QStringLiteral("gb")};
const QStringList kAlwaysKeys = {QStringLiteral("bz"), QStringLiteral("fh")};

bool isFrameKey(const QString &key)
{
    return kBrowseKeys.contains(key) || kEditKeys.contains(key) || kStateKeys.contains(key) || kAlwaysKeys.contains(key);
}

Connection &conn() { return Session::current().DataConnect(); }

const LoginContext &login() { return Session::current().ctx; }

bool granted(const QString &right)
{
    return CheckRight(right, login().Str_OperatorCode.trimmed(), RightCheckAndLog, true, true);
}

int twips(int value) { return twipsToPixels(value); }

} // namespace

QVector<DocumentButton> standardDocumentToolbar()
{
    return documentToolbarWithOwn({
        {QStringLiteral("shsh"), QStringLiteral("审核")},
        {QStringLiteral("shqs"), QStringLiteral("弃审")},
        {QStringLiteral("fgh4")},
        {QStringLiteral("dk"), QStringLiteral("打开")},
        {QStringLiteral("gb"), QStringLiteral("关闭")},
        {QString()},
        {QStringLiteral("first"), QStringLiteral("首张")},
        {QStringLiteral("prev"), QStringLiteral("上张")},
        {QStringLiteral("next"), QStringLiteral("下张")},
        {QStringLiteral("last"), QStringLiteral("末张")},
    });
}

QVector<DocumentButton> documentToolbarWithOwn(const QVector<DocumentButton> &own)
{
    QVector<DocumentButton> out{
        {QStringLiteral("dy"), QStringLiteral("打印"), QStringLiteral("打印当前单据或Ctrl+P")},
        {QStringLiteral("yl"), QStringLiteral("预览")},
        {QStringLiteral("fgh0")},
        {QStringLiteral("xz"), QStringLiteral("新增"), QStringLiteral("新增加一张单据或F5")},
        {QStringLiteral("xg"), QStringLiteral("修改"), QStringLiteral("修改当前单据或F3")},
        {QStringLiteral("sc"), QStringLiteral("删除"), QStringLiteral("删除当前单据")},
        {QStringLiteral("fgh1")},
        {QStringLiteral("zh"), QStringLiteral("增行"), QStringLiteral("插入一行或Insert")},
        {QStringLiteral("sh"), QStringLiteral("删行"), QStringLiteral("删除当前记录行或Delete")},
        {QStringLiteral("fgh2")},
        {QStringLiteral("bc"), QStringLiteral("保存"), QStringLiteral("保存单据或F6")},
        {QStringLiteral("fq"), QStringLiteral("放弃"), QStringLiteral("放弃此次操作")},
        {QStringLiteral("fgh3")},
    };
    out += own;
    out += QVector<DocumentButton>{
        {QStringLiteral("fgh5")},
        {QStringLiteral("bz"), QStringLiteral("帮助")},
        {QStringLiteral("fh"), QStringLiteral("退出")},
    };
    return out;
}

QVector<DocumentButton> documentToolbarWithout(const QStringList &keys)
{
    QVector<DocumentButton> out;
    for (const DocumentButton &b : standardDocumentToolbar()) {
        if (!b.key.isEmpty() && keys.contains(b.key))
            continue;
        // A group left empty leaves one separator between its neighbours.
        if (b.caption.isEmpty() && !out.isEmpty() && out.last().caption.isEmpty())
            continue;
        out.append(b);
    }
    return out;
}

QVector<DocumentButton> simpleDocumentToolbar(const QStringList &hidden)
{
    QVector<DocumentButton> out;
    for (const DocumentButton &b : standardDocumentToolbar()) {
        if (b.caption.isEmpty() && b.key.isEmpty())
            continue;
        if (b.key == u"dk" || b.key == u"gb" || hidden.contains(b.key))
            continue;
        // Buttons left out leave one separator between their neighbours.
        if (b.caption.isEmpty() && !out.isEmpty() && out.last().caption.isEmpty())
            continue;
        out.append(b);
    }
    return out;
}

DocumentDescription simpleDocumentDescription()
{
    DocumentDescription d;
    d.closerColumn.clear();
    d.closerField = -1;
    d.toolbar = simpleDocumentToolbar();
    return d;
}

DocumentDescription simpleDocumentDescription(const DocumentTables &tables, const DocumentFieldPlaces &fields)
{
    DocumentDescription d = simpleDocumentDescription();
    d.windowName = tables.windowName;
    d.billCode = tables.billCode;
    d.rightEdit = tables.rightEdit;
    d.rightCheck = tables.rightCheck;
    d.headerTable = tables.headerTable;
    d.lineTable = tables.lineTable;
    d.idColumn = tables.idColumn;
    d.dateColumn = tables.dateColumn;
    d.view = tables.view;
    d.numberField = fields.number;
    d.dateField = fields.date;
    d.makerField = fields.maker;
    d.checkerField = fields.checker;
    d.postedField = fields.posted;
    return d;
}

// ===========================================================================

DocumentWindow::DocumentWindow(DocumentDescription description, QWidget *parent)
    : QDialog(parent), desc_(std::move(description))
{
    setObjectName(desc_.windowName);
    buildToolbar();

    Lab_Title = new QLabel(this);
    Lab_Title->setObjectName(QStringLiteral("Lab_Title"));
    QFont titleFont = Lab_Title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.8);
    titleFont.setBold(true);
    Lab_Title->setFont(titleFont);
    const auto stateLabel = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->hide();
        return l;
    };
    Lab_BillId = stateLabel("Lab_BillId", QStringLiteral("0"));
    Lab_Djclzt = stateLabel("Lab_Djclzt", QString());
    Lab_OperStatus = stateLabel("Lab_OperStatus", QStringLiteral("1"));

    Ydcommand1 = new QToolButton(this);
    Ydcommand1->setObjectName(QStringLiteral("Ydcommand1"));
    Ydcommand1->setText(QStringLiteral("…"));
    Ydcommand1->setFocusPolicy(Qt::NoFocus);
    Ydcommand1->resize(twips(300), twips(300));
    Ydcommand1->hide();
    connect(Ydcommand1, &QToolButton::pressed, this, guarded([this] {
                bool ok = false;
                const int index = Ydcommand1->property("tag").toString().toInt(&ok);
                if (ok)
                    LookupHeaderField(index);
            }));

    WglrGrid = new Grid(this);
    WglrGrid->setObjectName(QStringLiteral("WglrGrid"));
    // The grid's Delete key removes a line in the entry grid, whose handler
    // runs between these two (handlers run in the order they were
    // connected): a line gone tells the copy as 删行 does.
    connect(WglrGrid, &Grid::KeyDown, this, [this] { linesBeforeKey_ = entry ? entry->lineCount() : 0; });
    entry = new EntryGrid(WglrGrid, this);
    connect(WglrGrid, &Grid::KeyDown, this, guarded([this] {
                if (desc_.hasLines && entry->lineCount() < linesBeforeKey_)
                    lineDeleted();
            }));
    entry->canEdit = [this] { return CanEditGrid(); };
    entry->gridKeysEnabled = [this] { return operStatus() != u"1"; };
    entry->checkCell = [this](int row, int col) { return checkGridCell(row, col); };
    entry->recalcRow = [this](int row, int col) { recalcRow(row, col); };
    if (!desc_.hasLines)
        WglrGrid->hide();
    if (desc_.gridOnly)
        Lab_Title->hide();

    // The window sees its keys before its controls do (F5, F3, F6, Enter,
    // the apostrophe): it listens at the application for its own keys.
    qApp->installEventFilter(this);
}

DocumentWindow::~DocumentWindow()
{
    qApp->removeEventFilter(this);
}

void DocumentWindow::buildToolbar()
{
    Tlb_Action = new QToolBar(this);
    Tlb_Action->setObjectName(QStringLiteral("Tlb_Action"));
    Tlb_Action->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Tlb_Action->setMovable(false);
    for (const DocumentButton &b : desc_.toolbar) {
        QAction *a = nullptr;
        if (b.caption.isEmpty()) {
            a = Tlb_Action->addSeparator();
        } else {
            a = Tlb_Action->addAction(b.caption);
            a->setToolTip(b.tooltip.isEmpty() ? b.caption : b.tooltip);
            a->setCheckable(!b.pressedCaption.isEmpty());
            const QString key = b.key;
            connect(a, &QAction::triggered, this, [this, key] { runToolbarAction(key); });
        }
        a->setObjectName(b.key);
    }
    Tlb_Action->move(0, 0);
    Tlb_Action->resize(width(), Tlb_Action->sizeHint().height());
}

QAction *DocumentWindow::button(const QString &key) const
{
    if (key.isEmpty())
        return nullptr;
    for (QAction *a : Tlb_Action->actions())
        if (a->objectName() == key)
            return a;
    return nullptr;
}

bool DocumentWindow::buttonPressed(const QString &key) const
{
    const QAction *a = button(key);
    return a && a->isCheckable() && a->isChecked();
}

void DocumentWindow::setButtonPressed(const QString &key, bool pressed)
{
    QAction *a = button(key);
    if (!a || !a->isCheckable())
        return;
    for (const DocumentButton &b : desc_.toolbar)
        if (b.key == key) {
            a->setChecked(pressed);
            a->setText(pressed ? b.pressedCaption : b.caption);
            a->setToolTip(a->text());
            return;
        }
}

void DocumentWindow::setButtonEnabled(const QString &key, bool on)
{
    if (QAction *a = button(key))
        a->setEnabled(on);
}

bool DocumentWindow::buttonLive(const QString &key) const
{
    const QAction *a = button(key);
    return a && a->isEnabled() && a->isVisible();
}

EntryField *DocumentWindow::LrText(int index) const { return header_ ? header_->field(index) : nullptr; }

QLabel *DocumentWindow::TsLabel(int index) const { return header_ ? header_->caption(index) : nullptr; }

void DocumentWindow::switchDocumentKind(const QString &billCode, const QString &numberingCode,
                                        const QString &rightEdit, const QString &rightCheck)
{
    desc_.billCode = billCode;
    desc_.numberingCode = numberingCode;
    desc_.rightEdit = rightEdit;
    desc_.rightCheck = rightCheck;
}

void DocumentWindow::setWindowParams(const DocumentOpen &params)
{
    // Read while the window loads: an open window keeps what it shows.
    params_ = params;
}

// --------------------------------------------------------------- state

QString DocumentWindow::operStatus() const { return Lab_OperStatus->text(); }

void DocumentWindow::setOperStatus(const QString &status) { Lab_OperStatus->setText(status); }

qint64 DocumentWindow::billId() const
{
    bool ok = false;
    const qint64 id = Lab_BillId->text().trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

void DocumentWindow::setBillId(qint64 id) { Lab_BillId->setText(QString::number(id)); }

void DocumentWindow::setBillIdText(const QString &text) { Lab_BillId->setText(text); }

// --------------------------------------------------------------- loading

void DocumentWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!loaded_ && !loading_)
        loadWindow();
}

void DocumentWindow::loadWindow()
{
    const QScopedValueRollback<bool> loading(loading_, true);
    loaded_ = true;

    entry->Bl_GridGuard = false;
    entry->Bl_EditorGuard = false;
    entry->Bl_ScrollGuard = false;
    entry->Bl_EditorLoading = false;
    entry->Bl_CellChecked = true;
    entry->Bl_RowChecked = true;
    Bl_BillChanged = false;
    nav_.clear();
    navPos_ = 0;
    setOperStatus(QStringLiteral("1"));
    setBillIdText(QStringLiteral("0"));

    runGuarded([this] {
        Connection &c = conn();
        design = LoadBillDesign(c, desc_.billCode, *this);
        Lab_Title->setText(design.billTitle);
        Lab_Title->adjustSize();
        Lab_Title->move((width() - Lab_Title->width()) / 2, twips(800));
        Tlb_Action->resize(width(), Tlb_Action->sizeHint().height());

        if (pageSetup_)
            delete pageSetup_.data();
        if (DocumentPrinting *printing = DocumentPrinting::installed())
            pageSetup_ = printing->loadPageSetup(design.printCode, this);

        if (!header_) {
            header_ = new FieldGroup(LoadTextInput(c, design.textGroupCode), this);
            LayoutHeaderFields();
        }
        fieldEnabled_.fill(false, fieldCount());
        for (EntryField *f : header_->fields())
            fieldEnabled_[f->fieldIndex()] = f->fieldLayout().enabled;

        if (desc_.hasLines)
            entry->load(design.gridCode);
        Int_OperatorDept = readOperatorDept(c, login().Str_OperatorCode);
        applyOperatorRules();
        if (desc_.hasLines)
            entry->LayoutTotalsGrid();
        placeGridOnly();
    });
    Lab_Djclzt->setText(openModeText(params_.Str_CallParam));
    runGuarded([this] {
        BlankWindow();
        SetToolbarState(QStringLiteral("10"));
        ApplyOpenMode(Lab_Djclzt->text().trimmed());
        afterOpenMode();
    });
}

void DocumentWindow::ApplyOpenMode(const QString &mode)
{
    if (mode == u"1") {
        openForNewEntry();
    } else if (mode == u"2") {
        openFromList();
    } else if (mode == u"3") {
        setBillId(params_.Lng_OpenBillID);
        for (const char *key : {"xz", "xg", "sc", "zh", "sh", "bc", "fq", "first", "prev", "next", "last", "fgh0",
                                "fgh1", "fgh2", "fgh5"})
            setButtonEnabled(QString::fromLatin1(key), false);
        LoadBill();
        setOperStatus(QStringLiteral("1"));
        SetHeaderEnabled(false);
    } else {
        bool ok = false;
        const int n = mode.toInt(&ok);
        if (ok && desc_.extraOpenModes.contains(OpenMode(n)))
            applyExtraOpenMode(OpenMode(n));
    }
}

bool DocumentWindow::applyExtraOpenMode(OpenMode) { return false; }

void DocumentWindow::openForNewEntry()
{
    navMode_ = OpenMode::New;
    nav_ = navigationIds(OpenMode::New);
    navPos_ = 0;
    NewBill();
}

void DocumentWindow::openFromList()
{
    setBillId(params_.Lng_OpenBillID);
    Str_QueryCondi = params_.Str_PassQueryCondi;
    LoadBill();
    SetToolbarState(QStringLiteral("10"));
    navMode_ = OpenMode::FromList;
    nav_ = navigationIds(OpenMode::FromList);
    findInNavigation();
}

// --------------------------------------------------------------- toolbar

void DocumentWindow::SetToolbarState(const QString &state)
{
    const bool browse = state == u"10";
    if (!browse && state != u"20" && state != u"30")
        return;
    for (const DocumentButton &b : desc_.toolbar) {
        if (b.caption.isEmpty())
            continue;
        if (kBrowseKeys.contains(b.key))
            setButtonEnabled(b.key, browse);
        else if (kEditKeys.contains(b.key))
            setButtonEnabled(b.key, !browse);
        else if (kStateKeys.contains(b.key))
            setButtonEnabled(b.key, false); // browsing: by the document below
        else if (kAlwaysKeys.contains(b.key))
            setButtonEnabled(b.key, true);
        else if (b.rule == ButtonRule::Browse)
            setButtonEnabled(b.key, browse);
        else if (b.rule == ButtonRule::Editing)
            setButtonEnabled(b.key, !browse);
        else if (b.rule == ButtonRule::Always)
            setButtonEnabled(b.key, true);
    }
    if (browse) {
        SetAuditButtons();
        SetOpenCloseButtons();
        SetHeaderEnabled(false);
    } else {
        SetHeaderEnabled(true);
    }
    enableDocumentControls(!browse);
}

void DocumentWindow::SetHeaderEnabled(bool enabled)
{
    if (!header_)
        return;
    for (EntryField *f : header_->fields())
        f->setEnabled(enabled && fieldEnabledFlag(f->fieldIndex()));
}

void DocumentWindow::SetAuditButtons()
{
    const bool made = !headerText(desc_.makerField).trimmed().isEmpty();
    const bool audited = !headerText(desc_.checkerField).trimmed().isEmpty();
    const bool posted = (desc_.postedField >= 0 && !headerText(desc_.postedField).trimmed().isEmpty()) ||
                        heldByAnotherDocument();
    const bool live = made && !posted && !(desc_.viewNeverAudits && Lab_Djclzt->text().trimmed() == u"3");
    setButtonEnabled(QStringLiteral("shsh"), live && !audited);
    setButtonEnabled(QStringLiteral("shqs"), live && audited);
    afterAuditButtons();
}

void DocumentWindow::SetOpenCloseButtons()
{
    const bool made = !headerText(desc_.makerField).trimmed().isEmpty();
    const bool closed = !headerText(desc_.closerField).trimmed().isEmpty();
    setButtonEnabled(QStringLiteral("dk"), made && closed);
    setButtonEnabled(QStringLiteral("gb"), made && !closed);
}

void DocumentWindow::runToolbarAction(const QString &key)
{
    entry->Bl_GridGuard = true;
    entry->Bl_EditorGuard = true;
    QString failure;
    if (key == u"bc")
        failure = kSaveFailed;
    else if (key == u"sc")
        failure = kDeleteFailed;
    else if (key == u"shsh")
        failure = kAuditFailed;
    else if (key == u"shqs")
        failure = kUnauditFailed;
    // A writing action (failure set) tells a database failure through the
    // documents' shared mapping.
    const auto run = [&failure](const std::function<void()> &action) {
        return failure.isEmpty() ? runGuarded(action) : runGuardedDocumentAction(action, failure);
    };
    run(
        [this, &key] {
            if (key == u"dy" || key == u"yl") {
                if (FinishCellEdit() && (key == u"yl" || confirmPrint()))
                    printDocument(key);
            } else if (key == u"xz") {
                NewBill();
            } else if (key == u"xg") {
                EditBill();
            } else if (key == u"sc") {
                DeleteBill();
            } else if (key == u"zh") {
                AddRow();
            } else if (key == u"sh") {
                DeleteRow();
            } else if (key == u"bc") {
                if (FinishCellEdit())
                    SaveBill();
            } else if (key == u"fq") {
                AbandonBill();
            } else if (key == u"shsh") {
                AuditBill();
            } else if (key == u"shqs") {
                UnauditBill();
            } else if (key == u"dk") {
                OpenClosedBill();
            } else if (key == u"gb") {
                CloseBill();
            } else if (key == u"first") {
                MoveFirstBill();
            } else if (key == u"prev") {
                MovePrevBill();
            } else if (key == u"next") {
                MoveNextBill();
            } else if (key == u"last") {
                MoveLastBill();
            } else if (key == u"bz") {
                ShowHelp();
            } else if (key == u"fh") {
                close();
            } else if (!isFrameKey(key) && button(key)) {
                extraToolbarAction(key);
            }
        });
    entry->Bl_GridGuard = false;
    entry->Bl_EditorGuard = false;
}

// --------------------------------------------------------------- documents

void DocumentWindow::BlankWindow()
{
    loadedRowVersion_ = -1;
    if (header_)
        for (EntryField *f : header_->fields())
            f->clearValue();
    if (desc_.hasLines)
        entry->BlankGrid();
    blankDocument();
}

void DocumentWindow::NewBill()
{
    if (!granted(desc_.rightEdit) || !mayStartNew())
        return;
    setOperStatus(QStringLiteral("2"));
    SetToolbarState(QStringLiteral("20"));
    setBillIdText(QString());
    if (header_)
        for (EntryField *f : header_->fields())
            f->clearValue();
    setHeaderValue(desc_.makerField, login().Str_OperatorName);
    setHeaderValue(desc_.checkerField, QString());
    newDocumentDefaults();
    // A preview: the save takes the number that is free then.
    if (desc_.numberField >= 0 && desc_.previewNumberAtNew)
        setHeaderValue(desc_.numberField,
                       NextBillNumber(conn(), desc_.numberingCode.isEmpty() ? desc_.billCode : desc_.numberingCode,
                                      NumberTake::Preview)
                           .number);
    if (desc_.dateField >= 0)
        setHeaderValue(desc_.dateField, login().Dat_BusinessDate.toString(u"yyyy-MM-dd"));
    if (desc_.hasLines)
        entry->BlankGrid();
    blankDocument();
    if (EntryField *f = LrText(desc_.newEntryFocusField >= 0 ? desc_.newEntryFocusField : desc_.dateField);
        f && f->isEnabled())
        f->setFocus(Qt::OtherFocusReason);
}

void DocumentWindow::EditBill()
{
    if (!granted(desc_.rightEdit))
        return;
    if (billId() == 0 || !CheckBillEditable())
        return;
    setOperStatus(QStringLiteral("3"));
    SetToolbarState(QStringLiteral("30"));
    if (desc_.editorBecomesMaker)
        setHeaderValue(desc_.makerField, login().Str_OperatorName);
}

bool DocumentWindow::CheckBillEditable() { return documentEditable(billId()); }

bool DocumentWindow::documentEditable(qint64 id)
{
    if (documentAudited(conn(), desc_.headerTable, desc_.idColumn, desc_.checkerColumn, id)) {
        ShowMsg(kAuditedNoChange, MsgOk, IconInformation);
        return false;
    }
    return true;
}

void DocumentWindow::DeleteBill()
{
    if (!granted(desc_.rightEdit))
        return;
    const qint64 id = billId();
    if (id == 0 || !mayAskToDelete(id))
        return;
    if (ShowMsg(QStringLiteral("请确认是否删除当前单据?"), MsgOkCancel, IconQuestion) != ResultOk)
        return;
    if (!CheckBillEditable())
        return;
    const DeleteResult result = deleteDocument(id);
    if (result == DeleteResult::Refused)
        return;
    if (result == DeleteResult::Deleted)
        Bl_BillChanged = true;
    // The neighbour shown next is one still there: another workstation may
    // have removed the next or the previous document meanwhile.
    const QVector<qint64> before = nav_;
    const int at = int(std::min<qsizetype>(navPos_, before.size()));
    setBillId(0);
    requeryNavigation();
    qint64 neighbour = 0;
    for (int i = at + 1; i < before.size() && neighbour == 0; ++i)
        if (nav_.contains(before.at(i)))
            neighbour = before.at(i);
    for (int i = at - 1; i >= 0 && neighbour == 0; --i)
        if (nav_.contains(before.at(i)))
            neighbour = before.at(i);
    if (neighbour != 0) {
        setBillId(neighbour);
        findInNavigation();
        LoadBill();
    }
    if (billId() == 0) {
        BlankWindow();
        setOperStatus(QStringLiteral("1"));
        SetToolbarState(QStringLiteral("10"));
    }
}

DocumentWindow::DeleteResult DocumentWindow::deleteDocument(qint64 id)
{
    DocumentDelete outcome;
    try {
        outcome = deleteUnauditedDocument(conn(), desc_.headerTable, desc_.lineTable, desc_.idColumn,
                                          desc_.checkerColumn, id);
    } catch (const std::exception &e) {
        ShowMsg(documentFailureMessage(e, kDeleteFailed), MsgOk, IconStop);
        return DeleteResult::Refused;
    }
    switch (outcome) {
    case DocumentDelete::Gone:
        ShowMsg(kVanished, MsgOk, IconInformation);
        return DeleteResult::Gone;
    case DocumentDelete::Audited:
        ShowMsg(kAuditedNoChange, MsgOk, IconInformation);
        return DeleteResult::Refused;
    case DocumentDelete::Deleted:
        break;
    }
    return DeleteResult::Deleted;
}

void DocumentWindow::AbandonBill()
{
    {
        entry->Bl_GridGuard = true;
        entry->Bl_EditorGuard = true;
        entry->HideCellEditors();
        entry->Bl_GridGuard = false;
        entry->Bl_EditorGuard = false;
    }
    if (nav_.isEmpty() || navPos_ >= nav_.size()) {
        setBillId(0);
        BlankWindow();
    } else {
        setBillId(nav_.at(std::max(navPos_, 0)));
        LoadBill();
    }
    setOperStatus(QStringLiteral("1"));
    SetToolbarState(QStringLiteral("10"));
}

void DocumentWindow::LoadBill()
{
    const qint64 id = billId();
    if (desc_.hasLines) {
        WglrGrid->setRedraw(false);
        entry->HideCellEditors();
        entry->clearRows();
    }
    bool found = false;
    loadedRowVersion_ = -1;
    try {
        found = id != 0 && loadDocument(id);
    } catch (...) {
        if (desc_.hasLines)
            WglrGrid->setRedraw(true);
        throw;
    }
    if (!found) {
        if (desc_.hasLines)
            WglrGrid->setRedraw(true);
        // A document removed meanwhile leaves nothing of another one on screen.
        if (id != 0 && !std::exchange(Bl_LoadRefusalTold, false))
            ShowMsg(desc_.vanishedMessage.isEmpty() ? kVanished : desc_.vanishedMessage, MsgOk, IconInformation);
        if (const qsizetype at = nav_.indexOf(id); id != 0 && desc_.dropVanishedFromNavigation && at >= 0) {
            // Paging goes on in the direction it came: the position stands
            // next to the gap, on the side already seen.
            nav_.remove(at);
            navPos_ = navBackward_ ? int(at) : int(at) - 1;
        }
        setBillId(0);
        BlankWindow();
    } else if (desc_.hasLines) {
        entry->PadGridRows();
        entry->UpdateAllTotals();
        entry->Bl_CellChecked = true;
        entry->Bl_RowChecked = true;
        WglrGrid->setRedraw(true);
    }
    SetAuditButtons();
    SetOpenCloseButtons();
}

bool DocumentWindow::SaveBill()
{
    if (!saveDocument())
        return false;
    Bl_BillChanged = true;
    setOperStatus(QStringLiteral("1"));
    SetToolbarState(QStringLiteral("10"));
    // The document is committed: a failure to read the navigation set again
    // is told as what it is, never as a failed save.
    try {
        requeryNavigation();
    } catch (const std::exception &) {
        nav_.clear();
        navPos_ = 0;
        ShowMsg(QStringLiteral("单据已保存,但未能重新读取单据浏览顺序!"), MsgOk, IconInformation);
    }
    return true;
}

// --------------------------------------------------------------- navigation

QVector<qint64> DocumentWindow::navigationIds(OpenMode mode)
{
    QVector<qint64> ids;
    RecordSet rs;
    if (mode == OpenMode::New) {
        rs = conn().query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %1")
                              .arg(desc_.idColumn, desc_.headerTable, desc_.dateColumn),
                          {login().Dat_BusinessDate});
    } else if (mode == OpenMode::FromList) {
        // The list's condition is empty or begins with " where ", written
        // against the view under the alias a; its values are bound.
        rs = conn().query(QStringLiteral("SELECT DISTINCT %1 FROM %2 a ").arg(desc_.idColumn, desc_.view) +
                              Str_QueryCondi.sql + QStringLiteral(" ORDER BY ") + desc_.idColumn,
                          Str_QueryCondi.args);
    } else {
        return ids;
    }
    for (int r = 0; r < rs.recordCount(); ++r)
        ids.append(rs.toInt64(r, 0));
    return ids;
}

void DocumentWindow::findInNavigation()
{
    const qint64 id = billId();
    const qsizetype at = nav_.indexOf(id);
    navPos_ = at >= 0 && id != 0 ? int(at) : int(nav_.size());
}

void DocumentWindow::requeryNavigation()
{
    if (navMode_ != OpenMode::New && navMode_ != OpenMode::FromList)
        return;
    nav_ = navigationIds(navMode_);
    findInNavigation();
}

void DocumentWindow::MoveFirstBill()
{
    if (nav_.isEmpty())
        return;
    navBackward_ = false;
    navPos_ = 0;
    setBillId(nav_.first());
    LoadBill();
}

void DocumentWindow::MovePrevBill()
{
    if (nav_.isEmpty())
        return;
    navBackward_ = true;
    if (navPos_ >= 0)
        --navPos_;
    if (navPos_ < 0)
        navPos_ = 0; // before the first: back on it, the document shown stays
    else
        setBillId(nav_.at(navPos_));
    LoadBill();
}

void DocumentWindow::MoveNextBill()
{
    if (nav_.isEmpty())
        return;
    navBackward_ = false;
    if (navPos_ < nav_.size())
        ++navPos_;
    if (navPos_ >= nav_.size())
        navPos_ = int(nav_.size()) - 1; // past the last: back on it, the document shown stays
    else
        setBillId(nav_.at(navPos_));
    LoadBill();
}

void DocumentWindow::MoveLastBill()
{
    if (nav_.isEmpty())
        return;
    navBackward_ = false;
    navPos_ = int(nav_.size()) - 1;
    setBillId(nav_.last());
    LoadBill();
}

// --------------------------------------------------------------- state actions

void DocumentWindow::AuditBill()
{
    if (!runStateAction(StateAction::Audit))
        return;
    setHeaderValue(desc_.checkerField, login().Str_OperatorName);
    SetAuditButtons();
    Bl_BillChanged = true;
}

void DocumentWindow::UnauditBill()
{
    if (!runStateAction(StateAction::Unaudit))
        return;
    setHeaderValue(desc_.checkerField, QString());
    SetAuditButtons();
    Bl_BillChanged = true;
}

void DocumentWindow::CloseBill()
{
    if (!runStateAction(StateAction::Close))
        return;
    setHeaderValue(desc_.closerField, login().Str_OperatorName);
    SetOpenCloseButtons();
    Bl_BillChanged = true;
}

void DocumentWindow::OpenClosedBill()
{
    if (!runStateAction(StateAction::Reopen))
        return;
    setHeaderValue(desc_.closerField, QString());
    SetOpenCloseButtons();
    Bl_BillChanged = true;
}

bool DocumentWindow::runStateAction(StateAction action) { return defaultStateAction(action); }

bool DocumentWindow::defaultStateAction(StateAction action)
{
    const bool audit = action == StateAction::Audit || action == StateAction::Unaudit;
    if (!audit && desc_.closerColumn.isEmpty())
        return false;
    if (!granted(audit ? desc_.rightCheck : desc_.rightClose))
        return false;
    const qint64 id = billId();
    Connection &c = conn();
    const QString &checker = desc_.checkerColumn;
    const QString &closer = desc_.closerColumn;
    QString done;
    try {
        Transaction t(c);
        const QString columns = closer.isEmpty() ? checker : checker + QStringLiteral(", ") + closer;
        RecordSet rs = c.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(columns, desc_.headerTable, desc_.idColumn) +
                                   c.dialect().forUpdate(),
                               {id});
        const auto refuse = [&t](const QString &message) {
            t.rollback();
            ShowMsg(message, MsgOk, IconInformation);
            return false;
        };
        if (rs.recordCount() == 0)
            return refuse(kVanished);
        const bool audited = !rs.trimmed(checker).isEmpty();
        const bool closed = !closer.isEmpty() && !rs.trimmed(closer).isEmpty();
        QString set;
        QVariantList args;
        switch (action) {
        case StateAction::Audit:
            if (audited)
                return refuse(QStringLiteral("该单据已审核确认,不能再审核!"));
            set = checker + QStringLiteral(" = ?");
            args << login().Str_OperatorName;
            done = QStringLiteral("审核完毕!");
            break;
        case StateAction::Unaudit:
            if (!audited)
                return refuse(QStringLiteral("该单据已弃审,不能再弃审!"));
            if (closed)
                return refuse(QStringLiteral("该单据已关闭,不能再弃审!"));
            set = checker + QStringLiteral(" = ''");
            done = QStringLiteral("弃审完毕!");
            break;
        case StateAction::Close:
            if (!audited)
                return refuse(QStringLiteral("该单据没有审核,不能关闭!"));
            if (closed)
                return refuse(QStringLiteral("该单据已关闭,不能再关闭!"));
            set = closer + QStringLiteral(" = ?");
            args << login().Str_OperatorName;
            if (!desc_.closeDateColumn.isEmpty()) {
                set += QStringLiteral(", ") + desc_.closeDateColumn + QStringLiteral(" = ?");
                args << login().Dat_BusinessDate;
            }
            done = QStringLiteral("关闭完毕!");
            break;
        case StateAction::Reopen:
            if (!closed)
                return refuse(QStringLiteral("该单据已打开,不能再打开!"));
            set = closer + QStringLiteral(" = ''");
            if (!desc_.closeDateColumn.isEmpty())
                set += QStringLiteral(", ") + desc_.closeDateColumn + QStringLiteral(" = NULL");
            done = QStringLiteral("打开完毕!");
            break;
        }
        args << id;
        if (c.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(desc_.headerTable, set, desc_.idColumn), args) != 1)
            return refuse(kVanished);
        t.commit();
    } catch (const std::exception &e) {
        if (action == StateAction::Audit || action == StateAction::Unaudit) {
            ShowMsg(documentFailureMessage(e, action == StateAction::Audit ? kAuditFailed : kUnauditFailed), MsgOk,
                    IconStop);
            return false;
        }
        throw;
    }
    ShowMsg(done, MsgOk, IconInformation);
    return true;
}

// --------------------------------------------------------------- hooks' defaults

CellCheck DocumentWindow::checkGridCell(int, int) { return CellCheck::passed(); }

void DocumentWindow::recalcRow(int, int) {}

void DocumentWindow::headerFieldAction(int) {}

void DocumentWindow::headerFieldChecked(int) {}

bool DocumentWindow::headerLookupText(int, QString &) { return true; }

StoredQuery DocumentWindow::headerLookupQuery(int) { return {}; }

void DocumentWindow::extraToolbarAction(const QString &) {}

bool DocumentWindow::takeSaveOutcome(const BillOutcome &outcome, qint64 id, long long rowVersion)
{
    if (!outcome) {
        showOutcome(outcome);
        return false;
    }
    setBillId(id);
    setLoadedRowVersion(rowVersion);
    return true;
}

void DocumentWindow::tellSaved(const BillOutcome &outcome)
{
    ShowMsg(outcome.message, MsgOk, IconInformation);
}

DocumentWindow::DeleteResult DocumentWindow::deleteOutcome(const BillOutcome &outcome, const QString &vanished)
{
    if (outcome)
        return DeleteResult::Deleted;
    tellOutcome(outcome);
    return outcome.message == vanished ? DeleteResult::Gone : DeleteResult::Refused;
}

bool DocumentWindow::tellOutcome(const BillOutcome &outcome)
{
    if (!outcome.message.isEmpty())
        ShowMsg(outcome.message, MsgOk, outcome.icon);
    return outcome.ok;
}

bool DocumentWindow::stateActionOutcome(const BillOutcome &outcome)
{
    tellOutcome(outcome);
    if (outcome)
        setLoadedRowVersion(readRowVersion(conn(), desc_.headerTable, desc_.idColumn, billId()));
    return outcome.ok;
}

void DocumentWindow::showOutcome(const BillOutcome &outcome)
{
    if (!outcome.message.isEmpty())
        ShowMsg(outcome.message, MsgOk, outcome.icon);
    switch (outcome.focus) {
    case BillOutcome::HeaderField:
        focusHeaderField(outcome.field);
        break;
    case BillOutcome::LineCell:
        focusLineCell(outcome.line, outcome.column);
        break;
    case BillOutcome::Grid:
        WglrGrid->setFocus(Qt::OtherFocusReason);
        break;
    case BillOutcome::NoFocus:
        break;
    }
}

bool DocumentWindow::confirmPrint() const
{
    return desc_.printQuestion.isEmpty() || ShowMsg(desc_.printQuestion, MsgOkCancel, IconQuestion) != ResultCancel;
}

void DocumentWindow::printDocument(const QString &key)
{
    DocumentPrinting *printing = DocumentPrinting::installed();
    if (!printing)
        return;
    DocumentPrintRequest r;
    r.entryGrid = desc_.hasLines ? WglrGrid : nullptr;
    if (header_)
        for (EntryField *f : header_->fields())
            r.fieldTexts.insert(f->fieldIndex(), f->text());
    r.title = design.billTitle;
    r.titleWidth = pixelsToTwips(Lab_Title->width());
    r.gridCode = design.gridCode;
    r.textGroupCode = design.textGroupCode;
    r.reportCode = design.printCode;
    r.printNow = key == u"dy";
    printing->print(r, this);
}

// --------------------------------------------------------------- grid

bool DocumentWindow::FinishCellEdit() { return desc_.hasLines ? entry->FinishCellEdit() : true; }

void DocumentWindow::AddRow()
{
    if (desc_.hasLines)
        entry->AddRow();
}

void DocumentWindow::DeleteRow()
{
    if (!desc_.hasLines)
        return;
    const int before = entry->lineCount();
    entry->DeleteRow();
    if (entry->lineCount() < before)
        lineDeleted();
}

void DocumentWindow::UpdateColumnTotal(int col) { entry->UpdateColumnTotal(col); }

// --------------------------------------------------------------- header fields

int DocumentWindow::fieldCount() const
{
    return header_ && header_->maxIndex() ? *header_->maxIndex() + 1 : 0;
}

void DocumentWindow::LayoutHeaderFields()
{
    header_->createFields(this, false);
    for (EntryField *f : header_->fields())
        wireField(f);
    orderTabStops();
}

void DocumentWindow::wireField(EntryField *field)
{
    const int index = field->fieldIndex();
    field->setLookupHandler([this, index](EntryField &) { runGuarded([this, index] { LookupHeaderField(index); }); });
    if (field->fieldLayout().check == ContentCheck::WindowAction)
        field->setOwnCheck([this, index](EntryField &) {
            headerFieldAction(index);
            return true;
        });
    connect(field, &EntryField::contentAccepted, this, guarded([this, index] { headerFieldChecked(index); }));
}

void DocumentWindow::orderTabStops()
{
    // The header fields first, in their layout's order, then the other
    // controls as they stand in the chain.
    QVector<QWidget *> order;
    QVector<EntryField *> fields = header_->fields();
    std::stable_sort(fields.begin(), fields.end(), [](EntryField *a, EntryField *b) {
        if ((a->fieldIndex() == 0) != (b->fieldIndex() == 0))
            return a->fieldIndex() == 0;
        return a->fieldLayout().tabIndex < b->fieldLayout().tabIndex;
    });
    for (EntryField *f : fields)
        order << f;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (w->window() != this || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        if (!order.contains(w))
            order << w;
    }
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void DocumentWindow::setFieldEnabledFlag(int index, bool enabled)
{
    if (index >= 0 && index < fieldEnabled_.size())
        fieldEnabled_[index] = enabled;
}

bool DocumentWindow::fieldEnabledFlag(int index) const
{
    return index >= 0 && index < fieldEnabled_.size() && fieldEnabled_.at(index);
}

QString DocumentWindow::headerText(int index) const
{
    const EntryField *f = LrText(index);
    return f ? f->text() : QString();
}

QString DocumentWindow::headerTag(int index) const
{
    const EntryField *f = LrText(index);
    return f ? f->tag() : QString();
}

void DocumentWindow::setHeaderValue(int index, const QString &text, const QString &tag)
{
    if (EntryField *f = LrText(index))
        f->setValue(text, tag);
}

void DocumentWindow::setHeaderText(int index, const QString &text)
{
    if (EntryField *f = LrText(index))
        f->setValue(text, f->tag());
}

void DocumentWindow::PlaceHeaderLookupButton(int index)
{
    const EntryField *f = LrText(index);
    if (f && f->fieldLayout().hasLookup) {
        Ydcommand1->move(f->x() + f->width(), f->y());
        Ydcommand1->setProperty("tag", QString::number(index));
        Ydcommand1->raise();
        Ydcommand1->show();
    } else {
        Ydcommand1->setProperty("tag", QString());
        Ydcommand1->hide();
    }
}

void DocumentWindow::LookupHeaderField(int index)
{
    EntryField *f = LrText(index);
    if (!f || Ydcommand1->isHidden())
        return;
    QString initial = f->text().trimmed();
    if (!headerLookupText(index, initial))
        return;
    FieldLookupOptions options;
    options.initialText = initial;
    options.oneUseQuery = headerLookupQuery(index);
    f->openLookup(options);
}

bool DocumentWindow::CheckHeaderField(int index)
{
    EntryField *f = LrText(index);
    if (!f)
        return true;
    if (!f->checkContent())
        return false;
    if (Ydcommand1->property("tag").toString() == QString::number(index))
        Ydcommand1->hide();
    return true;
}

bool DocumentWindow::CheckHeaderFieldsForSave()
{
    if (!header_)
        return true;
    for (EntryField *f : header_->fields()) {
        if (!f->fieldLayout().checksOnSave())
            continue;
        if (!CheckHeaderField(f->fieldIndex())) {
            PlaceHeaderLookupButton(f->fieldIndex());
            return false;
        }
    }
    return true;
}

bool DocumentWindow::CheckHeaderForSave()
{
    if (!header_)
        return true;
    for (EntryField *f : header_->fields())
        if (!f->checkRequired())
            return false;
    return CheckHeaderFieldsForSave();
}

void DocumentWindow::focusHeaderField(int index)
{
    if (EntryField *f = LrText(index); f && f->isEnabled() && f->isVisible())
        f->setFocus(Qt::OtherFocusReason);
}

void DocumentWindow::focusLineCell(int line, const QString &columnCode)
{
    if (!desc_.hasLines)
        return;
    const int row = entry->rowOfLine(std::max(line, 1));
    int col = columnCode.isEmpty() ? entry->beginCol() : entry->colOf(columnCode);
    if (col < 0)
        col = entry->beginCol();
    entry->selectQuietly(row, col);
    WglrGrid->setFocus(Qt::OtherFocusReason);
}

// --------------------------------------------------------------- keys and events

bool DocumentWindow::handleWindowKey(QWidget *target, QKeyEvent *event)
{
    // The key climbs the parents once per level; only its first delivery acts.
    QWidget *focus = focusWidget();
    if (focus && target != focus)
        return false;
    if (event->text() == QLatin1String("'"))
        return true;
    switch (event->key()) {
    case Qt::Key_F5:
        if (!buttonLive(QStringLiteral("xz")))
            return false;
        runGuarded([this] { NewBill(); });
        return true;
    case Qt::Key_F3:
        if (!buttonLive(QStringLiteral("xg")))
            return false;
        runGuarded([this] { EditBill(); });
        return true;
    case Qt::Key_F6:
        if (!buttonLive(QStringLiteral("bc")))
            return false;
        runGuardedDocumentAction(
            [this] {
                if (FinishCellEdit())
                    SaveBill();
            },
            kSaveFailed);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter moves on as Tab does from a header field whose tab index is
        // below the limit (or from nowhere); elsewhere it is the control's.
        const auto *field = qobject_cast<const EntryField *>(focus);
        if (focus && (!field || field->fieldLayout().tabIndex >= desc_.enterTabLimit))
            return false;
        focusNextChild();
        return true;
    }
    default:
        return false;
    }
}

bool DocumentWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && watched->isWidgetType() && isVisible()) {
        auto *target = static_cast<QWidget *>(watched);
        if (target->window() == this)
            return handleWindowKey(target, static_cast<QKeyEvent *>(event));
        return false;
    }
    // The header fields' focus (seen here as the application's events pass).
    if ((type == QEvent::FocusIn || type == QEvent::FocusOut) && watched->parent() == this) {
        if (auto *field = qobject_cast<EntryField *>(watched); field && header_ && header_->field(field->fieldIndex()) == field) {
            const auto *fe = static_cast<QFocusEvent *>(event);
            if (type == QEvent::FocusIn) {
                PlaceHeaderLookupButton(field->fieldIndex());
            } else if (fe->reason() != Qt::ActiveWindowFocusReason && fe->reason() != Qt::PopupFocusReason &&
                       Ydcommand1->property("tag").toString() == QString::number(field->fieldIndex())) {
                // A field that fails its check takes the focus back and shows the button again.
                Ydcommand1->hide();
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DocumentWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape is no way out of a document: the close box and 退出 are.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DocumentWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (Tlb_Action)
        Tlb_Action->resize(width(), Tlb_Action->sizeHint().height());
    placeGridOnly();
    if (entry && desc_.hasLines)
        entry->PlaceCellEditors();
}

void DocumentWindow::placeGridOnly()
{
    if (!desc_.gridOnly || !WglrGrid || !Tlb_Action)
        return;
    const int top = Tlb_Action->sizeHint().height();
    WglrGrid->setGeometry(0, top, width(), std::max(height() - top, 1));
}

void DocumentWindow::done(int result)
{
    const QString status = operStatus().trimmed();
    if (loaded_ && (status == u"2" || status == u"3") && !desc_.closeDropsUnsavedInput &&
        ShowMsg(QStringLiteral("单据尚未保存,是否退出?"), MsgOkCancel, IconQuestion) != ResultOk)
        return;
    // Whatever the grid and its editors see while the window goes is no
    // operator's move; the next opening starts with the guards down.
    entry->Bl_EditorGuard = true;
    entry->Bl_GridGuard = true;
    entry->HideCellEditors();
    if (pageSetup_)
        delete pageSetup_.data();
    loaded_ = false;
    QDialog::done(result);
}

} // namespace ly
