#pragma once
#include "templates/WindowSetUp.h"
#include "core/MonthCloseRules.h"
#include "widgets/GridLayout.h"

#include <QString>
#include <QVector>
#include <QDialog>
#include <functional>
#include <memory>

class QPushButton;
class QToolBar;

namespace ly {

class Grid;

// One grid column of a period close window: its layout key and the text a
// calendar row shows in it.
struct PeriodCloseColumn {
    QString key;
    std::function<QString(const CalendarRow &)> text;
    bool centred = false;
};

// What a copy of the period close window gives: its names, its columns, and
// the module's rules.
struct PeriodCloseDesign {
    QString name;
    QString caption = QStringLiteral("月末结帐");
    QString gridCode;
    qint64 helpContext = 0;
    QVector<PeriodCloseColumn> columns;
    bool showClose = true;
    bool showUndo = true;
    bool formatToolbar = false; // "保存格式", "默认格式", "显示项目" above the grid
    bool gridEnabled = true;    // false: the operator cannot move the selection
    std::shared_ptr<MonthCloseRules> rules;
};

// The month-end window of a module: the accounting calendar of the login
// year in a grid laid out from its layout code, a close and an undo button
// (either may be hidden), help and exit. The rules choose the rows and make
// the checks; the close and the undo run the module's procedures in a
// transaction of their own. The grid is read once, when the window loads,
// and kept in step with what each action did. The window is modal.
class PeriodCloseWindow : public QDialog, public SetUpWindow {
    Q_OBJECT
public:
    explicit PeriodCloseWindow(PeriodCloseDesign design, QWidget *parent = nullptr);

    const PeriodCloseDesign &design() const { return design_; }
    // Replaces the rules and the buttons shown (a mode chosen by the opener)
    // and loads the calendar again.
    void setDesign(PeriodCloseDesign design);

    // Lays the grid out and reads the calendar of the login year, as the
    // window's set-up: when either cannot be read whole the window is left
    // blank, with only 帮助 and 退出.
    void load();
    bool setUpWhole() const override { return setUp_.whole(); }
    // The close and undo buttons' actions.
    void closePeriod();
    void undoPeriod();

    const QVector<CalendarRow> &calendar() const { return rows_; }
    // The selected calendar row (0 = the first data row; -1 none).
    int selectedRow() const;
    void selectRow(int row);

    Grid *vsFlx_Grid = nullptr;
    QPushButton *Cmd_OKAccount = nullptr;
    QPushButton *Cmd_CancelAccount = nullptr;
    QPushButton *Cmd_Help = nullptr;
    QPushButton *Cmd_Exit = nullptr;
    QToolBar *GsToolbar = nullptr;

private:
    void fillRow(int row);
    void applyDesign();

    PeriodCloseDesign design_;
    WindowSetUp setUp_{this, {QStringLiteral("Cmd_Help"), QStringLiteral("Cmd_Exit")}};
    GridLayout layout_;
    QVector<CalendarRow> rows_;
};

} // namespace ly
