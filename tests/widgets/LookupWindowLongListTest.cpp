#include "app/Procedures.h"
#include "core/Session.h"
#include "core/lookup/KeptList.h"
#include "db/Pinyin.h"
#include "support/DbSessionTest.h"
#include "support/ListReadings.h"
#include "support/ScriptedResponder.h"
#include "support/Waiting.h"
#include "widgets/CodeLookupWindow.h"
#include "widgets/Grid.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>

using namespace ly;

// F2 over the material lookup (Xs_CZ_Material) with more materials than a
// list keeps whole, its length counted, estimated or kept as PostgreSQL's
// statistics have it (none yet, analyzed, or analyzed before more rows came):
// the row located is the first in the list's order whose code begins with the
// text, else whose name holds it, else whose initials do, whether the text is
// typed key by key, pasted or handed over as the start text, and OK hands it
// back. While another workstation adds and deletes materials the rows in view
// stand as one reading of the list has them, and the row under the cursor
// stays the same material.
class DbLongLookupWindow : public DbSessionTest {
protected:
    void SetUp() override
    {
        DbSessionTest::SetUp();
        registerAllProcedures();
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        owner().insertRow(QStringLiteral("Gy_Czygl"), {{QStringLiteral("czybm"), QStringLiteral("001")},
                                                      {QStringLiteral("Explain"), QStringLiteral("管理层")}});
    }

    // Materials for sale: codes, and names whose initials are stored with them.
    void add(const QStringList &codes, const QStringList &names)
    {
        QVariantList values;
        for (qsizetype i = 0; i < codes.size(); ++i)
            values << codes.at(i) << names.at(i) << PinyinInitial(names.at(i)) << 1;
        conn().insertRows(QStringLiteral("gy_material"),
                          {QStringLiteral("MNumber"), QStringLiteral("MName"), QStringLiteral("MNameInitials"), QStringLiteral("issale")},
                          values);
    }
    // Codes `prefix` + n, zero-padded to `width` digits, for n in [from, to],
    // named "元件" + the code.
    void addNumbered(const QString &prefix, int from, int to, int width)
    {
        const QString code = isPostgres() ? QStringLiteral("? || lpad(n::text, %1, '0')").arg(width)
                                          : QStringLiteral("? || printf('%0") + QString::number(width) + QStringLiteral("d', n)");
        const QString rows = isPostgres() ? QStringLiteral("generate_series(CAST(? AS integer), CAST(? AS integer)) n")
                                          : QStringLiteral("s");
        const QString with = isPostgres() ? QString()
                                          : QStringLiteral("WITH RECURSIVE s(n) AS (SELECT ? UNION ALL SELECT n + 1 FROM s WHERE n < ?) ");
        const QString sql = QStringLiteral("INSERT INTO gy_material (MNumber, MName, MNameInitials, issale) %1"
                                           "SELECT %2, '元件' || %2, 'YJ' || %2, 1 FROM %3")
                                .arg(with, code, rows);
        conn().execute(sql, isPostgres() ? QVariantList{prefix, prefix, prefix, from, to}
                                         : QVariantList{from, to, prefix, prefix, prefix});
    }

    // How far the server's statistics know the rows.
    enum class Statistics { None, Analyzed, RowsAddedSince };
    static const char *nameOf(Statistics s)
    {
        return s == Statistics::None ? "not analyzed since filled" : s == Statistics::Analyzed ? "analyzed" : "rows added since";
    }
    // Analyzes the list's table (then adds rows) as asked; what the
    // connection kept of the list before goes.
    void prepare(Statistics s, const std::function<void()> &addRows)
    {
        if (s != Statistics::None)
            owner().executeDirect(QStringLiteral("ANALYZE gy_material"));
        if (s == Statistics::RowsAddedSince)
            addRows();
        lookup::keptLists().clear();
    }

    struct Row {
        QString code, name, initials;
    };
    // The lookup's rows in its order, as the database holds them now.
    std::vector<Row> rows()
    {
        std::vector<Row> out;
        const RecordSet rs = conn().query(
            QStringLiteral("SELECT MNumber, MName, MNameInitials FROM gy_material WHERE issale = 1 ORDER BY MNumber"));
        for (int r = 0; r < rs.recordCount(); ++r)
            out.push_back({rs.text(r, 0).trimmed(), rs.text(r, 1).trimmed(), rs.text(r, 2).trimmed()});
        return out;
    }
    QStringList codes()
    {
        QStringList out;
        for (const Row &r : rows())
            out << r.code;
        return out;
    }
    // The row the lookup's passes find for a text (模糊定位 ticked), empty
    // when none fits.
    static QString firstFit(const std::vector<Row> &rows, const QString &text)
    {
        for (const Row &r : rows)
            if (r.code.startsWith(text))
                return r.code;
        for (const Row &r : rows)
            if (r.name.contains(text))
                return r.code;
        for (const Row &r : rows)
            if (r.initials.contains(text.toUpper()))
                return r.code;
        return {};
    }

    // Each text, typed key by key, pasted at once and handed over as the
    // start text, finds the first row that fits it (or, typed, the row the
    // text before it found where nothing fits), and OK hands it back: with
    // no statistics, analyzed, and with rows added since (`addSince`: rows
    // before those sought, none of them fitting).
    void expectLocated(const char *what, const std::vector<const char *> &texts, const std::function<void()> &addSince)
    {
        for (const Statistics statistics : {Statistics::None, Statistics::Analyzed, Statistics::RowsAddedSince}) {
            prepare(statistics, addSince);
            const std::vector<Row> all = rows();
            ASSERT_GT(int(all.size()), LookupList::kWholeListLimit);
            const QStringList truth = codes();
            for (const char *t : texts) {
                const QString text = QString::fromUtf8(t);
                const QString expected = firstFit(all, text);
                ASSERT_FALSE(expected.isEmpty()) << t;
                const std::string where = std::string(what) + ", " + nameOf(statistics) + ", " + t;
                const LookupResult typed = lookup(QString(), [&](XT_TybmczFrm &w) {
                    QString at = currentCode(w);
                    for (qsizetype n = 1; n <= text.size(); ++n) {
                        w.CodeText->setText(text.left(n));
                        if (const QString fit = firstFit(all, text.left(n)); !fit.isEmpty())
                            at = fit;
                        ASSERT_EQ(currentCode(w), at) << where << ", typed " << text.left(n).toStdString();
                    }
                });
                EXPECT_EQ(typed.code, expected) << where << ", typed";
                // Pasted, with the rows in view around it.
                const LookupResult pasted = lookup(QString(), [&](XT_TybmczFrm &w) {
                    w.CodeText->setText(text);
                    EXPECT_EQ(currentCode(w), expected) << where << ", pasted";
                    const QStringList shown = codesInView(*w.CzxsGrid, w.gridLayout().ColOf(u"001"));
                    EXPECT_TRUE(inOneReading(shown, truth, truth)) << where;
                    EXPECT_TRUE(shown.contains(expected)) << where;
                });
                EXPECT_EQ(pasted.code, expected) << where << ", pasted";
                // The start text, before the window is idle and once it is.
                const LookupResult started = lookup(
                    text,
                    [&](XT_TybmczFrm &w) {
                        EXPECT_EQ(currentCode(w), expected) << where << ", start text";
                        ASSERT_TRUE(waitUntil([&] { return !w.workPending(); })) << where;
                        EXPECT_EQ(currentCode(w), expected) << where << ", start text, idle";
                    },
                    false, Run::RightAfterTheStartText);
                EXPECT_EQ(started.code, expected) << where << ", start text";
            }
        }
    }

    static QString currentCode(const LookupDialogBase &w)
    {
        const Grid &g = *w.CzxsGrid;
        return g.Row() >= g.FixedRows() ? g.TextMatrix(g.Row(), w.gridLayout().ColOf(u"001")) : QString();
    }

    // When a test's steps run in the window: once it is idle (the start text
    // located, what the list estimated counted, the grid following), or right
    // after the start text is located, before the event loop runs again (the
    // count still to come).
    enum class Run { OnceIdle, RightAfterTheStartText };
    // Opens the material lookup with a start text, runs `inside` as `when`
    // says, and hands back what OK (or Enter in the search box) hands back.
    LookupResult lookup(const QString &start, const std::function<void(XT_TybmczFrm &)> &inside, bool enter = false,
                        Run when = Run::OnceIdle)
    {
        ScriptedResponder ui;
        ui.onDialog([&](QDialog &d) {
            auto &w = static_cast<XT_TybmczFrm &>(d);
            EXPECT_TRUE(w.list().paged());
            if (when == Run::RightAfterTheStartText) {
                // Connected after the window's own: it runs once the start
                // text is located, in the same turn of the event loop.
                bool ran = false;
                QObject::connect(w.Timer1, &QTimer::timeout, &w, [&] {
                    EXPECT_TRUE(w.countPending());
                    inside(w);
                    ran = true;
                });
                EXPECT_TRUE(waitUntil([&] { return ran; }));
            } else {
                EXPECT_TRUE(waitUntil([&] { return !w.workPending(); }));
                inside(w);
            }
            if (enter)
                QTest::keyClick(w.CodeText, Qt::Key_Return);
            else
                QTest::mouseClick(w.QdCommand, Qt::LeftButton);
            return d.result();
        });
        const LookupResult r = OpenFieldLookup(LookupKind::CodeLookup, QStringLiteral("Xs_CZ_Material"), start);
        EXPECT_TRUE(ui.messages().isEmpty());
        return r;
    }
};

namespace {

// Component codes as a library of schematic symbols names them,
// "Library:Symbol": 17,569 of them, the field-effect transistors near the end.
void componentCodes(QStringList &codes, QStringList &names)
{
    struct Family {
        const char *library, *symbol;
        int count;
        const char *name;
    };
    const Family families[] = {
        {"Amplifier_Operational", "OPA%1", 1800, "运算放大器"}, {"Analog_ADC", "ADS%1", 900, "模数转换器"},
        {"Connector", "Conn_01x%1", 2600, "连接器"},           {"Device", "R_%1", 3200, "贴片电阻"},
        {"Diode", "1N%1", 1300, "二极管"},                     {"Interface_UART", "MAX%1", 700, "串口芯片"},
        {"LED", "LED_%1", 900, "发光二极管"},                  {"MCU_ST_STM32F1", "STM32F103%1", 1000, "单片机"},
        {"Regulator_Linear", "AMS1117-%1", 700, "稳压器"},     {"Relay", "G5V-%1", 300, "继电器"},
        {"Sensor_Temperature", "DS18B%1", 400, "温度传感器"},  {"Timer", "NE555_%1", 500, "定时器"},
        {"Timer_RTC", "DS13%1", 600, "时钟芯片"},              {"Transistor_BJT", "BC%1", 1500, "三极管"},
        {"Transistor_FET", "AO%1", 600, "场效应管"},           {"Transistor_FET", "IRF%1", 500, "场效应管"},
        {"Transistor_Power", "TIP%1", 64, "功率管"},
    };
    for (const Family &f : families)
        for (int n = 0; n < f.count; ++n) {
            const QString symbol = QString::fromUtf8(f.symbol).arg(n, 4, 10, QChar(u'0'));
            codes << QStringLiteral("%1:%2").arg(QString::fromUtf8(f.library), symbol);
            names << QString::fromUtf8(f.name) + symbol;
        }
    for (const char *symbol : {"Timer_RTC:DS1307N+", "Transistor_FET:BSS123", "Transistor_FET:BSS123W", "Transistor_FET:BSS138",
                               "Transistor_FET:BSS84"}) {
        codes << QString::fromUtf8(symbol);
        names << QStringLiteral("小信号") + QString::fromUtf8(symbol).section(u':', 1);
    }
}

} // namespace

TEST_F(DbLongLookupWindow, AmongComponentCodesTheRowLocatedIsTheFirstThatFits)
{
    QStringList codes, names;
    componentCodes(codes, names);
    ASSERT_EQ(codes.size(), 17569);
    add(codes, names);
    expectLocated("17,569 component codes", {"Transistor_FET:BSS", "场效应", "CXYG"},
                  [this] { addNumbered(QStringLiteral("Connector:Extra_"), 1, 300, 4); });
}

// The list grows as the examples go: 17,000 codes A00001 to A17000, then
// 30,000, then 100,000 codes of several shapes.
TEST_F(DbLongLookupWindow, AsTheListGrowsTheRowLocatedIsTheFirstThatFits)
{
    addNumbered(QStringLiteral("A"), 1, 17000, 5);
    expectLocated("17,000 codes A00001 to A17000", {"A165", "元件A16977"},
                  [this] { addNumbered(QStringLiteral("A0X"), 1, 300, 4); });
    addNumbered(QStringLiteral("A"), 17001, 30000, 5);
    expectLocated("30,000 codes", {"A295"}, [this] { addNumbered(QStringLiteral("A0Y"), 1, 300, 4); });
    // 17,500 codes of each further shape, the P codes from P10000 on.
    addNumbered(QStringLiteral("K-"), 1, 17500, 5);
    addNumbered(QStringLiteral("M"), 1, 17500, 7);
    addNumbered(QStringLiteral("P"), 10000, 27499, 5);
    addNumbered(QStringLiteral("X"), 1, 17500, 5);
    ASSERT_GE(codes().size(), 100000);
    expectLocated("100,000 mixed codes", {"P2"}, [this] { addNumbered(QStringLiteral("P1-"), 1, 300, 4); });
    EXPECT_EQ(lookup(QStringLiteral("P2"), [](XT_TybmczFrm &) {}).name, QStringLiteral("元件P20000"));
}

TEST_F(DbLongLookupWindow, RowsAnotherWorkstationAddsAndDeletesMoveNoRowInViewNorTheCursorsRow)
{
    addNumbered(QStringLiteral("M"), 1, 12000, 5);
    lookup::keptLists().clear();
    QString chosen;
    const LookupResult r = lookup(QStringLiteral("M06000"), [&](XT_TybmczFrm &w) {
        Grid &g = *w.CzxsGrid;
        const int col = w.gridLayout().ColOf(u"001");
        ASSERT_EQ(currentCode(w), QStringLiteral("M06000"));
        const QStringList before = codes();
        // Another workstation adds rows before the current place and at it,
        // and deletes rows after it and others at the end.
        addNumbered(QStringLiteral("M02000A"), 1, 300, 3);
        addNumbered(QStringLiteral("M06000B"), 1, 50, 2);
        conn().execute(QStringLiteral("DELETE FROM gy_material WHERE MNumber > 'M06100' AND MNumber < 'M06300'"));
        conn().execute(QStringLiteral("DELETE FROM gy_material WHERE MNumber > 'M11950'"));
        QStringList after = codes();
        const auto expectOneReading = [&](const char *what) {
            EXPECT_TRUE(inOneReading(codesInView(g, col), before, after)) << what;
            EXPECT_EQ(currentCode(w), g.TextMatrix(g.Row(), col)) << what;
        };
        // Keys queued while nothing is painted.
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(&g, Qt::Key_PageDown);
        expectOneReading("twenty Page_Down queued");
        // Drags away and back: the cursor keeps its material.
        const QString held = currentCode(w);
        g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum() / 4);
        expectOneReading("dragged to a quarter");
        EXPECT_EQ(currentCode(w), held);
        g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum() - 3);
        expectOneReading("dragged to the end");
        g.setTopRow(std::max(g.FixedRows(), g.Row() - 5));
        expectOneReading("back at the cursor");
        EXPECT_EQ(currentCode(w), held);
        // Its own material deleted meanwhile: it shows as it was.
        conn().execute(QStringLiteral("DELETE FROM gy_material WHERE MNumber = ?"), {held});
        addNumbered(QStringLiteral("M00500C"), 1, 200, 3);
        after = codes();
        g.setTopRow(g.FixedRows() + 10);
        expectOneReading("dragged to the top");
        g.setTopRow(std::max(g.FixedRows(), g.Row() - 3));
        codesInView(g, col);
        EXPECT_EQ(currentCode(w), held);
        // Ctrl+End: the last row as the list now ends; Page_Up from there.
        QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(currentCode(w), after.last());
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(&g, Qt::Key_PageUp);
            expectOneReading("Ctrl+End then Page_Up");
        }
        // Typed: the first fitting row as the list now stands; where none
        // fits, the cursor stays.
        QString at;
        for (const char *text : {"M0600", "M02000A1", "M00500C", "M00500CX"}) {
            w.CodeText->setText(QString::fromUtf8(text));
            for (const QString &c : std::as_const(after))
                if (c.startsWith(QString::fromUtf8(text))) {
                    at = c;
                    break;
                }
            EXPECT_EQ(currentCode(w), at) << text;
            EXPECT_TRUE(inOneReading(codesInView(g, col), after, after)) << text;
        }
        chosen = currentCode(w);
    }, true);
    EXPECT_EQ(r.code, chosen);
    EXPECT_EQ(r.code, QStringLiteral("M00500C001"));
}

// The lookup counted (Ctrl+End, Ctrl+Home), the cursor far down on rows read
// around it; another workstation deletes and adds materials before the rows
// read and adds some after the last row. Paging on to the end, every screen
// shows the rows at their places in one reading of the list, the list ends
// where it now ends, and Ctrl+End and Page_Up from there show each material
// at the place paging showed it.
TEST_F(DbLongLookupWindow, PagingOnAfterAnotherWorkstationWroteShowsEveryRowAtItsPlaceInOneReading)
{
    addNumbered(QStringLiteral("M"), 1, 12000, 5);
    lookup::keptLists().clear();
    lookup(QString(), [&](XT_TybmczFrm &w) {
        Grid &g = *w.CzxsGrid;
        const int first = g.FixedRows();
        const int col = w.gridLayout().ColOf(u"001");
        const QStringList before = codes();
        QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&g, Qt::Key_Home, Qt::ControlModifier);
        g.setTopRow(first + 8995);
        g.setRow(first + 9000);
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(&g, Qt::Key_PageDown);
            ASSERT_TRUE(atPlacesOfOneReading(g, col, before, before));
        }
        conn().execute(QStringLiteral("DELETE FROM gy_material WHERE MNumber >= 'M01001' AND MNumber <= 'M01400'"));
        addNumbered(QStringLiteral("M02000A"), 1, 300, 3);
        addNumbered(QStringLiteral("M12000A"), 1, 50, 2);
        const QStringList after = codes();
        ASSERT_EQ(after.size(), before.size() - 50);
        std::map<QString, int> placeShown;
        for (int i = 0; i < 1000 && g.Row() < g.Rows() - 1; ++i) {
            QTest::keyClick(&g, Qt::Key_PageDown);
            ASSERT_TRUE(atPlacesOfOneReading(g, col, before, after)) << "Page_Down to the end";
            ASSERT_EQ(currentCode(w), g.TextMatrix(g.Row(), col));
            for (int r = g.TopRow(); r <= g.BottomRow() && r < g.Rows(); ++r)
                placeShown[g.TextMatrix(r, col)] = r - first;
        }
        EXPECT_EQ(g.Rows() - first, after.size());
        EXPECT_EQ(currentCode(w), after.last());
        QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(g.Rows() - first, after.size());
        EXPECT_EQ(currentCode(w), after.last());
        int moved = 0;
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(&g, Qt::Key_PageUp);
            ASSERT_TRUE(atPlacesOfOneReading(g, col, after, after)) << "Ctrl+End then Page_Up";
            for (int r = g.TopRow(); r <= g.BottomRow() && r < g.Rows(); ++r)
                if (const auto it = placeShown.find(g.TextMatrix(r, col)); it != placeShown.end() && it->second != r - first)
                    ++moved;
        }
        EXPECT_EQ(moved, 0) << "materials Ctrl+End found elsewhere than paging showed them";
    });
}

// The row under the cursor with a material added right after it and its
// neighbours deleted by another workstation, in the middle of the list and on
// its last row: paged around, counted again by Ctrl+End and found again by
// its code, it shows once, at its place, with the material added beside it,
// and Ctrl+End lands on the list's last row.
TEST_F(DbLongLookupWindow, ARowWrittenBesideTheCursorsShowsAtItsPlaceAndTheCursorsRowOnce)
{
    addNumbered(QStringLiteral("M"), 1, 12000, 5);
    for (const char *held : {"M06000", "M12000"}) {
        const QString code = QString::fromLatin1(held), beside = code + QStringLiteral("A1");
        lookup::keptLists().clear();
        lookup(QString(), [&](XT_TybmczFrm &w) {
            Grid &g = *w.CzxsGrid;
            const int first = g.FixedRows();
            const int col = w.gridLayout().ColOf(u"001");
            const QStringList before = codes();
            QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(&g, Qt::Key_Home, Qt::ControlModifier);
            g.setTopRow(first + int(before.indexOf(code)) - 9);
            g.setRow(first + int(before.indexOf(code)));
            ASSERT_TRUE(atPlacesOfOneReading(g, col, before, before));
            ASSERT_EQ(currentCode(w), code);
            const qsizetype at = before.indexOf(code);
            conn().execute(QStringLiteral("DELETE FROM gy_material WHERE MNumber IN (?, ?)"),
                           {before.value(at - 1), before.value(at + 1, QStringLiteral("-"))});
            conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", beside}, {"MName", beside}, {"issale", 1}});
            const QStringList after = codes();
            const auto expectOnceAtItsPlace = [&](const std::string &what) {
                ASSERT_TRUE(atPlacesOfOneReading(g, col, before, after)) << held << ", " << what;
                const QStringList shown = codesInView(g, col);
                EXPECT_LE(shown.count(code), 1) << held << ", " << what << ": " << shown.join(u' ').toStdString();
                EXPECT_EQ(currentCode(w), g.TextMatrix(g.Row(), col)) << held << ", " << what;
                // Read since: beside it the material added.
                if (atPlacesOfOneReading(g, col, after, after) && shown.contains(code) && shown.indexOf(code) + 1 < shown.size()) {
                    EXPECT_EQ(shown.at(shown.indexOf(code) + 1), beside) << held << ", " << what;
                }
            };
            const std::pair<const char *, std::function<void()>> moves[] = {
                {"Ctrl+End", [&] { QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier); }},
                {"Page_Up", [&] { QTest::keyClick(&g, Qt::Key_PageUp); }},
                {"Page_Down", [&] { QTest::keyClick(&g, Qt::Key_PageDown); }},
                {"found by its code",
                 [&] {
                     w.CodeText->setText(code);
                     // Its place, estimated far down, is counted once the window is idle.
                     ASSERT_TRUE(waitUntil([&] { return !w.workPending(); }));
                     EXPECT_EQ(currentCode(w), code);
                     EXPECT_EQ(g.Row() - first, after.indexOf(code));
                 }},
                {"Page_Up", [&] { QTest::keyClick(&g, Qt::Key_PageUp); }},
                {"Page_Down", [&] { QTest::keyClick(&g, Qt::Key_PageDown); }},
            };
            for (const auto &[what, move] : moves) {
                move();
                expectOnceAtItsPlace(what);
                if (std::string_view(what) == "Ctrl+End") {
                    EXPECT_EQ(currentCode(w), after.last()) << held;
                    EXPECT_EQ(g.Rows() - first, after.size()) << held;
                }
            }
        });
    }
}

// Page_Down moves a full page, pressed with the rows painted in between,
// with the window idle in between, or queued while nothing is painted,
// wherever the list's length stands: estimated as the lookup opens, kept
// shorter than the list by the connection (an estimate taken before others
// added materials), or counted before another workstation added materials
// after the last row; and wherever the cursor's place stands: counted while
// the window was idle, or still estimated (a text located far down just now,
// the keys coming before the window is idle). Every press moves the cursor a
// page on in the list's order until the last row (Page_Up: back to the
// first), and the rows in view follow each other as the list holds them.
TEST_F(DbLongLookupWindow, PageDownMovesAFullPageWhereverTheLengthStands)
{
    addNumbered(QStringLiteral("M"), 1, 12000, 5);
    enum class Keys { Painted, Idle, Queued };
    const auto shortEstimate = [] {
        for (lookup::KeptList &k : lookup::keptLists()) {
            k.rows = 9000;
            k.counted = k.longer = false;
            k.at = QDateTime::currentMSecsSinceEpoch();
        }
    };
    int added = 0;
    for (const Keys keys : {Keys::Painted, Keys::Idle, Keys::Queued}) {
        const char *how = keys == Keys::Painted ? "painted" : keys == Keys::Idle ? "idle" : "queued";
        for (const char *opening : {"estimated", "estimate kept short", "estimated, located just now", "counted, rows added since"}) {
            const bool counted = std::string_view(opening) == "counted, rows added since";
            const bool justNow = std::string_view(opening) == "estimated, located just now";
            for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageUp}) {
                // Paging up from far down takes long: once from a place counted, once from one estimated.
                if (key == Qt::Key_PageUp && (counted || std::string_view(opening) == "estimate kept short"))
                    continue;
                const bool down = key == Qt::Key_PageDown;
                const std::string where = std::string(opening) + ", " + how + (down ? "" : ", Page_Up");
                lookup::keptLists().clear();
                if (std::string_view(opening) == "estimate kept short") {
                    lookup(QString(), [](XT_TybmczFrm &) {});
                    shortEstimate();
                }
                lookup(counted || justNow ? QString() : QStringLiteral("M09500"), [&](XT_TybmczFrm &w) {
                    Grid &g = *w.CzxsGrid;
                    const int first = g.FixedRows();
                    const int col = w.gridLayout().ColOf(u"001");
                    if (justNow) {
                        w.CodeText->setText(QStringLiteral("M09500"));
                        ASSERT_TRUE(w.countPending()) << where;
                    } else {
                        ASSERT_TRUE(!w.workPending()) << where;
                    }
                    if (counted) {
                        QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
                        QTest::keyClick(&g, Qt::Key_Home, Qt::ControlModifier);
                        const int at = int(codes().indexOf(QStringLiteral("M11500")));
                        g.setTopRow(first + at - 5);
                        g.setRow(first + at);
                        codesInView(g, col);
                        ++added;
                        addNumbered(QStringLiteral("M12000B%1").arg(added), 1, 400, 3);
                    }
                    const QStringList truth = codes();
                    if (!justNow)
                        codesInView(g, col);
                    const int page = g.BottomRow() - g.TopRow();
                    ASSERT_GT(page, 5) << where;
                    qsizetype at = truth.indexOf(currentCode(w));
                    ASSERT_GE(at, 0) << where;
                    const qsizetype from = at;
                    const qsizetype last = down ? truth.size() - 1 : 0;
                    const int presses = int(down ? truth.size() - at : at) / page + 2;
                    for (int i = 0; i < presses; ++i) {
                        QTest::keyClick(&g, key);
                        if (keys == Keys::Queued)
                            continue;
                        if (keys == Keys::Painted)
                            codesInView(g, col);
                        else
                            ASSERT_TRUE(waitUntil([&] { return !w.workPending(); })) << where << ", press " << i;
                        const qsizetype now = truth.indexOf(currentCode(w));
                        ASSERT_EQ(now, down ? std::min<qsizetype>(at + page, last) : std::max<qsizetype>(at - page, 0))
                            << where << ", press " << i;
                        at = now;
                    }
                    // As painted: the grid follows what counting the places moved.
                    EXPECT_TRUE(inOneReading(codesInView(g, col), truth, truth)) << where;
                    EXPECT_EQ(truth.indexOf(currentCode(w)), last) << where << ", from " << from;
                    EXPECT_EQ(g.Row(), down ? g.Rows() - 1 : first) << where;
                });
            }
        }
    }
}

// A code far down located at its estimated place, as a field hands it over
// or as it is typed; before the window is idle, another workstation deletes
// two materials in view below it, adds two beside them and renames a third:
// paged on 200 rows and back, the rows in view stand as the file now holds
// them, with the new name, before the window is idle and once it is, and OK
// on the place a deleted one stood hands back a material on file.
TEST_F(DbLongLookupWindow, OkWhereAnotherWorkstationDeletedARowHandsBackAMaterialOnFile)
{
    addNumbered(QStringLiteral("M"), 1, 12000, 5);
    for (const bool typed : {false, true}) {
        const char *how = typed ? "typed" : "start text";
        lookup::keptLists().clear();
        QString chosen;
        QStringList gone;
        const auto inside = [&](XT_TybmczFrm &w) {
            Grid &g = *w.CzxsGrid;
            const int col = w.gridLayout().ColOf(u"001"), nameCol = w.gridLayout().ColOf(u"002");
            ASSERT_GE(nameCol, 0);
            if (typed)
                w.CodeText->setText(QStringLiteral("M06000"));
            ASSERT_TRUE(w.countPending()) << how;
            ASSERT_EQ(currentCode(w), QStringLiteral("M06000")) << how;
            const int at = g.Row() + 3;
            ASSERT_LE(at + 3, g.BottomRow()) << how;
            gone = {g.TextMatrix(at, col), g.TextMatrix(at + 1, col)};
            const QString renamed = g.TextMatrix(at + 3, col);
            const auto other = openSecond();
            other->execute(QStringLiteral("DELETE FROM gy_material WHERE MNumber IN (?, ?)"), {gone.at(0), gone.at(1)});
            other->insertRows(QStringLiteral("gy_material"),
                              {QStringLiteral("MNumber"), QStringLiteral("MName"), QStringLiteral("MNameInitials"), QStringLiteral("issale")},
                              {gone.at(1) + u'A', QStringLiteral("新元件A"), QStringLiteral("XYJA"), 1, gone.at(1) + u'B',
                               QStringLiteral("新元件B"), QStringLiteral("XYJB"), 1});
            other->execute(QStringLiteral("UPDATE gy_material SET MName = ? WHERE MNumber = ?"), {QStringLiteral("改名的元件"), renamed});
            const QStringList after = codes();
            const int from = g.Row();
            while (g.Row() - from < 200) {
                QTest::keyClick(&g, Qt::Key_PageDown);
                g.viewport()->repaint();
            }
            while (g.TopRow() > at) {
                QTest::keyClick(&g, Qt::Key_PageUp);
                g.viewport()->repaint();
            }
            g.setRow(at);
            const auto expectTheFile = [&](const char *when) {
                const QStringList shown = codesInView(g, col);
                EXPECT_TRUE(inOneReading(shown, after, after)) << how << ", " << when;
                for (const QString &c : std::as_const(gone))
                    EXPECT_FALSE(shown.contains(c)) << how << ", " << when << ": " << c.toStdString();
                for (const QString &c : {gone.at(1) + u'A', gone.at(1) + u'B'})
                    EXPECT_TRUE(shown.contains(c)) << how << ", " << when << ": " << c.toStdString();
                const qsizetype r = shown.indexOf(renamed);
                ASSERT_GE(r, 0) << how << ", " << when;
                EXPECT_EQ(g.TextMatrix(std::max(g.FixedRows(), g.TopRow()) + int(r), nameCol), QStringLiteral("改名的元件"))
                    << how << ", " << when;
            };
            ASSERT_TRUE(w.countPending()) << how;
            expectTheFile("before the window is idle");
            ASSERT_TRUE(waitUntil([&] { return !w.workPending(); })) << how;
            expectTheFile("once the window is idle");
            for (int r = std::max(g.FixedRows(), g.TopRow()); r <= g.BottomRow() && r < g.Rows(); ++r)
                ASSERT_EQ(g.TextMatrix(r, col), after.at(r - g.FixedRows())) << how << ", at its place once idle: " << r;
            g.setRow(at);
            chosen = currentCode(w);
            EXPECT_TRUE(after.contains(chosen)) << how << ": " << chosen.toStdString();
        };
        const LookupResult r = typed ? lookup(QString(), inside) : lookup(QStringLiteral("M06000"), inside, false, Run::RightAfterTheStartText);
        EXPECT_FALSE(r.code.isEmpty()) << how;
        EXPECT_EQ(r.code, chosen) << how;
        EXPECT_FALSE(gone.contains(r.code)) << how;
    }
}

// The row under the cursor deleted by another workstation since it was
// read, while it still shows as it was: OK hands back nothing; a row renamed
// meanwhile is handed back with the name it now has.
TEST_F(DbLongLookupWindow, OkOnTheCursorsRowAsItNowStandsNeverOnARowGone)
{
    addNumbered(QStringLiteral("M"), 1, 12000, 5);
    for (const bool deleted : {false, true}) {
        lookup::keptLists().clear();
        const LookupResult r = lookup(QStringLiteral("M06000"), [&](XT_TybmczFrm &w) {
            ASSERT_EQ(currentCode(w), QStringLiteral("M06000"));
            if (deleted)
                openSecond()->execute(QStringLiteral("DELETE FROM gy_material WHERE MNumber = 'M06000'"));
            else
                openSecond()->execute(QStringLiteral("UPDATE gy_material SET MName = ? WHERE MNumber = 'M06000'"), {QStringLiteral("改名的元件")});
            EXPECT_EQ(currentCode(w), QStringLiteral("M06000"));
        });
        if (deleted) {
            EXPECT_FALSE(r.chosen()) << r.code.toStdString();
        } else {
            EXPECT_EQ(r.code, QStringLiteral("M06000"));
            EXPECT_EQ(r.name, QStringLiteral("改名的元件"));
        }
    }
}
