#pragma once
// Holds an engine's busy flag for the length of one run: a second start while the flag is set is refused, since
// the event loop of a wait can deliver another click of the same button.

namespace relvo {

class BusyGuard {
public:
    explicit BusyGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyGuard() { flag_ = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool& flag_;
};

} // namespace relvo
