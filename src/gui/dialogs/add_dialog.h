#pragma once
// The Add dialog ("Add Relvo"): an address, a user name and a password to ask a unit for its status with, and
// "Save User Name and Password" for the entry the answer adds. Ok only reports okClicked: the window runs the
// status query and closes the dialog when it has ended; Cancel (or Escape, or closing it) also asks the window to
// give up a query under way (cancelRequested). Shown without waiting (the Add Relvo button) or modally (the list's
// pop-up, runModally). Created once; the fields keep their contents between showings.

#include "gui/dialogs/lazy_dialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace relvo {

class CEditIPAddr;
class Prompts;

class AddDialog : public LazyDialog {
    Q_OBJECT
public:
    explicit AddDialog(Prompts& prompts, QWidget* parent = nullptr);

    CEditIPAddr* IPAddress() const;
    QLineEdit* userName() const;
    QLineEdit* password() const;
    QCheckBox* CheckBox1() const;
    QPushButton* okBTN() const;
    QPushButton* cancelBTN() const;

    // While the status query runs, Ok waits for it to end.
    void setQueryRunning(bool running);
    // Whether the last query's replies found the unit in the list, added it or named it (so an Ok that ends the
    // modal dialog adds nothing more).
    void setUnitFound(bool found) { unitFound_ = found; }
    bool unitFound() const { return unitFound_; }

    // Shows the dialog through prompts and waits for its end (no unit found yet); the result is the dialog's.
    int runModally(Prompts& prompts);
    // True while runModally waits.
    bool isRunModally() const { return runModally_; }

    void reject() override;

signals:
    void okClicked();
    void cancelRequested();

protected:
    void buildControls() override;

private:
    Prompts& prompts_;
    CEditIPAddr* IPAddress_ = nullptr;
    QLineEdit* userName_ = nullptr;
    QLineEdit* password_ = nullptr;
    QCheckBox* CheckBox1_ = nullptr;
    QPushButton* okBTN_ = nullptr;
    QPushButton* cancelBTN_ = nullptr;
    bool unitFound_ = false;
    bool runModally_ = false;
};

} // namespace relvo
