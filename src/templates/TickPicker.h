#pragma once
#include "templates/WindowSetUp.h"
#include "core/QueryCondition.h"
#include "widgets/GridLayout.h"

#include <QDialog>
#include <QString>
#include <QVector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace ly {

// How a picker column shows its field: text trimmed, a number left empty when
// it is 0 or Null, a date as yyyy-mm-dd.
enum class TickColumnKind { Text, Number, Date };

struct TickColumn {
    QString code;  // the layout's column key, "002"
    QString field; // the view's column
    TickColumnKind kind = TickColumnKind::Text;
};

struct TickPickerDesign {
    QString name;          // the window's name
    QString caption;
    QString gridCode;      // its layout in Xt_Grid
    QString view;          // the view it lists (a name of the program's own)
    QString headerField;   // shown in grid position 0
    QString lineField;     // in position 1
    QVector<TickColumn> columns;
    // A double click ticks every line with the same text in this column; empty:
    // the clicked line alone.
    QString groupCode;
    QString cancelCaption = QStringLiteral("取消(&C)");
    QString tickCode = QStringLiteral("001"); // the column that holds the tick
    QString order;                            // the lines' order (the view's columns); empty: the view's
};

// One ticked line: the ids of grid positions 0 and 1.
struct TickedLine {
    long long header = 0;
    long long line = 0;
};

// A modal list of open lines to tick, without header fields or quantities:
// a double click ticks ("√" in the design's tick column, "001") or unticks a line (or its whole
// group), "全选"/"全消" tick or clear every line, OK hands the ticked lines
// over in grid order and hides the dialog. The list belongs to the condition
// it was read with: shown again with the same condition it keeps its lines
// and ticks; with another it reads the view afresh and every tick is lost.
// Cancel and the close box only hide it; the unload box lets it close.
class TickPicker : public QDialog, public SetUpWindow {
    Q_OBJECT
public:
    explicit TickPicker(TickPickerDesign design, QWidget *parent = nullptr);

    const TickPickerDesign &design() const { return design_; }
    // The condition the next showing lists under (values bound).
    QueryCondition Now_FilterCondition;
    // The condition of the last completed load.
    const QueryCondition &Old_FilterCondition() const { return old_; }

    // Reads the view again when the condition has changed since the last
    // load; the opener calls it before every showing. Database errors are
    // told. The grid's layout is read first, once, as the picker's set-up:
    // a picker without it lists nothing and offers only its close key.
    void LoadLines();
    bool setUpWhole() const override { return setUp_.whole(); }
    // Double click on a grid row.
    void toggle(int row);
    bool isTicked(int row) const;
    void tickAll(bool on);
    // The ticked lines from the first row to the last.
    QVector<TickedLine> ticked() const;

    Grid *CxbbGrid = nullptr;
    QLabel *Label1 = nullptr;
    QCheckBox *Check1 = nullptr; // 全选
    QCheckBox *Check2 = nullptr; // 全消
    QPushButton *Command3 = nullptr; // 保存表格格式
    QPushButton *QdCommand = nullptr;
    QPushButton *QxCommand = nullptr;
    QCheckBox *UnloadCheck = nullptr;
    GridLayout layout;

signals:
    // OK: the ticks are read with ticked().
    void picked();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool readLayout();
    void setTick(int row, bool on);

    TickPickerDesign design_;
    WindowSetUp setUp_{this, {QStringLiteral("QxCommand")}};
    QueryCondition old_;
    bool loaded_ = false;
    bool checkGuard_ = false;
};

} // namespace ly
