#pragma once
#include "print/PageSettings.h"
#include "widgets/WindowSetUp.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace ly {

// The font dialog of the page setup: a font name (any, installed or not: the
// printers substitute what is missing) and a size in points, halves included.
class FontChoiceDialog : public QDialog {
    Q_OBJECT
public:
    FontChoiceDialog(const QString &family, const QString &size, QWidget *parent = nullptr);
    QComboBox *family = nullptr;
    QComboBox *size = nullptr;
};

// The page settings object of one printing window, and the window in which
// the operator edits them ("打印页面设置"). A printing window makes one for its
// report code when it loads, keeps it for its whole life and hands it to every
// print. 确定 keeps the changes for that window's life, 取消 puts the window's
// own values back, 保存设置 stores them for every operator. Reading the
// settings is its set-up: settings that cannot be read leave it blank, with
// only 帮助 and 取消, and nothing printed or saved from it.
class DY_Dyymsz : public QDialog, public SetUpWindow {
    Q_OBJECT
public:
    // Loads the settings of the report code from the account set of the
    // current session (defaults when the code has no row), through the
    // set-up step.
    explicit DY_Dyymsz(const QString &reportCode, QWidget *parent = nullptr);
    // Starts from settings already read (tests, windows that read them themselves).
    explicit DY_Dyymsz(const PageSettings &settings, QWidget *parent = nullptr);

    // The report code the object was made for; it never changes.
    const QString &reportCode() const { return code_; }
    bool setUpWhole() const override { return setUp_.whole(); }
    // Reads the settings of the report code again.
    void LoadPageSettings();
    // The values as they stand now: what the grid report printer uses.
    PageSettings settings() const;

    // Shows the window modally (through the message seam).
    int showModal();

    QLabel *Btztlabel = nullptr;
    QLabel *Btzhlabel = nullptr;
    QPushButton *Btztcommand = nullptr;
    QLabel *SjztLabel = nullptr;
    QLabel *Sjzhlabel = nullptr;
    QPushButton *Bbztcommand = nullptr;
    QLineEdit *BbhsText = nullptr;
    QScrollBar *BbhsVScroll = nullptr;
    QCheckBox *MydyCheck = nullptr;
    QCheckBox *BjdcCheck = nullptr;
    QCheckBox *ZdhsCheck = nullptr;
    QCheckBox *KbscCheck = nullptr;
    QCheckBox *LxscCheck = nullptr;
    QCheckBox *TdfsCheck = nullptr;
    QCheckBox *GdscCheck = nullptr;
    QRadioButton *Zdoption[3] = {nullptr, nullptr, nullptr};
    QScrollBar *BjjgVScroll = nullptr;
    QLabel *Bjjglabel = nullptr;
    QScrollBar *BxjgVScroll = nullptr;
    QLabel *BxjgLabel = nullptr;
    QPushButton *JbszCommand = nullptr;
    QPushButton *BcCommand = nullptr;
    QPushButton *bzCommand = nullptr;
    QPushButton *QdCommand = nullptr;
    QPushButton *QxCommand = nullptr;
    QLabel *BbmcLabel = nullptr;
    QLineEdit *BbsclText = nullptr;

    // The print control's state: paper, orientation, margins, printer, source.
    PrinterSetup YmszPrinter;

    // The actions behind the buttons.
    void chooseFont(bool title);
    void basicSetup();
    void saveSettings();
    void keep();
    void discard();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    struct Snapshot {
        QString titleFont, titleSize, bodyFont, bodySize;
        int rows = 1;
        int binding = 0;
        bool checks[6] = {};
        int gap = 1;
        int interval = 1;
    };
    void build();
    void apply(const PageSettings &s);
    void rowsTextChanged(const QString &text);
    void rowsScrollChanged(int value);
    int binding() const;
    Snapshot snapshot() const;
    QCheckBox *shownChecks(int i) const;

    QString code_;
    bool stored_ = false;
    bool guard_ = false;
    Snapshot remembered_;
    WindowSetUp setUp_{this, {QStringLiteral("bzCommand"), QStringLiteral("QxCommand")}};
};

} // namespace ly
