#pragma once
// What the setting pages build their forms from: each control with its objectName, line edits as wide as their
// longest value, fixed-choice lists that keep their width while their items change, check boxes named by their label
// (the label is the buddy of its control; a check box without a text of its own is also called by its label, without
// the colon, for assistive tools), and the selector of slots with pseudo-entries of the Users and Groups pages.

#include "workflow/page_rules.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace relvo {

class CEditIPAddr;

// A line edit named name, wide enough for characters characters.
QLineEdit* makePageField(const char* name, int characters, QWidget* parent);
// A fixed-choice list named name, as wide as characters characters whatever its items.
QComboBox* makePageList(const char* name, int characters, QWidget* parent);
// A check box without text, named name; screen readers call it by its row's label (without the colon).
QCheckBox* makePageFlag(const char* name, const char* label, QWidget* parent);

// An address field (CEditIPAddr).
CEditIPAddr* makePageAddress(const char* name, QWidget* parent);
// A check box with its own text (empty: none), for addBoxRow.
QCheckBox* makePageBox(const char* name, const char* text, QWidget* parent);
// A form row for a check box: the label as buddy, and as the box's accessible name when the box has no text.
QLabel* addBoxRow(QFormLayout* form, const char* labelText, QCheckBox* box);

// Moves the list to position (-1: no selection) without running its change handler.
void selectQuietly(QComboBox* list, int position);
// Gives the list new items and puts it on position, without running its change handler (a list following a name as
// it is typed).
void refillList(QComboBox* list, const QStringList& items, int position);

// A list of slots with pseudo-entries (userSelect, groupSelect): the items it shows, the slot chosen (-1: none) and
// the list position that stands for it. Nothing done here runs the list's change handler.
class SlotSelector {
public:
    explicit SlotSelector(QComboBox* list) : list_(list) {}
    QComboBox* list() const { return list_; }
    // New items, nothing chosen (a loader, a deletion).
    void reset(SelectorItems items);
    // New items (a name was typed), the list staying on its position.
    void refresh(SelectorItems items);
    SelectorEntry entryAt(int position) const { return items_.at(position); }
    // The entry the list stands on now (kind None while it has no selection).
    SelectorEntry current() const;
    int positionOf(int slot) const { return items_.positionOf(slot); }
    // slot is shown, the list standing on position.
    void choose(int slot, int position);
    // The list back on the slot shown, after a pseudo-entry that changed nothing.
    void keepShown();
    int slot() const { return slot_; }

private:
    QComboBox* list_;
    SelectorItems items_;
    int slot_ = -1;
    int position_ = -1;
};

} // namespace relvo
