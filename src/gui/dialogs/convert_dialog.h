#pragma once
// The incompatible-file dialog (TtheConvertForm, "Incompatible File"): shown when a configuration file of version
// 1.30 or of the older layout is opened. "Convert" (result OK) converts it; "Cancel" (or Escape) leaves the
// working configuration as it was. A second line names the file and its version.

#include <QDialog>

class QLabel;
class QPushButton;

namespace relvo {

class ConvertDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConvertDialog(QWidget* parent = nullptr);

    // The file about to be converted, as the second line names it.
    void setFile(const QString& fileName, const QString& version);

    QPushButton* convertButton() const { return convert_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QLabel* detail_;
    QPushButton* convert_;
    QPushButton* cancel_;
};

} // namespace relvo
