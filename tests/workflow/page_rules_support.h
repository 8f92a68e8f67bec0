#pragma once
// What the page-rule tests share: a user typing into a field and leaving it, whole-record comparison, and the
// units the tables run on.

#include "model/config_record.h"
#include "model/factory_defaults.h"
#include "workflow/page_rules.h"

#include <algorithm>
#include <ostream>

namespace relvo {

inline constexpr int kTwoInletModem20A = 7; // zBX-2R20-M: 20 A, two inlets, modem
inline constexpr int kOneInletPlain15A = 0; // KM-PR15: 15 A, one inlet, no modem
inline constexpr LocalClock kTestClock{2025, 1, 2, 3, 4};

inline TConfigRecord testUnit(int key = kTwoInletModem20A)
{
    return newConfiguration(key, kTestClock);
}

// A user typing text into the field and leaving it: what the change refuses, else what the check on leaving does.
inline Check typeAndLeave(const FieldSpec& field, TConfigRecord& rec, const QString& text, int element = 0)
{
    if (Check refused = field.change(rec, element, text))
        return refused;
    return field.leave(rec, element, text);
}

inline bool sameRecord(const TConfigRecord& a, const TConfigRecord& b)
{
    return std::ranges::equal(recordBytes(a), recordBytes(b));
}

// The refusal of a range check: a beep, the message, the focus back.
inline Refusal beepStay(const QString& message)
{
    return Refusal{message, true, true};
}

// Test output names a refusal by what it says.
inline void PrintTo(const Refusal& r, std::ostream* out)
{
    *out << '"' << r.message.toStdString() << '"' << (r.beep ? " beep" : "") << (r.keepFocus ? " focus-back" : "")
         << (r.kind == MessageKind::Information ? " information" : "");
}

} // namespace relvo
