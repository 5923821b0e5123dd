#pragma once
#include "core/Session.h"
#include "sales/deliveries/DeliveryFixture.h"
#include "sales/deliveries/DeliveryList.h"
#include "sales/deliveries/DeliveryReceiptList.h"
#include "widgets/Grid.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <vector>

// The delivery window as the lists see it: records its openings and leaves
// `changes` when it closes.
class FakeDelivery : public QDialog, public ly::ParameterizedWindow<ly::DocumentOpen>,
                     public ly::ResultWindow<ly::DocumentResult> {
public:
    std::vector<ly::DocumentOpen> opens;
    bool changes = false;
    void setWindowParams(const ly::DocumentOpen &p) override { opens.push_back(p); }
    ly::DocumentResult windowResult() const override { return {changes}; }
};

// Deliveries saved through the delivery store, listed through the real lists
// and dialogs on a session of operator 001 on 2024-04-15; the delivery window
// is replaced by FakeDelivery.
class DeliveryListsDbTest : public DeliveryDbTest {
protected:
    void SetUp() override
    {
        DeliveryDbTest::SetUp();
        session_.env.DataConnect().open(params());
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_PriceDecimals = 2;
        session_.params.Int_QuantityDecimals = 2;
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        sessionScope_ = std::make_unique<ly::SessionScope>(session_);
        ly::registerDeliveryListWindows(registry_);
        ly::registerDeliveryReceiptListWindows(registry_);
        registry_.registerKind(QStringLiteral("Xs_C_ConsignBill"), [] { return new FakeDelivery; });
        registryScope_ = std::make_unique<ly::WindowRegistryScope>(registry_);
    }
    void TearDown() override
    {
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        sessionScope_.reset();
        session_.env.DataConnect().close();
        DeliveryDbTest::TearDown();
    }

    // A delivery of the materials filled from an audited order of its own,
    // audited when asked; returns its id.
    long long delivery(const QStringList &materials, bool audited = false)
    {
        ly::DeliveryDraft d = filled(auditedOrder(materials));
        const long long id = saveDelivery(d);
        if (audited) {
            EXPECT_TRUE(store().audit(id));
        }
        return id;
    }
    QString number(long long id)
    {
        return value(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {id})
            .toString();
    }

    // Shows the window's dialog (the dispatcher's or 查询's way), lets
    // `entries` fill it after 全清 and presses OK; returns once the query ran.
    template <class Dialog>
    void queryWith(ly::ListWindow &list, const std::function<void(Dialog &)> &entries)
    {
        ui->onDialog([&](QDialog &d) {
            auto &q = dynamic_cast<Dialog &>(d);
            QTest::mousePress(q.Cmd_Clear, Qt::LeftButton);
            if (entries)
                entries(q);
            q.QdCommand->click();
            return d.result();
        });
        list.ShowQueryDialog();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !list.Timer1->isActive(); }));
    }
    static QStringList column(const ly::ListWindow &list, const QString &key)
    {
        QStringList out;
        const ly::Grid &g = *list.CxbbGrid;
        const int c = key == u"id" ? 0 : list.gridLayout().ColOf(key);
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << g.TextMatrix(r, c);
        return out;
    }
    static void selectRowOf(ly::ListWindow &list, long long id)
    {
        const int row = list.CxbbGrid->FindRow(QString::number(id), -1, 0);
        ASSERT_GE(row, 0);
        list.CxbbGrid->setRow(row);
    }
    FakeDelivery *bill() { return registry_.existing<FakeDelivery>(QStringLiteral("Xs_C_ConsignBill")); }

    ly::Session session_;
    std::unique_ptr<ly::SessionScope> sessionScope_;
    ly::WindowRegistry registry_;
    std::unique_ptr<ly::WindowRegistryScope> registryScope_;
};
