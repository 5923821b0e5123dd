/*
 * Builds the window in which the page settings of one report code are edited, and keeps the edited
 * values in its controls for as long as the object lives. Settings enter through apply, from the
 * database or from the caller, and leave through settings(), which reads the controls back into a
 * new PageSettings; paper, margins and printer travel beside them in YmszPrinter. A snapshot taken
 * in apply and again on showing is what a cancel puts back. Saving and confirming both ask setUp_
 * first, so a window whose settings could not be read yields neither.
 */
#include "print/PageSetupWindow.h"
#include "widgets/Help.h"
#include "core/InputFilters.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "widgets/TypedField.h"
#include "print/PaperSetupDialog.h"
#include "print/PrinterCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace ly {

namespace {

// Makes an empty framed label for a value that is shown but not typed. The text comes later from
// apply, chooseFont or a scroll bar's handler.
QLabel *boxedLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setFrameShape(QFrame::Box);
    l->setMinimumWidth(90);
    return l;
}

// A spin: a small vertical scroll bar whose up arrow adds one.
QScrollBar *spin(QWidget *parent, const char *name, int min, int max)
{
    auto *s = new QScrollBar(Qt::Vertical, parent);
    s->setObjectName(QLatin1String(name));
    // A vertical scroll bar normally has its minimum at the top. The inverted appearance puts the
    // maximum there, so that going up means a higher number.
    s->setInvertedAppearance(true);
    s->setInvertedControls(false);
    // With a minimum of 1 the range lifts the bar's initial 0 to 1. This happens before build
    // connects the handlers, so no label or text follows it.
    s->setRange(min, max);
    s->setSingleStep(1);
    s->setPageStep(1);
    s->setFixedHeight(28);
    return s;
}

// Up to six significant digits without trailing zeros: 10.5 gives "10.5" and 12.0 gives "12", the
// same form as the entries of the size list.
QString sizeText(double points)
{
    return QString::number(points, 'g', 6);
}

} // namespace

// Both boxes are editable, so the current font and size appear even when the lists lack them.
// Nothing is written back from here: chooseFont reads the two boxes after the dialog was accepted.
// Inside this constructor the parameter sizeText hides the function of that name.
FontChoiceDialog::FontChoiceDialog(const QString &familyName, const QString &sizeText, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("YmszDialog"));
    setWindowTitle(QStringLiteral("字体"));
    auto *form = new QFormLayout(this);
    family = new QComboBox(this);
    family->setObjectName(QStringLiteral("family"));
    family->setEditable(true);
    family->addItems(QFontDatabase::families());
    family->setCurrentText(familyName);
    size = new QComboBox(this);
    size->setObjectName(QStringLiteral("size"));
    size->setEditable(true);
    // Chinese type sizes (五号 10.5, 小四 12, ...) include halves.
    for (const char *s : {"5", "5.5", "6.5", "7.5", "8", "9", "10", "10.5", "11", "12", "14", "15", "16", "18", "20",
                          "22", "24", "26", "28", "36", "42", "48", "72"})
        size->addItem(QString::fromLatin1(s));
    // Restricts typing to 1 to 1638 points with one decimal, enough for the half sizes. Text set
    // by the program, as on the next line, does not pass through the validator.
    size->setValidator(new QDoubleValidator(1, 1638, 1, size));
    size->setCurrentText(sizeText);
    form->addRow(QStringLiteral("字体:"), family);
    form->addRow(QStringLiteral("字号:"), size);
    addOkCancelRow(this, form);
}

// build must come first: it creates the controls that both actions fill, and it sets the object
// name that run receives. The second action fills the controls with the default settings, under
// the same code_.
DY_Dyymsz::DY_Dyymsz(const QString &reportCode, QWidget *parent) : QDialog(parent), code_(reportCode.trimmed())
{
    build();
    setUp_.run(objectName(), [this] { LoadPageSettings(); }, [this] { apply(PageSettings{}); });
}

// Nothing has to be read here, so the set-up step is marked whole by hand. Without that mark, keep
// and saveSettings would do nothing.
DY_Dyymsz::DY_Dyymsz(const PageSettings &settings, QWidget *parent) : QDialog(parent), code_(settings.bbbm.trimmed())
{
    build();
    apply(settings);
    setUp_.markWhole();
}

// Creates the controls and connects them, but gives them no values; the constructors do that
// through apply. The object names matter beyond the look of the window: setUp_ is given two of the
// buttons by name.
void DY_Dyymsz::build()
{
    setObjectName(QStringLiteral("DY_Dyymsz"));
    setWindowTitle(QStringLiteral("打印页面设置"));
    auto *layout = new QVBoxLayout(this);

    auto *fonts = new QGroupBox(QStringLiteral("报表字体/行数"), this);
    auto *fl = new QGridLayout(fonts);
    Btztlabel = boxedLabel(fonts, "Btztlabel");
    Btzhlabel = boxedLabel(fonts, "Btzhlabel");
    SjztLabel = boxedLabel(fonts, "SjztLabel");
    Sjzhlabel = boxedLabel(fonts, "Sjzhlabel");
    Btztcommand = new QPushButton(QStringLiteral("标题设置(&T)"), fonts);
    Bbztcommand = new QPushButton(QStringLiteral("表体设置(&B)"), fonts);
    Btztcommand->setObjectName(QStringLiteral("Btztcommand"));
    Bbztcommand->setObjectName(QStringLiteral("Bbztcommand"));
    fl->addWidget(new QLabel(QStringLiteral("标题字体:"), fonts), 0, 0);
    fl->addWidget(Btztlabel, 0, 1);
    fl->addWidget(new QLabel(QStringLiteral("标题字号:"), fonts), 0, 2);
    fl->addWidget(Btzhlabel, 0, 3);
    fl->addWidget(Btztcommand, 0, 4);
    fl->addWidget(new QLabel(QStringLiteral("表体字体:"), fonts), 1, 0);
    fl->addWidget(SjztLabel, 1, 1);
    fl->addWidget(new QLabel(QStringLiteral("表体字号:"), fonts), 1, 2);
    fl->addWidget(Sjzhlabel, 1, 3);
    fl->addWidget(Bbztcommand, 1, 4);
    BbhsText = new QLineEdit(fonts);
    BbhsText->setObjectName(QStringLiteral("BbhsText"));
    // The bar's range is the permitted range of rows per page. The text field beside it is only a
    // second way to set the bar, and settings() reads the bar.
    BbhsVScroll = spin(fonts, "BbhsVScroll", kRowsPerPageMin, kRowsPerPageMax);
    fl->addWidget(new QLabel(QStringLiteral("每页报表行数:"), fonts), 2, 0);
    auto *rows = new QHBoxLayout;
    rows->addWidget(BbhsText);
    rows->addWidget(BbhsVScroll);
    fl->addLayout(rows, 2, 1);
    fl->addWidget(new QLabel(QStringLiteral("(指定行数大于满页行数以满页计)"), fonts), 2, 2, 1, 3);
    layout->addWidget(fonts);

    auto *output = new QGroupBox(QStringLiteral("输出方式"), this);
    auto *ol = new QGridLayout(output);
    auto check = [output](const QString &text, const char *name) {
        auto *c = new QCheckBox(text, output);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    MydyCheck = check(QStringLiteral("报表满页打印(&M)"), "MydyCheck");
    BjdcCheck = check(QStringLiteral("对称页边距(&I)"), "BjdcCheck");
    ZdhsCheck = check(QStringLiteral("指定每页报表行数(&Z)"), "ZdhsCheck");
    KbscCheck = check(QStringLiteral("无记录输出空表(&K)"), "KbscCheck");
    LxscCheck = check(QStringLiteral("报表打印未满页连续打印(&L)"), "LxscCheck");
    TdfsCheck = check(QStringLiteral("套打方式输出(&D)"), "TdfsCheck");
    GdscCheck = check(QStringLiteral("报表分页是否重复输出固定列"), "GdscCheck");
    // This box is never shown or laid out. It carries sfgdsc from apply to settings(), so that a
    // save writes back the value that was loaded.
    GdscCheck->hide();
    ol->addWidget(MydyCheck, 0, 0);
    ol->addWidget(BjdcCheck, 0, 1);
    ol->addWidget(ZdhsCheck, 1, 0);
    ol->addWidget(KbscCheck, 1, 1);
    ol->addWidget(LxscCheck, 2, 0);
    ol->addWidget(TdfsCheck, 2, 1);
    layout->addWidget(output);

    auto *binding = new QGroupBox(QStringLiteral("装订位置"), this);
    auto *bl = new QHBoxLayout(binding);
    const QString captions[3] = {QStringLiteral("无 装 订 线"), QStringLiteral("页 面 上 端"), QStringLiteral("页 面 左 端")};
    // Counting down places the left edge first and "none" last on screen, while the index of each
    // button stays equal to the value stored in zdxwz.
    for (int i = 2; i >= 0; --i) {
        Zdoption[i] = new QRadioButton(captions[i], binding);
        Zdoption[i]->setObjectName(QStringLiteral("Zdoption%1").arg(i));
        bl->addWidget(Zdoption[i]);
    }
    layout->addWidget(binding);

    auto *gaps = new QGridLayout;
    // The limits match the clamps in apply. The bar holds the number and the label beside it only
    // displays it.
    BjjgVScroll = spin(this, "BjjgVScroll", 1, kGapMax);
    Bjjglabel = boxedLabel(this, "Bjjglabel");
    BxjgVScroll = spin(this, "BxjgVScroll", 1, kRuleIntervalMax);
    BxjgLabel = boxedLabel(this, "BxjgLabel");
    gaps->addWidget(new QLabel(QStringLiteral("连续输出表表间间隔"), this), 0, 0);
    gaps->addWidget(Bjjglabel, 0, 1);
    gaps->addWidget(BjjgVScroll, 0, 2);
    gaps->addWidget(new QLabel(QStringLiteral("表格线输出间隔行数"), this), 1, 0);
    gaps->addWidget(BxjgLabel, 1, 1);
    gaps->addWidget(BxjgVScroll, 1, 2);
    layout->addLayout(gaps);

    auto *basic = new QGroupBox(QStringLiteral("基本设置项目"), this);
    auto *bsl = new QHBoxLayout(basic);
    auto *basicText = new QLabel(QStringLiteral("包括:打印纸张大小,纸张来源,打印方向  打印上下边界,左右边界及打印机属性"), basic);
    basicText->setWordWrap(true);
    JbszCommand = new QPushButton(QStringLiteral("基本设置"), basic);
    JbszCommand->setObjectName(QStringLiteral("JbszCommand"));
    bsl->addWidget(basicText, 1);
    bsl->addWidget(JbszCommand);
    layout->addWidget(basic);

    auto *buttons = new QHBoxLayout;
    BcCommand = new QPushButton(QStringLiteral("保存设置(&S)"), this);
    bzCommand = new QPushButton(QStringLiteral("帮助(&H)"), this);
    QdCommand = new QPushButton(QStringLiteral("确定(&O)"), this);
    QxCommand = new QPushButton(QStringLiteral("取消(&C)"), this);
    BcCommand->setObjectName(QStringLiteral("BcCommand"));
    bzCommand->setObjectName(QStringLiteral("bzCommand"));
    QdCommand->setObjectName(QStringLiteral("QdCommand"));
    QxCommand->setObjectName(QStringLiteral("QxCommand"));
    for (QPushButton *b : {BcCommand, bzCommand, QdCommand, QxCommand}) {
        // Push buttons in a dialog are auto-default, which lets Enter press them. With that off,
        // Enter in the rows field cannot save, confirm or cancel.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // Two hidden controls carry the report name and gdsczzl, which the operator cannot edit here,
    // so that settings() can return them unchanged.
    BbmcLabel = new QLabel(this);
    BbmcLabel->setObjectName(QStringLiteral("BbmcLabel"));
    BbmcLabel->hide();
    BbsclText = new QLineEdit(this);
    BbsclText->setObjectName(QStringLiteral("BbsclText"));
    BbsclText->hide();

    // The handlers are connected last, after the ranges have moved the bars. Text and bar of the
    // rows per page drive each other, with guard_ stopping the echo; gap and interval go one way,
    // from bar to label.
    attachDataType(BbhsText, TypeUnsignedInt);
    connect(BbhsText, &QLineEdit::textChanged, this, &DY_Dyymsz::rowsTextChanged);
    connect(BbhsVScroll, &QScrollBar::valueChanged, this, &DY_Dyymsz::rowsScrollChanged);
    connect(BjjgVScroll, &QScrollBar::valueChanged, this, [this](int v) { Bjjglabel->setText(QString::number(v)); });
    connect(BxjgVScroll, &QScrollBar::valueChanged, this, [this](int v) { BxjgLabel->setText(QString::number(v)); });
    connect(Btztcommand, &QPushButton::clicked, this, [this] { chooseFont(true); });
    connect(Bbztcommand, &QPushButton::clicked, this, [this] { chooseFont(false); });
    connect(JbszCommand, &QPushButton::clicked, this, &DY_Dyymsz::basicSetup);
    connect(BcCommand, &QPushButton::clicked, this, &DY_Dyymsz::saveSettings);
    connect(bzCommand, &QPushButton::clicked, this, [] { ShowHelp(); });
    connect(QdCommand, &QPushButton::clicked, this, &DY_Dyymsz::keep);
    connect(QxCommand, &QPushButton::clicked, this, &DY_Dyymsz::discard);
}

// Replaces whatever the controls hold, unsaved edits and YmszPrinter included, and renews the
// snapshot, so a later cancel returns to what was read here. The session must have its data
// connection, and an exception from the read goes on to the caller.
void DY_Dyymsz::LoadPageSettings()
{
    apply(loadPageSettings(Session::current().DataConnect(), code_));
}

// The one way in for a whole set of settings. Numbers are brought into the range of their control
// first, so settings() may return other values than were passed: a gap of 60 comes back as 50. The
// report code is not taken from s, since code_ is fixed at construction.
void DY_Dyymsz::apply(const PageSettings &s)
{
    stored_ = s.stored;
    BbmcLabel->setText(s.bbmc);
    BbsclText->setText(QString::number(s.gdsczzl));
    Btztlabel->setText(s.bbbtfont.trimmed());
    Btzhlabel->setText(s.bbbtsize.trimmed());
    SjztLabel->setText(s.bbsjqfont.trimmed());
    Sjzhlabel->setText(s.bbsjqsize.trimmed());
    // A bar that already stands at the value sends no signal. At a first load with 1 row per page
    // the bar is at 1 already, and only the explicit setText below fills the field. The labels of
    // gap and interval are set by hand for the same reason.
    BbhsVScroll->setValue(std::clamp(s.zdmybbhs, kRowsPerPageMin, kRowsPerPageMax));
    BbhsText->setText(QString::number(BbhsVScroll->value()));
    // The value is an array index here, so the clamp also keeps the access inside the three
    // buttons. Checking one button unchecks the others in the group.
    Zdoption[std::clamp(s.zdxwz, 0, 2)]->setChecked(true);
    MydyCheck->setChecked(s.sfmydy);
    BjdcCheck->setChecked(s.sfdcybj);
    KbscCheck->setChecked(s.sfsckb);
    ZdhsCheck->setChecked(s.sfzdbbhs);
    GdscCheck->setChecked(s.sfgdsc);
    LxscCheck->setChecked(s.sflxdy);
    TdfsCheck->setChecked(s.sftdfssc);
    BjjgVScroll->setValue(std::clamp(s.bjjg, 1, kGapMax));
    Bjjglabel->setText(QString::number(BjjgVScroll->value()));
    BxjgVScroll->setValue(std::clamp(s.bbbxjg, 1, kRuleIntervalMax));
    BxjgLabel->setText(QString::number(BxjgVScroll->value()));
    YmszPrinter = s.setup;
    // Must stay last, as it records the controls just filled. It gives discard something valid to
    // restore even when the window has never been shown.
    remembered_ = snapshot();
}

// The counterpart of apply: a field added to one needs its line in the other, or its value falls
// back to the default on the next save. It works without the window being visible, because the
// hidden controls are read like the shown ones.
PageSettings DY_Dyymsz::settings() const
{
    PageSettings s;
    s.bbbm = code_;
    s.bbmc = BbmcLabel->text();
    s.gdsczzl = BbsclText->text().toInt();
    s.bbbtfont = Btztlabel->text().trimmed();
    s.bbbtsize = Btzhlabel->text().trimmed();
    s.bbsjqfont = SjztLabel->text().trimmed();
    s.bbsjqsize = Sjzhlabel->text().trimmed();
    // Taken from the bar and not from the text, so the number is in range whatever form was typed.
    s.zdmybbhs = BbhsVScroll->value();
    s.zdxwz = binding();
    s.sfmydy = MydyCheck->isChecked();
    s.sfdcybj = BjdcCheck->isChecked();
    s.sfsckb = KbscCheck->isChecked();
    s.sfzdbbhs = ZdhsCheck->isChecked();
    s.sfgdsc = GdscCheck->isChecked();
    s.sflxdy = LxscCheck->isChecked();
    s.sftdfssc = TdfsCheck->isChecked();
    s.bjjg = BjjgVScroll->value();
    s.bbbxjg = BxjgVScroll->value();
    s.setup = YmszPrinter;
    s.stored = stored_;
    return s;
}

// Returns the index of the checked button, which is also the stored value, and 0 when none is
// checked, as before the first apply.
int DY_Dyymsz::binding() const
{
    for (int i = 0; i < 3; ++i)
        if (Zdoption[i]->isChecked())
            return i;
    return 0;
}

// Ends with Accepted through keep and with Rejected through discard. In both cases the object
// lives on and settings() can still be called.
int DY_Dyymsz::showModal()
{
    return execModal(*this);
}

// Moves the bar to the number typed. While guard_ is set, the bar's own signal does not write the
// text back; otherwise a pasted "012" would turn into "12" and the cursor would jump to the end at
// each change.
void DY_Dyymsz::rowsTextChanged(const QString &text)
{
    if (guard_)
        return;
    guard_ = true;
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // Empty text, text that is no number, and a number too large for int all fail the conversion
    // and become 1, like numbers outside the limits. This happens at each keystroke: 3200 is
    // accepted, but one more digit, 32001, resets the field to 1.
    if (!ok || v < kRowsPerPageMin || v > kRowsPerPageMax) {
        BbhsVScroll->setValue(1);
        BbhsText->setText(QStringLiteral("1"));
    } else {
        BbhsVScroll->setValue(v);
    }
    guard_ = false;
}

// The other direction, for clicks on the bar and for setValue in apply and discard. It returns at
// once when the change began in the text field.
void DY_Dyymsz::rowsScrollChanged(int value)
{
    if (guard_)
        return;
    guard_ = true;
    BbhsText->setText(QString::number(value));
    guard_ = false;
}

// Copies what discard has to restore, as the controls show it. YmszPrinter and the hidden controls
// are not part of it, so paper and margins accepted in basicSetup outlast a cancel.
DY_Dyymsz::Snapshot DY_Dyymsz::snapshot() const
{
    Snapshot s;
    s.titleFont = Btztlabel->text();
    s.titleSize = Btzhlabel->text();
    s.bodyFont = SjztLabel->text();
    s.bodySize = Sjzhlabel->text();
    s.rows = BbhsVScroll->value();
    s.binding = binding();
    for (int i = 0; i < 6; ++i)
        s.checks[i] = shownChecks(i)->isChecked();
    s.gap = BjjgVScroll->value();
    // Read from the label, which follows the bar. Before the first apply the label is empty and
    // gives 0, which the bar's range would turn into 1.
    s.interval = BxjgLabel->text().toInt();
    return s;
}

// Gives the six visible check boxes a fixed order, so that snapshot and discard use the same index
// for the same box. i must be 0 to 5. GdscCheck is absent because the operator cannot change it.
QCheckBox *DY_Dyymsz::shownChecks(int i) const
{
    QCheckBox *const checks[6] = {MydyCheck, BjdcCheck, ZdhsCheck, KbscCheck, LxscCheck, TdfsCheck};
    return checks[i];
}

// Renews the snapshot at showing, so that a cancel undoes only what was changed since then and
// keeps the changes confirmed at an earlier showing.
void DY_Dyymsz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    remembered_ = snapshot();
}

// One routine for both fonts: title selects the pair of labels that is shown in the dialog and
// rewritten afterwards. A cancelled dialog leaves both labels as they were.
void DY_Dyymsz::chooseFont(bool title)
{
    QLabel *name = title ? Btztlabel : SjztLabel;
    QLabel *size = title ? Btzhlabel : Sjzhlabel;
    FontChoiceDialog dialog(name->text(), size->text(), this);
    if (execModal(dialog) != QDialog::Accepted)
        return;
    name->setText(dialog.family->currentText().trimmed());
    // The typed text goes through a number and back, so that one size has one spelling: "10.50"
    // becomes "10.5" and "12.0" becomes "12".
    size->setText(sizeText(PageSettings::fontSize(dialog.size->currentText())));
}

// The dialog works on its own copy, and YmszPrinter changes only when it is accepted. Nothing is
// stored until saveSettings runs. Without an installed printer the dialog does not open.
void DY_Dyymsz::basicSetup()
{
    if (!checkPrinterInstalled())
        return;
    PaperSetupDialog dialog(YmszPrinter, this);
    if (execModal(dialog) == QDialog::Accepted)
        YmszPrinter = dialog.setup();
}

void DY_Dyymsz::saveSettings()
{
    // Without this check, a window filled with defaults after a failed read could overwrite the
    // stored row with them.
    if (!setUp_.whole())
        return;
    try {
        savePageSettings(Session::current().DataConnect(), settings());
        // Reached only when the save did not throw. From here on settings() reports the row as
        // existing, also for a code that had none before.
        stored_ = true;
    } catch (const std::exception &) {
        // After a failure the window stays open with the edits in place, so the operator can try
        // again.
        ShowMsg(QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!"), MsgOk, IconInformation);
        return;
    }
    ShowMsg(QStringLiteral("打印设置信息保存完毕!"), MsgOk, IconInformation);
}

// Nothing needs copying on confirmation, because the controls are themselves the kept settings.
// The button has no effect while the set-up is not whole.
void DY_Dyymsz::keep()
{
    if (setUp_.whole())
        accept();
}

// Puts the snapshot back and closes. Setting the bars is enough for the rows text and the two
// number labels, because their handlers follow each change of value.
void DY_Dyymsz::discard()
{
    const Snapshot &s = remembered_;
    Btztlabel->setText(s.titleFont);
    Btzhlabel->setText(s.titleSize);
    SjztLabel->setText(s.bodyFont);
    Sjzhlabel->setText(s.bodySize);
    BbhsVScroll->setValue(s.rows);
    Zdoption[s.binding]->setChecked(true);
    for (int i = 0; i < 6; ++i)
        shownChecks(i)->setChecked(s.checks[i]);
    BjjgVScroll->setValue(s.gap);
    BxjgVScroll->setValue(s.interval);
    // Names the base class on purpose: a plain reject() would call the override below, which calls
    // discard again without end.
    QDialog::reject();
}

// Escape and the window's close button arrive here in a QDialog, so they restore the values just
// as the cancel button does.
void DY_Dyymsz::reject()
{
    discard();
}

} // namespace ly
