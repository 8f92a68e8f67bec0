/*
 * Builds the control-session requests through makeRequest: a query, an On/Off/Cycle switch and an
 * energy reset. It also checks the target and the delay and cycle fields before anything is sent.
 * Helpers turn outlet selections into a bit mask, normalise a dotted host and derive the
 * auto-refresh interval from a delay.
 */
#include "protocol/control_request.h"

#include "components/ipedit/ip_addr_utils.h"

#include <algorithm>

namespace relvo {

std::uint8_t outletMask(std::span<const int> outlets)
{
    // Uses unsigned so the shift cannot overflow before the cast. Duplicates are harmless because
    // they OR into the same bit: {1, 3, 3} gives 1 | 4 = 5.
    unsigned mask = 0;
    for (const int n : outlets)
        if (n >= 1 && n <= kOutletCount)
            mask |= 1u << (n - 1);
    return static_cast<std::uint8_t>(mask);
}

std::uint8_t outletMask(const std::array<bool, kOutletCount>& ticked)
{
    // Box i sets bit i: boxes 0 and 7 give 1 + 128 = 129.
    unsigned mask = 0;
    for (std::size_t i = 0; i < ticked.size(); ++i)
        if (ticked[i])
            mask |= 1u << i;
    return static_cast<std::uint8_t>(mask);
}

ControlRequest queryRequest(const UnitTarget& target)
{
    return {makeRequest(kCommandControl, target, kQuerySelector), kQueryLength};
}

ControlRequest switchRequest(const UnitTarget& target, SwitchAction action, std::uint8_t mask, std::uint8_t delay,
                             std::uint8_t cycle)
{
    // The mask goes into the request head through makeRequest, and delay and cycle fill the two
    // payload bytes that kSwitchLength counts.
    ControlRequest r{makeRequest(kCommandControl, target, static_cast<int>(action), mask), kSwitchLength};
    r.block.payload[0] = delay;
    r.block.payload[1] = cycle;
    return r;
}

ControlRequest energyResetRequest(const UnitTarget& target)
{
    // Uses the set command, not the control command, with only the bare head as plain length.
    return {makeRequest(kCommandSet, target, kEnergyResetSelector), kQueryLength};
}

QString targetProblem(const UnitTarget& target)
{
    // Checks run in a fixed order and the first problem found is returned: the address, then empty
    // credentials, then credentialsProblem.
    if (!isUsableUnitAddress(target.host.toStdString()))
        return QString::fromLatin1(msg::kInvalidIpAddress);
    if (target.userName.isEmpty() || target.password.isEmpty())
        return QString::fromLatin1(msg::kEnterUserAndPassword);
    return credentialsProblem(target);
}

QString canonicalHost(const QString& host)
{
    const auto address = parseDottedAddress(host.toStdString());
    return address ? QString::fromStdString(dottedAddressText(*address)) : host;
}

std::optional<int> secondsFieldValue(const QString& text)
{
    // The length limit bounds the value to 0..99 before parsing. "100" and "" are refused, "07"
    // gives 7 and "7a" is refused inside the loop.
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

QString delayProblem(int seconds)
{
    // A delay may be 0, but a cycle time must be at least 1.
    return seconds >= 0 && seconds <= kMaxSeconds ? QString() : QString::fromLatin1(msg::kDelayTimeRequired);
}

QString cycleProblem(int seconds)
{
    return seconds >= 1 && seconds <= kMaxSeconds ? QString() : QString::fromLatin1(msg::kCycleValueRange);
}

QString delayFieldProblem(const QString& text)
{
    const auto value = secondsFieldValue(text);
    // A text that is not one or two digits gets the same message as a value out of range.
    return value ? delayProblem(*value) : QString::fromLatin1(msg::kDelayTimeRequired);
}

QString cycleFieldProblem(const QString& text)
{
    const auto value = secondsFieldValue(text);
    return value ? cycleProblem(*value) : QString::fromLatin1(msg::kCycleValueRange);
}

int refreshIntervalFor(int delaySeconds)
{
    // A delay of 0 gives 1000 ms, a delay of 5 gives 5000 ms, and 99 gives 99000 ms.
    return std::max(kInitialRefreshMs, delaySeconds * 1000);
}

} // namespace relvo
