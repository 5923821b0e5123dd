/*
 * Checks how a help number becomes a page in the help folder and gets opened, and how the operator
 * status falls back to its ready text. The fixture points the help folder at a fresh temporary
 * directory and takes over file URLs, so a page opened by showHelpFor or by F1 lands in catcher_
 * instead of a browser. Each help test creates the pages it needs with touch; until then the
 * folder counts as having no help. The status test uses no fixture and listens to the shared
 * OperStatus instance.
 */
#include "widgets/Help.h"
#include "core/OperStatus.h"
#include "support/ScriptedResponder.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// Stands in for the desktop's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

void touch(const QString &path)
{
    QFile f(path);
    // A failed assert returns from touch alone; the calling test runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

class Help : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        setHelpFolder(dir_.path());
        // Qt invokes the handler by name, so open must remain a slot taking one QUrl.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher_, "open");
    }
    void TearDown() override
    {
        // The registration is process-wide while catcher_ dies with the fixture, so it must end
        // here.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        setHelpFolder(QString());
    }
    QString page(const QString &name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    UrlCatcher catcher_;
};

} // namespace

TEST_F(Help, PageOfTheNumberElseContentsElseAMessage)
{
    EXPECT_EQ(helpPagePath(110300601), QString());
    {
        // F1 and the help menu answer even without help installed.
        ScriptedResponder ui;
        ui.answer(ResultOk);
        EXPECT_FALSE(showHelpFor(110300601));
        EXPECT_EQ(ui.texts(), QStringList{helpMissingMessage(dir_.path())});
        EXPECT_TRUE(ui.texts().first().contains(dir_.path()));
    }
    EXPECT_TRUE(catcher_.opened.isEmpty());

    touch(page(QStringLiteral("index.html")));
    touch(page(QStringLiteral("110300601.html")));
    EXPECT_EQ(helpPagePath(110300601), page(QStringLiteral("110300601.html")));
    // 110300602 has no page of its own, so the contents page answers, as it does for 0.
    EXPECT_EQ(helpPagePath(110300602), page(QStringLiteral("index.html")));
    EXPECT_EQ(helpPagePath(0), page(QStringLiteral("index.html")));

    EXPECT_TRUE(showHelpFor(110300601));
    ASSERT_EQ(catcher_.opened.size(), 1);
    EXPECT_EQ(catcher_.opened.at(0), QUrl::fromLocalFile(page(QStringLiteral("110300601.html"))));
}

TEST_F(Help, F1OpensTheNumberOfTheFocusControlOrItsWindow)
{
    touch(page(QStringLiteral("index.html")));
    touch(page(QStringLiteral("7.html")));
    touch(page(QStringLiteral("8.html")));
    QObject *key = installHelpKey();

    QWidget window;
    auto *plain = new QLineEdit(&window);
    auto *own = new QLineEdit(&window);
    setHelpContext(&window, 7);
    setHelpContext(own, 8);
    EXPECT_EQ(helpContextOf(plain), 7);
    EXPECT_EQ(helpContextOf(own), 8);

    for (QWidget *w : {static_cast<QWidget *>(plain), static_cast<QWidget *>(own)}) {
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        // Sent straight to the control, so the window needs neither showing nor real focus.
        QCoreApplication::sendEvent(w, &f1);
    }
    ASSERT_EQ(catcher_.opened.size(), 2);
    EXPECT_TRUE(catcher_.opened.at(0).toLocalFile().endsWith(QStringLiteral("/7.html")));
    EXPECT_TRUE(catcher_.opened.at(1).toLocalFile().endsWith(QStringLiteral("/8.html")));
    delete key;
}

TEST(OperStatus, BlankTextShowsReadyOtherTextStaysAsGiven)
{
    EXPECT_EQ(operStatusText(QString()), QStringLiteral("就绪"));
    EXPECT_EQ(operStatusText(QStringLiteral("   ")), QStringLiteral("就绪"));
    EXPECT_EQ(operStatusText(QStringLiteral("  正在输出打印信息...第1页")),
              QStringLiteral("  正在输出打印信息...第1页"));

    QStringList shown;
    auto c = QObject::connect(&OperStatus::instance(), &OperStatus::changed,
                              [&](const QString &t) { shown << t; });
    SetOperStatus(QStringLiteral("正在输出打印信息...第2页"));
    SetOperStatus(QString());
    // The lambda holds shown by reference and the sender outlives this test, so the connection
    // must be cut before shown goes away.
    QObject::disconnect(c);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("正在输出打印信息...第2页"), QStringLiteral("就绪")}));
    EXPECT_EQ(OperStatus::instance().text(), QStringLiteral("就绪"));
}

#include "HelpStatusTest.moc"
