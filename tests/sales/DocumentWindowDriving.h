#pragma once
#include "support/LookupAnswers.h"
#include "support/ScriptedResponder.h"
#include "support/Waiting.h"
#include "templates/DocumentWindow.h"
#include "widgets/CodeLookupWindow.h"
#include "widgets/Grid.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

// Driving a document window as the operator does, for the window tests.

// Opens `w` as its opener would with `params`: shown, exposed and active.
template <class Window, class Params>
Window &showWithParams(Window &w, const Params &params)
{
    w.setWindowParams(params);
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    return w;
}

// A new window of its kind in `window`, opened with `params`.
template <class Window, class Params>
Window &showNewWindow(std::unique_ptr<Window> &window, const Params &params)
{
    window = std::make_unique<Window>();
    return showWithParams(*window, params);
}

// Types `text` into header field `index`, then moves on to field `next`
// (which checks the field as leaving it does). Keys exist for ASCII only:
// other text is inserted, an edit of the operator's too.
inline void type(ly::DocumentWindow &w, int index, const QString &text, int next)
{
    ly::EntryField *f = w.LrText(index);
    f->setFocus();
    f->selectAll();
    if (text.toLatin1() == text.toUtf8())
        QTest::keyClicks(f, text);
    else
        f->insert(text);
    w.LrText(next)->setFocus(Qt::MouseFocusReason);
}

// Types `text` into the cell `code` of line `line` (from 1) and presses Enter.
inline void typeCell(ly::DocumentWindow &w, int line, const QString &code, const QString &text)
{
    w.WglrGrid->setFocus();
    w.entry->selectQuietly(w.entry->rowOfLine(line), w.entry->colOf(code));
    QTest::keyClick(w.WglrGrid, text.at(0).toLatin1());
    QTest::keyClicks(w.entry->Ydtext, text.mid(1));
    QTest::keyClick(w.entry->Ydtext, Qt::Key_Return);
}

// Pastes `text` over the whole text of the cell `code` of line `line` (from
// 1), as the editor's context menu does, and presses Enter.
inline void pasteCell(ly::DocumentWindow &w, int line, const QString &code, const QString &text)
{
    w.WglrGrid->setFocus();
    w.entry->selectQuietly(w.entry->rowOfLine(line), w.entry->colOf(code));
    w.entry->ShowCellEditor();
    QApplication::clipboard()->setText(text);
    w.entry->Ydtext->selectAll();
    w.entry->Ydtext->paste();
    QTest::keyClick(w.entry->Ydtext, Qt::Key_Return);
}

// The text of the cell `code` of line `line` (from 1).
inline QString cell(const ly::DocumentWindow &w, int line, const QString &code)
{
    return w.entry->cell(w.entry->rowOfLine(line), code);
}

// F2 in header field `index`, the lookup answered as chooseInNextLookup
// says; the codes it listed come back. The window is made active again
// afterwards, as closing the lookup leaves no active window offscreen.
inline QStringList pickInLookup(ly::ScriptedResponder &ui, ly::DocumentWindow &w, int index, const QString &search)
{
    QStringList listed;
    chooseInNextLookup(ui, search, listed);
    w.LrText(index)->setFocus();
    QTest::keyClick(w.LrText(index), Qt::Key_F2);
    QApplication::setActiveWindow(&w);
    return listed;
}

// The same in the cell `code` of line `line` (from 1), its editor emptied
// first (a lookup starts from its text), then Enter.
inline QStringList pickInCellLookup(ly::ScriptedResponder &ui, ly::DocumentWindow &w, int line, const QString &code,
                                    const QString &search)
{
    QStringList listed;
    chooseInNextLookup(ui, search, listed);
    w.WglrGrid->setFocus();
    w.entry->selectQuietly(w.entry->rowOfLine(line), w.entry->colOf(code));
    w.entry->ShowCellEditor();
    w.entry->Ydtext->selectAll();
    QTest::keyClick(w.entry->Ydtext, Qt::Key_Delete);
    QTest::keyClick(w.entry->Ydtext, Qt::Key_F2);
    QApplication::setActiveWindow(&w);
    QTest::keyClick(w.entry->Ydtext, Qt::Key_Return);
    return listed;
}
