#pragma once
#include "app/Procedures.h"
#include "core/Session.h"
#include "support/DbSessionTest.h"
#include "support/ScriptedResponder.h"

#include <memory>

// An account set with a logged-in operator "001" who holds every right
// (the operator "002" none), for the settings windows of departments,
// warehouses, numbering, carriers and payment terms.
class OrgWindowTest : public DbSessionTest {
protected:
    void SetUp() override
    {
        DbSessionTest::SetUp();
        ly::registerAllProcedures();
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("管理员");
        session_.params.Int_AmountWidth = 16;
        session_.params.Int_AmountDecimals = 2;
        addOperator(QStringLiteral("001"), QStringLiteral("管理员"), QString(400, u'1'));
        addOperator(QStringLiteral("002"), QStringLiteral("张丽"), QString());
    }
    void addOperator(const QString &code, const QString &name, const QString &rights = QString())
    {
        owner().insertRow(QStringLiteral("Gy_Czygl"), {{QStringLiteral("czybm"), code},
                                                       {QStringLiteral("czymc"), name},
                                                       {QStringLiteral("AuthorityID"), rights}});
    }
    // Makes the operator of the session one without any right.
    void withoutRights() { session_.ctx.Str_OperatorCode = QStringLiteral("002"); }

    QString text(const QString &sql, const QVariantList &args = {})
    {
        return conn().scalar(sql, args).toString().trimmed();
    }
};
