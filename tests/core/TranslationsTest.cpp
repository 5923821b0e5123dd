/*
 * Checks that Qt's own texts and the default locale are Chinese once the program's two installers
 * have run. Both change state of the whole process, the application's translators and the default
 * QLocale, so each test puts its change back at the end for the tests that follow.
 */
#include "core/MessageSeam.h"
#include "widgets/MessageBoxes.h"
#include "core/Translations.h"

#include <QCoreApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

using namespace ly;

// Qt's standard buttons, also those of the program's message boxes, read in
// Chinese.
TEST(QtTranslations, StandardButtonsInChinese)
{
    QTranslator *t = installQtTranslations();
    ASSERT_NE(t, nullptr) << "qtbase_zh_CN.qm is not installed";
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                         QDialogButtonBox::No);
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), QStringLiteral("是(&Y)"));
    const auto msg = makeMessageBox({QString(), QStringLiteral("x"), MsgOkCancel, IconQuestion});
    EXPECT_EQ(msg->button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));

    // The checks above are EXPECTs, which go on after a failure, so the translator is taken out in
    // that case too.
    QCoreApplication::removeTranslator(t);
    delete t;
}

TEST(QtTranslations, TheProgramsLocaleIsChinese)
{
    // A QLocale takes the default at its construction: this one keeps the old default, the one
    // built after the call sees the new.
    const QLocale before;
    installChineseLocale();
    const QLocale now;
    EXPECT_EQ(now.language(), QLocale::Chinese);
    EXPECT_EQ(now.territory(), QLocale::China);
    EXPECT_TRUE(now.toString(QDate(2024, 6, 3), QLocale::LongFormat).contains(QStringLiteral("2024年6月3日")))
        << now.toString(QDate(2024, 6, 3), QLocale::LongFormat).toStdString();
    EXPECT_EQ(now.decimalPoint(), QStringLiteral("."));
    QLocale::setDefault(before);
}
