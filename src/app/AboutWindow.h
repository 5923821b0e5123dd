#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace ly {

// The about box: version, the maker's notice and legal warning, and a button
// that opens the maker's home page. The texts and the address come from the
// installation's settings (section "About": Notice, Disclaimer, HomePage,
// HomePageCaption); without an address the button is hidden.
class XT_frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit XT_frmAbout(QWidget *parent = nullptr);

    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblDisclaimer = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdQmlrHomePage = nullptr;

    QString homePage() const { return homePage_; }

private:
    QString homePage_;
};

} // namespace ly
