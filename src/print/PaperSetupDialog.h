#pragma once
#include "print/PageSettings.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QRadioButton;

namespace ly {

// The print control's setup dialog: printer, paper (a Windows paper number or
// a custom size), paper source, orientation and margins. Lengths are shown in
// millimetres and kept in twips.
class PaperSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PaperSetupDialog(const PrinterSetup &setup, QWidget *parent = nullptr);
    // The choices (the setup given, changed as the operator chose).
    PrinterSetup setup() const;

    QComboBox *printerCombo = nullptr;
    QComboBox *paperCombo = nullptr;
    QDoubleSpinBox *customWidth = nullptr;
    QDoubleSpinBox *customHeight = nullptr;
    QComboBox *sourceCombo = nullptr;
    QRadioButton *portrait = nullptr;
    QRadioButton *landscape = nullptr;
    QDoubleSpinBox *margins[4] = {nullptr, nullptr, nullptr, nullptr}; // left, right, top, bottom

private:
    PrinterSetup base_;
};

// The last row of a print setup dialog's form: 确定 accepts, 取消 rejects.
void addOkCancelRow(QDialog *dialog, QFormLayout *form);

} // namespace ly
