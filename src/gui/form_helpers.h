#pragma once
// The small builders every panel and dialog of the window uses, so that buttons, credential fields and labelled
// form rows look and behave the same everywhere.

#include "protocol/protocol_constants.h"

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace relvo {

// The longest user name or password a request carries, and the longest address text.
inline constexpr int kCredentialChars = static_cast<int>(kCredentialFieldSize) - 1;
inline constexpr int kAddressChars = 15;

// The width a line edit needs for its longest value (an address of 15 characters, a name of 20) in its own font.
int fieldWidthFor(const QWidget& field, int characters);

// A push button with its objectName and caption that Return in a field of its window does not press.
QPushButton* makeButton(const char* name, const char* caption, QWidget* parent);

// A user name or password field: at most 20 characters, as wide as they need; a password field shows '*'.
enum class Echo { Plain, Masked };
QLineEdit* makeCredentialField(const char* name, Echo echo, QWidget* parent);

// A form with right-aligned labels and fields at their own width.
QFormLayout* makeForm();
// A row of form: a label with field as its buddy (so it names the field for screen readers), then the field. The
// label gets labelName as its objectName when one is given.
QLabel* addLabelledRow(QFormLayout* form, const char* labelText, QWidget* field, const char* labelName = nullptr);

} // namespace relvo
