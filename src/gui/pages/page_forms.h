#pragma once
// What the Device, Outlets, Users and Groups pages build their forms from: line edits as wide as their longest
// value, fixed-choice lists that keep their width while their items change, and check boxes named by their label.

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

namespace relvo {

// A line edit named name, wide enough for characters characters.
QLineEdit* makePageField(const char* name, int characters, QWidget* parent);
// A fixed-choice list named name, as wide as characters characters whatever its items.
QComboBox* makePageList(const char* name, int characters, QWidget* parent);
// A check box without text, named name; screen readers call it by its row's label (without the colon).
QCheckBox* makePageFlag(const char* name, const char* label, QWidget* parent);

// Moves the list to position (-1: no selection) without running its change handler.
void selectQuietly(QComboBox* list, int position);
// Gives the list new items and puts it on position, without running its change handler (a list following a name as
// it is typed).
void refillList(QComboBox* list, const QStringList& items, int position);

} // namespace relvo
