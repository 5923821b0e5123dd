#pragma once
#include "core/MessageSeam.h"
#include "db/Connection.h"
#include "support/DbSessionTest.h"
#include "support/ScriptedResponder.h"
#include "templates/PeriodCloseWindow.h"
#include "widgets/Grid.h"

#include <QDate>
#include <QString>
#include <memory>

// A session on an account set whose calendar the test writes year by year,
// logged in to 2024 as 张三, with a message responder in place.
class PeriodCloseDbTest : public DbSessionTest {
protected:
    void SetUp() override
    {
        DbSessionTest::SetUp();
        session_.ctx.Int_AccYear = 2024;
        session_.ctx.Int_AccPeriod = 1;
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张'三");
        session_.ctx.Dat_BusinessDate = QDate(2024, 1, 15);
        ui = std::make_unique<ly::ScriptedResponder>();
    }
    void TearDown() override
    {
        ui.reset();
        DbSessionTest::TearDown();
    }

public:

    // One calendar row per character of `flags` from period 1 on ('1': closed
    // by the module whose flag column is `flag`, '0' open); `begin` marks the
    // account set's starting period.
    void year(int y, const QString &flags, const QString &flag, int begin = 0)
    {
        for (int p = 1; p <= flags.size(); ++p) {
            const QDate first(y, p, 1);
            conn().execute(QStringLiteral("INSERT INTO gy_kjrlb (KjYear, Period, qsrq, zzrq, BeginFlag, %1) "
                                          "VALUES (?, ?, ?, ?, ?, ?)")
                               .arg(flag),
                           {y, p, first, first.addMonths(1).addDays(-1), p == begin ? 1 : 0,
                            flags.at(p - 1) == u'1' ? 1 : 0});
        }
    }
    // The flags of a year as `year` takes them.
    QString flags(int y, const QString &flag)
    {
        QString out;
        ly::RecordSet rs = conn().query(
            QStringLiteral("SELECT %1 AS f FROM gy_kjrlb WHERE KjYear = ? ORDER BY Period").arg(flag), {y});
        for (; !rs.eof(); rs.moveNext())
            out += rs.toInt(u"f") != 0 ? u'1' : u'0';
        return out;
    }

    std::unique_ptr<ly::ScriptedResponder> ui;
};
