#pragma once
#include <QStringList>

// The server side of OperatorLogin (PostgreSQL): the owner's schema ly_login,
// its tables and functions, as install() makes them at every upgrade.
namespace ly::OperatorLogin {

// The statements that make or replace them, and bring what older versions
// made to this form, in the order they run.
QStringList functionStatements();
// The functions the workstations call (EXECUTE for their login only).
QStringList entryPoints();
// The functions only the owner's own run (EXECUTE for nobody).
QStringList internalFunctions();
// The schema's tables (no right for anyone but the owner).
QStringList tables();

} // namespace ly::OperatorLogin
