#pragma once
// Adding and deleting the elements a page adds and deletes (users, groups, timed events), found by the section name
// their paths start with: relvoctl edits a file through the same functions the pages' "Add ..." and "Delete ..."
// entries call.

#include "workflow/page_rules.h"
#include "workflow/users_page_rules.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <span>
#include <string_view>

namespace relvo {

// The add and delete of one repeated section.
struct ElementEdit {
    std::string_view section;                  // as paths name it: "users"
    AddResult (*add)(TConfigRecord&);          // the next free slot, named as the page names a new element
    Check (*remove)(TConfigRecord&, int slot); // a slot in use; the later ones move down
    // What the page's delete question adds about the element's deletion (the rules that will act on nothing);
    // nullptr or an empty text when there is nothing to say.
    QString (*deletionNote)(const TConfigRecord&, int slot) = nullptr;
};

// Every section whose elements are added and deleted, in page order.
std::span<const ElementEdit> elementEdits();
// "users[N]", "groups[N]", "events[N]": how a command line names the elements that can be deleted.
QStringList elementPathForms();

// An element named by its path ("users[2]").
struct ElementRef {
    const ElementEdit* edit = nullptr;
    int slot = 0;
};
// The section whose elements are added and deleted, by its name ("users"); nothing for any other text.
const ElementEdit* elementEdit(QStringView section);
// "users[2]": the section's edits and the slot; nothing when the text is no such section with a decimal index.
std::optional<ElementRef> elementRef(QStringView path);
QString elementPath(std::string_view section, int slot);

// Deletes the element: "users[5] is not in use" for a slot not in use, else what the page's delete says (the last
// user stays, a group stays while a timed event acts on it). On a refusal the record is as it was.
Check deleteElement(TConfigRecord& rec, const ElementRef& element);
// What deleting the element means beyond itself, as its page's question says it (a group's AutoPing rules that will
// act on nothing); empty when nothing.
QString deletionNote(const TConfigRecord& rec, const ElementRef& element);

} // namespace relvo
