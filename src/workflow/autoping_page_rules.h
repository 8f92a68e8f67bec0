#pragma once
// The rules of the AutoPing page: one FieldSpec per field of the sixteen rules, the rule selector, and the two
// numbers that are checked while they are typed and not stored when refused.

#include "workflow/page_rules.h"

#include <QStringList>

#include <optional>
#include <span>

namespace relvo {

// The autopingActionSelect list; the record keeps the position.
inline constexpr Choice kAutoPingActionChoices[] = {{"None", 0},      {"On-Latch", 1},   {"On-Follow", 2},
                                                    {"Off-Latch", 3}, {"Off-Follow", 4}, {"Cycle", 5},
                                                    {"Cycle Once", 6}};

// The AutoPing page (section "autoPing"); element is the rule slot 0..15, all always in use. The target is the
// "Apply To" list of the Timed Events page (targetList). Frequency and fail count have no check on leaving: their
// change checks the typed value at once (per keystroke or text change) and a refused value is not stored, so the
// field keeps the refused text while the record keeps the previous value; the focus never moves.
struct AutoPingPageFields {
    FieldSpec address;
    FieldSpec action;
    FieldSpec frequency; // 0..999: "Frequency must be between 0 and 999", beep
    FieldSpec failCount; // 1..99: "Fail Count must be between 1 and 99", beep
    FieldSpec applyTo;   // -1: no target, the list without a selection
};
extern const AutoPingPageFields kAutoPingFields;

// autopingSelect's items, "1" to "16". The page loads it without a selection and with empty fields; until a rule
// is chosen its fields store nothing (chosenAutoPing gives nothing).
QStringList autoPingSelectItems();
std::optional<int> chosenAutoPing(int position);

std::span<const FieldSpec* const> autoPingPageFields();

} // namespace relvo
