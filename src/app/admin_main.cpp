#include "app/AdminSteps.h"
#include "app/Procedures.h"
#include "db/Platform.h"
#include "db/Admin.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

// Steps that parts of the program add to "create" and "demo" are registered
// here, before the command runs.
static void registerAdminSteps()
{
    // The demo steps save documents through their stores, which call the
    // stored procedures as the program does.
    ly::registerAllProcedures();
    ly::registerAccountSetSteps();
    ly::registerSalesOrderDemoSteps(); // last: the orders name what the others add
}

int main(int argc, char *argv[])
{
    // Before anything opens a file: a failure's line never ends the program
    // nor lands in a file it opened (its output closed, or a pipe whose
    // reader went away).
    ly::platform::guardStandardStreams();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lanyue"));
    QCoreApplication::setOrganizationName(QStringLiteral("lanyue"));
    registerAdminSteps();

    QTextStream in(stdin);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int rc = ly::runAdminCommand(QCoreApplication::arguments().mid(1), in, out, err);
    out.flush();
    err.flush();
    return rc;
}
