#pragma once
// ConnectPanel: the Connect view of the main window. The target address (shown, not typed: a list click or the
// Add dialog sets it), the user name and password every request carries, "Save User Name and Password", and the
// Reboot, Upload, Download and Login buttons. The window owns what the fields mean; this class only builds them.

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace relvo {

class ConnectPanel : public QWidget {
    Q_OBJECT
public:
    explicit ConnectPanel(QWidget* parent = nullptr);

    QLineEdit* ipDisplay() const { return ipDisplay_; }
    QLineEdit* controlUSER() const { return controlUSER_; }
    QLineEdit* controlPASS() const { return controlPASS_; }
    QCheckBox* controlSavePass() const { return controlSavePass_; }
    QPushButton* rbButton() const { return rbButton_; }
    QPushButton* uploadBtn() const { return uploadBtn_; }
    QPushButton* downloadBtn() const { return downloadBtn_; }
    QPushButton* loginBtn() const { return loginBtn_; }

private:
    QLineEdit* ipDisplay_;
    QLineEdit* controlUSER_;
    QLineEdit* controlPASS_;
    QCheckBox* controlSavePass_;
    QPushButton* rbButton_;
    QPushButton* uploadBtn_;
    QPushButton* downloadBtn_;
    QPushButton* loginBtn_;
};

} // namespace relvo
