#include "gui/dialogs/lazy_dialog.h"

namespace relvo {

void LazyDialog::setVisible(bool visible)
{
    if (visible)
        makeControls();
    QDialog::setVisible(visible);
}

void LazyDialog::makeControls() const
{
    if (made_)
        return;
    // The controls belong to the dialog whichever accessor asks first; made_ is set first, so an accessor used while
    // they are being made returns what is made so far instead of starting again.
    auto* self = const_cast<LazyDialog*>(this);
    self->made_ = true;
    self->buildControls();
}

} // namespace relvo
