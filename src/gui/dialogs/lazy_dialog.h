#pragma once
// A dialog whose controls are made when it is first shown or asked for, not when the dialog is made. The window
// makes its dialogs at start and most runs open few of them: the dialog itself (its name, title, flags and signals)
// exists from the start, and every way to its controls goes through makeControls(), which makes them once.

#include <QDialog>

namespace relvo {

class LazyDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    // Whether the controls have been made.
    bool controlsMade() const { return made_; }
    // The controls are made before the dialog first shows, so it is laid out with them.
    void setVisible(bool visible) override;

protected:
    // Makes the controls unless they are made already; every accessor of a control calls it first.
    void makeControls() const;
    // Makes the controls and their layout; called once, by makeControls.
    virtual void buildControls() = 0;

private:
    bool made_ = false;
};

} // namespace relvo
