#include "core/DocumentOpen.h"
#include "widgets/WindowRegistry.h"
#include "support/ScriptedResponder.h"

#include <QDialog>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// A document window as later subsystems write them.
class Document : public QDialog, public ParameterizedWindow<DocumentOpen>, public ResultWindow<DocumentResult> {
public:
    void setWindowParams(const DocumentOpen &p) override { open = p; }
    DocumentResult windowResult() const override { return {}; }
    DocumentOpen open;
};
inline constexpr WindowKind<DocumentOpen, DocumentResult> DocumentKind{"T_Document"};

// A modal editor that gives back the code the operator chose.
struct PickParams {
    QString start{};
};
struct PickResult {
    QString code{};
};
class Picker : public QDialog, public ParameterizedWindow<PickParams>, public ResultWindow<PickResult> {
public:
    void setWindowParams(const PickParams &p) override
    {
        start = p.start;
        chosen.clear(); // each opening starts without a choice
    }
    PickResult windowResult() const override { return {chosen}; }
    QString start;
    QString chosen;
};
inline constexpr WindowKind<PickParams, PickResult> PickerKind{"T_Picker"};

struct Fixture {
    WindowRegistry registry;
    WindowRegistryScope scope{registry};
    ScriptedResponder ui;
};

} // namespace

TEST(WindowRegistry, OpensADocumentWithItsOpenModeIdAndCondition)
{
    Fixture f;
    QList<QWidget *> inWorkspace;
    f.registry.setWorkspaceShow([&](QWidget *w) { inWorkspace << w; });
    f.registry.registerKind(DocumentKind, [] { return new Document; }, Placement::Workspace);

    QWidget *w = openWindow(DocumentKind, {.Str_CallParam = OpenMode::FromList,
                                           .Lng_OpenBillID = 5000000001LL,
                                           .Str_PassQueryCondi = {.sql = QStringLiteral("CustomerCode = ?"),
                                                                  .args = {QStringLiteral("C01")}}});

    auto *doc = dynamic_cast<Document *>(w);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc, f.registry.existing(QStringLiteral("T_Document"))); // the one instance
    EXPECT_EQ(doc->open.Str_CallParam, OpenMode::FromList);
    EXPECT_EQ(openModeText(doc->open.Str_CallParam), QStringLiteral("2"));
    EXPECT_EQ(doc->open.Lng_OpenBillID, 5000000001LL);
    EXPECT_EQ(doc->open.Str_PassQueryCondi.args, QVariantList{QStringLiteral("C01")});
    EXPECT_EQ(inWorkspace, QList<QWidget *>{w});
}

// The modal window has its parameters while it runs and leaves its result
// for the opener; a second opening starts afresh.
TEST(WindowRegistry, ModalWindowGivesItsResultBack)
{
    Fixture f;
    f.registry.registerKind(PickerKind, [] { return new Picker; });
    QString startSeen;
    f.ui.onDialog([&](QDialog &d) {
        auto &p = dynamic_cast<Picker &>(d);
        startSeen = p.start;
        p.chosen = QStringLiteral("C02");
        return int(QDialog::Accepted);
    });
    f.ui.onDialog([](QDialog &) { return int(QDialog::Rejected); });

    EXPECT_EQ(execWindow(PickerKind, {.start = QStringLiteral("C")}).code, QStringLiteral("C02"));
    EXPECT_EQ(startSeen, QStringLiteral("C"));
    EXPECT_TRUE(execWindow(PickerKind, {}).code.isEmpty());
    EXPECT_EQ(f.ui.dialogs().size(), 2);
}

// Nothing is shown when the window cannot be opened as asked.
TEST(WindowRegistry, WindowsThatCannotBeOpenedAsAskedAreNotShown)
{
    Fixture f;
    // Registered by name with a class that takes no parameters or result.
    f.registry.registerKind(QStringLiteral("T_Picker"), [] { return new QDialog; });
    f.registry.registerKind(QStringLiteral("T_Document"), [] { return new QWidget; });
    // A result window that deletes itself on closing leaves nothing to read.
    f.registry.registerKind(QStringLiteral("T_Gone"), [] {
        auto *p = new Picker;
        p->setAttribute(Qt::WA_DeleteOnClose);
        return p;
    });
    constexpr WindowKind<PickParams, PickResult> goneKind{"T_Gone"};
    constexpr WindowKind<> missingKind{"T_NotBuilt"};

    EXPECT_THROW(openWindow(missingKind), WindowUnavailable);
    EXPECT_THROW(execWindow(PickerKind, {}), WindowUnavailable);
    EXPECT_THROW(openWindow(DocumentKind, {}), WindowUnavailable);
    EXPECT_FALSE(f.registry.existing(QStringLiteral("T_Document"))->isVisible());
    EXPECT_TRUE(f.ui.dialogs().isEmpty());

    EXPECT_THROW(execWindow(goneKind, {}), WindowUnavailable);
    EXPECT_TRUE(f.ui.dialogs().isEmpty());
}
