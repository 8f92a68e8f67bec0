/*
 * Defines the AutoPing page's field rules as one kAutoPingFields value. Each FieldSpec ties a
 * control to lambdas that show, store and check one value of r.autoPing[i], i being the rule slot.
 * Frequency and fail count store through storeWhileTyping, so a refused number never reaches the
 * record, and their storedFn checks an already stored value against the same range. The target
 * field takes its entries and positions from targetList, and autoPingPageFields hands the five
 * specs out in member order.
 */
#include "workflow/autoping_page_rules.h"

#include "storage/field_text.h"
#include "workflow/time_page_rules.h"

namespace relvo {

namespace {

const QString kFrequencyText = QStringLiteral("Frequency must be between 0 and 999");
const QString kFailCountText = QStringLiteral("Fail Count must be between 1 and 99");
// %1 is the stored position and %2 the last valid one, the list size minus one.
const QString kTargetText = QStringLiteral("%1 is not a position of the list (-1 for none, or 0 to %2)");

constexpr int kMaxFrequency = 999;
constexpr int kMinFailCount = 1;
constexpr int kMaxFailCount = 99;
// The fail count takes two digits (1 to 99); the frequency three, since its range goes to 999.
constexpr int kFailCountLength = 2;
constexpr int kFrequencyLength = 3;

// Checked while typing: an empty text stores nothing, a text that is no number gives the conversion message, a
// value outside low..high beeps and shows message (the focus stays where it is); in each case nothing is stored.
template <typename Store>
Check storeWhileTyping(const QString& text, int low, int high, const QString& message, Store store)
{
    // convertInteger reports a text that is no number through refusal and an empty text as no
    // value; either way nothing is stored. For example, fail count "0" converts to 0, which is
    // below kMinFailCount, so the refusal is returned and the record keeps its earlier count.
    const Converted<std::int32_t> c = convertInteger(text);
    if (c.refusal)
        return c.refusal;
    if (!c.value)
        return {};
    if (*c.value < low || *c.value > high)
        return Refusal{message, true, false};
    // Only a value inside low..high reaches store, which lets the callers narrow it without loss.
    store(*c.value);
    return {};
}

// A stored value that typing could not give is named with the range message.
Check storedInRange(std::int64_t value, int low, int high, const QString& message)
{
    // value is 64-bit, so the int16 frequency and the uint8 fail count both compare here
    // unchanged; a stored fail count of 0 is refused, while a frequency of 0 passes.
    if (value < low || value > high)
        return storedRangeRefusal(message, value);
    return {};
}

} // namespace

const AutoPingPageFields kAutoPingFields{
    .address = {
        .section = "autoPing",
        .name = "address",
        .control = "autopingIPAddress",
        .kind = FieldKind::Text,
        .maxLength = kAddressLength,
        .showFn = [](const TConfigRecord& r, int i) { return fieldText(r.autoPing[i].address); },
        .changeFn = [](TConfigRecord& r, int i, const QString& t) { return storeAddress(r.autoPing[i].address, t); },
        .leaveFn = [](const TConfigRecord&, int, const QString& t) { return addressCheck(t); }},
    .action = {.section = "autoPing",
               .name = "action",
               .control = "autopingActionSelect",
               .kind = FieldKind::Choice,
               .choices = kAutoPingActionChoices,
               .showFn = [](const TConfigRecord& r,
                            int i) { return choiceText(kAutoPingActionChoices, r.autoPing[i].action); },
               .changeFn =
                   [](TConfigRecord& r, int i, const QString& t) {
                       // storeChoice gets the choice table and the typed text; the callback writes
                       // the value it passes into the rule's action byte.
                       return storeChoice(kAutoPingActionChoices, t,
                                          [&r, i](std::int64_t v) { r.autoPing[i].action = atWidth<std::uint8_t>(v); });
                   }},
    .frequency = {
        .section = "autoPing",
        .name = "frequency",
        .control = "autopingFrequency",
        .kind = FieldKind::Number,
        .maxLength = kFrequencyLength,
        .filter = KeyFilter::Digits,
        .showFn = [](const TConfigRecord& r, int i) { return decimalText(r.autoPing[i].frequency); },
        .changeFn =
            [](TConfigRecord& r, int i, const QString& t) {
                return storeWhileTyping(t, 0, kMaxFrequency, kFrequencyText, [&r, i](std::int32_t v) {
                    // The range 0..999 has already been checked, so the value fits the int16
                    // field.
                    r.autoPing[i].frequency = static_cast<std::int16_t>(v);
                });
            },
        .storedFn = [](const TConfigRecord& r,
                       int i) { return storedInRange(r.autoPing[i].frequency, 0, kMaxFrequency, kFrequencyText); }},
    .failCount = {.section = "autoPing",
                  .name = "failCount",
                  .control = "autopingFailCount",
                  .kind = FieldKind::Number,
                  .maxLength = kFailCountLength,
                  .filter = KeyFilter::Digits,
                  .showFn = [](const TConfigRecord& r, int i) { return decimalText(r.autoPing[i].failCount); },
                  .changeFn =
                      [](TConfigRecord& r, int i, const QString& t) {
                          // The lower end is 1 here, unlike frequency, so typing 0 beeps and
                          // stores nothing.
                          return storeWhileTyping(
                              t, kMinFailCount, kMaxFailCount, kFailCountText,
                              [&r, i](std::int32_t v) { r.autoPing[i].failCount = static_cast<std::uint8_t>(v); });
                      },
                  .storedFn =
                      [](const TConfigRecord& r, int i) {
                          return storedInRange(r.autoPing[i].failCount, kMinFailCount, kMaxFailCount, kFailCountText);
                      }},
    .applyTo = {
        .section = "autoPing",
        .name = "applyTo",
        .control = "autopingControl",
        .kind = FieldKind::Choice,
        .showFn = [](const TConfigRecord& r, int i) { return targetText(r, r.autoPing[i].applyTo); },
        .changeFn =
            [](TConfigRecord& r, int i, const QString& t) {
                // convertTarget turns the chosen text into a list position; the record changes
                // only when a value comes back, and its refusal, empty or not, is what the field
                // answers.
                const Converted<int> c = convertTarget(r, t);
                if (c.value)
                    r.autoPing[i].applyTo = static_cast<std::int16_t>(*c.value);
                return c.refusal;
            },
        .itemsFn = [](const TConfigRecord& r) { return targetList(r).texts; },
        .positionFn = [](const TConfigRecord& r, int i) { return targetList(r).positionOf(r.autoPing[i].applyTo); },
        // -1 is "no target", the list without a selection.
        .storedFn = [](const TConfigRecord& r, int i) -> Check {
            const int stored = r.autoPing[i].applyTo;
            const auto count = targetList(r).texts.size();
            // count is the target list size: with 10 targets the valid values are -1 and 0 to 9,
            // and a stored 12 reads "12 is not a position of the list (-1 for none, or 0 to 9)".
            if (stored == kNoTarget || (stored >= 0 && stored < count))
                return {};
            return Refusal{kTargetText.arg(stored).arg(count - 1)};
        }},
};

QStringList autoPingSelectItems()
{
    QStringList items;
    // Slots are counted from 0 but the list shows them from 1, so item "1" is slot 0.
    for (int rule = 1; rule <= kAutoPingEntries; ++rule)
        items.append(decimalText(rule));
    return items;
}

std::optional<int> chosenAutoPing(int position)
{
    return chosenElement(position, kAutoPingEntries);
}

std::span<const FieldSpec* const> autoPingPageFields()
{
    // The array is static so the returned span still points at live storage after the call.
    static const FieldSpec* const fields[] = {&kAutoPingFields.address, &kAutoPingFields.action,
                                              &kAutoPingFields.frequency, &kAutoPingFields.failCount,
                                              &kAutoPingFields.applyTo};
    return fields;
}

} // namespace relvo
