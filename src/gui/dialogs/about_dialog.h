#pragma once
// The About box: the program icon, "Relvo Setup and Control Utility", the version text, a comment and OK. Shown
// without waiting; OK closes it.

#include <QDialog>

namespace relvo {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

} // namespace relvo
