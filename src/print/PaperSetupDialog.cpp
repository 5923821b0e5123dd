/*
 * Lets the operator edit printer, paper, source, orientation and margins on a copy of a
 * PrinterSetup. The constructor fills the controls from it, converting twips to millimetres, and
 * setup() builds the result from the controls and the copy; the caller asks for it once the dialog
 * was accepted. Because the boxes round to 0.1 mm, each remembers the number it first showed, and
 * an untouched length returns its exact twips. The row of confirm and cancel buttons at the end
 * also serves other form dialogs.
 */
#include "print/PaperSetupDialog.h"
#include "print/PaperSizes.h"
#include "print/PrinterAccess.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

namespace ly {

// base_ keeps the setup as it was passed in. setup() starts from it and falls back on its exact
// lengths.
PaperSetupDialog::PaperSetupDialog(const PrinterSetup &setup, QWidget *parent) : QDialog(parent), base_(setup)
{
    setObjectName(QStringLiteral("PaperSetupDialog"));
    setWindowTitle(QStringLiteral("页面设置"));
    auto *form = new QFormLayout(this);

    printerCombo = new QComboBox(this);
    printerCombo->setObjectName(QStringLiteral("printerCombo"));
    PrinterAccess &printers = PrinterAccess::current();
    printerCombo->addItems(printers.printerNames());
    const QString printer = setup.printer.isEmpty() ? printers.defaultPrinter() : setup.printer;
    // findText gives -1 for a printer that is not in the list, and max turns that into the first
    // entry.
    printerCombo->setCurrentIndex(std::max(0, printerCombo->findText(printer)));
    form->addRow(QStringLiteral("打印机:"), printerCombo);

    paperCombo = new QComboBox(this);
    paperCombo->setObjectName(QStringLiteral("paperCombo"));
    // The paper code is kept as item data because codes without a list name are skipped, which
    // makes list position and code differ.
    for (int code = 1; code <= 68; ++code)
        if (!paperListName(code).isEmpty())
            paperCombo->addItem(paperListName(code), code);
    paperCombo->addItem(QStringLiteral("自定义大小"), kCustomPaper);
    // A code that is not in the list selects the first paper.
    paperCombo->setCurrentIndex(std::max(0, paperCombo->findData(setup.paper.code)));
    form->addRow(QStringLiteral("纸张大小:"), paperCombo);

    auto mmBox = [this](double twips, double max) {
        auto *box = new QDoubleSpinBox(this);
        // The decimals are set before range and value, since the box rounds both to them.
        box->setDecimals(1);
        box->setRange(0, max);
        box->setSuffix(QStringLiteral(" 毫米"));
        box->setValue(twips / kTwipsPerMm);
        // Remembers the number after rounding and limiting, not the one passed in. 1000 twips are
        // 17.64 mm and show as 17.6; converted back they would be only about 998 twips, so setup()
        // must be able to tell that the box was not touched.
        box->setProperty("shown", box->value());
        return box;
    };
    // For a listed paper the boxes show its own size, which is then the starting point when the
    // operator switches to the custom size.
    const QSizeF custom = setup.paper.code == kCustomPaper ? setup.paper.portraitSize() : paperSizeTwips(setup.paper.code);
    customWidth = mmBox(custom.width(), 5000);
    customHeight = mmBox(custom.height(), 5000);
    customWidth->setObjectName(QStringLiteral("customWidth"));
    customHeight->setObjectName(QStringLiteral("customHeight"));
    auto *customRow = new QHBoxLayout;
    customRow->addWidget(customWidth);
    customRow->addWidget(customHeight);
    form->addRow(QStringLiteral("宽 x 高:"), customRow);
    auto customEnabled = [this] {
        const bool on = paperCombo->currentData().toInt() == kCustomPaper;
        customWidth->setEnabled(on);
        customHeight->setEnabled(on);
    };
    // Called once by hand, because the paper was selected before the signal was connected.
    customEnabled();
    connect(paperCombo, &QComboBox::currentIndexChanged, this, customEnabled);

    sourceCombo = new QComboBox(this);
    sourceCombo->setObjectName(QStringLiteral("sourceCombo"));
    sourceCombo->setEditable(true);
    // This caption stands for an empty paperSource. setup() compares the text to turn it back, so
    // the spelling must be the same in both places.
    sourceCombo->addItem(QStringLiteral("自动选择"));
    if (!setup.paperSource.isEmpty() && sourceCombo->findText(setup.paperSource) < 0)
        sourceCombo->addItem(setup.paperSource);
    sourceCombo->setCurrentText(setup.paperSource.isEmpty() ? QStringLiteral("自动选择") : setup.paperSource);
    form->addRow(QStringLiteral("纸张来源:"), sourceCombo);

    portrait = new QRadioButton(QStringLiteral("纵向"), this);
    landscape = new QRadioButton(QStringLiteral("横向"), this);
    portrait->setObjectName(QStringLiteral("portrait"));
    landscape->setObjectName(QStringLiteral("landscape"));
    (setup.paper.landscape ? landscape : portrait)->setChecked(true);
    auto *orientation = new QHBoxLayout;
    orientation->addWidget(portrait);
    orientation->addWidget(landscape);
    form->addRow(QStringLiteral("方向:"), orientation);

    // The order left, right, top, bottom is also the index that setup() uses for margins; change
    // both together.
    const double values[4] = {setup.marginLeft, setup.marginRight, setup.marginTop, setup.marginBottom};
    const QString captions[4] = {QStringLiteral("左边距:"), QStringLiteral("右边距:"), QStringLiteral("上边距:"),
                                 QStringLiteral("下边距:")};
    for (int i = 0; i < 4; ++i) {
        margins[i] = mmBox(values[i], 500);
        margins[i]->setObjectName(QStringLiteral("margin%1").arg(i));
        form->addRow(captions[i], margins[i]);
    }

    addOkCancelRow(this, form);
}

// Reads the controls without changing them, so it can be called repeatedly. The printer comes back
// by name even where base_ had it empty for the default one.
PrinterSetup PaperSetupDialog::setup() const
{
    PrinterSetup s = base_;
    s.printer = printerCombo->currentText();
    s.paper.code = paperCombo->currentData().toInt();
    // The custom size is rewritten only for the custom paper. Width and height are judged
    // separately: an untouched one keeps its exact twips, but only if the setup was custom before,
    // as otherwise base_.paper.customSize is not the size that was shown. For other papers the old
    // custom size stays in the result.
    if (s.paper.code == kCustomPaper)
        s.paper.customSize = QSizeF(
            qFuzzyCompare(customWidth->value(), customWidth->property("shown").toDouble()) && base_.paper.code == kCustomPaper
                ? base_.paper.customSize.width()
                : customWidth->value() * kTwipsPerMm,
            qFuzzyCompare(customHeight->value(), customHeight->property("shown").toDouble()) && base_.paper.code == kCustomPaper
                ? base_.paper.customSize.height()
                : customHeight->value() * kTwipsPerMm);
    s.paperSource = sourceCombo->currentText() == QStringLiteral("自动选择") ? QString() : sourceCombo->currentText();
    s.paper.landscape = landscape->isChecked();
    // A length shown rounded to 0.1 mm keeps its exact twips unless it was changed.
    auto twips = [](const QDoubleSpinBox *box, double old) {
        return qFuzzyCompare(box->value(), box->property("shown").toDouble()) ? old : box->value() * kTwipsPerMm;
    };
    // An untouched left margin of 1000 twips, shown as 17.6, stays 1000; changed to 20.0 it
    // becomes 20 * 56.69, about 1134. Typing the first number again counts as untouched.
    s.marginLeft = twips(margins[0], base_.marginLeft);
    s.marginRight = twips(margins[1], base_.marginRight);
    s.marginTop = twips(margins[2], base_.marginTop);
    s.marginBottom = twips(margins[3], base_.marginBottom);
    return s;
}

// Adds the row below those the form already has, so it is called after them. The dialog owns the
// buttons. They are connected to the virtual accept and reject, so a dialog's own overrides take
// effect.
void addOkCancelRow(QDialog *dialog, QFormLayout *form)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // Qt takes the captions of standard buttons from its own translation; setting them here keeps
    // them in the language of the rest of the window.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    form->addRow(buttons);
}

} // namespace ly
