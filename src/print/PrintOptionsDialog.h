#pragma once
#include "print/PageDocument.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace ly {

class PrintGrid;

// The print options dialog: printer, all pages / the page shown / a range, odd
// or even pages, copies; or the print grid written to a file. Every dialog
// starts from its defaults: the current printer, all pages, every page, one
// copy.
class DY_DytsFrm : public QDialog {
    Q_OBJECT
public:
    // `currentPage` is the page the preview shows; `grid` (may be null) is
    // what an export writes.
    DY_DytsFrm(const PageDocument &document, int currentPage, const QString &printer, const PrintGrid *grid,
               QWidget *parent = nullptr);

    // Shows the dialog modally (through the message seam).
    int showModal();
    // Prints with the dialog's current choices. False when a page-range check
    // refused (its message shown, the focus on the last page) or the print
    // failed (its reason shown); a print the operator cancelled is true.
    bool Output_Printer();
    // Asks for a file and writes the print grid into it ("导出成功!"); false
    // with "导出文件未完成!" when no file was chosen or it could not be written
    // (then with the reason on a line of its own).
    bool ExportToFile();

    QRadioButton *OutputOption[2] = {nullptr, nullptr};
    QComboBox *DyjCombo = nullptr;
    QComboBox *FileCombo = nullptr;
    QRadioButton *DyfwOption[3] = {nullptr, nullptr, nullptr};
    QLineEdit *DyqsyText = nullptr;
    QLineEdit *DyzzyText = nullptr;
    QComboBox *JoyCombo = nullptr;
    QLabel *ZysLabel = nullptr;
    QSpinBox *KbfsVScroll = nullptr;
    QLabel *KbfsLabel = nullptr;
    QPushButton *QdCommand = nullptr;
    QPushButton *QxCommand = nullptr;
    QPushButton *bzCommand = nullptr;

private:
    void confirm();
    void outputChanged();
    void rangeChanged();

    const PageDocument &doc_;
    int currentPage_;
    const PrintGrid *grid_;
};

// The texts of the export's file dialog and its file types, first preselected.
QString exportDialogTitle();
QStringList exportFileTypes();

} // namespace ly
