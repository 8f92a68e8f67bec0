/*
 * Implements the widget-free rules the setting pages and relvoctl share: number conversion, key
 * filters, choice lookup, address checks and a registry that turns a JSON-view path into a
 * FieldSpec and an element. setField resolves the path through fieldRule and kPageSections, gates
 * on editable, in use, shown, enabled, length and key filter, then runs the field's change, its
 * leave check and storedCheck on a copy. It writes the copy back only when all three accept.
 * checkRecord walks every section, element and field in table order, runs the same leave and
 * stored checks, and files each refusal with its path and upload section. Stored list and flag
 * numbers come from the record's JSON view, because show() gives only the control's text.
 */
#include "workflow/page_rules.h"

#include "components/ipedit/ip_addr_utils.h"
#include "model/config_sections.h"
#include "storage/config_json.h"
#include "workflow/autoping_page_rules.h"
#include "workflow/device_page_rules.h"
#include "workflow/network_page_rules.h"
#include "workflow/time_page_rules.h"
#include "workflow/users_page_rules.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace relvo {

namespace {

// Message templates; each %N is filled by successive QString::arg calls, so the order of the arg
// calls at each use decides which value lands where.
const QString kIntegerConversionText = QStringLiteral("'%1' is not a valid integer value");
const QString kFloatConversionText = QStringLiteral("'%1' is not a valid floating point value");
const QString kRequiresValueText = QStringLiteral("%1 requires a value");
const QString kNotAChoiceText = QStringLiteral("'%1' is not one of %2");
// relvoctl's own refusals: the window cannot reach these cases.
const QString kNoSuchFieldText = QStringLiteral("%1 is not a setting of the pages");
const QString kReadOnlyText = QStringLiteral("%1 is shown but cannot be changed");
const QString kNotInUseText = QStringLiteral("%1 is not in use");
const QString kNotShownText = QStringLiteral("%1 is not used on this unit");
const QString kGreyedText = QStringLiteral("%1 cannot be changed while %2 is %3");
const QString kTooLongText = QStringLiteral("%1 takes at most %2 characters");
const QString kFilterText = QStringLiteral("%1 takes only %2");
// The two key-filter names used by both the set-time filter refusal and the stored-text check;
// only the Digits and Float filters ever reach them.
const QString kDigitsName = QStringLiteral("digits");
const QString kFloatCharsName = QStringLiteral("digits and '.'");
const QString kNotWholeNumberText = QStringLiteral("'%1' is not a whole number");
const QString kNotNumberText = QStringLiteral("'%1' is not a number");
// What the address fields say about a text that is no address: the text, then what an address is made of.
const QString kNotAnAddressText = QStringLiteral("%1 is not an IP address (%2)");
const QString kAddressCharsText = QStringLiteral("digits and dots only");
const QString kAddressPiecesText = QStringLiteral("four numbers separated by dots");
const QString kAddressRangeText = QStringLiteral("each of the four numbers 0-255");
const QString kAddressZeroText = QStringLiteral("no leading zeros");
// What checkRecord says about a stored value that the page could not show or a user could not give.
const QString kNotAListValueText = QStringLiteral("%1 is not a value of the list: %2");
const QString kNotAPositionText = QStringLiteral("%1 is not a position of the list (0 to %2)");
const QString kEmptyListText = QStringLiteral("%1 is not a position of the list, which is empty");
const QString kNotAFlagText = QStringLiteral("%1 is not a check box value (0 or 1)");
const QString kControlCharText = QStringLiteral("%1 holds a control character");
const QString kNotTextText = QStringLiteral("%1 holds bytes that are no text");
const QString kLongerText = QStringLiteral("%1 is longer than the %2 characters the field takes");
const QString kKeysText = QStringLiteral("%1 holds characters the field does not take (%2 only)");
const QString kStoredRangeText = QStringLiteral("%1, not %2");
const QString kSlotCountText = QStringLiteral("%1 is more than the %2 %3 slots");

bool isAsciiDigit(QChar c)
{
    // Only the ASCII digits, whose code minus u'0' is exactly the digit value that convertInteger
    // accumulates.
    return c >= u'0' && c <= u'9';
}

// Counts the digits from at; at moves past them.
qsizetype skipDigits(QStringView s, qsizetype& at)
{
    const qsizetype from = at;
    while (at < s.size() && isAsciiDigit(s[at]))
        ++at;
    return at - from;
}

bool isSign(QStringView s, qsizetype at)
{
    // Bounds-checked, so callers may probe one past the end without a separate size test.
    return at < s.size() && (s[at] == u'+' || s[at] == u'-');
}

// [sign] digits [. digits] [e [sign] digits], with at least one digit before the exponent.
bool isFloatText(QStringView s)
{
    // Trace "-1.5e3": the sign moves at to 1, one digit, '.', one more digit (digits 2), then 'e',
    // no sign, one exponent digit, and at equals the size, so it is accepted. "." has no digits
    // and "1e" has no exponent digits, so both are refused.
    qsizetype at = isSign(s, 0) ? 1 : 0;
    qsizetype digits = skipDigits(s, at);
    if (at < s.size() && s[at] == u'.') {
        ++at;
        digits += skipDigits(s, at);
    }
    if (digits == 0)
        return false;
    if (at < s.size() && (s[at] == u'e' || s[at] == u'E')) {
        ++at;
        if (isSign(s, at))
            ++at;
        if (skipDigits(s, at) == 0)
            return false;
    }
    // Anything left after the grammar, such as "1.5x" or an inner blank, fails here.
    return at == s.size();
}

// A section or a repeated part of one, as paths name it, with the fields the pages edit in it.
struct PageSection {
    std::string_view prefix;                          // the path before the field name, without the index
    int elements;                                     // 1: the path takes no index
    std::span<const FieldSpec* const> (*fields)();    // in page order
    bool (*inUse)(const TConfigRecord&, int element); // none: every element is
};

// The order of this table is the order in which fieldPaths and checkRecord walk sections. Entries
// with a null inUse treat every element below elements as in use.
const PageSection kPageSections[] = {
    {"device", 1, devicePageFields, nullptr},
    {"outlets", kOutletCount, outletsPageFields, nullptr},
    {"users", kUserSlots, usersPageFields, [](const TConfigRecord& r, int i) { return i < usersInUse(r); }},
    {"groups", kGroupSlots, groupsPageFields, [](const TConfigRecord& r, int i) { return i < groupsInUse(r); }},
    {"ip", 1, ipPageFields, nullptr},
    {"web", 1, webPageFields, nullptr},
    {"telnet", 1, telnetPageFields, nullptr},
    {"snmp", 1, snmpPageFields, nullptr},
    {"snmp.managers", kSnmpManagers, snmpManagerFields, nullptr},
    {"email", 1, emailPageFields, nullptr},
    {"time", 1, timePageFields, nullptr},
    {"syslog", 1, syslogPageFields, nullptr},
    {"events", kTimedEvents, timedEventsPageFields, eventInUse},
    {"autoPing", kAutoPingEntries, autoPingPageFields, nullptr},
};

const PageSection* pageSection(std::string_view prefix)
{
    // Linear search with exact, case-sensitive prefixes; "snmp.managers" is its own entry,
    // distinct from "snmp". Unknown prefixes give nullptr, which every caller tests.
    for (const PageSection& s : kPageSections)
        if (s.prefix == prefix)
            return &s;
    return nullptr;
}

QString latin1(std::string_view text)
{
    // Uses the view's size rather than a terminator, so a string_view need not be null-terminated.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

bool sameName(QStringView a, std::string_view b)
{
    // Exact and case-sensitive; choiceValue adds its own case-insensitive pass when it needs one.
    return a == QLatin1String(b.data(), static_cast<qsizetype>(b.size()));
}

} // namespace

Converted<std::int32_t> convertInteger(const QString& text)
{
    // An empty text is neither value nor refusal, so the stored value stays. A text of blanks is
    // not empty: it trims to nothing, has no digits and is refused.
    if (text.isEmpty())
        return {};
    const QString t = text.trimmed();
    qsizetype at = isSign(t, 0) ? 1 : 0;
    const bool negative = at == 1 && t[0] == u'-';
    // Accumulates in 64 bits and stops once past 2147483648, so a long digit string cannot
    // overflow. The loop then ends before the last character, and at != t.size() refuses the text.
    std::int64_t value = 0;
    for (; at < t.size() && isAsciiDigit(t[at]); ++at) {
        value = value * 10 + (t[at].unicode() - u'0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            break;
    }
    // A lone sign counts no digits: "+" and "-" are refused.
    const bool digits = at > (isSign(t, 0) ? 1 : 0);
    // Trace: "-2147483648" reaches exactly 2147483648, does not break, negates to the int32
    // minimum and is accepted; "2147483648" stays positive, exceeds the maximum and is refused.
    if (negative)
        value = -value;
    if (!digits || at != t.size() || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return {{}, integerConversionRefusal(text)};
    return {static_cast<std::int32_t>(value), {}};
}

Converted<float> convertFloat(const QString& text)
{
    if (text.isEmpty())
        return {};
    const QString t = text.trimmed();
    bool ok = isFloatText(t);
    const double value = ok ? t.toLatin1().toDouble(&ok) : 0.0;
    // Finite doubles beyond the float range, such as "1e39", are refused here rather than becoming
    // infinity in the cast below.
    if (!ok || !std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
        return {{}, floatConversionRefusal(text)};
    return {static_cast<float>(value), {}};
}

Refusal integerConversionRefusal(const QString& text)
{
    return Refusal{kIntegerConversionText.arg(text)};
}

Refusal floatConversionRefusal(const QString& text)
{
    return Refusal{kFloatConversionText.arg(text)};
}

Check requireValue(const QString& label, const QString& text)
{
    if (!text.isEmpty())
        return {};
    // No beep, focus kept on the field: the user must fill it before leaving.
    return Refusal{kRequiresValueText.arg(label), false, true};
}

Refusal beepAndStay(const QString& message)
{
    return Refusal{message, true, true};
}

Check textInRange(const QString& text, int low, int high, const Refusal& refusal)
{
    // Unlike convertInteger, an empty text is refused here with the caller's range refusal.
    // Example: textInRange("0", 1, 99, r) gives r, and "abc" gives the conversion's own message.
    if (text.isEmpty())
        return refusal;
    const Converted<std::int32_t> c = convertInteger(text);
    if (c.refusal)
        return c.refusal;
    if (*c.value < low || *c.value > high)
        return refusal;
    return {};
}

QString decimalText(std::int64_t value)
{
    return QString::number(value);
}

QString currentText(float amperes)
{
    return QString::asprintf("%3.1f", static_cast<double>(amperes));
}

QString voltageText(float volts)
{
    return QString::asprintf("%3.0f", static_cast<double>(volts));
}

bool keyAccepted(KeyFilter filter, QChar key)
{
    switch (filter) {
    case KeyFilter::None:
        return true;
    case KeyFilter::Digits:
        return isAsciiDigit(key) || key == kBackspace;
    case KeyFilter::Float:
        return isAsciiDigit(key) || key == u'.' || key == kBackspace;
    }
    // Reached only for a value outside the enumerators, which is then refused.
    return false;
}

bool textAccepted(KeyFilter filter, const QString& text)
{
    for (const QChar c : text)
        if (!keyAccepted(filter, c) || (filter != KeyFilter::None && c == kBackspace))
            return false;
    return true;
}

bool insertionAccepted(KeyFilter filter, int maxLength, qsizetype keptLength, const QString& inserted)
{
    if (!textAccepted(filter, inserted))
        return false;
    // maxLength 0 or below means no limit. Example: limit 15, 13 characters kept, "123" inserted
    // gives 16, so the paste is refused.
    return maxLength <= 0 || keptLength + inserted.size() <= maxLength;
}

std::optional<std::int64_t> choiceValue(std::span<const Choice> choices, const QString& text)
{
    // Three passes in falling precedence: exact text, then text ignoring case, then the decimal
    // value. An exact text match therefore wins over a choice whose value merely equals the number
    // typed.
    for (const Choice& c : choices)
        if (sameName(text, c.text))
            return c.value;
    for (const Choice& c : choices)
        if (text.compare(latin1(c.text), Qt::CaseInsensitive) == 0)
            return c.value;
    // Converted once; when the text is no integer n.value is absent, so the last loop matches
    // nothing and nothing is returned.
    const Converted<std::int32_t> n = convertInteger(text);
    for (const Choice& c : choices)
        if (n.value && *n.value == c.value)
            return c.value;
    return {};
}

Refusal notAChoiceRefusal(std::span<const Choice> choices, const QString& text)
{
    QStringList texts;
    for (const Choice& c : choices)
        texts.append(latin1(c.text));
    return notAChoiceRefusal(texts, text);
}

Refusal notAChoiceRefusal(const QStringList& items, const QString& text)
{
    return Refusal{kNotAChoiceText.arg(text, items.join(QStringLiteral(", ")))};
}

QString choiceText(std::span<const Choice> choices, std::int64_t value)
{
    // First choice holding the value wins; an empty text leaves the list without a selection.
    for (const Choice& c : choices)
        if (c.value == value)
            return latin1(c.text);
    return {};
}

QString addressProblem(const QString& text)
{
    if (text.isEmpty())
        return {};
    // ValidateIPString reports by throwing; both exception types it is caught for turn into their
    // message text. Any other exception passes on to the caller.
    try {
        ValidateIPString(text.toStdString());
    } catch (const IpAddressAssertion& e) {
        return QString::fromStdString(e.message());
    } catch (const IpAddressError& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

namespace {

// What is wrong with a text that the address check refuses, in the words of an administrator.
QString addressFault(const QString& text)
{
    for (const QChar c : text)
        if (!isAsciiDigit(c) && c != u'.')
            return kAddressCharsText;
    const QStringList pieces = text.split(u'.');
    if (pieces.size() != 4 || std::ranges::any_of(pieces, [](const QString& p) { return p.isEmpty() || p.size() > 3; }))
        return kAddressPiecesText;
    if (std::ranges::any_of(pieces, [](const QString& p) { return p.toInt() > 255; }))
        return kAddressRangeText;
    if (std::ranges::any_of(pieces, [](const QString& p) { return p.size() > 1 && p.front() == u'0'; }))
        return kAddressZeroText;
    // Reached when the validator refused the text but none of the tests above fired; both rules
    // are then named together.
    return kAddressPiecesText + QStringLiteral(", ") + kAddressRangeText;
}

// Control characters (C0, DEL and C1) and the mark of bytes that were no UTF-8 never show as text.
bool isPrintable(QChar c)
{
    return c.category() != QChar::Other_Control && c != QChar::ReplacementCharacter;
}

// A value as a message names it: as it is when every character prints, else quoted with the others escaped.
QString namedValue(const QString& text)
{
    // An empty text goes through quotedText, so the message shows a pair of quotes rather than
    // nothing.
    return std::ranges::all_of(text, isPrintable) && !text.isEmpty() ? text : quotedText(text);
}

} // namespace

Check addressCheck(const QString& text)
{
    if (!addressProblem(text).isEmpty())
        return Refusal{kNotAnAddressText.arg(namedValue(text), addressFault(text))};
    return {};
}

QString quotedText(const QString& text)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (isPrintable(c))
            quoted += c;
        else if (c == QChar::ReplacementCharacter)
            quoted += u'?'; // the bytes it stands for are gone; the message says what they were not
        else
            quoted += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
    return quoted + u'"';
}

Refusal notAListValueRefusal(std::span<const Choice> choices, std::int64_t value)
{
    QStringList values;
    for (const Choice& c : choices) {
        const QString text = latin1(c.text);
        // A choice whose text is its own decimal value is listed bare; others as "text = value",
        // as in "Last = 1".
        values.append(text == decimalText(c.value) ? text : QStringLiteral("%1 = %2").arg(text).arg(c.value));
    }
    return Refusal{kNotAListValueText.arg(value).arg(values.join(QStringLiteral(", ")))};
}

Refusal storedRangeRefusal(const QString& message, std::int64_t value)
{
    return Refusal{kStoredRangeText.arg(message).arg(value)};
}

Check FieldSpec::change(TConfigRecord& rec, int element, const QString& text) const
{
    // The message names the field's record name, not the full path; setField refuses read-only
    // paths earlier with its own wording.
    if (!changeFn)
        return Refusal{kReadOnlyText.arg(latin1(name))};
    return changeFn(rec, element, text);
}

Check FieldSpec::leave(const TConfigRecord& rec, int element, const QString& text) const
{
    // A field without a leave check accepts every text on leaving.
    return leaveFn ? leaveFn(rec, element, text) : Check{};
}

QStringList FieldSpec::choiceTexts() const
{
    QStringList texts;
    for (const Choice& c : choices)
        texts.append(latin1(c.text));
    return texts;
}

QStringList FieldSpec::choiceTexts(const TConfigRecord& rec) const
{
    // Record-built target lists come from itemsFn; fixed lists from choices.
    return itemsFn ? itemsFn(rec) : choiceTexts();
}

int FieldSpec::choicePosition(const TConfigRecord& rec, int element) const
{
    if (positionFn)
        return positionFn(rec, element);
    // Without positionFn the shown text is matched exactly against the choice texts; a value that
    // no choice holds shows an empty text, finds no match and gives -1.
    const QString shown = show(rec, element);
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (sameName(shown, choices[i].text))
            return static_cast<int>(i);
    return -1;
}

std::optional<int> chosenElement(int position, int count)
{
    if (position < 0 || position >= count)
        return {};
    return position;
}

int SelectorItems::positionOf(int slot) const
{
    // Only Name entries match, so the separator and the Add and Delete entries never stand for a
    // slot; the first match wins.
    for (int p = 0; p < entries.size(); ++p)
        if (entries[p].kind == EntryKind::Name && entries[p].slot == slot)
            return p;
    return -1;
}

SelectorItems selectorItems(const QList<SlotName>& names, const QString& separator, const QString& add, bool offerAdd,
                            const QString& remove, bool offerDelete)
{
    // Texts and entries are appended in step, so texts[p] is always the item whose meaning is
    // entries[p]. Example: two names with offerAdd only give the names at 0 and 1, the separator
    // at 2 and Add at 3.
    SelectorItems items;
    for (const SlotName& n : names) {
        items.texts.append(n.name);
        items.entries.append({EntryKind::Name, n.slot});
    }
    items.texts.append(separator);
    items.entries.append({EntryKind::Separator});
    if (offerAdd) {
        items.texts.append(add);
        items.entries.append({EntryKind::Add});
    }
    if (offerDelete) {
        items.texts.append(remove);
        items.entries.append({EntryKind::Delete});
    }
    return items;
}

std::optional<FieldRef> fieldRule(QStringView path)
{
    // Split at the last dot, so a prefix that holds dots itself ("snmp.managers[0].x") stays
    // whole.
    const qsizetype dot = path.lastIndexOf(u'.');
    // Refuses a path without a dot (-1) and one with an empty prefix (".name").
    if (dot <= 0)
        return {};
    QStringView head = path.first(dot);
    const QStringView name = path.sliced(dot + 1);
    int element = 0;
    const bool indexed = head.endsWith(u']');
    if (indexed) {
        const qsizetype open = head.lastIndexOf(u'[');
        // Trace "outlets[2].name": head "outlets[2]", '[' at 7, the digits slice starts at 8 with
        // length 10 - 7 - 2 = 1, giving "2", so element is 2 and head becomes "outlets".
        const QStringView digits = head.sliced(open + 1, head.size() - open - 2);
        qsizetype at = 0;
        // One to three ASCII digits and nothing else; a leading zero passes, so "outlets[02].name"
        // names element 2.
        if (open <= 0 || digits.isEmpty() || digits.size() > 3 || skipDigits(digits, at) != digits.size())
            return {};
        element = digits.toInt();
        head = head.first(open);
    }
    const QByteArray prefix = head.toLatin1();
    const PageSection* section =
        pageSection(std::string_view(prefix.constData(), static_cast<std::size_t>(prefix.size())));
    // An index must appear exactly when the section repeats and stay below its count:
    // "device[0].cycleTime" and "outlets.name" both give nothing.
    if (!section || indexed != (section->elements > 1) || element >= section->elements)
        return {};
    // The name is matched exactly, only among this section's page fields.
    for (const FieldSpec* spec : section->fields())
        if (sameName(name, spec->name))
            return FieldRef{spec, element};
    return {};
}

QString fieldPath(const FieldSpec& spec, int element)
{
    const PageSection* section = pageSection(spec.section);
    // The inverse of fieldRule: an index only for repeated sections, and none for a section absent
    // from the table.
    const QString index = section && section->elements > 1 ? QStringLiteral("[%1]").arg(element) : QString();
    return latin1(spec.section) + index + u'.' + latin1(spec.name);
}

QStringList fieldPaths()
{
    QStringList paths;
    for (const PageSection& s : kPageSections)
        for (int element = 0; element < s.elements; ++element)
            for (const FieldSpec* spec : s.fields())
                paths.append(fieldPath(*spec, element));
    return paths;
}

// An unknown section or an element outside 0..elements-1 is not in use; within range, the
// section's inUse callback decides when it has one.
bool elementInUse(const TConfigRecord& rec, std::string_view section, int element)
{
    const PageSection* s = pageSection(section);
    return s && element >= 0 && element < s->elements && (!s->inUse || s->inUse(rec, element));
}

std::optional<QString> getField(const TConfigRecord& rec, QStringView path)
{
    const std::optional<FieldRef> ref = fieldRule(path);
    if (!ref)
        return {};
    return ref->spec->show(rec, ref->element);
}

namespace {

// The stored value's check for the kinds that say what a control can show (lists, check boxes, texts), with the
// record's JSON view at hand for the stored numbers.
Check kindCheck(const FieldSpec& spec, const TConfigRecord& rec, int element, const QJsonObject& view)
{
    // Reads the stored number by path from the JSON view. A path missing from the view or a
    // non-number gives no value, which the Flag and Choice cases accept; doubles are truncated
    // toward zero.
    const auto stored = [&]() -> std::optional<std::int64_t> {
        const std::optional<QJsonValue> v = jsonViewValue(view, fieldPath(spec, element));
        if (!v || !v->isDouble())
            return {};
        return static_cast<std::int64_t>(v->toDouble());
    };
    switch (spec.kind) {
    case FieldKind::Flag:
        // Example: a stored 2 in a check box is refused; 0, 1 and a missing value pass.
        if (const auto v = stored(); v && *v != 0 && *v != 1)
            return Refusal{kNotAFlagText.arg(*v)};
        return {};
    case FieldKind::Choice: {
        const auto v = stored();
        if (!v)
            return {};
        if (spec.itemsFn) {
            const auto count = spec.itemsFn(rec).size();
            // For a record-built list the stored value is a position: with three items 0..2 pass
            // and the message names 0 to 2, while an empty list gets its own wording.
            if (*v >= 0 && *v < count)
                return {};
            return Refusal{count == 0 ? kEmptyListText.arg(*v) : kNotAPositionText.arg(*v).arg(count - 1)};
        }
        if (std::ranges::any_of(spec.choices, [&](const Choice& c) { return c.value == *v; }))
            return {};
        return notAListValueRefusal(spec.choices, *v);
    }
    case FieldKind::Text: {
        // Text fields are checked on the shown text, not on the JSON view, so the view may be
        // empty for them.
        const QString text = spec.show(rec, element);
        if (text.contains(QChar::ReplacementCharacter))
            return Refusal{kNotTextText.arg(quotedText(text))};
        if (!std::ranges::all_of(text, isPrintable))
            return Refusal{kControlCharText.arg(quotedText(text))};
        if (spec.maxLength > 0 && text.size() > spec.maxLength)
            return Refusal{kLongerText.arg(quotedText(text)).arg(spec.maxLength)};
        // KeyFilter::None accepts every character, so only Digits and Float fields reach this
        // refusal, which is why the name picks between just those two.
        if (!textAccepted(spec.filter, text))
            return Refusal{
                kKeysText.arg(quotedText(text), spec.filter == KeyFilter::Digits ? kDigitsName : kFloatCharsName)};
        return {};
    }
    case FieldKind::Number:
    case FieldKind::Mask:
        return {};
    }
    return {};
}

Check storedCheckIn(const FieldSpec& spec, const TConfigRecord& rec, int element, const QJsonObject& view)
{
    // storedFn replaces the kind check whole; the view is passed in so checkRecord builds it once
    // for the record instead of once per field.
    return spec.storedFn ? spec.storedFn(rec, element) : kindCheck(spec, rec, element, view);
}

// A number that the control's length or key rule refuses: what the user needs is the kind of value the field
// takes or its range, which the change and the checks after it give. Nothing when they take the value (the
// length or key rule's own message is then the right one).
Check numberRefusal(const FieldSpec& spec, const TConfigRecord& rec, int element, const QString& text)
{
    // A text that is no number at all gets the plain number message first.
    if (spec.filter == KeyFilter::Digits && convertInteger(text).refusal)
        return Refusal{kNotWholeNumberText.arg(text)};
    if (spec.filter == KeyFilter::Float && convertFloat(text).refusal)
        return Refusal{kNotNumberText.arg(text)};
    // Otherwise the change, leave and stored checks run on a scratch copy, and their range or kind
    // refusal stands in for the length or filter message. Example: "-5" in a Digits field
    // converts, and a range check may say why it is refused; when all three accept, nothing is
    // returned and setField gives the filter text.
    TConfigRecord scratch = rec;
    if (Check refused = spec.change(scratch, element, text))
        return refused;
    if (Check refused = spec.leave(scratch, element, text))
        return refused;
    return storedCheckIn(spec, scratch, element, configToJson(scratch));
}

// The section an upload of the field sends: the section key its path starts with.
int sectionOf(std::string_view prefix)
{
    // Only the key before the first dot counts: "snmp.managers" uploads with "snmp". An unknown
    // key gives 0.
    const std::string_view key = prefix.substr(0, prefix.find('.'));
    const SectionInfo* section = sectionByName(key);
    return section ? section->number : 0;
}

} // namespace

Check storedCheck(const FieldSpec& spec, const TConfigRecord& rec, int element)
{
    if (spec.storedFn)
        return spec.storedFn(rec, element);
    // Only Flag and Choice read stored numbers from the JSON view, so the view is built only for
    // them and the other kinds get an empty one.
    if (spec.kind != FieldKind::Flag && spec.kind != FieldKind::Choice)
        return kindCheck(spec, rec, element, {});
    return kindCheck(spec, rec, element, configToJson(rec));
}

Check setField(TConfigRecord& rec, QStringView path, const QString& text)
{
    // Messages name the path as given, index included.
    const QString named = path.toString();
    const std::optional<FieldRef> ref = fieldRule(path);
    if (!ref)
        return Refusal{kNoSuchFieldText.arg(named)};
    const FieldSpec& spec = *ref->spec;
    if (!spec.editable())
        return Refusal{kReadOnlyText.arg(named)};
    if (!elementInUse(rec, spec.section, ref->element))
        return notInUseRefusal(named);
    if (!spec.shown(rec))
        return Refusal{kNotShownText.arg(named)};
    if (!spec.enabled(rec)) {
        const QString by = latin1(spec.greyedBy);
        // The greying setting's current text is fetched through its own path; a greyedBy that
        // names no field shows as an empty value.
        return Refusal{kGreyedText.arg(named, by, getField(rec, by).value_or(QString()))};
    }
    const bool tooLong = spec.maxLength > 0 && text.size() > spec.maxLength;
    const bool dropped = !textAccepted(spec.filter, text);
    // For number fields a length or filter breach first gets the chance of a more useful
    // conversion or range message from numberRefusal.
    if ((tooLong || dropped) && spec.kind == FieldKind::Number)
        if (Check refused = numberRefusal(spec, rec, ref->element, text))
            return refused;
    if (tooLong)
        return Refusal{kTooLongText.arg(named).arg(spec.maxLength)};
    if (dropped)
        return Refusal{kFilterText.arg(named, spec.filter == KeyFilter::Digits ? kDigitsName : kFloatCharsName)};
    // All work goes on a copy; rec is replaced only after change, leave and storedCheck each
    // accept, so any refusal leaves the record untouched.
    TConfigRecord changed = rec;
    if (Check refused = spec.change(changed, ref->element, text))
        return refused;
    if (Check refused = spec.leave(changed, ref->element, text))
        return refused;
    if (Check refused = storedCheck(spec, changed, ref->element))
        return refused;
    rec = changed;
    return {};
}

Refusal notInUseRefusal(const QString& path)
{
    return Refusal{kNotInUseText.arg(path)};
}

QList<FieldProblem> checkRecord(const TConfigRecord& rec)
{
    // The view is built once and shared by every stored check and by add, which records the value
    // the view holds at the path (null when it has none).
    const QJsonObject view = configToJson(rec);
    QList<FieldProblem> problems;
    const auto add = [&](const QString& path, const Refusal& refusal, int section) {
        problems.append({path, refusal, section, jsonViewValue(view, path).value_or(QJsonValue())});
    };
    // The slots in use are the first userCount (groupCount) ones: a count beyond the slots is no count the pages
    // could have made.
    if (rec.version.userCount > kUserSlots)
        add(QStringLiteral("version.userCount"),
            Refusal{kSlotCountText.arg(rec.version.userCount).arg(kUserSlots).arg(QStringLiteral("user"))},
            sectionOf("users"));
    if (rec.version.groupCount > kGroupSlots)
        add(QStringLiteral("version.groupCount"),
            Refusal{kSlotCountText.arg(rec.version.groupCount).arg(kGroupSlots).arg(QStringLiteral("group"))},
            sectionOf("groups"));
    for (const PageSection& s : kPageSections)
        for (int element = 0; element < s.elements; ++element) {
            // Reset per element, so a control that edits several fields is reported at most once
            // per element; fields with an empty control are never skipped for it.
            std::vector<std::string_view> reported; // controls of this element already named in a problem
            for (const FieldSpec* spec : s.fields()) {
                if (!elementInUse(rec, spec->section, element) || !spec->shown(rec) ||
                    (!spec->control.empty() && std::ranges::find(reported, spec->control) != reported.end()))
                    continue;
                Check refused;
                // Greyed fields skip the leave check, as the window cannot leave them, and get
                // only the stored check.
                if (spec->enabled(rec))
                    refused = spec->leave(rec, element, spec->show(rec, element));
                // The stored check runs only when leaving passed, so each field yields at most one
                // problem.
                if (!refused)
                    refused = storedCheckIn(*spec, rec, element, view);
                if (refused) {
                    add(fieldPath(*spec, element), *refused, sectionOf(spec->section));
                    reported.push_back(spec->control);
                }
            }
        }
    return problems;
}

} // namespace relvo
