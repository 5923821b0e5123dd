#pragma once
#include "widgets/Grid.h"

#include <QStringList>
#include <gtest/gtest.h>

// What a grid that shows a long list (read by pages) shows, against the list
// as the database holds it before and after another workstation wrote: the
// rows in view stand as one reading of the list has them, never a mix.

// The codes of the rows in view, as painted.
inline QStringList codesInView(ly::Grid &g, int col)
{
    g.viewport()->repaint();
    QStringList out;
    for (int r = std::max(g.FixedRows(), g.TopRow()); r <= g.BottomRow() && r < g.Rows(); ++r)
        out << g.TextMatrix(r, col);
    return out;
}

// Whether the codes follow each other as they do in one of the readings
// (codes are unique: the first one fixes where the run begins).
inline ::testing::AssertionResult inOneReading(const QStringList &shown, const QStringList &before, const QStringList &after)
{
    if (shown.isEmpty())
        return ::testing::AssertionFailure() << "no rows in view";
    for (const QStringList *truth : {&before, &after})
        if (const qsizetype at = truth->indexOf(shown.first()); at >= 0 && truth->mid(at, shown.size()) == shown)
            return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rows in view are no run of either reading: " << shown.join(u' ').toStdString();
}

// Whether every row in view, as painted, stands at its own place in one of
// the readings: the row at list place r is the reading's r-th code.
inline ::testing::AssertionResult atPlacesOfOneReading(ly::Grid &g, int col, const QStringList &before, const QStringList &after)
{
    g.viewport()->repaint();
    const int first = g.FixedRows();
    const int top = std::max(first, g.TopRow());
    QStringList shown;
    for (int r = top; r <= g.BottomRow() && r < g.Rows(); ++r)
        shown << g.TextMatrix(r, col);
    if (shown.isEmpty())
        return ::testing::AssertionFailure() << "no rows in view";
    for (const QStringList *truth : {&before, &after})
        if (truth->mid(top - first, shown.size()) == shown)
            return ::testing::AssertionSuccess();
    const qsizetype at = after.indexOf(shown.first());
    return ::testing::AssertionFailure() << "rows in view from place " << top - first << " (the first stands at " << at
                                         << " now): " << shown.join(u' ').toStdString();
}
