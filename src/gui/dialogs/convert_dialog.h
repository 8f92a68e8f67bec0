#pragma once
// The incompatible-file dialog (TtheConvertForm, "Incompatible File"): shown when a configuration file of version
// 1.30 or of the older layout is opened. "Convert" (result OK) converts it; "Cancel" (or Escape) leaves the
// working configuration as it was. A second line names the file and its version.

#include "gui/dialogs/lazy_dialog.h"

class QLabel;
class QPushButton;

namespace relvo {

class ConvertDialog : public LazyDialog {
    Q_OBJECT
public:
    explicit ConvertDialog(QWidget* parent = nullptr);

    // The file about to be converted, as the second line names it.
    void setFile(const QString& fileName, const QString& version);

    QPushButton* convertButton() const;
    QPushButton* cancelButton() const;

protected:
    void buildControls() override;

private:
    QLabel* detail_ = nullptr;
    QPushButton* convert_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace relvo
