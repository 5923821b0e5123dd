/*
 * Defines the document toolbars, builds the window's buttons from them, and decides which buttons
 * are live and what a click runs. The key of a DocumentButton ties these together: it becomes the
 * QAction's object name, by which button() finds the action again, and runToolbarAction dispatches
 * on it. SetToolbarState applies the browsing or editing state by key group first and by the
 * button's own rule otherwise. While browsing, the audit and close buttons then follow the header
 * texts, so the document must be loaded before that state is set.
 */
#include "templates/DocumentWindow.h"

#include "templates/DocumentWindowParts.h"

#include "widgets/ActionGuard.h"
#include "widgets/Help.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>

namespace ly {

using namespace documentwindow;

namespace {

// The keys whose enabling the frame's states decide.
const QStringList kBrowseKeys = {QStringLiteral("dy"), QStringLiteral("yl"), QStringLiteral("xz"),
                                 QStringLiteral("xg"), QStringLiteral("sc"), QStringLiteral("first"),
                                 QStringLiteral("prev"), QStringLiteral("next"), QStringLiteral("last")};
const QStringList kEditKeys = {QStringLiteral("zh"), QStringLiteral("sh"), QStringLiteral("bc"), QStringLiteral("fq")};
const QStringList kStateKeys = {QStringLiteral("shsh"), QStringLiteral("shqs"), QStringLiteral("dk"),
                                QStringLiteral("gb")};
const QStringList kAlwaysKeys = {QStringLiteral("bz"), QStringLiteral("fh")};

// Tells the frame's own keys from those a particular document adds. An added button that reuses a
// frame key gets the frame's enabling, and its click never reaches extraToolbarAction.
bool isFrameKey(const QString &key)
{
    return kBrowseKeys.contains(key) || kEditKeys.contains(key) || kStateKeys.contains(key) || kAlwaysKeys.contains(key);
}

} // namespace

QVector<DocumentButton> standardDocumentToolbar()
{
    // An entry without a caption becomes a separator. The one between "gb" and "first" has no key
    // either, so it cannot be looked up or left out by key.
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

// Puts a document's own buttons into the fixed frame: afterLines follows the row buttons "zh" and
// "sh", and own stands between the save group and the closing help and exit group. The separators
// around own are added even when it is empty.
QVector<DocumentButton> documentToolbarWithOwn(const QVector<DocumentButton> &own,
                                               const QVector<DocumentButton> &afterLines)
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
    };
    out += afterLines;
    out += QVector<DocumentButton>{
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
        // The test for an empty key keeps an empty string in keys from removing the unnamed
        // separator.
        if (!b.key.isEmpty() && keys.contains(b.key))
            continue;
        // A group left empty leaves one separator between its neighbours.
        if (b.caption.isEmpty() && !out.isEmpty() && out.last().caption.isEmpty())
            continue;
        // Leaving out "dk" and "gb" shows the merging: "fgh4" is kept, both buttons go, and the
        // unnamed separator is dropped because the last entry kept is already a separator. "first"
        // then follows "fgh4".
        out.append(b);
    }
    return out;
}

// Like documentToolbarWithout, but "dk", "gb" and the unnamed separator are always left out,
// whatever hidden contains.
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
            // A pressed caption is what makes a button a toggle. Qt flips the check mark before it
            // emits triggered, so buttonPressed already gives the new state inside the action; the
            // caption changes only through setButtonPressed.
            a->setCheckable(!b.pressedCaption.isEmpty());
            // The lambda needs its own copy of the key, because it outlives the loop's reference
            // into the description.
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
    // Unnamed separators have an empty object name, so an empty key would otherwise find one of
    // them.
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
            // Mark, caption and tooltip move together. The tooltip becomes the caption, replacing
            // a longer one given in the description.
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
    // An unknown key counts as not live. The window's function keys ask this too, so a shortcut
    // works only while its button does.
    const QAction *a = button(key);
    return a && a->isEnabled() && a->isVisible();
}

// --------------------------------------------------------------- toolbar

void DocumentWindow::SetToolbarState(const QString &state)
{
    // "10" is browsing; "20" and "30" are both treated as editing. Any other state changes
    // nothing.
    const bool browse = state == u"10";
    if (!browse && state != u"20" && state != u"30")
        return;
    for (const DocumentButton &b : desc_.toolbar) {
        if (b.caption.isEmpty())
            continue;
        // The key groups come before the button's rule, so a rule given to a frame key has no
        // effect. A button in no group and with none of the three rules keeps its present
        // enabling.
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
        // These calls must follow the loop, which has just switched all the state keys off; they
        // turn back on what the loaded document permits.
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
    // Editing opens a field only if its own flag permits it, while browsing closes the whole
    // header whatever the flags say.
    for (EntryField *f : header_->fields())
        f->setEnabled(enabled && fieldEnabledFlag(f->fieldIndex()));
}

void DocumentWindow::SetAuditButtons()
{
    // A filled maker field marks a document that exists. With it blank, neither audit button is
    // live.
    const bool made = !headerText(desc_.makerField).trimmed().isEmpty();
    const bool audited = !headerText(desc_.checkerField).trimmed().isEmpty();
    const bool posted = (desc_.postedField >= 0 && !headerText(desc_.postedField).trimmed().isEmpty()) ||
                        heldByAnotherDocument();
    // With a maker, no checker and nothing holding the document, "shsh" is live and "shqs" is not;
    // filling the checker swaps them. Posting, or being held by another document, turns both off.
    const bool live = made && !posted && !(desc_.viewNeverAudits && Lab_Djclzt->text().trimmed() == u"3");
    setButtonEnabled(QStringLiteral("shsh"), live && !audited);
    setButtonEnabled(QStringLiteral("shqs"), live && audited);
    afterAuditButtons();
}

// At most one of the two is live: "dk" for a closed document, "gb" for an open one, and neither
// when the maker is blank.
void DocumentWindow::SetOpenCloseButtons()
{
    const bool made = !headerText(desc_.makerField).trimmed().isEmpty();
    const bool closed = !headerText(desc_.closerField).trimmed().isEmpty();
    setButtonEnabled(QStringLiteral("dk"), made && closed);
    setButtonEnabled(QStringLiteral("gb"), made && !closed);
}

void DocumentWindow::runToolbarAction(const QString &key)
{
    // A window without its set-up has nothing to act on.
    if (!setUp_.allows(key))
        return;
    // The guards stay up for the whole action, so that grid and editor events it sets off are not
    // taken for the operator's input. They come down after run returns.
    entry->Bl_GridGuard = true;
    entry->Bl_EditorGuard = true;
    // "dk" and "gb" get no failure text, so an error that defaultStateAction passes on for them is
    // handled by plain runGuarded.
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
                // A cell still being edited must be finished first, or nothing is printed.
                // Printing also asks confirmPrint, while a preview goes straight on.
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
                // An edit that cannot be finished stops the save, just as it does for F6.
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
                // Reached by keys outside the frame's groups that have a button on this toolbar;
                // other unknown keys do nothing.
                extraToolbarAction(key);
            }
        });
    entry->Bl_GridGuard = false;
    entry->Bl_EditorGuard = false;
}

} // namespace ly
