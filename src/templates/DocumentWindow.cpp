#include "templates/DocumentWindow.h"

#include "templates/DocumentWindowParts.h"

#include "widgets/ActionGuard.h"
#include "print/DocumentPrinting.h"
#include "core/OperatorDept.h"
#include "core/SetUpRows.h"
#include "core/TextInputLayout.h"
#include "widgets/Twips.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScopedValueRollback>
#include <QToolBar>
#include <QToolButton>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace ly {

using namespace documentwindow;

namespace {

int twips(int value) { return twipsToPixels(value); }

} // namespace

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
    entry = new EntryGrid(WglrGrid, this);
    // 删行 and the grid's Delete key alike.
    entry->lineRemoved = [this] {
        if (desc_.hasLines)
            lineDeleted();
    };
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
    Lab_Djclzt->setText(openModeText(params_.Str_CallParam));

    // Half a set-up is none: a window built from part of it would show
    // layouts it never read and apply less than the operator's rules.
    if (!setUp_.run(desc_.windowName, [this] { setUpWindow(); }, [this] { leaveWithoutSetUp(); }))
        return;
    if (desc_.hasLines)
        WglrGrid->show(); // its totals strip shows as its layout says
    runGuarded([this] {
        BlankWindow();
        SetToolbarState(QStringLiteral("10"));
        ApplyOpenMode(Lab_Djclzt->text().trimmed());
        afterOpenMode();
    });
}

void DocumentWindow::setUpWindow()
{
    // Everything the template reads comes first; nothing on screen changes
    // until all of it is in. A design, header layout or grid layout without
    // any one of its rows (the loaders know them row by row) is a set-up
    // that could not be read.
    Connection &c = conn();
    const BillDesignInfo read = ReadBillDesign(c, desc_.billCode);
    requireSetUpRows(read.found, QStringLiteral("xt_BillDesign"), desc_.billCode);
    std::unique_ptr<QDialog> setup;
    if (DocumentPrinting *printing = DocumentPrinting::installed())
        setup.reset(printing->loadPageSetup(read.printCode, this));
    std::optional<TextInputLayout> fields;
    if (!header_) {
        fields = LoadTextInput(c, read.textGroupCode);
        // A design without a field group names a window without header fields.
        requireSetUpRows(read.textGroupCode.isEmpty() || !fields->isEmpty(), QStringLiteral("Xt_text_input"),
                         read.textGroupCode);
    }
    // The grid takes its layout as it is read; it shows no line until the
    // whole set-up is in.
    if (desc_.hasLines)
        requireSetUpRows(entry->load(read.gridCode), QStringLiteral("Xt_Grid"), read.gridCode);
    const int dept = readOperatorDept(c, login().Str_OperatorCode);

    design = read;
    ApplyBillDesign(design, *this);
    Lab_Title->setText(design.billTitle);
    Lab_Title->adjustSize();
    Lab_Title->move((width() - Lab_Title->width()) / 2, twips(800));
    Tlb_Action->resize(width(), Tlb_Action->sizeHint().height());
    if (pageSetup_)
        delete pageSetup_.data();
    pageSetup_ = setup.release();
    if (fields) {
        header_ = new FieldGroup(*fields, this);
        LayoutHeaderFields();
    }
    fieldEnabled_.fill(false, fieldCount());
    for (EntryField *f : header_->fields())
        fieldEnabled_[f->fieldIndex()] = f->fieldLayout().enabled;
    Int_OperatorDept = dept;
    // The copy's rules read what they need as they apply it: should that
    // fail, the window is left without its set-up all the same.
    applyOperatorRules();
    if (desc_.hasLines)
        entry->LayoutTotalsGrid();
    placeGridOnly();
}

void DocumentWindow::leaveWithoutSetUp()
{
    // Blank: no key edits, saves or acts on what was not read (the set-up
    // step switches them off but 帮助 and 退出).
    loadedRowVersion_ = -1;
    setOperStatus(QStringLiteral("1"));
    setBillIdText(QStringLiteral("0"));
    if (header_)
        for (EntryField *f : header_->fields())
            f->clearValue();
    if (desc_.hasLines) {
        entry->Bl_GridGuard = true;
        entry->Bl_EditorGuard = true;
        entry->HideCellEditors();
        entry->clearRows();
        entry->Bl_GridGuard = false;
        entry->Bl_EditorGuard = false;
    }
    Ydcommand1->hide();
    // The grid was placed by no layout it read: left where it stands it
    // would lie over the toolbar.
    if (desc_.hasLines) {
        WglrGrid->hide();
        entry->HjGrid->hide();
    }
    Tlb_Action->resize(width(), Tlb_Action->sizeHint().height());
    SetHeaderEnabled(false);
    runGuarded([this] {
        blankDocument();
        enableDocumentControls(false);
    });
}

void DocumentWindow::ApplyOpenMode(const QString &mode)
{
    if (mode == u"1") {
        openForNewEntry();
    } else if (mode == u"2") {
        openFromList();
    } else if (mode == u"3") {
        for (const char *key : {"xz", "xg", "sc", "zh", "sh", "bc", "fq", "first", "prev", "next", "last", "fgh0",
                                "fgh1", "fgh2", "fgh5"})
            setButtonEnabled(QString::fromLatin1(key), false);
        LoadBill(params_.Lng_OpenBillID);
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
    nav_ = pagedIds(OpenMode::New);
    navPos_ = 0;
    NewBill();
}

void DocumentWindow::openFromList()
{
    Str_QueryCondi = params_.Str_PassQueryCondi;
    navMode_ = OpenMode::FromList;
    // A document that could not be read leaves the window blank, browsing
    // the list's documents.
    std::exception_ptr unread;
    try {
        LoadBill(params_.Lng_OpenBillID);
    } catch (...) {
        unread = std::current_exception();
    }
    SetToolbarState(QStringLiteral("10"));
    if (unread)
        std::rethrow_exception(unread);
    nav_ = pagedIds(OpenMode::FromList);
    findInNavigation();
}

} // namespace ly
