#include "print/PrintOptionsDialog.h"
#include "widgets/Help.h"
#include "core/MessageSeam.h"
#include "widgets/TypedField.h"
#include "core/InputFilters.h"
#include "print/GridExport.h"
#include "print/PrintGrid.h"
#include "print/PrinterAccess.h"
#include "print/PrivateFolder.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace ly {

namespace {

// The leading number of a text, 0 when it has none.
int leadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 0x80)
        ++i;
    return t.left(i).toInt();
}

} // namespace

QString exportDialogTitle()
{
    return QStringLiteral("报表输出到文件");
}

QStringList exportFileTypes()
{
    return {QStringLiteral("Excel 文件 (*.xlsx)"), QStringLiteral("Word 文档(*.doc)"), QStringLiteral("纯文本(*.txt)"),
            QStringLiteral("Html 文档(*.htm)")};
}

DY_DytsFrm::DY_DytsFrm(const PageDocument &document, int currentPage, const QString &printer, const PrintGrid *grid,
                       QWidget *parent)
    : QDialog(parent), doc_(document), currentPage_(currentPage), grid_(grid)
{
    setObjectName(QStringLiteral("DY_DytsFrm"));
    setWindowTitle(QStringLiteral("打印选择项"));
    auto *layout = new QVBoxLayout(this);

    auto *outGroup = new QGroupBox(QStringLiteral("输出到"), this);
    auto *outLayout = new QGridLayout(outGroup);
    OutputOption[0] = new QRadioButton(QStringLiteral("打印机(&P)"), outGroup);
    OutputOption[1] = new QRadioButton(QStringLiteral("文件(&F)"), outGroup);
    DyjCombo = new QComboBox(outGroup);
    FileCombo = new QComboBox(outGroup);
    FileCombo->hide();
    outLayout->addWidget(OutputOption[0], 0, 0);
    outLayout->addWidget(DyjCombo, 0, 1);
    outLayout->addWidget(OutputOption[1], 1, 0);
    outLayout->addWidget(FileCombo, 1, 1);
    layout->addWidget(outGroup);

    auto *rangeGroup = new QGroupBox(QStringLiteral("打印范围"), this);
    auto *rangeLayout = new QGridLayout(rangeGroup);
    DyfwOption[0] = new QRadioButton(QStringLiteral("全部"), rangeGroup);
    DyfwOption[1] = new QRadioButton(QStringLiteral("当前页"), rangeGroup);
    DyfwOption[2] = new QRadioButton(QStringLiteral("页码范围"), rangeGroup);
    DyqsyText = new QLineEdit(rangeGroup);
    DyzzyText = new QLineEdit(rangeGroup);
    JoyCombo = new QComboBox(rangeGroup);
    ZysLabel = new QLabel(rangeGroup);
    rangeLayout->addWidget(DyfwOption[0], 0, 0);
    rangeLayout->addWidget(DyfwOption[1], 1, 0);
    rangeLayout->addWidget(DyfwOption[2], 2, 0);
    rangeLayout->addWidget(new QLabel(QStringLiteral("从"), rangeGroup), 2, 1);
    rangeLayout->addWidget(DyqsyText, 2, 2);
    rangeLayout->addWidget(new QLabel(QStringLiteral("到"), rangeGroup), 2, 3);
    rangeLayout->addWidget(DyzzyText, 2, 4);
    rangeLayout->addWidget(new QLabel(QStringLiteral("奇偶页选择"), rangeGroup), 3, 0);
    rangeLayout->addWidget(JoyCombo, 3, 1, 1, 4);
    rangeLayout->addWidget(ZysLabel, 4, 0, 1, 5);
    layout->addWidget(rangeGroup);

    auto *copyGroup = new QGroupBox(QStringLiteral("份数"), this);
    auto *copyLayout = new QHBoxLayout(copyGroup);
    copyLayout->addWidget(new QLabel(QStringLiteral("复制份数"), copyGroup));
    KbfsLabel = new QLabel(copyGroup);
    KbfsVScroll = new QSpinBox(copyGroup);
    KbfsVScroll->setRange(1, 32767);
    copyLayout->addWidget(KbfsLabel);
    copyLayout->addWidget(KbfsVScroll);
    layout->addWidget(copyGroup);

    auto *buttons = new QHBoxLayout;
    QdCommand = new QPushButton(QStringLiteral("确定(&O)"), this);
    QxCommand = new QPushButton(QStringLiteral("取消(&C)"), this);
    bzCommand = new QPushButton(QStringLiteral("帮助(&H)"), this);
    QdCommand->setDefault(true);
    buttons->addWidget(QdCommand);
    buttons->addWidget(QxCommand);
    buttons->addWidget(bzCommand);
    layout->addLayout(buttons);

    const char *names[] = {"OutputOption0", "OutputOption1"};
    for (int i = 0; i < 2; ++i)
        OutputOption[i]->setObjectName(QLatin1String(names[i]));
    for (int i = 0; i < 3; ++i)
        DyfwOption[i]->setObjectName(QStringLiteral("DyfwOption%1").arg(i));
    DyjCombo->setObjectName(QStringLiteral("DyjCombo"));
    FileCombo->setObjectName(QStringLiteral("FileCombo"));
    DyqsyText->setObjectName(QStringLiteral("DyqsyText"));
    DyzzyText->setObjectName(QStringLiteral("DyzzyText"));
    JoyCombo->setObjectName(QStringLiteral("JoyCombo"));
    ZysLabel->setObjectName(QStringLiteral("ZysLabel"));
    KbfsVScroll->setObjectName(QStringLiteral("KbfsVScroll"));
    KbfsLabel->setObjectName(QStringLiteral("KbfsLabel"));
    QdCommand->setObjectName(QStringLiteral("QdCommand"));
    QxCommand->setObjectName(QStringLiteral("QxCommand"));
    bzCommand->setObjectName(QStringLiteral("bzCommand"));

    auto *outButtons = new QButtonGroup(this);
    outButtons->addButton(OutputOption[0]);
    outButtons->addButton(OutputOption[1]);
    auto *rangeButtons = new QButtonGroup(this);
    for (QRadioButton *b : DyfwOption)
        rangeButtons->addButton(b);

    // 确定 first in the tab order, then the ranges, the page fields, the copies.
    setTabOrder(QdCommand, DyfwOption[0]);
    setTabOrder(DyfwOption[0], DyfwOption[1]);
    setTabOrder(DyfwOption[1], DyfwOption[2]);
    setTabOrder(DyfwOption[2], DyqsyText);
    setTabOrder(DyqsyText, DyzzyText);
    setTabOrder(DyzzyText, KbfsVScroll);
    setTabOrder(KbfsVScroll, QxCommand);
    setTabOrder(QxCommand, bzCommand);

    // Opening: the printers with the current one chosen, every page, all pages, one copy.
    const QStringList printers = PrinterAccess::current().printerNames();
    DyjCombo->addItems(printers);
    DyjCombo->setCurrentIndex(std::max<int>(0, int(printers.indexOf(printer))));
    JoyCombo->addItems({QStringLiteral("所选页面"), QStringLiteral("奇数页"), QStringLiteral("偶数页")});
    JoyCombo->setCurrentIndex(0);
    OutputOption[0]->setChecked(true);
    DyfwOption[0]->setChecked(true);
    DyqsyText->setText(QStringLiteral("1"));
    DyzzyText->setText(QString::number(doc_.pageCount()));
    KbfsVScroll->setValue(1);
    KbfsLabel->setText(QStringLiteral("1"));
    ZysLabel->setText(QStringLiteral("报表共") + QString::number(doc_.pageCount()) + QStringLiteral("页"));
    outputChanged();
    rangeChanged();

    attachDataType(DyqsyText, TypeUnsignedInt);
    connect(DyqsyText, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (leadingNumber(t) == 0)
            DyqsyText->setText(QStringLiteral("1"));
    });
    connect(KbfsVScroll, &QSpinBox::valueChanged, this, [this](int v) { KbfsLabel->setText(QString::number(v)); });
    for (QRadioButton *b : OutputOption)
        connect(b, &QRadioButton::toggled, this, &DY_DytsFrm::outputChanged);
    for (QRadioButton *b : DyfwOption)
        connect(b, &QRadioButton::toggled, this, &DY_DytsFrm::rangeChanged);
    connect(QdCommand, &QPushButton::clicked, this, &DY_DytsFrm::confirm);
    connect(QxCommand, &QPushButton::clicked, this, &QDialog::reject);
    connect(bzCommand, &QPushButton::clicked, this, [] { ShowHelp(); });
}

int DY_DytsFrm::showModal()
{
    return execModal(*this);
}

void DY_DytsFrm::outputChanged()
{
    DyjCombo->setEnabled(OutputOption[0]->isChecked());
    FileCombo->setEnabled(OutputOption[1]->isChecked());
}

void DY_DytsFrm::rangeChanged()
{
    const bool range = DyfwOption[2]->isChecked();
    DyqsyText->setEnabled(range);
    DyzzyText->setEnabled(range);
}

void DY_DytsFrm::confirm()
{
    const bool done = OutputOption[1]->isChecked() ? ExportToFile() : Output_Printer();
    if (done)
        accept();
}

bool DY_DytsFrm::Output_Printer()
{
    const int count = doc_.pageCount();
    int from = 1;
    int to = count;
    if (DyfwOption[2]->isChecked()) {
        const int first = leadingNumber(DyqsyText->text());
        const int last = leadingNumber(DyzzyText->text());
        if (last > count) {
            ShowMsg(QStringLiteral("指定页码必须小于等于总页数!"), MsgOk, IconStop);
            DyzzyText->setFocus();
            return false;
        }
        if (first > last) {
            ShowMsg(QStringLiteral("打印终止页必须大于等于起始页!"), MsgOk, IconStop);
            DyzzyText->setFocus();
            return false;
        }
        from = first;
        to = last;
    } else if (DyfwOption[1]->isChecked()) {
        from = to = currentPage_;
    }
    PrintRequest request;
    request.printer = DyjCombo->currentText();
    request.copies = KbfsVScroll->value();
    // The odd or even pages go as one job, so the PDF printer writes one file.
    request.parity = static_cast<PageParity>(std::clamp(JoyCombo->currentIndex(), 0, 2));
    while (from <= to && !takesPage(request.parity, from))
        ++from;
    while (to >= from && !takesPage(request.parity, to))
        --to;
    if (from <= to && to >= 1) {
        request.fromPage = from;
        request.toPage = to;
        // A print that failed (a PDF file the disk did not take) is told and
        // the dialog stays, so that another file or printer can be chosen; a
        // cancelled one closes it as a finished one does.
        const PrintOutcome outcome = PrinterAccess::current().print(doc_, request);
        if (outcome.kind == PrintOutcome::Failed) {
            ShowMsg(outcome.message, MsgOk, IconStop);
            return false;
        }
    }
    return true;
}

bool DY_DytsFrm::ExportToFile()
{
    QFileDialog dialog(this, exportDialogTitle());
    dialog.setObjectName(QStringLiteral("OutPutCommonDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setDirectory(documentsFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(exportFileTypes());
    dialog.selectNameFilter(exportFileTypes().constFirst());
    QString path;
    int type = 0;
    if (execModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        path = dialog.selectedFiles().constFirst();
        type = std::max<int>(0, int(exportFileTypes().indexOf(dialog.selectedNameFilter())));
    }
    const ExportKind chosen = static_cast<ExportKind>(type);
    if (!path.isEmpty())
        path = exportFileName(path, chosen);
    // A file that could not be written is told with its reason below the
    // dialog's own words.
    QString why;
    const bool ok = !path.trimmed().isEmpty() && grid_
                    && exportPrintGrid(*grid_, path, exportKindOfFile(path, chosen), &why);
    ShowMsg(ok ? QStringLiteral("导出成功!")
               : why.isEmpty() ? QStringLiteral("导出文件未完成!") : QStringLiteral("导出文件未完成!\n") + why,
            MsgOk, IconInformation);
    return ok;
}

} // namespace ly
