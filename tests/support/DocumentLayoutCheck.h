#pragma once
#include "templates/DocumentWindow.h"
#include "widgets/Grid.h"

#include <QToolBar>
#include <gtest/gtest.h>

// A document's lines stand below its toolbar and every header field; a grid
// layout that leaves the grid unplaced covers the header.
inline void expectLinesBelowHeader(ly::DocumentWindow &w)
{
    const QRect grid(w.WglrGrid->mapTo(&w, QPoint(0, 0)), w.WglrGrid->size());
    EXPECT_GE(grid.top(), w.Tlb_Action->geometry().bottom());
    int fields = 0;
    for (int i = 0; i < 40; ++i) {
        QWidget *f = w.LrText(i);
        if (!f || !f->isVisible())
            continue;
        ++fields;
        const QRect r(f->mapTo(&w, QPoint(0, 0)), f->size());
        EXPECT_FALSE(grid.intersects(r)) << "header field " << i;
    }
    EXPECT_GT(fields, 0);
}
