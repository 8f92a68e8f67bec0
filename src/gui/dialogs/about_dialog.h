#pragma once
// The About box: the program icon, "Relvo Setup and Control Utility", the version text, a comment and OK. Shown
// without waiting; OK closes it.

#include "gui/dialogs/lazy_dialog.h"

namespace relvo {

class AboutDialog : public LazyDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

protected:
    void buildControls() override;
};

} // namespace relvo
