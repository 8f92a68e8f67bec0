#include "workflow/unit_gate.h"

namespace relvo {

bool UnitGate::tryEnter(const QString& activity)
{
    if (isBusy())
        return false;
    activity_ = activity.isEmpty() ? QStringLiteral("exchange") : activity;
    emit busyChanged(true);
    return true;
}

void UnitGate::leave()
{
    if (!isBusy())
        return;
    activity_.clear();
    emit busyChanged(false);
}

} // namespace relvo
