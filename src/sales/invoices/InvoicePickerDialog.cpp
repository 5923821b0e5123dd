#include "sales/invoices/InvoicePickerDialog.h"
#include "core/FieldChecks.h"

#include "core/MessageSeam.h"
#include "core/OperatorRange.h"
#include "core/Session.h"
#include "core/SetUpRows.h"
#include "core/TextInputLayout.h"
#include "db/Connection.h"
#include "templates/DocumentEntryGrid.h"
#include "widgets/ActionGuard.h"
#include "widgets/EnterToTab.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"
#include "widgets/GridLayout.h"
#include "widgets/GridFormatToolbar.h"
#include "widgets/Twips.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

#include <exception>

namespace ly {

namespace {

Connection &conn() { return Session::current().DataConnect(); }

const QString kGroupCode = QStringLiteral("Xs_I_ChoiceConsign");
// The colour of the subtotal rows: light grey.
const QColor kSubtotalColour(0xE0, 0xE0, 0xE0);

} // namespace

Xs_I_ChoiceConsign::Xs_I_ChoiceConsign(const InvoiceKind &kind, QWidget *parent)
    : QDialog(parent), picker_(kind, Session::current().params.SalesOptions.Xs_IfInvoice)
{
    setObjectName(kGroupCode);
    setWindowTitle(kind.pickerTitle);
    resize(twipsToPixels(12100), twipsToPixels(7000));
    // The field group is read before the fields are made, which keeps them
    // first in the tab order; a read that fails is the set-up's below.
    TextInputLayout fields;
    std::exception_ptr unread;
    try {
        fields = LoadTextInput(conn(), kGroupCode);
    } catch (...) {
        unread = std::current_exception();
    }
    createHeaderFields(fields);
    createSettlementChoice();
    createLineGrid();
    createButtons();
    // Enter moves on from the two header fields; the apostrophe goes nowhere.
    installEnterToTab(this, 2);
    setUp_.run(
        kGroupCode,
        [&] {
            if (unread)
                std::rethrow_exception(unread);
            requireSetUpRows(!fields.isEmpty(), QStringLiteral("Xt_text_input"), kGroupCode);
            requireSetUpRows(entry->load(kGroupCode), QStringLiteral("Xt_Grid"), kGroupCode);
        },
        [this] { entry->clearRows(); });
}

// The customer and date fields: a value accepted runs the query again.
void Xs_I_ChoiceConsign::createHeaderFields(const TextInputLayout &layout)
{
    header_ = new FieldGroup(layout, this);
    header_->createFields(this, true);
    for (EntryField *f : header_->fields()) {
        // An emptied field forgets its value but keeps the lines on screen.
        connect(f, &EntryField::contentAccepted, this, [this](EntryField *field) {
            if (!field->text().trimmed().isEmpty())
                LoadDeliveryLines();
        });
        // A lookup opens only once a value typed into the other field passes
        // its check; the chosen value is checked when the field is left.
        f->setLookupHandler([this](EntryField &field) {
            for (EntryField *other : header_->fields())
                if (other != &field && !other->checkContent())
                    return;
            if (&field == LrText(0)) {
                // The customers with something left to invoice, held for this opening only.
                const auto [sql, args] = picker_.customerLookup(conn().dialect());
                field.openLookup({std::nullopt, StoredQuery{sql, args}});
            } else {
                field.openLookup();
            }
        });
    }
}

// The settlement pair, each of which runs the query again, and the merge box.
void Xs_I_ChoiceConsign::createSettlementChoice()
{
    auto *frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    Option1 = new QRadioButton(QStringLiteral("现结"), frame);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option2 = new QRadioButton(QStringLiteral("赊销"), frame);
    Option2->setObjectName(QStringLiteral("Option2"));
    auto *pair = new QHBoxLayout(frame);
    pair->addWidget(Option1);
    pair->addWidget(Option2);
    Option1->setChecked(true);
    frame->move(twipsToPixels(7300), twipsToPixels(350));
    frame->adjustSize();
    connect(Option1, &QRadioButton::clicked, this, [this] { LoadDeliveryLines(); });
    connect(Option2, &QRadioButton::clicked, this, [this] { LoadDeliveryLines(); });
    ChkTotal = new QCheckBox(QStringLiteral("合并"), this);
    ChkTotal->setObjectName(QStringLiteral("ChkTotal"));
    ChkTotal->move(twipsToPixels(10300), twipsToPixels(500));
}

// The line grid, where only a line's quantity is typed.
void Xs_I_ChoiceConsign::createLineGrid()
{
    WglrGrid = new Grid(this);
    WglrGrid->setObjectName(QStringLiteral("WglrGrid"));
    entry = new EntryGrid(WglrGrid, this);
    // The rows are the query's: an emptied quantity or a key never adds or drops one.
    entry->fixedRows = true;
    // Only a line's quantity is typed; a double click elsewhere selects or drops the line.
    entry->canEdit = [this] { return pickerRow(WglrGrid->Row()) >= 0; };
    entry->doubleClickOpens = [this](int) { return WglrGrid->Col() == entry->colOf(u"010"); };
    entry->checkCell = [this](int row, int col) {
        const int i = pickerRow(row);
        if (i < 0 || col != entry->colOf(u"010"))
            return CellCheck::passed();
        const BillOutcome o = picker_.setQuantity(i, WglrGrid->TextMatrix(row, col));
        const PickerRow &r = picker_.rows().at(i);
        // The sign is set before the range is checked, and stays either way.
        const std::optional<Decimal> typed = Decimal::parse(WglrGrid->TextMatrix(row, col).trimmed());
        if (!o) {
            if (typed)
                WglrGrid->setTextMatrix(row, col, (r.received.sign() < 0 ? -typed->abs() : typed->abs()).toString());
            return CellCheck::refused(o.message);
        }
        showLine(i);
        showSubtotals();
        return CellCheck::passed();
    };
    connect(WglrGrid, &Grid::DblClick, this, [this] {
        if (WglrGrid->Col() != entry->colOf(u"010"))
            toggleCurrent();
    });
}

// Select all, clear all, OK, cancel and the grid's format toolbar.
void Xs_I_ChoiceConsign::createButtons()
{
    const auto button = [this](const char *name, const QString &caption, int left) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->move(twipsToPixels(left), twipsToPixels(6300));
        return b;
    };
    Command3 = button("Command3", QStringLiteral("全选"), 300);
    Command4 = button("Command4", QStringLiteral("全清"), 1600);
    Command1 = button("Command1", QStringLiteral("确定(&O)"), 9200);
    Command2 = button("Command2", QStringLiteral("取消(&C)"), 10600);
    connect(Command1, &QPushButton::clicked, this, &Xs_I_ChoiceConsign::accept);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command3, &QPushButton::clicked, this, [this] {
        picker_.selectAll();
        showSelection();
    });
    connect(Command4, &QPushButton::clicked, this, [this] {
        picker_.clearAll();
        showSelection();
    });
    GsToolbar = makeGridFormatToolbar(WglrGrid, kGroupCode, &entry->layout, GridFormatButtons::All, this);
    GsToolbar->move(twipsToPixels(3000), twipsToPixels(6250));
    GsToolbar->adjustSize();
}

Xs_I_ChoiceConsign::~Xs_I_ChoiceConsign() = default;

EntryField *Xs_I_ChoiceConsign::LrText(int index) const { return header_->field(index); }

int Xs_I_ChoiceConsign::gridRow(int pickerRow) const
{
    return pickerRow < 0 || pickerRow >= int(gridRows_.size()) ? -1 : gridRows_.at(std::size_t(pickerRow));
}

int Xs_I_ChoiceConsign::pickerRow(int gridRow) const
{
    if (gridRow < WglrGrid->FixedRows() || gridRow >= WglrGrid->Rows() || WglrGrid->IsSubtotal(gridRow))
        return -1;
    const QVariant i = WglrGrid->RowData(gridRow);
    return i.isValid() ? i.toInt() : -1;
}

void Xs_I_ChoiceConsign::LoadDeliveryLines()
{
    if (!setUp_.whole())
        return;
    const EntryField *customer = LrText(0);
    const EntryField *date = LrText(1);
    const QDate day = date ? readTypedDate(date->text()).value_or(QDate()) : QDate();
    try {
        picker_.load(conn(), customer ? customer->tag() : QString(), day, Option1->isChecked());
    } catch (const std::exception &e) {
        ShowMsg(caughtFailureMessage(QStringLiteral("delivery lines to invoice"), e), MsgOk, IconStop);
    }
    showRows();
}

void Xs_I_ChoiceConsign::showRows()
{
    entry->HideCellEditors();
    GridRedrawOff off(*WglrGrid);
    entry->clearRows();
    for (int i = 0; i < picker_.rows().size(); ++i) {
        const int row = entry->appendLine();
        const PickerRow &r = picker_.rows().at(i);
        WglrGrid->setRowData(row, i);
        entry->setCell(row, u"002", r.consignCode);
        entry->setCell(row, u"003", r.whName);
        entry->setCell(row, u"004", r.wareCode);
        entry->setCell(row, u"005", r.mName);
        entry->setCell(row, u"006", r.model);
        entry->setCell(row, u"007", r.unitName);
        entry->setCell(row, u"008", r.received.toString());
        entry->setCell(row, u"009", r.invoiced.toString());
        entry->setCell(row, u"011", r.price.toString());
        entry->setCell(row, u"012", QString::number(r.consignId));
        showLine(i, row);
    }
    showSubtotals();
    // The subtotal rows moved the lines down: where each one stands now.
    gridRows_.assign(picker_.rows().size(), -1);
    for (int row = WglrGrid->FixedRows(); row < WglrGrid->Rows(); ++row)
        if (const int i = pickerRow(row); i >= 0)
            gridRows_[std::size_t(i)] = row;
    entry->Bl_CellChecked = true;
    entry->Bl_RowChecked = true;
}

// The selection marks and the quantity of one line.
void Xs_I_ChoiceConsign::showLine(int index, int row)
{
    const PickerRow &r = picker_.rows().at(index);
    if (row < 0)
        row = gridRow(index);
    const QString mark = r.selected() ? QStringLiteral("*") : QString();
    WglrGrid->setTextMatrix(row, 1, mark);
    entry->setCell(row, u"001", mark);
    entry->setCell(row, u"010", r.quantity ? r.quantity->toString() : QString());
}

// One grey "小计" row after each run of a material: the run's selected total
// and the price of its last line, marked while a line of the run is selected.
// Asked again, it rewrites the rows already there.
void Xs_I_ChoiceConsign::showSubtotals()
{
    const int key = entry->colOf(u"004");
    const int quantity = entry->colOf(u"010");
    if (key < 0 || quantity < 0)
        return;
    WglrGrid->Subtotal(key, quantity, QString(), kSubtotalColour, [this, quantity](int first, int subtotal) {
        bool marked = false;
        for (int row = first; row < subtotal && !marked; ++row)
            marked = WglrGrid->TextMatrix(row, 1) == u"*";
        WglrGrid->setTextMatrix(subtotal, 1, marked ? QStringLiteral("*") : QString());
        entry->setCell(subtotal, u"001", QStringLiteral("小计"));
        if (!marked)
            WglrGrid->setTextMatrix(subtotal, quantity, QString());
        entry->setCell(subtotal, u"011", entry->cell(subtotal - 1, u"011"));
        WglrGrid->setRowHeight(subtotal, WglrGrid->RowHeight(first));
    });
}

void Xs_I_ChoiceConsign::showSelection()
{
    entry->HideCellEditors();
    GridRedrawOff off(*WglrGrid);
    for (int i = 0; i < picker_.rows().size(); ++i)
        showLine(i);
    showSubtotals();
}

void Xs_I_ChoiceConsign::toggleCurrent()
{
    const int i = pickerRow(WglrGrid->Row());
    if (i < 0)
        return;
    picker_.toggle(i);
    showLine(i);
    showSubtotals();
}

// The controls keep their places; an open cell editor stays over its cell.
void Xs_I_ChoiceConsign::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    entry->PlaceCellEditors();
}

void Xs_I_ChoiceConsign::accept()
{
    if (!setUp_.whole() || !entry->FinishCellEdit())
        return;
    // A refused quantity left in its cell (its editor closed with Esc) is
    // refused again here rather than handed back as the quantity kept before.
    const int quantityCol = entry->colOf(u"010");
    for (int i = 0; i < picker_.rows().size(); ++i) {
        const int row = gridRow(i);
        const PickerRow &line = picker_.rows().at(i);
        if (WglrGrid->TextMatrix(row, quantityCol).trimmed() == (line.quantity ? line.quantity->toString() : QString()))
            continue;
        entry->selectQuietly(row, quantityCol);
        entry->Bl_CellChecked = false;
        if (!entry->CheckGridCell(row, quantityCol))
            return;
    }
    PickResult r;
    const BillOutcome o = picker_.accept(ChkTotal->isChecked(), r);
    if (!o) {
        ShowMsg(o.message, MsgOk, o.icon);
        return;
    }
    result_ = r;
    QDialog::accept();
}

} // namespace ly
