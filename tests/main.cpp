#include "app/Procedures.h"
#include "widgets/ActionGuard.h"

#include <QApplication>
#include <gtest/gtest.h>

// Tests never show a real screen: Qt runs on the offscreen platform, and every
// message and modal window goes through the scripted message seam. The
// application object is the program's own, which shows an exception that
// reaches the event loop.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    ly::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lanyue-tests"));
    // As the program and the admin command do at start.
    ly::registerAllProcedures();
    return RUN_ALL_TESTS();
}
