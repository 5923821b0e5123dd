#pragma once
#include "db/Catalog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>
#include <stdexcept>
#include <string>

// A small schema folder of its own in a temp folder, laid out like schema/account,
// for tests that need tables or an older schema.
class SchemaFolder {
public:
    explicit SchemaFolder(int version = 1) : root_(dir_.path() + QStringLiteral("/account"))
    {
        QDir().mkpath(root_ + QStringLiteral("/tables"));
        write(QStringLiteral("VERSION"), QByteArray::number(version) + '\n');
    }
    void write(const QString &rel, const QByteArray &text)
    {
        const QString path = root_ + u'/' + rel;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    void remove(const QString &rel) { ASSERT_TRUE(QFile::remove(root_ + u'/' + rel)) << rel.toStdString(); }
    void table(const QString &name, const QByteArray &text) { write(QStringLiteral("tables/%1.tbl").arg(name), text); }
    // A table file with `columns` declared by their name and kind alone (as
    // an older schema declared them: not null, with the kind's default).
    static QByteArray plainColumns(const QByteArray &tbl, std::initializer_list<const char *> columns)
    {
        QList<QByteArray> lines = tbl.split('\n');
        for (QByteArray &line : lines) {
            const QList<QByteArray> words = line.simplified().split(' ');
            for (const char *c : columns)
                if (words.size() >= 2 && words[0] == c)
                    line = words[0] + ' ' + words[1];
        }
        return lines.join('\n');
    }
    // The account schema's tables as they were before their columns could
    // leave an unset value NULL.
    static QByteArray beforeUnsetColumns(const QString &rel, QByteArray text)
    {
        if (rel == u"tables/Gy_InOutMain.tbl")
            return plainColumns(text, {"OperType", "OperbillNum"});
        if (rel == u"tables/Gy_InoutSub.tbl")
            return plainColumns(text, {"BatchNum", "PlanPrice", "PlanMoney"});
        return text;
    }
    ly::Catalog load() const { return ly::Catalog::load(root_); }
    // The message of a failed load, or "" when it loaded.
    std::string error() const
    {
        try {
            load();
        } catch (const std::runtime_error &e) {
            return e.what();
        }
        return {};
    }

private:
    QTemporaryDir dir_;
    QString root_;
};
