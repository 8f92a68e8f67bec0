#pragma once
// The rules of the setting pages without widgets: what a refused value tells the user (Refusal), how a number text
// becomes a field's value, which keys a field takes, and FieldSpec, one per field, which says how the page shows
// it, stores a change and checks it when it is left. The pages and relvoctl get/set/check call the same FieldSpecs;
// the registry at the end finds any of them by its path in the JSON view ("outlets[2].name").

#include "model/config_record.h"
#include "storage/field_text.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace relvo {

enum class MessageKind { Error, Information };

// What a refused value or action tells the user: the message box (error or information kind), whether the system
// beep comes first, and whether the focus goes back to the field that was left. A refusal never rolls a change
// back: the field keeps its text and the record the value last stored from it.
struct Refusal {
    QString message;
    bool beep = false;
    bool keepFocus = false;
    MessageKind kind = MessageKind::Error;
    bool operator==(const Refusal&) const = default;
};
// The answer of a store or a check: nothing when the value is accepted.
using Check = std::optional<Refusal>;

// ---- Number texts

// What a number field's text holds: no value for an empty text (the stored value stays as it was), the value, or
// the conversion's refusal ("'12a' is not a valid integer value": no beep, the focus stays where it goes).
template <typename T> struct Converted {
    std::optional<T> value;
    Check refusal;
};
// An optional sign and decimal digits, with blanks around them, within 32 bits.
Converted<std::int32_t> convertInteger(const QString& text);
// An optional sign, digits with at most one '.', an optional exponent, blanks around them; within what an f32
// holds (a larger number would overflow the field).
Converted<float> convertFloat(const QString& text);
Refusal integerConversionRefusal(const QString& text);
Refusal floatConversionRefusal(const QString& text);

// The value a field of type T keeps: its low bits (a u8 keeps 181 of 437, an i16 -25536 of 40000).
template <std::integral T> constexpr T atWidth(std::int64_t value)
{
    return static_cast<T>(value);
}

// A change of a number field: converts the text and, when it holds a number, hands the value to store (which
// writes it at the field's width). An empty text stores nothing; a failed conversion stores nothing and refuses.
template <typename Store> Check storeInteger(const QString& text, Store store)
{
    const Converted<std::int32_t> c = convertInteger(text);
    if (c.value)
        store(*c.value);
    return c.refusal;
}
template <typename Store> Check storeFloat(const QString& text, Store store)
{
    const Converted<float> c = convertFloat(text);
    if (c.value)
        store(*c.value);
    return c.refusal;
}

// An empty field refused on leaving: label + " requires a value", no beep, focus back.
Check requireValue(const QString& label, const QString& text);

// The refusal of a range check: a beep, the message, the focus back to the field.
Refusal beepAndStay(const QString& message);
// The text converted again on leaving: empty or outside low..high is refused with refusal; a text that is no
// number gives the conversion's own refusal.
Check textInRange(const QString& text, int low, int high, const Refusal& refusal);

// The texts the loaders show: whole numbers in decimal, currents "%3.1f", voltages "%3.0f" (so 90 V shows " 90").
QString decimalText(std::int64_t value);
QString currentText(float amperes);
QString voltageText(float volts);

// ---- Key filters

// Which typed characters a field takes; any other beeps and is dropped. Only keys that type a character are
// filtered: arrows, Tab and Delete always pass. Backspace is the character u'\b'.
enum class KeyFilter {
    None,
    Digits, // '0'..'9' and Backspace
    Float,  // '0'..'9', '.' and Backspace
};
inline constexpr QChar kBackspace = QChar(u'\b');
bool keyAccepted(KeyFilter filter, QChar key);
// Every character of text is one the filter lets through (what a field could hold by typing alone).
bool textAccepted(KeyFilter filter, const QString& text);
// Text pasted or dropped into a field, keeping keptLength characters of what the field holds: taken only when typing
// could have produced it, every character one the filter lets through and the result no longer than maxLength (0:
// no limit). A paste that is refused is refused whole: nothing of it is stored, not a cut or converted part.
bool insertionAccepted(KeyFilter filter, int maxLength, qsizetype keptLength, const QString& inserted);

// ---- Fields

// One item of a fixed-choice list and the value the record keeps for it.
struct Choice {
    std::string_view text;
    std::int64_t value;
};
// Check boxes: unchecked 0, checked 1.
inline constexpr Choice kFlagChoices[] = {{"0", 0}, {"1", 1}};

// The value of the choice whose text is text (exactly, else ignoring case) or whose value text spells in decimal.
std::optional<std::int64_t> choiceValue(std::span<const Choice> choices, const QString& text);
// "'9601' is not one of 115200, 57600, ...".
Refusal notAChoiceRefusal(std::span<const Choice> choices, const QString& text);
Refusal notAChoiceRefusal(const QStringList& items, const QString& text);
// The text of the choice holding value; empty when none does (the list then shows no selection).
QString choiceText(std::span<const Choice> choices, std::int64_t value);
// A change of a list or check box: the chosen item's value handed to store, or the refusal of a text that names
// no item.
template <typename Store> Check storeChoice(std::span<const Choice> choices, const QString& text, Store store)
{
    const std::optional<std::int64_t> value = choiceValue(choices, text);
    if (!value)
        return notAChoiceRefusal(choices, text);
    store(*value);
    return {};
}

// ---- Address fields

// Every address on the pages is a CEditIPAddr, whose text is empty or a dotted address: four decimal octets of 0 to
// 255 without leading zeros ("192.168.0.254"). Empty for such a text; else what the address check says about it
// ("Leading zero not allowed. IPAddressString[10.0.0.01]"). The control cannot produce another text, so on the
// pages this only ever refuses a text that came from elsewhere (relvoctl, a file, a unit).
QString addressProblem(const QString& text);
// The check of an address field: the problem above as an error, no beep, the focus where it goes.
Check addressCheck(const QString& text);
// Stores an address field's text into its 16-byte array; a text that is no address is refused and nothing stored.
template <std::size_t N> Check storeAddress(char (&field)[N], const QString& text)
{
    if (Check refused = addressCheck(text))
        return refused;
    setFieldText(field, text);
    return {};
}
inline constexpr int kAddressLength = 15; // "255.255.255.255"

enum class FieldKind {
    Text,   // a line edit holding text
    Number, // a line edit holding a number
    Choice, // a fixed-choice list; the text is the item's
    Flag,   // a check box; the text is "1" or "0"
    Mask,   // eight outlets or groups chosen in a selection dialog; the text is the mask in decimal
};

// When a page hands a control's text to change().
enum class StoreWhen {
    Changing,            // at every change (a key released in an address field, a click, a list choice)
    Leaving,             // only when the focus leaves the control
    ChangingAndPageLeft, // at every change, and again when the focus leaves the page (the Email server address)
};

// What a page does with its tab mark after a stored change.
enum class MarkRule {
    Check,  // compares the section with the baseline and marks or unmarks the page (ConfigDocument::pageDiffers)
    Later,  // nothing: the mark follows at the page's next checked change or at the next tab change
    Always, // marks the page whether or not the section differs from the baseline (the Time page's enable box)
};

// One field of a setting page. element is the outlet, user, group, manager, event or AutoPing slot (0 for single
// sections). Every function pointer is captureless, so FieldSpecs are constants; use the member functions, which
// take care of the absent ones.
struct FieldSpec {
    std::string_view section = {}; // the path before the field name, without an index: the section's key in kSections
                                   // and the JSON view (or a part repeated inside one, such as "snmp.managers")
    std::string_view name = {};    // the field's record name, as the JSON view has it
    std::string_view control = {}; // objectName of the control that edits it; empty when the page shows none
    FieldKind kind = FieldKind::Text;
    int maxLength = 0; // characters the control takes; 0: no limit
    KeyFilter filter = KeyFilter::None;
    std::span<const Choice> choices = {}; // Choice and Flag fields
    QString (*showFn)(const TConfigRecord&, int element) = nullptr;
    Check (*changeFn)(TConfigRecord&, int element, const QString& text) = nullptr; // none: read-only
    Check (*leaveFn)(const TConfigRecord&, int element, const QString& text) = nullptr;
    bool (*shownFn)(const TConfigRecord&) = nullptr;   // none: shown for every unit
    bool (*enabledFn)(const TConfigRecord&) = nullptr; // none: never greyed
    std::string_view greyedBy = {};                    // the path of the setting whose value greys the field
    StoreWhen storeWhen = StoreWhen::Changing;
    MarkRule mark = MarkRule::Check;
    // A list built from the record (the target lists): its items, and the position the stored value shows (-1:
    // no selection). Lists with fixed items use choices instead.
    QStringList (*itemsFn)(const TConfigRecord&) = nullptr;
    int (*positionFn)(const TConfigRecord&, int element) = nullptr;
    // The stored value's own check where the field's kind does not say all (see storedCheck): a range that the
    // change checks while typing, the address of a field without a control, AutoPing's -1 "no target". When
    // present it takes the place of the kind's check.
    Check (*storedFn)(const TConfigRecord&, int element) = nullptr;

    // record -> text: what the page's control shows (the item text for a list, "1"/"0" for a check box).
    QString show(const TConfigRecord& rec, int element) const { return showFn(rec, element); }
    // text -> record, as the control's change handler stores it; a refusal stores nothing.
    Check change(TConfigRecord& rec, int element, const QString& text) const;
    // The check made when the field is left, on the text it shows and the value stored.
    Check leave(const TConfigRecord& rec, int element, const QString& text) const;
    // Whether the page shows the field for this unit (Main B needs two inlets, modem fields a modem).
    bool shown(const TConfigRecord& rec) const { return !shownFn || shownFn(rec); }
    // Whether the control and its label are enabled; a greyed field keeps its value (DHCP greys the addresses).
    bool enabled(const TConfigRecord& rec) const { return !enabledFn || enabledFn(rec); }
    bool editable() const { return changeFn != nullptr; }
    // List items in list order, and the position the list shows for the stored value (-1: no selection). The
    // first form gives a fixed list's items; the second also those of a list built from the record.
    QStringList choiceTexts() const;
    QStringList choiceTexts(const TConfigRecord& rec) const;
    int choicePosition(const TConfigRecord& rec, int element) const;
};

// ---- Selectors

// The element a selector's position stands for: position itself when it is 0..count-1, nothing while the list has
// no selection (-1). With nothing chosen, the fields that show the element store nothing (SNMP managers, AutoPing).
std::optional<int> chosenElement(int position, int count);

enum class EntryKind { None, Name, Separator, Add, Delete };
struct SelectorEntry {
    EntryKind kind = EntryKind::None;
    int slot = -1; // for a name: the slot it stands for
    bool operator==(const SelectorEntry&) const = default;
};

// A selector's items as built from the record: the names of the slots in use, then the pseudo-entries. The page
// keeps the items it shows and reads a choice by its position through them, so a user named "Add User" is a user
// like any other, and a list not rebuilt yet (after Add User) means what it shows.
struct SelectorItems {
    QStringList texts;
    QList<SelectorEntry> entries;
    // The entry at a list position; kind None outside the list.
    SelectorEntry at(int position) const { return entries.value(position); }
    // The position of a slot's name; -1 when it has none.
    int positionOf(int slot) const;
};

// A slot taken by an add, or the refusal when every slot is in use.
struct AddResult {
    int slot = -1;
    Check refusal;
};

// A named slot of a selector.
struct SlotName {
    int slot;
    QString name;
};
// The names in the order given, then separator, add when offerAdd, remove when offerDelete.
SelectorItems selectorItems(const QList<SlotName>& names, const QString& separator, const QString& add, bool offerAdd,
                            const QString& remove, bool offerDelete);

// ---- The registry: every field of every page by its JSON-view path

// A field and the element a path names.
struct FieldRef {
    const FieldSpec* spec = nullptr;
    int element = 0;
};

// "device.cycleTime", "outlets[2].name", "users[1].password": the field, or nothing for a path that names no field
// of a page (a section without [i] takes none, a repeated one needs it within its element count).
std::optional<FieldRef> fieldRule(QStringView path);
QString fieldPath(const FieldSpec& spec, int element);
// Every path the registry knows, page by page, element by element, field by field.
QStringList fieldPaths();
// The element of a repeated section is in use (users and groups below their counts; outlets always).
bool elementInUse(const TConfigRecord& rec, std::string_view section, int element);

// What the page shows for path; nothing for an unknown path.
std::optional<QString> getField(const TConfigRecord& rec, QStringView path);
// Typing text into the field named by path and leaving it: refused when the path names no editable field, the
// element is not in use, the page does not show the field for this unit, the field is greyed (by the setting
// its greyedBy names), the text is longer than the control takes or holds a character its key filter drops, the
// change refuses it or the check on leaving does. On a refusal the record is as it was before.
Check setField(TConfigRecord& rec, QStringView path, const QString& text);

// relvoctl's refusal of an element or a field of one that is not in use ("users[3] is not in use").
Refusal notInUseRefusal(const QString& path);

// Whether the stored value of a field is one its page could show and a user could give it, whatever the text
// shown: for a list, one of its values (a target list: one of its positions); for a check box, 0 or 1; for a
// text, printable characters that fit the control and pass its key filter; and the field's storedFn where it has
// one. Nothing for a field without such a check (a mask, a number checked on leaving).
Check storedCheck(const FieldSpec& spec, const TConfigRecord& rec, int element);

// "15 is not a value of the list: Last = 1, On = 2, Off = 3" (the values alone where they are the texts).
Refusal notAListValueRefusal(std::span<const Choice> choices, std::int64_t value);
// "Fail Count must be between 1 and 99, not 0": a range message of the page followed by the stored value.
Refusal storedRangeRefusal(const QString& message, std::int64_t value);
// A text for a message: quoted, each control character written as \xNN and what stands for bytes that were no
// UTF-8 as '?'.
QString quotedText(const QString& text);

// A value the window would refuse or could not show, with the path of its field, the section it belongs to (the
// number of kSections: the one an upload of it sends) and the value the record holds (as the JSON view has it).
struct FieldProblem {
    QString path;
    Refusal refusal;
    int section = 0;
    QJsonValue value{};
};
// Every value the window would refuse or could not show or produce, over the whole record: the user and group
// counts beyond their slots, then page by page every page's check on leaving with each field's shown text (the
// values a user could not leave as they are, and those a page could not show: an address that is no address, an
// event date that is no date) and, where that passes, the stored value's check (storedCheck: a list value outside
// the list, a text with control bytes). Fields hidden for the unit and elements not in use are not checked, as
// the window does not check them; a greyed field gets only the stored value's check (the window shows it but
// cannot leave it). A control that edits several fields (an event's date picker) is reported once per element.
QList<FieldProblem> checkRecord(const TConfigRecord& rec);

} // namespace relvo
