#pragma once
// The fault switches of a simulated unit: each one makes a failure path of the utility reproducible on this
// machine. Selector filters name the selectors (of any command) a fault applies to, or all of them.

#include <set>

namespace relvo {

struct SelectorFilter {
    bool all = false;
    std::set<int> selectors;

    static SelectorFilter every() { return {true, {}}; }
    static SelectorFilter only(int selector) { return {false, {selector}}; }
    bool matches(int selector) const { return all || selectors.count(selector) > 0; }
    bool empty() const { return !all && selectors.empty(); }
};

struct SimFaults {
    int replyDelayMs = 0;                             // every matching reply is held back this long
    SelectorFilter delayOn = SelectorFilter::every(); // which replies the delay holds back
    SelectorFilter mute;                              // requests never answered (silence: every selector)
    SelectorFilter hangUp;                            // requests answered by closing the connection
    int splitPieces = 1;                              // each reply written in this many pieces
    int splitGapMs = 10;                              // pause between two pieces
    SelectorFilter shortReplies;                      // replies cut to half their length (at least one byte less)
    SelectorFilter longReplies;                       // replies followed by 16 bytes that belong to nothing
    SelectorFilter refuse;                            // requests answered with refuseStatus and not acted on
    int refuseStatus = 1;                             // the status a refused request gets
    SelectorFilter refuseSets;                        // "S" of these sections refused with refuseStatus, not stored
    SelectorFilter ignoreSets;                        // "S" of these sections answered Ok, and the old values kept
    int silentAfterReplies = -1; // >= 0: after this many replies (all connections) the unit answers nothing more
    int loginStatus = -1;        // 0..65535: the status answered to "G" 1, "S" 1 and "S" 15 whatever the credentials
    bool badFirmware = false;    // the version block reports a firmware the utility refuses
    bool usersOnRestart = false; // stored user records decide the logins only after a reboot request
};

} // namespace relvo
