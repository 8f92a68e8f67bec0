#pragma once
// The controls of the setting pages, made one way: each with its objectName, as wide as its longest value, and in a
// form row whose label names it (the label is its buddy; a check box without a text of its own is also called by
// its label, without the colon, for assistive tools).

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace relvo {

class CEditIPAddr;

// A line edit wide enough for characters characters.
QLineEdit* makePageField(const char* name, int characters, QWidget* parent);
// An address field (CEditIPAddr).
CEditIPAddr* makePageAddress(const char* name, QWidget* parent);
// A fixed-choice list wide enough for items of characters characters.
QComboBox* makePageList(const char* name, int characters, QWidget* parent);
// A check box with its own text (empty: none).
QCheckBox* makePageBox(const char* name, const char* text, QWidget* parent);

// A form row for a check box: the label as buddy, and as the box's accessible name when the box has no text.
QLabel* addBoxRow(QFormLayout* form, const char* labelText, QCheckBox* box);

} // namespace relvo
