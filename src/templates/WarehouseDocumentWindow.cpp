#include "templates/WarehouseDocumentWindow.h"

#include "core/CodeLookup.h"
#include "core/MessageSeam.h"
#include "core/Numbering.h"
#include "core/Session.h"
#include "widgets/ActionGuard.h"
#include "widgets/Twips.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QRadioButton>
#include <QWidget>

namespace ly {

WarehouseDocumentWindow::WarehouseDocumentWindow(WarehouseDocumentDescription description, QWidget *parent)
    : DocumentWindow(std::move(description.document), parent), warehouseField_(description.warehouseField),
      sourceField_(description.sourceField)
{
    auto *colours = new QWidget(this);
    colours->setObjectName(QStringLiteral("FraColour"));
    OptBlue = new QRadioButton(QStringLiteral("蓝字"), colours);
    OptBlue->setObjectName(QStringLiteral("OptBlue"));
    OptRed = new QRadioButton(QStringLiteral("红字"), colours);
    OptRed->setObjectName(QStringLiteral("OptRed"));
    auto *box = new QHBoxLayout(colours);
    box->addWidget(OptBlue);
    box->addWidget(OptRed);
    OptBlue->setChecked(true);
    OptBlue->setEnabled(false);
    OptRed->setEnabled(false);
    colours->move(twipsToPixels(12100), twipsToPixels(700));
    colours->adjustSize();
    // A click (never a selection by code) starts the new document afresh.
    connect(OptBlue, &QRadioButton::clicked, this, [this] { colourClicked(false); });
    connect(OptRed, &QRadioButton::clicked, this, [this] { colourClicked(true); });

    mnuSys = new QMenu(QStringLiteral("库存管理系统"), this);
    mnuSys->setObjectName(QStringLiteral("mnuSys"));
    mnuNowQuan = mnuSys->addAction(QStringLiteral("查询现存量"));
    mnuNowQuan->setObjectName(QStringLiteral("mnuNowQuan"));
    connect(mnuNowQuan, &QAction::triggered, this, [this] { runGuarded([this] { showCurrentStock(); }); });
    WglrGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(WglrGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { mnuSys->popup(WglrGrid->mapToGlobal(at)); });

    entry->canEdit = [this] { return canEnterGrid(); };
    entry->lookupQuery = [this](int col) { return gridLookupQuery(col); };
    entry->gridKeysEnabled = [this] { return CanEditGrid(); };
}

bool WarehouseDocumentWindow::isRed() const { return OptRed->isChecked(); }

void WarehouseDocumentWindow::setRed(bool red)
{
    (red ? OptRed : OptBlue)->setChecked(true);
}

void WarehouseDocumentWindow::colourClicked(bool red)
{
    setRed(red);
    if (operStatus() == u"2")
        NewBill();
}

bool WarehouseDocumentWindow::canEnterGrid()
{
    if (!CanEditGrid())
        return false;
    if (operStatus() == u"2" && warehouseCode().isEmpty()) {
        ShowMsg(QStringLiteral("请先输入仓库!"), MsgOk, IconStop);
        focusHeaderField(warehouseField_);
        return false;
    }
    return true;
}

void WarehouseDocumentWindow::showCurrentStock()
{
    ShowMsg(currentStockMessage(WglrGrid->Row()), MsgOk, IconInformation);
}

StoredQuery WarehouseDocumentWindow::headerLookupQuery(int index)
{
    EntryField *f = LrText(index);
    if (!f)
        return {};
    Connection &conn = Session::current().DataConnect();
    const QString help = f->fieldLayout().helpCode;
    if (index == warehouseField_)
        return GetHelpFilter(conn, help, QStringLiteral("czybm"), Session::current().ctx.Str_OperatorCode);
    if (index == sourceField_)
        return GetHelpFilter(conn, help, QStringLiteral("billtype"), isRed() ? QStringLiteral("1") : QStringLiteral("0"));
    return {};
}

StoredQuery WarehouseDocumentWindow::gridLookupQuery(int col)
{
    const QString help = entry->layout.col(col).Texts.Help_Code.trimmed();
    if (help.isEmpty())
        return {};
    return GetHelpFilter(Session::current().DataConnect(), help, QStringLiteral("whcode"), warehouseCode());
}

void WarehouseDocumentWindow::newDocumentDefaults()
{
    OptBlue->setEnabled(true);
    OptRed->setEnabled(true);
    warehouseNewDefaults();
}

void WarehouseDocumentWindow::headerFieldChecked(int index)
{
    // The number series runs per warehouse: a preview once it is known.
    if (index == warehouseField_ && operStatus() == u"2" && description().numberField >= 0 &&
        !warehouseCode().isEmpty())
        setHeaderValue(description().numberField,
                       NextBillNumber(Session::current().DataConnect(), description().billCode, NumberTake::Preview,
                                      warehouseCode())
                           .number);
    warehouseFieldChecked(index);
}

void WarehouseDocumentWindow::enableDocumentControls(bool editing)
{
    if (!editing) {
        OptBlue->setEnabled(false);
        OptRed->setEnabled(false);
    }
}

} // namespace ly
