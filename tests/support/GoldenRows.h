#pragma once
// A report's rows held against a text file kept beside its test: one row a
// line, compared whole, so that a changed figure shows as a diff instead of
// as one cell's expectation. The same file serves both engines.
//
// With LANYUE_UPDATE_GOLDEN=1 a file that differs (or is missing) is written
// from the rows instead; read it before committing: it records what the code
// gives, which is only right if the figures are what the documents give.
#include "support/ReportResult.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

namespace ly::test {

// The lines of `expected` and `actual` as a unified-looking diff: ' ' kept,
// '-' only in the file, '+' only in the run. The tables are small, so a
// plain longest-common-subsequence table is enough.
inline QString rowsDiff(const QStringList &expected, const QStringList &actual)
{
    const qsizetype n = expected.size(), m = actual.size();
    QVector<QVector<int>> lcs(n + 1, QVector<int>(m + 1, 0));
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            lcs[i][j] = expected.at(i) == actual.at(j) ? lcs[i + 1][j + 1] + 1
                                                       : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    QStringList out;
    qsizetype i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && expected.at(i) == actual.at(j)) {
            out << QStringLiteral(" ") + expected.at(i++);
            ++j;
        } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
            out << QStringLiteral("-") + expected.at(i++);
        } else {
            out << QStringLiteral("+") + actual.at(j++);
        }
    }
    return out.join(u'\n');
}

// Expects `rows` to be the lines of the file at `path`, relative to the
// tests' source folder.
inline void expectGoldenRows(const QStringList &rows, const QString &path)
{
    const QString file = QDir(QStringLiteral(LANYUE_TESTS_DIR)).filePath(path);
    QFile f(file);
    QStringList expected;
    const bool found = f.open(QIODevice::ReadOnly);
    if (found) {
        const QString text = QString::fromUtf8(f.readAll());
        f.close();
        expected = text.split(u'\n');
        if (text.endsWith(u'\n'))
            expected.removeLast();
    }
    if (found && expected == rows)
        return;
    if (qEnvironmentVariable("LANYUE_UPDATE_GOLDEN") == u"1") {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
        for (const QString &r : rows)
            out.write(r.toUtf8() + '\n');
        std::printf("golden rows written: %s\n", qPrintable(path));
        return;
    }
    ASSERT_TRUE(found) << "no golden file " << file.toStdString()
                       << " (run with LANYUE_UPDATE_GOLDEN=1 to write it)";
    ADD_FAILURE() << "the rows differ from " << path.toStdString() << "\n--- " << path.toStdString()
                  << "\n+++ run\n"
                  << rowsDiff(expected, rows).toStdString();
}

// The grid's shown rows (see shownRows) against the golden file.
inline void expectGoldenRows(const Grid &g, const QString &path, int firstCol = 1)
{
    expectGoldenRows(shownRows(g, firstCol), path);
}

// Runs a report through its drive to the end and holds every row the run
// shows (every section or page of it) against the golden file.
inline void expectGoldenRun(const ReportDrive &report, const QString &path)
{
    report.run();
    report.drain();
    expectGoldenRows(report.shown(), path);
}

} // namespace ly::test
