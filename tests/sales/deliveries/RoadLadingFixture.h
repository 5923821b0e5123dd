/*
 * Prepares the database rows a road lading refers to and gives tests a ready draft, a way to save
 * it and a way to read it back. RoadLadingSessionTest builds on that with a logged-in Session,
 * scripted message replies and a window registry. Its SetUp registers no windows, so a test that
 * needs them calls useWindows itself. TearDown then releases the live windows before the session
 * and its connection go.
 */
#pragma once
#include "sales/deliveries/RoadLading.h"
#include "support/DbTest.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "support/ScriptedResponder.h"
#include "widgets/WindowRegistry.h"

#include <memory>

// Two suppliers, two materials of one name (and a stopped one), two carriers
// and the lading's numbering, for the lading's store, window and list tests.
class RoadLadingDbTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (const auto &[code, name] : {std::pair{"S01", "深圳艾睿"}, std::pair{"S02", "上海安富利"}})
            conn().insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QString::fromUtf8(code)},
                                                            {QStringLiteral("SupplierName"), QString::fromUtf8(name)}});
        // M01 and M02 share the name LM358 and differ in code and model, so a name alone does not
        // identify a material. M09 is the one with the stop flag set.
        const struct {
            const char *code, *name, *model;
            int stop;
        } materials[] = {{"M01", "LM358", "SOIC8", 0}, {"M02", "LM358", "DIP8", 0}, {"M09", "NE555", "DIP8", 1}};
        for (const auto &m : materials)
            conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QString::fromUtf8(m.code)},
                                                            {QStringLiteral("MName"), QString::fromUtf8(m.name)},
                                                            {QStringLiteral("model"), QString::fromUtf8(m.model)},
                                                            {QStringLiteral("stopflag"), m.stop}});
        for (const auto &[code, name] : {std::pair{"01", "顺丰速运"}, std::pair{"02", "德邦物流"}})
            conn().insertRow(QStringLiteral("Gy_TransferCompany"),
                             {{QStringLiteral("TranCompanyCode"), QString::fromUtf8(code)},
                              {QStringLiteral("TranCompanyName"), QString::fromUtf8(name)}});
    }

    // The two contexts differ only in the operator's name, so a test can tell who saved a lading
    // from who audited it.
    static ly::RoadLadingContext clerk() { return {QStringLiteral("李调度"), 2}; }
    static ly::RoadLadingContext auditor() { return {QStringLiteral("张经理"), 2}; }

    // The supplier, material and carrier codes are those of rows inserted in SetUp, and M01 is not
    // stopped. The dates are read as Latin-1, so pass plain ASCII such as 2024-04-15.
    static ly::RoadLadingDraft lading(const char *send = "2024-04-15", const char *back = "")
    {
        ly::RoadLadingDraft d;
        d.sendDate = QString::fromLatin1(send);
        d.returnDate = QString::fromLatin1(back);
        d.sourceCode = QStringLiteral("S01");
        d.materialCode = QStringLiteral("M01");
        d.carrierCode = QStringLiteral("01");
        d.quantity = QStringLiteral("100");
        d.truck = QStringLiteral("粤B12345");
        d.driver = QStringLiteral("王师傅");
        return d;
    }
    // A lading saved by the clerk; its id.
    long long saved(ly::RoadLadingDraft d = lading())
    {
        const ly::BillOutcome o = ly::RoadLadingStore(conn(), clerk()).save(d);
        EXPECT_TRUE(o.ok) << o.message.toStdString();
        return d.id;
    }
    // Reads the lading from the database by its id, so a test compares what was stored and not the
    // draft it passed in.
    ly::RecordSet row(long long id)
    {
        return conn().query(QStringLiteral("SELECT * FROM tr_v_roadlading WHERE roadladingId = ?"), {id});
    }
};

// The same, with a session logged in as 001 张经理 on 2024-04-15 (the
// lading's rights only), the message seam scripted and the lading's windows
// registered.
class RoadLadingSessionTest : public RoadLadingDbTest {
protected:
    void SetUp() override
    {
        RoadLadingDbTest::SetUp();
        owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID, Explain) VALUES ('001', '张经理', '0', '管理层')"));
        grantRights(QStringLiteral("001"), {QStringLiteral("Tr_Roadlad_list"), QStringLiteral("Tr_Roadlad_listEdit"),
                                            QStringLiteral("Tr_RoadLadingCheck")});
        session_.env.DataConnect().open(params());
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.params.Int_QuantityWidth = 16;
        session_.params.Int_QuantityDecimals = 2;
        // Made only once the connection, date, operator and quantity format are in place, so code
        // that looks up the current session finds it filled.
        sessionScope_ = std::make_unique<ly::SessionScope>(session_);
        ui = std::make_unique<ly::ScriptedResponder>();
    }
    void TearDown() override
    {
        ui.reset();
        // Empty when the test never called useWindows, and resetting an empty pointer does
        // nothing.
        registryScope_.reset();
        // The registry is a member and outlives TearDown, so windows left in it would still exist
        // after the connection is closed. They are released here while the session is in force.
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        sessionScope_.reset();
        session_.env.DataConnect().close();
        RoadLadingDbTest::TearDown();
    }
    // Registers the windows (after a test's own fakes, if any).
    void useWindows(const std::function<void(ly::WindowRegistry &)> &add)
    {
        // The windows are added before the registry is put in force, so it is already filled when
        // other code first sees it.
        add(registry_);
        registryScope_ = std::make_unique<ly::WindowRegistryScope>(registry_);
    }

    // The session and the registry are each declared before the scope that refers to them, so they
    // are destroyed after it.
    ly::Session session_;
    std::unique_ptr<ly::SessionScope> sessionScope_;
    ly::WindowRegistry registry_;
    std::unique_ptr<ly::WindowRegistryScope> registryScope_;
    std::unique_ptr<ly::ScriptedResponder> ui;
};
