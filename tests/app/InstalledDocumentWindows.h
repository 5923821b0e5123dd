#pragma once
#include "app/WindowRegistry.h"
#include "core/AccountOptions.h"
#include "core/CodeLookup.h"
#include "core/DocumentOpen.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "sales/DocumentWindowDriving.h"
#include "support/DbSessionTest.h"
#include "support/DemoReference.h"
#include "support/ScriptedResponder.h"
#include "templates/DocumentWindow.h"
#include "widgets/EntryField.h"

#include <functional>
#include <memory>

// Every installed window of the registry on the demo's reference rows with
// what they lack: a stopped material (sold and bought), a leaf storage area
// in the area-kept warehouse 002, and a warehouse only another operator may
// use. Operator 001 (who may use 001 and 002) is logged in with areas kept.
class InstalledDocumentWindowsTest : public DbSessionTest {
protected:
    InstalledDocumentWindowsTest() { startFrom(demoReferenceSet(QDate(2024, 4, 15))); }
    void SetUp() override
    {
        DbSessionTest::SetUp();
        ly::Connection &o = owner();
        o.insertRow(QStringLiteral("gy_material"),
                    {{QStringLiteral("MNumber"), QStringLiteral("ZZ01")}, {QStringLiteral("MName"), QStringLiteral("停用件")},
                     {QStringLiteral("stopflag"), 1}, {QStringLiteral("issale"), 1}, {QStringLiteral("ispurchase"), 1}});
        o.insertRow(QStringLiteral("KF_MArea"), {{QStringLiteral("WhCode"), QStringLiteral("002")},
                                                 {QStringLiteral("MArea"), QStringLiteral("A1")},
                                                 {QStringLiteral("MAreaName"), QStringLiteral("一号货区")},
                                                 {QStringLiteral("CodeLevel"), 1},
                                                 {QStringLiteral("EndFlag"), 1}});
        o.insertRow(QStringLiteral("gy_warehouse"),
                    {{QStringLiteral("WhCode"), QStringLiteral("009")}, {QStringLiteral("WhName"), QStringLiteral("他人仓")}});
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Int_AccYear = 2024;
        session_.ctx.Int_AccPeriod = 4;
        session_.params.StockOptions[ly::KF_Area] = 1;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_PriceDecimals = 4;
        session_.params.Int_QuantityDecimals = 2;
        ly::registerAllWindows(registry_);
        registryScope_ = std::make_unique<ly::WindowRegistryScope>(registry_);
        ui_ = std::make_unique<ly::ScriptedResponder>();
    }
    void TearDown() override
    {
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        ui_.reset();
        registryScope_.reset();
        DbSessionTest::TearDown();
    }

    // The header fields whose lookup lists warehouses take the area-kept
    // warehouse 002 (a second one, as a transfer's receiving side, 001),
    // checked as leaving them checks them.
    void enterWarehouses(ly::DocumentWindow &w)
    {
        bool first = true;
        for (int i = 0; i < w.fieldCount(); ++i) {
            ly::EntryField *f = w.LrText(i);
            if (!f || !f->fieldLayout().hasLookup || !ly::warehouseHelpCodes().contains(f->fieldLayout().helpCode))
                continue;
            const QString code = first ? QStringLiteral("002") : QStringLiteral("001");
            const QString name = first ? QStringLiteral("元件仓") : QStringLiteral("成品仓");
            first = false;
            if (f->fieldLayout().shows == ly::FieldShows::Name)
                f->setValue(name, code);
            else
                f->setValue(code, name);
            f->markUnchecked();
            w.CheckHeaderField(i);
        }
    }

    // Every document window with an entry grid, shown on a new document with
    // its warehouses entered: `f` runs while it shows.
    void eachNewDocument(const std::function<void(const QString &kind, ly::DocumentWindow &w)> &f)
    {
        for (const QString &kind : registry_.registeredKinds()) {
            auto *w = dynamic_cast<ly::DocumentWindow *>(registry_.instance(kind));
            if (w && w->entry) {
                SCOPED_TRACE(kind.toStdString());
                showWithParams(*w, ly::DocumentOpen{});
                enterWarehouses(*w);
                f(kind, *w);
                w->hide();
            }
            registry_.release(kind);
        }
    }

    ly::WindowRegistry registry_;
    std::unique_ptr<ly::WindowRegistryScope> registryScope_;
    std::unique_ptr<ly::ScriptedResponder> ui_;
};
