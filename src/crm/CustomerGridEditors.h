#pragma once
#include <QObject>
#include <QString>

class QComboBox;
class QEvent;
class QKeyEvent;
class QLineEdit;
class QToolButton;
class QWidget;

namespace ly {

class Grid;
class GridLayout;
class TypedFieldFilter;

// The in-place editors of the customer platform's customer grid: a double
// click on a cell of a column its layout marks editable opens a text box over
// it (with a lookup button for a lookup column) or a drop-down list (for a
// list column). What is typed or chosen changes only the grid's cells: nothing
// is written to the database, and the next fill of the list replaces it.
//
// Storing a cell of the column keyed "023" stamps its row: "022" gets the
// operator's name and "024" the workstation's date and time, or both are
// emptied when the "023" cell is (the sales platform's rule, shared); a
// blank-when-zero column empties a zero. Enter and Right move to the next open
// cell (editable and shown), Left to the previous, Up and Down a row; a move
// selects the cell without opening an editor, and reloads nothing (only a
// click does).
//
// The editors are made as children of `container` (the grid's parent when
// none is given), which must hold the grid. The layout must live as long as
// this object and follow the grid's columns (LoadGridFormat does).
class CustomerGridEditors : public QObject {
    Q_OBJECT
public:
    CustomerGridEditors(Grid *grid, const GridLayout *layout, QWidget *container = nullptr);
    ~CustomerGridEditors() override;

    Grid *grid() const { return grid_; }
    QLineEdit *Ydtext = nullptr;
    QToolButton *Ydcommand = nullptr;
    QComboBox *YdCombo = nullptr;
    QLineEdit *YdText2 = nullptr; // hidden with the others; never shown

    // The cell the editor was opened on.
    int editRow() const { return editRow_; }
    int editCol() const { return editCol_; }
    bool editorOpen() const;

    // The double click: the current cell scrolled into view and its editor opened.
    void openCurrentCell();
    // Stores the open editor into its cell, with the stamp and zero rules.
    void store();
    // Closes the editors without storing (Esc).
    void cancel();
    // F2 or the lookup button.
    void lookup();
    // The moves of Enter and Right, and of Left.
    void moveToNextOpenCell();
    bool moveToPreviousOpenCell(); // false: nothing to the left (the key is the editor's)

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hideEditors();
    void scrollIntoView();
    bool isOpenCol(int col) const;
    bool isDataRow(int row) const;
    void commitAndFocusGrid();
    bool textKey(QKeyEvent *event);
    bool comboKey(QKeyEvent *event);
    void writeCell(const QString &text);
    void applyZeroRule();

    Grid *grid_;
    const GridLayout *layout_;
    QWidget *container_;
    TypedFieldFilter *filter_ = nullptr;
    int editRow_ = 0;
    int editCol_ = 0;
    bool cancel_ = true;  // set while the editors are hidden or a lookup is open
    bool loading_ = false;
};

} // namespace ly
