#pragma once
// The Edit dialog ("Edit"): the address, user name and password of one device-list entry. Save closes it with
// Accepted, Cancel with Rejected; the window writes the entry. Created once; the fields keep their contents.

#include "gui/dialogs/lazy_dialog.h"

class QLineEdit;
class QPushButton;

namespace relvo {

class CEditIPAddr;
class Prompts;

class EditDialog : public LazyDialog {
    Q_OBJECT
public:
    explicit EditDialog(Prompts& prompts, QWidget* parent = nullptr);

    CEditIPAddr* IPAddress() const;
    QLineEdit* uName() const;
    QLineEdit* Password() const;
    QPushButton* SaveBTN() const;
    QPushButton* CancelBTH() const;

protected:
    void buildControls() override;

private:
    Prompts& prompts_;
    CEditIPAddr* IPAddress_ = nullptr;
    QLineEdit* uName_ = nullptr;
    QLineEdit* Password_ = nullptr;
    QPushButton* SaveBTN_ = nullptr;
    QPushButton* CancelBTH_ = nullptr;
};

} // namespace relvo
