// The AutoPing page's rules: the numbers checked while they are typed and not stored when refused, the rule
// selector, and the target list it shares with the Timed Events page.
#include "model/text_field.h"
#include "workflow/autoping_page_rules.h"
#include "workflow/page_rules_support.h"
#include "workflow/time_page_rules.h"
#include "workflow/users_page_rules.h"

#include <gtest/gtest.h>

namespace relvo {
namespace {

// Expected refusals for the two numeric fields; they are compared as whole Check values, so the
// text and both flags must match exactly.
const Refusal kFailCountRefusal{QStringLiteral("Fail Count must be between 1 and 99"), true, false};
const Refusal kFrequencyRefusal{QStringLiteral("Frequency must be between 0 and 999"), true, false};

// Types into rule index 4 of a fresh unit whose fail count starts at 3. After each keystroke it
// checks both what change answers and what the record then holds.
TEST(AutoPingPageRules, AValueIsCheckedAtTheKeystrokeThatMakesItAndARefusedOneIsNotStored)
{
    const FieldSpec& count = kAutoPingFields.failCount;
    TConfigRecord rec = testUnit();
    ASSERT_EQ(int{rec.autoPing[4].failCount}, 3);
    // Each text is what the field holds after one more keystroke.
    const struct {
        const FieldSpec* field;
        const char* text;
        Check refusal;
        int stored;
    } typing[] = {
        {&count, "0", kFailCountRefusal, 3}, // refused at once, nothing stored
        {&count, "", {}, 3},                 // cleared: nothing stored, nothing said
        {&count, "3", {}, 3},
        {&count, "35", {}, 35},
        {&count, "3", {}, 3}, // Backspace
        {&count, "99", {}, 99},
        {&count, "1", {}, 1},
        {&kAutoPingFields.frequency, "", {}, 2},
        {&kAutoPingFields.frequency, "0", {}, 0},
        {&kAutoPingFields.frequency, "99", {}, 99},
        {&kAutoPingFields.frequency, "999", {}, 999}, // three digits: the field takes them
    };
    for (const auto& t : typing) {
        EXPECT_EQ(t.field->change(rec, 4, QString::fromUtf8(t.text)), t.refusal) << t.field->name << " " << t.text;
        // The field to read back is chosen by comparing the row's field pointer with the fail
        // count's spec.
        const int stored = t.field == &count ? rec.autoPing[4].failCount : rec.autoPing[4].frequency;
        EXPECT_EQ(stored, t.stored) << t.field->name << " " << t.text;
    }
    // Index 3 also starts at 3, and edits to index 4 must leave it alone.
    EXPECT_EQ(int{rec.autoPing[3].failCount}, 3) << "only the rule shown changes";
}

TEST(AutoPingPageRules, TheFrequencyFieldTakesEveryValueOfItsRange)
{
    // 0 to 999 is three digits; the fail count's 1 to 99 two.
    EXPECT_EQ(kAutoPingFields.frequency.maxLength, 3);
    EXPECT_EQ(kAutoPingFields.failCount.maxLength, 2);
    TConfigRecord rec = testUnit();
    // setField addresses the rule by a path string, index 2 here; an empty Check means the value
    // was accepted.
    EXPECT_EQ(setField(rec, QStringLiteral("autoPing[2].frequency"), QStringLiteral("500")), Check{});
    EXPECT_EQ(std::int16_t{rec.autoPing[2].frequency}, 500);
    // A fourth digit is refused with the range, as relvoctl set says it.
    EXPECT_EQ(setField(rec, QStringLiteral("autoPing[2].frequency"), QStringLiteral("1000")), kFrequencyRefusal);
    // The refused 1000 leaves the earlier 500 in place.
    EXPECT_EQ(std::int16_t{rec.autoPing[2].frequency}, 500);
}

TEST(AutoPingPageRules, TheRangesAtTheirEdgesAndNoCheckOnLeaving)
{
    const struct {
        const FieldSpec* field;
        const char* text;
        Check refusal;
    } cases[] = {
        {&kAutoPingFields.frequency, "-1", kFrequencyRefusal},
        {&kAutoPingFields.frequency, "0", {}},
        {&kAutoPingFields.frequency, "999", {}},
        {&kAutoPingFields.frequency, "1000", kFrequencyRefusal},
        {&kAutoPingFields.failCount, "0", kFailCountRefusal},
        {&kAutoPingFields.failCount, "1", {}},
        {&kAutoPingFields.failCount, "99", {}},
        {&kAutoPingFields.failCount, "100", kFailCountRefusal},
    };
    // Each case starts from a fresh unit and a copy of it, so the record must stay equal to the
    // copy exactly when the text is refused.
    for (const auto& c : cases) {
        TConfigRecord rec = testUnit();
        const TConfigRecord before = rec;
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(c.field->change(rec, 0, text), c.refusal) << c.field->name << " " << c.text;
        EXPECT_EQ(sameRecord(rec, before), c.refusal.has_value()) << c.field->name << " " << c.text;
        // leave answers an empty Check for every text, even one that change refused.
        EXPECT_EQ(c.field->leave(rec, 0, text), Check{}) << "no check on leaving";
    }
    TConfigRecord rec = testUnit();
    const TConfigRecord before = rec;
    // Text with a non-digit is refused by the integer parse, with a message different from the
    // range refusal.
    EXPECT_EQ(kAutoPingFields.frequency.change(rec, 0, QStringLiteral("1x")),
              (Refusal{QStringLiteral("'1x' is not a valid integer value")}))
        << "pasted past the digit filter";
    EXPECT_TRUE(sameRecord(rec, before));
    EXPECT_EQ(kAutoPingFields.frequency.maxLength, 3);
    EXPECT_EQ(kAutoPingFields.failCount.maxLength, 2);
    EXPECT_EQ(kAutoPingFields.frequency.filter, KeyFilter::Digits);
}

TEST(AutoPingPageRules, TheSelectorShowsNothingUntilARuleIsChosen)
{
    // The selector items are 1 to 16 as text. chosenAutoPing gives nothing for -1 or 16, so valid
    // positions run from 0 to 15.
    QStringList sixteen;
    for (int n = 1; n <= 16; ++n)
        sixteen.append(QString::number(n));
    EXPECT_EQ(autoPingSelectItems(), sixteen);
    EXPECT_EQ(chosenAutoPing(-1), std::nullopt);
    EXPECT_EQ(chosenAutoPing(16), std::nullopt);
    EXPECT_EQ(chosenAutoPing(4), 4);

    // Entry 5 of a new configuration, as the page shows it once chosen.
    const TConfigRecord rec = testUnit();
    const AutoPingPageFields& f = kAutoPingFields;
    EXPECT_EQ(f.address.show(rec, 4), QStringLiteral("192.168.0.5"));
    EXPECT_EQ(f.action.show(rec, 4), QStringLiteral("None"));
    EXPECT_EQ(f.frequency.show(rec, 4), QStringLiteral("2"));
    EXPECT_EQ(f.failCount.show(rec, 4), QStringLiteral("3"));
    EXPECT_EQ(f.applyTo.show(rec, 4), QString());
    EXPECT_EQ(f.applyTo.choicePosition(rec, 4), -1) << "no target: the list without a selection";
}

TEST(AutoPingPageRules, ActionsAndTargetsStoreTheirPosition)
{
    TConfigRecord rec = testUnit();
    const AutoPingPageFields& f = kAutoPingFields;
    EXPECT_EQ(f.action.choiceTexts(),
              (QStringList{"None", "On-Latch", "On-Follow", "Off-Latch", "Off-Follow", "Cycle", "Cycle Once"}));
    // An action stores its position in the list above, so Cycle Once, the seventh, stores 6.
    ASSERT_EQ(f.action.change(rec, 2, QStringLiteral("Cycle Once")), Check{});
    EXPECT_EQ(rec.autoPing[2].action, 6);

    // Three groups in use: the second "G - " item is 9.
    for (int g = 0; g < 3; ++g)
        ASSERT_FALSE(addGroup(rec).refusal);
    // The AutoPing page, targetList and the Timed Events page's applyTo field all give the same
    // list, so both pages store the same index for one target.
    const QStringList items = f.applyTo.choiceTexts(rec);
    EXPECT_EQ(items, targetList(rec).texts) << "the one target list of both pages";
    EXPECT_EQ(items, kEventFields.applyTo.choiceTexts(rec));
    ASSERT_EQ(items.size(), 11);
    EXPECT_EQ(items[9], QStringLiteral("G - NewGroup1"));
    ASSERT_EQ(f.applyTo.change(rec, 2, items[9]), Check{});
    EXPECT_EQ(int{rec.autoPing[2].applyTo}, 9);
    EXPECT_EQ(f.applyTo.choicePosition(rec, 2), 9);
    // Choosing the first outlet item stores 0.
    ASSERT_EQ(f.applyTo.change(rec, 2, QStringLiteral("1 - Outlet1")), Check{});
    EXPECT_EQ(int{rec.autoPing[2].applyTo}, 0);

    // 11 is one past the last index of the 11 items, so the stored value matches no item.
    rec.autoPing[2].applyTo = 11;
    EXPECT_EQ(f.applyTo.choicePosition(rec, 2), -1) << "past the list: no selection";
    EXPECT_EQ(f.applyTo.show(rec, 2), QString());

    ASSERT_EQ(f.address.change(rec, 2, QStringLiteral("10.0.0.1")), Check{});
    EXPECT_EQ(textOf(rec.autoPing[2].address), "10.0.0.1");
    // The address is stored while it is typed, as its storeWhen setting shows.
    EXPECT_EQ(f.address.storeWhen, StoreWhen::Changing);
}

} // namespace
} // namespace relvo
