/*
 * Puts an account set into a known state for the login tests and reads a combo box back as a list.
 * The seeding clears its tables before filling them, so the operators, periods and currency the
 * tests rely on are the only ones there, whatever the set held before.
 */
#include "app/LoginWindowFixture.h"

#include "core/Password.h"
#include "support/PasswordFixtures.h"

using namespace ly;

// Seeds an account set with what a login reads: the function row "01",
// operators, a calendar of three years and a standard currency.
void seedAccountSet(Connection &c, const QString &currency)
{
    // Whatever the installation put there, the test's own rows only.
    for (const char *table : {"System_UserGroupInfo", "Gy_Czygl", "gy_kjrlb", "Gy_ForeignCurrency"})
        c.execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
    // xt_xtgnb is not among the tables cleared above, so the row is added only where the set does
    // not already hold it.
    if (!c.scalar(QStringLiteral("SELECT gnbm FROM xt_xtgnb WHERE gnbm = ?"), {QStringLiteral("01")}).isValid())
        c.insertRow(QStringLiteral("xt_xtgnb"), {{QStringLiteral("gnbm"), QStringLiteral("01")},
                                                  {QStringLiteral("gnmc"), QStringLiteral("系统")},
                                                  {QStringLiteral("ID"), 1}});
    // The password column takes pw as it comes, so each call below decides the stored form:
    // legacy, hash or empty.
    auto op = [&c](const QString &code, const QString &name, const QString &pw) {
        c.insertRow(QStringLiteral("Gy_Czygl"),
                    {{QStringLiteral("czybm"), code}, {QStringLiteral("czymc"), name}, {QStringLiteral("czmm"), pw}});
    };
    op(QStringLiteral("001"), QStringLiteral("张三"), EncodePassword(QStringLiteral("abc"))); // old program's form
    op(QStringLiteral("002"), QStringLiteral("李四"), fixtureHash(QStringLiteral("pw2")));
    // 004 goes in before 003 and both carry one name, so insertion order differs from code order
    // and the name alone fits two operators.
    op(QStringLiteral("004"), QStringLiteral("王五"), fixtureHash(QStringLiteral("w4")));
    op(QStringLiteral("003"), QStringLiteral("王五"), fixtureHash(QStringLiteral("w3")));
    op(QStringLiteral("005"), QStringLiteral("赵六"), QStringLiteral("")); // no password
    // Last year closed, this year open from period 3, next year open.
    const int y = QDate::currentDate().year();
    for (int year = y - 1; year <= y + 1; ++year) {
        for (int p = 1; p <= 12; ++p) {
            const int closed = year < y || (year == y && p <= 2) ? 1 : 0;
            // A period ends one day before the first of the following month: period 2 starts on 1
            // February and ends on the 28th or 29th, period 12 ends on 31 December.
            c.insertRow(QStringLiteral("gy_kjrlb"),
                        {{QStringLiteral("KjYear"), year}, {QStringLiteral("Period"), p},
                         {QStringLiteral("qsrq"), QDate(year, p, 1)},
                         {QStringLiteral("zzrq"), QDate(year, p, 1).addMonths(1).addDays(-1)},
                         {QStringLiteral("cwzzjzbz"), closed}});
        }
    }
    c.insertRow(QStringLiteral("Gy_ForeignCurrency"), {{QStringLiteral("ForeignCurrCode"), currency},
                                                        {QStringLiteral("ForeignCurrName"), currency + u'$'},
                                                        {QStringLiteral("StandardFlag"), 1}});
}

// Gives the texts in the box's own order, and an empty list for an empty box; box must not be
// null.
QStringList itemsOf(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}
