#include "widgets/WindowSetUp.h"

#include "core/SetUpRows.h"
#include "support/ScriptedResponder.h"

#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// A window with 帮助, 退出, 保存 and 删除, and the step it takes.
struct StepWindow {
    QWidget window;
    QPushButton *help = button("bz"), *exit = button("fh"), *save = button("bc"), *erase = button("sc");
    WindowSetUp step{&window};

    QPushButton *button(const char *name)
    {
        auto *b = new QPushButton(&window);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    }
    std::string on() const
    {
        std::string out;
        for (const QPushButton *b : {help, exit, save, erase})
            out += b->isEnabled() ? '1' : '0';
        return out;
    }
};

} // namespace

// A failed opening leaves only the kept keys on and is told once; the next
// whole opening gives back what went off, and the opening's own states (a
// mode that keeps 删除 off) stand over it.
TEST(WindowSetUp, AFailedOpeningLeavesTheKeptKeysAndAWholeOneItsOwnStates)
{
    ScriptedResponder ui;
    StepWindow w;
    ui.answer(ResultOk);
    EXPECT_FALSE(w.step.run(QStringLiteral("w"), [] { throw SetUpRowMissing(QStringLiteral("no row")); }));
    EXPECT_EQ(ui.texts(), QStringList{kWindowSetUpIncomplete});
    EXPECT_EQ(w.on(), "1100");
    EXPECT_FALSE(w.step.allows(QStringLiteral("bc")));
    EXPECT_TRUE(w.step.allows(QStringLiteral("fh")));

    EXPECT_TRUE(w.step.run(QStringLiteral("w"), [&] { w.erase->setEnabled(false); }));
    EXPECT_EQ(w.on(), "1110");
    EXPECT_TRUE(w.step.whole());
    EXPECT_EQ(ui.texts().size(), 1);
}

// A window made while another one reads its set-up (a page setup a report
// makes as it opens) is part of that set-up: its failure reaches the step
// under way, which alone tells it and leaves its own window blank.
TEST(WindowSetUp, ADialogMadeInAnotherWindowsSetUpFailsThatSetUp)
{
    ScriptedResponder ui;
    StepWindow outer;
    StepWindow inner;
    ui.answer(ResultOk);
    EXPECT_FALSE(outer.step.run(QStringLiteral("outer"), [&] {
        inner.step.run(QStringLiteral("inner"), [] { throw SetUpRowMissing(QStringLiteral("no row")); });
    }));
    EXPECT_EQ(ui.texts(), QStringList{kWindowSetUpIncomplete});
    EXPECT_EQ(outer.on(), "1100");
    EXPECT_FALSE(inner.step.whole());

    // Alone, it takes its own step.
    ui.answer(ResultOk);
    EXPECT_FALSE(inner.step.run(QStringLiteral("inner"), [] { throw SetUpRowMissing(QStringLiteral("no row")); }));
    EXPECT_EQ(ui.texts().size(), 2);
    EXPECT_EQ(inner.on(), "1100");
}
