#include "templates/GridEditWindow.h"

#include "widgets/ActionGuard.h"
#include "core/CodeLookup.h"
#include "widgets/ComboLists.h"
#include "widgets/Grid.h"
#include "templates/GridWindowParts.h"
#include "templates/QueryDialog.h"
#include "widgets/Help.h"
#include "widgets/TypedField.h"
#include "db/Connection.h"
#include "print/PageSetupWindow.h"
#include "widgets/GridFormatToolbar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace ly {

GridEditWindow::GridEditWindow(GridEditDescription description, QWidget *parent)
    : QDialog(parent), description_(std::move(description))
{
    build();
}

GridEditWindow::~GridEditWindow()
{
    qApp->removeEventFilter(this);
}

QString GridEditWindow::saveFailedMessage()
{
    return QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!");
}

QString GridEditWindow::deleteFailedMessage()
{
    return QStringLiteral("删除过程中出现错误!");
}

QString GridEditWindow::deleteQuestion()
{
    return QStringLiteral("请确认是否删除当前记录?");
}

void GridEditWindow::build()
{
    setObjectName(description_.windowName);
    setWindowTitle(description_.caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    resize(760, 480);

    Tlb_Action = new QToolBar(this);
    Tlb_Action->setObjectName(QStringLiteral("Tlb_Action"));
    Tlb_Action->setToolButtonStyle(Qt::ToolButtonTextOnly);
    struct Button {
        const char *caption;
        const char *key;
        const char *tip;
    };
    QVector<Button> buttons{
        {"设置", "ymsz", "打印页面设置"}, {"打印", "dy", "打印当前单据或Ctrl+P"}, {"预览", "yl", ""},
        {"帮助", "bz", ""},             {"退出", "fh", ""},
    };
    if (description_.editableRows)
        buttons.insert(3, {"删行", "sh", "删除当前记录行或Delete"});
    if (!description_.queryKind.isEmpty())
        buttons.insert(description_.editableRows ? 4 : 3, {"查询", "cx", ""});
    for (const auto &b : std::as_const(buttons)) {
        QAction *a = Tlb_Action->addAction(QString::fromUtf8(b.caption));
        const QString key = QString::fromLatin1(b.key);
        a->setObjectName(key);
        a->setToolTip(QString::fromUtf8(b.tip));
        connect(a, &QAction::triggered, this, guarded([this, key] { runAction(key); }));
    }

    WglrGrid = new Grid(this);
    WglrGrid->setObjectName(QStringLiteral("WglrGrid"));
    GsToolbar = makeGridFormatToolbar(WglrGrid, description_.gridCode, &layout_,
                                      description_.columnChoice ? GridFormatButtons::All
                                                                : GridFormatButtons::WithoutColumnChoice,
                                      this);

    const TitleStrip title = makeTitleStrip(this, description_.caption, QStringLiteral("tsLabel"));
    Pic_Title = title.frame;
    tsLabel = title.label;

    Lab_OperStatus = new QLabel(QStringLiteral("1"), this);
    Lab_OperStatus->setObjectName(QStringLiteral("Lab_OperStatus"));
    Lab_OperStatus->setVisible(false);

    layOutGridWindow(this, Tlb_Action, GsToolbar, Pic_Title, WglrGrid);

    // The editors float over the grid; they are children of the window and
    // never in its layout.
    Ydtext = new QLineEdit(this);
    Ydtext->setObjectName(QStringLiteral("Ydtext"));
    Ydtext->setVisible(false);
    textFilter_ = attachDataType(Ydtext, 0);
    // A value pasted into a cell is taken as it stands or not at all.
    textFilter_->keepEditsAsTheyStand(true);
    YdCombo = new QComboBox(this);
    YdCombo->setObjectName(QStringLiteral("YdCombo"));
    YdCombo->setVisible(false);
    Ydcommand = new QToolButton(this);
    Ydcommand->setObjectName(QStringLiteral("Ydcommand"));
    Ydcommand->setText(QStringLiteral("…"));
    Ydcommand->setFocusPolicy(Qt::NoFocus);
    Ydcommand->setVisible(false);

    // The window sees every key before its controls (apostrophe, Ctrl+P), and
    // the focus changes of the grid and the editors with their reasons.
    qApp->installEventFilter(this);

    connect(Ydcommand, &QToolButton::pressed, this, guarded(this, &GridEditWindow::LookupCell));
    // Every key the text editor takes marks its row as holding data.
    connect(Ydtext, &QLineEdit::textEdited, this, [this] {
        if (description_.editableRows && !Ydtext->isHidden())
            MarkRowEdited(editorRow_);
    });
    connect(WglrGrid, &Grid::KeyDown, this, [this](int &key, Qt::KeyboardModifiers mods) {
        runGuarded([&] { gridKeyDown(key, mods); });
    });
    connect(WglrGrid, &Grid::KeyPress, this, [this](KeyCode &key) { runGuarded([&] { gridKeyPress(key); }); });
    connect(WglrGrid, &Grid::DblClick, this, guarded(this, &GridEditWindow::ShowCellEditor));
    connect(WglrGrid, &Grid::BeforeRowColChange, this,
            [this](int oldRow, int oldCol, int newRow, int newCol, bool &cancel) {
                if (!runGuarded([&] { gridBeforeRowColChange(oldRow, oldCol, newRow, newCol, cancel); }))
                    cancel = true;
            });
    connect(WglrGrid, &Grid::AfterRowColChange, this, guarded(this, &GridEditWindow::gridAfterRowColChange));
    connect(WglrGrid, &Grid::GotFocus, this, guarded(this, &GridEditWindow::gridGotFocus));
    connect(WglrGrid, &Grid::AfterScroll, this, [this] { gridScrolled(); });
    WglrGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(WglrGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) {
                if (setUp_.whole())
                    runGuarded([&] { gridMenu(WglrGrid->mapToGlobal(pos)); });
            });
}

QAction *GridEditWindow::action(const QString &key) const
{
    return Tlb_Action->findChild<QAction *>(key, Qt::FindDirectChildrenOnly);
}

// --- actions ------------------------------------------------------------------------

void GridEditWindow::runAction(const QString &key)
{
    // A window without its set-up has nothing to print, delete or query.
    if (!setUp_.allows(key))
        return;
    const QScopedValueRollback<bool> editor(editorLock_, true);
    const QScopedValueRollback<bool> events(eventLock_, true);
    if (key == QLatin1String("ymsz")) {
        if (pageSetup_)
            pageSetup_->showModal();
    } else if (key == QLatin1String("yl")) {
        if (FinishCellEdit())
            PrintList(true);
    } else if (key == QLatin1String("dy")) {
        if (FinishCellEdit())
            PrintList(false);
    } else if (key == QLatin1String("sh")) {
        DeleteRow();
    } else if (key == QLatin1String("cx")) {
        if (FinishCellEdit())
            showQueryDialog();
    } else if (key == QLatin1String("bz")) {
        ShowHelp();
    } else if (key == QLatin1String("fh")) {
        close();
    }
}

void GridEditWindow::PrintList(bool preview)
{
    if (!pageSetup_)
        pageSetup_ = new DY_Dyymsz(description_.reportCode, this);
    printGridWindow(*WglrGrid, *pageSetup_, description_.printTitle, preview, this, printHeading());
}

QVector<ReportLine> GridEditWindow::printHeading() const
{
    return {ReportLine{QString(), 0}};
}

// --- window ---------------------------------------------------------------------------

void GridEditWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (loaded_)
        return;
    loaded_ = true;
    openWindow();
    WglrGrid->setFocus();
}

bool GridEditWindow::openWindow()
{
    // A layout or rows read in part are none: the window is left showing no
    // row, nothing in it editable and no key but 帮助 and 退出, until an
    // opening reads them whole.
    return setUp_.run(description_.windowName, [this] { loadWindow(); }, [this] { leaveWithoutSetUp(); });
}

void GridEditWindow::leaveWithoutSetUp()
{
    const QScopedValueRollback<bool> editor(editorLock_, true);
    const QScopedValueRollback<bool> events(eventLock_, true);
    HideCellEditors();
    Lab_OperStatus->setText(QStringLiteral("1"));
    rowSaved_ = cellChecked_ = true;
    pendingRow_ = -1;
    editorRow_ = editorCol_ = 0;
    confirmedIn_.clear();
    WglrGrid->setRedraw(true);
    WglrGrid->setRows(std::min(WglrGrid->Rows(), WglrGrid->FixedRows()));
}

void GridEditWindow::reject()
{
    bool finished = false;
    writeFailed_ = false;
    runGuarded([&] {
        const QScopedValueRollback<bool> editor(editorLock_, true);
        const QScopedValueRollback<bool> events(eventLock_, true);
        finished = FinishCellEdit();
    });
    // A refused cell keeps the window open on it. A write the database
    // refused has been rolled back and said so: the window closes without it
    // rather than never closing on a lost connection.
    if (!finished && !writeFailed_)
        return;
    HideCellEditors();
    loaded_ = false; // the next opening reads everything afresh
    if (!description_.queryKind.isEmpty())
        unloadQueryDialog(description_.queryKind); // the next opening starts with empty conditions
    QDialog::reject();
}

void GridEditWindow::keyPressEvent(QKeyEvent *event)
{
    // The window closes through 退出 and its close box only; Esc belongs to
    // the editors and the grid.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void GridEditWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    PlaceCellEditors();
}

} // namespace ly
