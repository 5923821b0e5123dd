#include "purchasing/invoices/InvoiceQueryMemory.h"

#include <gtest/gtest.h>

using namespace ly;

namespace {

// One step of the dialog's life: shown for a kind, a number typed into the
// invoice number field, OK, the dialog's window closed, a list of a kind
// closing (forgetting its kind), the dialog unloaded.
struct Step {
    char what; // 'o' open, 't' type, 'k' OK, 'h' hide by close box, 'f' forget, 'u' unload
    int kind = 0;
    const char *typed = "";
};

struct MemoryCase {
    const char *name;
    std::vector<Step> steps;
    const char *shownNumber; // the invoice number field at the end
    int shownColour;         // the 发票性质 option at the end
};

const QString kToday = QStringLiteral("2024-04-15");

} // namespace

TEST(PurchaseInvoiceListMemory, OpenOkCloseSequences)
{
    const MemoryCase cases[] = {
        {"first opening shows the defaults", {{'o', 3}}, "", 0},
        {"cancel and reopen for the same kind keeps the typing", {{'o', 3}, {'t', 3, "A"}, {'o', 3}}, "A", 2},
        {"typing never confirmed is gone after another kind", {{'o', 3}, {'t', 3, "A"}, {'o', 2}, {'o', 3}}, "", 0},
        {"each kind gets its own confirmed conditions back",
         {{'o', 3}, {'t', 3, "A"}, {'k', 3}, {'o', 2}, {'t', 2, "B"}, {'k', 2}, {'o', 3}}, "A", 2},
        {"the other kind's too", {{'o', 3}, {'t', 3, "A"}, {'k', 3}, {'o', 2}, {'t', 2, "B"}, {'k', 2}, {'o', 3}, {'o', 2}},
         "B", 2},
        {"closing a list forgets its kind", {{'o', 3}, {'t', 3, "A"}, {'k', 3}, {'f', 3}, {'o', 2}, {'o', 3}}, "", 0},
        {"closing a list keeps the other kinds",
         {{'o', 3}, {'t', 3, "A"}, {'k', 3}, {'o', 4}, {'t', 4, "C"}, {'k', 4}, {'f', 4}, {'o', 3}}, "A", 2},
        {"a forget leaves the fields of the kind shown", {{'o', 3}, {'t', 3, "A"}, {'k', 3}, {'f', 3}, {'o', 3}}, "A", 2},
        {"the close box keeps the fields for the same kind", {{'o', 1}, {'t', 1, "D"}, {'h', 1}, {'o', 1}}, "D", 2},
        {"unloading forgets every kind", {{'o', 3}, {'t', 3, "A"}, {'k', 3}, {'u'}, {'o', 3}}, "", 0},
    };
    for (const MemoryCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto memory = std::make_unique<InvoiceQueryMemory>(kToday);
        InvoiceQuerySnapshot fields = InvoiceQuerySnapshot::defaults(kToday);
        for (const Step &s : c.steps) {
            switch (s.what) {
            case 'o':
                if (const auto shown = memory->activate(s.kind))
                    fields = *shown;
                break;
            case 't':
                fields.texts[InvoiceQuerySnapshot::InvoiceNum] = QString::fromUtf8(s.typed);
                fields.options[InvoiceQuerySnapshot::Colour] = 2;
                break;
            case 'k':
                memory->confirm(s.kind, fields);
                break;
            case 'h':
                memory->hidden(s.kind);
                break;
            case 'f':
                memory->forget(s.kind);
                break;
            case 'u':
                memory = std::make_unique<InvoiceQueryMemory>(kToday);
                fields = InvoiceQuerySnapshot::defaults(kToday);
                break;
            }
        }
        EXPECT_EQ(fields.texts[InvoiceQuerySnapshot::InvoiceNum], QString::fromUtf8(c.shownNumber));
        EXPECT_EQ(fields.options[InvoiceQuerySnapshot::Colour], c.shownColour);
        if (*c.shownNumber == 0) {
            // The defaults: both invoice dates on the business date.
            EXPECT_EQ(fields.texts[InvoiceQuerySnapshot::DateFrom], kToday);
            EXPECT_EQ(fields.texts[InvoiceQuerySnapshot::DateTo], kToday);
        }
    }
}

TEST(PurchaseInvoiceListMemory, TheDialogStaysWhileAnotherListIsOpenAndOnlyKindOneIsKeptOnClose)
{
    EXPECT_TRUE(InvoiceQueryMemory::unloadsWhenListCloses(1));
    EXPECT_FALSE(InvoiceQueryMemory::unloadsWhenListCloses(2));
    // Kinds 2 to 4 forget their conditions when their list closes; kind 1 keeps them.
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(purchaseInvoiceListKind(k)->forgetsOnClose, k != 1) << k;
    EXPECT_EQ(purchaseInvoiceListKind(5), nullptr);
    // A kind no list serves shows the defaults and remembers nothing.
    InvoiceQueryMemory m(kToday);
    ASSERT_TRUE(m.activate(5));
    m.confirm(5, {});
    EXPECT_FALSE(m.remembered(5));
}
