#pragma once
// The About box: the program icon, "Relvo Setup and Control Utility", the version text, a comment and OK. Shown
// without waiting; OK closes it.

#include <QDialog>

class QLabel;

namespace relvo {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    // The program icon is drawn when the box first shows, not when it is made at start.
    void setVisible(bool visible) override;

private:
    QLabel* icon_;
};

} // namespace relvo
