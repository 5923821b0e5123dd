/*
 * Runs the folder checks on real directories under a temporary one, comparing the permission bits
 * left on disk, and ends with a check that the running user's name is not empty.
 */
#include "db/Platform.h"
#include "print/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QFileDevice::Permissions ownerOnly()
{
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
}

// The mask spans all nine owner, group and other bits, so a single bit left to group or others
// makes the comparison with ownerOnly() fail.
QFileDevice::Permissions modeOf(const QString &path)
{
    // Qt also reports the user's bits (ReadUser …); only the owner/group/other ones count here.
    return QFileInfo(path).permissions() &
           (ownerOnly() | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

} // namespace

TEST(Platform, AFolderIsNarrowedToItsOwnerAndALinkOrAMissingFolderIsRefused)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString open = tmp.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open));
    // Starts at 0755, so that narrowing has group and other bits to take away before the mode
    // reads 0700.
    ASSERT_TRUE(QFile::setPermissions(open, ownerOnly() | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                QFileDevice::ReadOther | QFileDevice::ExeOther));
    QString why;
    EXPECT_TRUE(ly::platform::narrowToOwnFolder(open, &why)) << why.toStdString();
    EXPECT_EQ(modeOf(open), ownerOnly());

    const QString link = tmp.filePath(QStringLiteral("link"));
    // The link leads to a folder that has just passed, so the refusal comes from the path being a
    // link and not from its target.
    ASSERT_TRUE(QFile::link(open, link));
    EXPECT_FALSE(ly::platform::narrowToOwnFolder(link, &why));
    EXPECT_EQ(why, QStringLiteral("owner"));
    EXPECT_FALSE(ly::platform::narrowToOwnFolder(tmp.filePath(QStringLiteral("missing")), &why));

    // The print layer's folder says which step failed, in its own words.
    QString error;
    EXPECT_FALSE(ly::makePrivateFolder(link, &error));
    EXPECT_EQ(error, QStringLiteral("文件夹不属于当前用户: %1").arg(QDir::toNativeSeparators(QFileInfo(link).absoluteFilePath())));
    // Neither "made" nor "here" exists yet: the parent is created on the way, and the mode is
    // checked on the last folder.
    EXPECT_TRUE(ly::makePrivateFolder(tmp.filePath(QStringLiteral("made/here")), &error));
    EXPECT_EQ(modeOf(tmp.filePath(QStringLiteral("made/here"))), ownerOnly());
}

TEST(Platform, TheSystemKnowsTheRunningUsersName)
{
    EXPECT_FALSE(ly::platform::systemUserName().isEmpty());
}
