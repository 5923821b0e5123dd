#include "app/LoginWindow.h"
#include "app/MainWindow.h"
#include "app/Procedures.h"
#include "db/Platform.h"
#include "app/WindowRegistry.h"
#include "widgets/ActionGuard.h"
#include "widgets/Help.h"
#include "widgets/WaitWindows.h"
#include "widgets/WindowPlacement.h"
#include "core/Session.h"
#include "core/Translations.h"
#include "print/DocumentPrintService.h"

#include <QApplication>

// The program starts with its login window; the main window follows the first
// accepted login and stays until the operator confirms the exit.
int main(int argc, char *argv[])
{
    // Before anything opens a file: a failure's line never ends the program
    // nor lands in a file it opened (its output closed, or a pipe whose
    // reader went away).
    ly::platform::guardStandardStreams();
    // An exception that an action lets slip is shown, not the end of the program.
    ly::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lanyue"));
    QApplication::setOrganizationName(QStringLiteral("lanyue"));
    // The program ends by the login's Cancel before any login, or by the
    // confirmed exit of the main window; a hidden login window is no end.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's standard buttons and dialogs in Chinese, like the rest of the program.
    ly::installQtTranslations();
    ly::installChineseLocale();

    ly::Session session;
    ly::SessionScope sessionScope(session);
    ly::WindowRegistry registry;
    ly::WindowRegistryScope registryScope(registry);
    ly::registerAllProcedures();
    ly::registerAllWindows(registry);
    ly::installHelpKey();
    ly::installDocumentPrintService();
    ly::installSettleWaitWindow();
    // A window's description may be larger than a small screen.
    ly::installWindowPlacement();

    ly::XT_login login;
    ly::ProgramFrame frame(login);
    login.show();
    return app.exec();
}
