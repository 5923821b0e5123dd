/*
 * Cuts the SQL out of the README's shell heredocs and runs it, so that a test exercises the
 * documented statements themselves. One function reads and splits the text and puts in the
 * caller's names; the other sends the results one by one over a superuser connection. A README
 * that cannot be opened gives an empty list, hence a count of 0.
 */
#include "support/ReadmeSteps.h"

#include <QFile>
#include <QRegularExpression>

using ly::Connection;

QStringList readmeLockTableSteps(const QString &owner, const QString &login)
{
    QFile f(QStringLiteral(LANYUE_TESTS_DIR "/../README.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString readme = QString::fromUtf8(f.readAll());
    const qsizetype from = readme.indexOf(QStringLiteral("**The lock table.**"));
    const QString section = readme.mid(from, readme.indexOf(QStringLiteral("With TLS the server needs"), from) - from);
    // The lazy match stops at the first closing SQL line, so several heredocs stay separate.
    static const QRegularExpression heredoc(QStringLiteral("<<'SQL'\\n(.*?)\\n\\s*SQL\\n"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QStringList statements;
    for (auto m = heredoc.globalMatch(section); m.hasNext();) {
        const QString sql = m.next().captured(1);
        QString current;
        bool quoted = false;
        bool dollarQuoted = false;
        for (qsizetype i = 0; i < sql.size(); ++i) {
            // Neither kind of quoting can start inside the other: `$$ a; b $$; c` is cut only
            // after the closing $$.
            if (!quoted && sql.mid(i, 2) == QStringLiteral("$$")) {
                dollarQuoted = !dollarQuoted;
                current += QStringLiteral("$$");
                ++i;
                continue;
            }
            if (!dollarQuoted && sql[i] == u'\'')
                quoted = !quoted;
            if (!quoted && !dollarQuoted && sql[i] == u';') {
                statements << current.trimmed();
                current.clear();
                continue;
            }
            current += sql[i];
        }
        // The last statement may lack its semicolon.
        if (!current.trimmed().isEmpty())
            statements << current.trimmed();
    }
    // Names go in after the split, so a semicolon or quote in one cannot move a cut.
    for (QString &st : statements)
        st.replace(QStringLiteral("lanyue_owner"), owner).replace(QStringLiteral("lanyue_user"), login);
    return statements;
}

int applyReadmeLockTableSteps(const ly::Admin &admin, const QString &database, const QString &owner,
                              const QString &login)
{
    const QStringList steps = readmeLockTableSteps(owner, login);
    Connection superuser;
    superuser.open(admin.params(database, true));
    for (const QString &st : steps)
        superuser.executeDirect(st);
    return steps.size();
}
