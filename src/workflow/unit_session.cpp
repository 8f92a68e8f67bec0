/*
 * Keeps one window's target host and clicked entry, the logins kept for this run, and its control
 * and discovery runs. query, command, queryForAdd and discover each enter the gate and park the
 * ticket in run_ until the engine's finished signal, whose handler resets it before emitting.
 * Control replies pass through onStatusApplied, which re-keys the clicked entry when an
 * address-only entry got named and reports a new unit once per run; onLiveFinished then arms the
 * single-shot refresh timer. A refresh that finds the gate taken sets pollMissed_, and the gate's
 * busyChanged(false) starts the timer again.
 */
#include "workflow/unit_session.h"

#include "storage/field_text.h"

#include <utility>

namespace relvo {

namespace {
// What the gate says while the session holds it.
const QString kControlActivity = QStringLiteral("Control");
const QString kDiscoverActivity = QStringLiteral("Discover");
} // namespace

UnitSession::UnitSession(DeviceListStore& list, UnitGate& gate, CredentialSource credentials,
                         const SessionOptions& options, QObject* parent)
    : QObject(parent), list_(list), gate_(gate), credentials_(std::move(credentials)), options_(options),
      live_(&list, options.controlTimings), discovery_(list), refresh_(new QTimer(this))
{
    setObjectName(QStringLiteral("unitSession"));
    refresh_->setObjectName(QStringLiteral("AutoRefreshTimer"));
    // One tick per arming: onLiveFinished or resumeMissedPoll starts it again, so polls never pile
    // up.
    refresh_->setSingleShot(true);
    // resumeMissedPoll's start() uses the interval last set; this one holds until onLiveFinished's
    // start(ms) replaces it.
    refresh_->setInterval(kInitialRefreshMs);
    connect(refresh_, &QTimer::timeout, this, &UnitSession::refreshTimerTimer);
    // A refresh that fell due while the gate was taken (by any run: a download, an upload, a discovery) is tried
    // again an interval after it is free.
    connect(&gate_, &UnitGate::busyChanged, this, [this](bool busy) {
        // After shutDown, the gate freed by the cancelled run must not revive polling.
        if (!busy && !shutDown_)
            resumeMissedPoll();
    });
    connect(&live_, &LiveControl::stageChanged, this,
            [this](ExchangeStage, const QString& text) { emit stageChanged(text); });
    connect(&live_, &LiveControl::connectionChanged, this, &UnitSession::connectionChanged);
    connect(&live_, &LiveControl::statusApplied, this, &UnitSession::onStatusApplied);
    connect(&live_, &LiveControl::finished, this, &UnitSession::onLiveFinished);
    connect(&discovery_, &DiscoveryEngine::finished, this, &UnitSession::onDiscoveryFinished);
}

UnitSession::~UnitSession()
{
    // Cancels the engines while every member they report to still exists.
    shutDown();
}

// ---- the target

UnitTarget UnitSession::target() const
{
    // With no credential source the target carries an empty login.
    const SavedLogin login = credentials_ ? credentials_() : SavedLogin{};
    return {host_, login.loginName, login.loginPassword, options_.unitPort};
}

SavedLogin UnitSession::useEntry(int index)
{
    const TDeviceEntry& entry = list_.at(index);
    const EntryRef ref = entryRefOf(entry);
    host_ = fieldText(entry.addressText);
    clicked_ = ref;
    // A login typed for this run wins over the entry's saved one.
    if (const std::optional<SavedLogin> kept = sessionLogin(ref))
        return *kept;
    return {fieldText(entry.loginName), fieldText(entry.loginPassword)};
}

void UnitSession::useAddress(const QString& address)
{
    host_ = address;
    clicked_.reset();
}

void UnitSession::takeFoundEntry(int index)
{
    clicked_ = entryRefOf(list_.at(index));
}

void UnitSession::clearTarget()
{
    host_.clear();
    clicked_.reset();
    stopPolling();
}

bool UnitSession::clickedNeedsReboot() const
{
    // The clicked entry is looked up again because the list may have changed; not found gives
    // false.
    const int index = clicked_ ? findEntry(list_, *clicked_) : -1;
    return index >= 0 && list_.at(index).rebootMark != 0;
}

void UnitSession::followMovedEntry(int index, const EntryRef& before)
{
    const TDeviceEntry& entry = list_.at(index);
    const EntryRef after = entryRefOf(entry);
    // An entry known by its address keeps its login for this run under the new one.
    if (const std::optional<SavedLogin> login = sessionLogin(before)) {
        forgetLogin(before);
        rememberLogin(after, *login);
    }
    clicked_ = after;
    host_ = fieldText(entry.addressText);
}

// ---- the logins kept for this run

std::optional<SavedLogin> UnitSession::sessionLogin(const EntryRef& ref) const
{
    for (const auto& [entry, login] : logins_)
        if (sameEntry(entry, ref))
            return login;
    return std::nullopt;
}

void UnitSession::rememberLogin(const EntryRef& ref, const SavedLogin& login)
{
    // Forgetting first keeps at most one login per entry.
    forgetLogin(ref);
    logins_.emplace_back(ref, login);
}

void UnitSession::forgetLogin(const EntryRef& ref)
{
    std::erase_if(logins_, [&](const auto& item) { return sameEntry(item.first, ref); });
}

void UnitSession::forgetLogins()
{
    logins_.clear();
}

void UnitSession::keepLogin(bool save)
{
    if (!clicked_)
        return;
    const int index = findEntry(list_, *clicked_);
    if (index < 0)
        return;
    const SavedLogin login = credentials_ ? credentials_() : SavedLogin{};
    if (save) {
        saveLogin(list_, index, login.loginName, login.loginPassword);
        // The run copy is dropped so useEntry returns the saved login from now on.
        forgetLogin(*clicked_);
    } else {
        rememberLogin(*clicked_, login);
    }
}

void UnitSession::addAddressEntry(const QString& address, const SavedLogin& login, bool save)
{
    const int index = appendAddressEntry(list_, address, save ? std::optional<SavedLogin>(login) : std::nullopt);
    // A negative index means nothing was appended; a login that addsAddressOnly accepts is not
    // kept.
    if (index >= 0 && !save && !addsAddressOnly(login.loginName, login.loginPassword))
        rememberLogin(entryRefOf(list_.at(index)), login);
}

bool UnitSession::followLoginPassword(const LoginPasswordChange& change)
{
    const int index = findEntryByAddress(list_, change.host);
    if (index < 0)
        return false;
    const EntryRef ref = entryRefOf(list_.at(index));
    // Only a kept login with the same user and the old password takes the new one; the list entry
    // is left to the free function.
    if (const std::optional<SavedLogin> kept = sessionLogin(ref);
        kept && kept->loginName == change.userName && kept->loginPassword == change.oldPassword)
        rememberLogin(ref, {change.userName, change.newPassword});
    return relvo::followLoginPassword(list_, index, change);
}

// ---- the exchanges

bool UnitSession::query(Asker asker)
{
    const RequestOrigin origin = asker == Asker::ControlPanel ? RequestOrigin::ControlPanel : RequestOrigin::Connect;
    return startLive(gate_.enter(kControlActivity), asker, target(), {}, {origin, std::nullopt});
}

bool UnitSession::command(const ControlCommand& command)
{
    return startLive(gate_.enter(kControlActivity), Asker::ControlPanel, target(), command,
                     {RequestOrigin::ControlPanel, std::nullopt});
}

bool UnitSession::queryForAdd(const QString& address, const SavedLogin& login, const LiveOptions& options)
{
    return startLive(gate_.enter(kControlActivity), Asker::AddDialog,
                     {address, login.loginName, login.loginPassword, options_.unitPort}, {}, options);
}

void UnitSession::cancelAddQuery()
{
    // asker_ is empty between runs, so a control panel's or timer's exchange is never cancelled
    // here.
    if (asker_ == Asker::AddDialog)
        live_.cancel();
}

bool UnitSession::startLive(GateTicket ticket, Asker asker, const UnitTarget& target, const ControlCommand& command,
                            const LiveOptions& options)
{
    // A refused ticket starts nothing; the gate has already announced it unless the entry was
    // Quiet.
    if (!ticket)
        return false;
    run_ = std::move(ticket);
    asker_ = asker;
    // Reset per run so unitAdded fires at most once per exchange.
    addedThisRun_ = false;
    live_.start(target, command, options); // its finished follows in every case
    return true;
}

void UnitSession::onStatusApplied(const LiveResult& result)
{
    // A reply with no asker recorded is treated as the control panel's.
    const Asker asker = asker_.value_or(Asker::ControlPanel);
    emit statusApplied(result, asker);
    if (result.list.named) {
        // The clicked entry, known by its address until now, is known by the unit's key from here on.
        const EntryRef named = entryRefOf(list_.at(result.list.index));
        // An address-only entry is known as an empty key with its address; a clicked entry equal
        // to that is replaced by the named reference.
        if (clicked_ && sameEntry(*clicked_, EntryRef{UnitKey{}, named.address}))
            clicked_ = named;
        emit entryNamed();
        // A naming reply is not counted as adding a unit.
        return;
    }
    if (!result.list.added || addedThisRun_)
        return;
    addedThisRun_ = true;
    emit unitAdded(asker);
}

void UnitSession::onLiveFinished(const LiveResult& result)
{
    run_.reset(); // the gate is free before anyone hears of the end
    // Since the gate is free, a listener of finished can start the next exchange at once.
    const Asker asker = asker_.value_or(Asker::ControlPanel);
    asker_.reset();
    // No poll after shutdown, after a reply that was not applied, when the reply asks for none, or
    // when this run added a unit.
    if (!shutDown_ && result.applied() && result.pollAgain && !addedThisRun_)
        refresh_->start(result.refreshIntervalMs);
    emit finished(result, asker);
}

bool UnitSession::discover()
{
    GateTicket ticket = gate_.enter(kDiscoverActivity);
    if (!ticket)
        return false;
    run_ = std::move(ticket);
    discovery_.start(options_.discovery);
    return true;
}

void UnitSession::onDiscoveryFinished(const DiscoveryResult& result)
{
    run_.reset();
    emit discoveryFinished(result);
}

// ---- the refresh timer

void UnitSession::refreshTimerTimer()
{
    refresh_->stop();
    if (host_.isEmpty())
        return;
    // Quiet: a timer tick that finds the gate taken makes no beep.
    GateTicket ticket = gate_.enter(kControlActivity, UnitGate::Refusal::Quiet);
    if (!ticket) {
        // Never queued behind the running exchange: the poll is tried again an interval after it has ended.
        pollMissed_ = true;
        return;
    }
    startLive(std::move(ticket), Asker::ControlPanel, target(), {}, {RequestOrigin::ControlPanel, std::nullopt});
}

void UnitSession::resumeMissedPoll()
{
    if (!pollMissed_)
        return;
    pollMissed_ = false;
    // Restarted only while no timer runs, the panel is still shown and a target exists.
    if (!refresh_->isActive() && live_.panel().visible && !host_.isEmpty())
        refresh_->start();
}

void UnitSession::stopPolling()
{
    refresh_->stop();
    // Clearing the flag keeps a later free gate from reviving polling for a dropped target.
    pollMissed_ = false;
}

void UnitSession::hidePanel()
{
    live_.hidePanel();
    stopPolling();
}

void UnitSession::shutDown()
{
    // Set before cancelling, so the finished the cancel brings and the freed gate start no timer.
    shutDown_ = true;
    stopPolling();
    live_.cancel();
    discovery_.cancel();
}

} // namespace relvo
