#pragma once
#include "support/ScriptedResponder.h"
#include "support/Waiting.h"
#include "widgets/CodeLookupWindow.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Queues the answer to the next general code lookup: `listed` gets the codes
// it listed, in its order, and `startedFrom` (where given) the text its
// search box opened with; `search`, unless null, is typed into the search
// box; the row the lookup then stands on is chosen with 确定.
inline void chooseInNextLookup(ly::ScriptedResponder &ui, const QString &search, QStringList &listed,
                               QString *startedFrom = nullptr)
{
    ui.onDialog([&listed, search, startedFrom](QDialog &d) {
        auto &lookup = dynamic_cast<ly::XT_TybmczFrm &>(d);
        EXPECT_TRUE(waitUntil([&lookup] { return !lookup.Timer1->isActive(); }));
        for (int r = 0; r < lookup.list().rowCount(); ++r)
            listed << lookup.list().code(r);
        if (startedFrom)
            *startedFrom = lookup.CodeText->text();
        if (!search.isNull())
            lookup.CodeText->setText(search);
        QTest::mouseClick(lookup.QdCommand, Qt::LeftButton);
        return d.result();
    });
}
