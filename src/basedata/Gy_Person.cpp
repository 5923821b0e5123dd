/*
 * Describes the staff window as data, the table, its view, the panel fields and the list columns,
 * and hands that description to CodeTableWindow, which the class extends without code of its own.
 */
#include "basedata/Gy_Person.h"

namespace ly {

CodeTableDescription Gy_Person::description()
{
    CodeTableDescription d;
    d.windowName = QStringLiteral("Gy_Person");
    d.caption = QStringLiteral("职员设置");
    d.reportTitle = QStringLiteral("职 员 设 置");
    d.table = QStringLiteral("Gy_Person");
    d.view = QStringLiteral("Gy_V_Person");
    d.codeColumn = QStringLiteral("PersonCode");
    d.nameColumn = QStringLiteral("PersonName");
    d.entityWord = QStringLiteral("职员");
    d.messages = CodeTableMessages::forEntity(d.entityWord);
    // This must follow forEntity, whose result replaces the whole set of messages.
    d.messages.duplicateCode = QStringLiteral("职员编号重复!");
    d.fields = {{0, QStringLiteral("职员编号:"), d.codeColumn},
                {1, QStringLiteral("职员名称:"), d.nameColumn},
                {2, QStringLiteral("部门名称:"), QStringLiteral("DeptCode"), QStringLiteral("DeptName"), QStringLiteral("DeptCode")},
                {3, QStringLiteral("职员属性:"), QStringLiteral("PersonProp")}};
    // The keys "001" to "004" name the list's columns; the department appears by name only, its
    // code staying with the panel field.
    d.columns = {{QStringLiteral("001"), d.codeColumn},
                 {QStringLiteral("002"), d.nameColumn},
                 {QStringLiteral("003"), QStringLiteral("DeptName")},
                 {QStringLiteral("004"), QStringLiteral("PersonProp")}};
    return d;
}

Gy_Person::Gy_Person(QWidget *parent) : CodeTableWindow(description(), parent) {}

} // namespace ly
