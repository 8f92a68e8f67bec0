#pragma once
// The Edit dialog ("Edit"): the address, user name and password of one device-list entry. Save closes it with
// Accepted, Cancel with Rejected; the window writes the entry. Created once; the fields keep their contents.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace relvo {

class CEditIPAddr;
class Prompts;

class EditDialog : public QDialog {
    Q_OBJECT
public:
    explicit EditDialog(Prompts& prompts, QWidget* parent = nullptr);

    CEditIPAddr* IPAddress() const { return IPAddress_; }
    QLineEdit* uName() const { return uName_; }
    QLineEdit* Password() const { return Password_; }
    QPushButton* SaveBTN() const { return SaveBTN_; }
    QPushButton* CancelBTH() const { return CancelBTH_; }

private:
    CEditIPAddr* IPAddress_;
    QLineEdit* uName_;
    QLineEdit* Password_;
    QPushButton* SaveBTN_;
    QPushButton* CancelBTH_;
};

} // namespace relvo
