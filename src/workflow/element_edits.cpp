/*
 * Keeps the table of sections whose elements can be added and deleted, and turns paths such as
 * "users[2]" into a table entry and a slot. elementRef splits a path at its first bracket, checks
 * the index and finds the section by name. deleteElement and deletionNote both check that the slot
 * is in use before they call the entry's remove or note function. Deletion works on a copy, so a
 * refused removal leaves the caller's record as it was.
 */
#include "workflow/element_edits.h"

#include "model/factory_defaults.h"
#include "workflow/time_page_rules.h"

namespace relvo {

namespace {

// A new event starts at the moment it is added, as on the page.
AddResult addEventNow(TConfigRecord& rec)
{
    return addEvent(rec, localClockNow());
}

// Turns deleteEvent's false into the same not-in-use refusal that deleteElement gives, so the
// table's remove entries all report through a Check.
Check removeEvent(TConfigRecord& rec, int slot)
{
    if (!deleteEvent(rec, slot))
        return notInUseRefusal(elementPath("events", slot));
    return {};
}

// The order here is the order elementEdits and elementPathForms report. Only groups have a
// deletion note, and events are added through addEventNow because addEvent also takes a time.
const ElementEdit kElementEdits[] = {
    {"users", addUser, deleteUser, nullptr},
    {"groups", addGroup, deleteGroup, deleteGroupNote},
    {"events", addEventNow, removeEvent, nullptr},
};

// The table's names are byte strings; Latin-1 maps each byte to one character so they compare with
// QString paths.
QString latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

std::span<const ElementEdit> elementEdits()
{
    return kElementEdits;
}

QStringList elementPathForms()
{
    QStringList forms;
    for (const ElementEdit& e : kElementEdits)
        forms.append(latin1(e.section) + QStringLiteral("[N]"));
    return forms;
}

const ElementEdit* elementEdit(QStringView section)
{
    for (const ElementEdit& e : kElementEdits)
        if (section == latin1(e.section))
            return &e;
    return nullptr;
}

std::optional<ElementRef> elementRef(QStringView path)
{
    const qsizetype open = path.indexOf(u'[');
    // open <= 0 refuses a path with no section name before the bracket ("[2]") and one with no
    // bracket at all.
    if (open <= 0 || !path.endsWith(u']'))
        return {};
    // For "users[2]", open is 5, and the view starts at 6 with length 8 - 5 - 2 = 1, giving "2".
    const QStringView digits = path.sliced(open + 1, path.size() - open - 2);
    // At most three digits, so a slot is 0 to 999 and toInt cannot overflow; signs, spaces and an
    // empty index are refused.
    if (digits.isEmpty() || digits.size() > 3)
        return {};
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return {};
    const ElementEdit* edit = elementEdit(path.first(open));
    if (!edit)
        return {};
    return ElementRef{edit, digits.toInt()};
}

QString elementPath(std::string_view section, int slot)
{
    return latin1(section) + QStringLiteral("[%1]").arg(slot);
}

Check deleteElement(TConfigRecord& rec, const ElementRef& element)
{
    if (!elementInUse(rec, element.edit->section, element.slot))
        return notInUseRefusal(elementPath(element.edit->section, element.slot));
    // The removal runs on a copy, and rec is replaced only when it succeeds.
    TConfigRecord changed = rec;
    if (Check refused = element.edit->remove(changed, element.slot))
        return refused;
    rec = changed;
    return {};
}

QString deletionNote(const TConfigRecord& rec, const ElementRef& element)
{
    if (!element.edit->deletionNote || !elementInUse(rec, element.edit->section, element.slot))
        return {};
    return element.edit->deletionNote(rec, element.slot);
}

} // namespace relvo
