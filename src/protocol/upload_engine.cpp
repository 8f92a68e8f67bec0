/*
 * Drives one upload or reboot request as a chain of asynchronous callbacks over a single UnitLink.
 * begin() opens the link, and onOpened() sends the login or reboot block, which carries the
 * version block. Each reply passes through onReply() and either ends the run or sends the next
 * request. Sections go out in table order through nextSection(); Users sends one request per slot,
 * paced by a single-shot timer that calls sendUser() again. block_, step_, position_ and userSlot_
 * describe the request under way and are shared by the reply handlers. Every path ends in
 * finish(), which stops the timer, closes the link, lowers the busy flag and emits finished() or
 * rebootFinished().
 */
#include "protocol/upload_engine.h"

#include "model/config_sections.h"
#include "model/text_field.h"
#include "protocol/section_transfer.h"
#include "protocol/unit_messages.h"

#include <algorithm>
#include <cstring>

namespace relvo {

namespace {

// Sections the unit applies only after a restart; Device only when its baud rate changed.
bool needsReboot(int section, bool baudRateChanged)
{
    switch (section) {
    case kIpSection:
    case kWebSection:
    case kTelnetSection:
    case kSnmpSection:
    case kAutoPingSection:
        return true;
    case kDeviceSection:
        return baudRateChanged;
    default:
        return false;
    }
}

// The login and the first two sections are answered quickly; the others may take the unit longer.
int replyLimit(int selector, const LinkTimings& timings)
{
    // The caller passes the request's selector, not its step, so each user record of Users gets
    // the same limit as any other Users request.
    return selector <= kOutletsSection ? timings.shortReplyMs : timings.longReplyMs;
}

std::uint16_t statusOf(const QByteArray& bytes)
{
    // Little-endian: the bytes 0x05 0x01 give 0x0105, that is 261. Callers check first that at
    // least kStatusReplySize bytes arrived.
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

// The unit is given up when this many sections in a row got no reply, as a download gives it up.
constexpr int kSilentSectionsToGiveUp = 3;

// The refusal of a section, with the meaning of the status where it has one.
QString refusalText(const QString& host, int section, std::uint16_t status)
{
    // The host and section title fill the first two placeholders, and a second arg() call puts the
    // status in the next one.
    QString text =
        QString::fromLatin1(msg::kSectionRefused).arg(host, QString::fromLatin1(sectionTitle(section))).arg(status);
    // The meaning is appended only when setStatusMessage() knows the status; otherwise the text
    // ends with the bare number.
    if (const QString meaning = setStatusMessage(status); !meaning.isEmpty())
        text += QStringLiteral(" (") + meaning + QLatin1Char(')');
    return text;
}

// Serves both UploadResult and RebootResult, since each has an outcome and a message.
template <typename Result> Result busyResult()
{
    Result r;
    r.outcome = UploadOutcome::Busy;
    r.message = QString::fromLatin1(msg::kUploadRunning);
    return r;
}

} // namespace

// The version section is left out because the login request already sends it. The order of
// kSections sets the order in which an upload sends sections.
std::vector<int> allUploadSections()
{
    std::vector<int> all;
    for (const SectionInfo& s : kSections)
        if (s.number != kVersionSection)
            all.push_back(s.number);
    return all;
}

bool UploadResult::allSucceeded() const
{
    // With no sections chosen, a Completed run counts as all succeeded, because std::all_of is
    // true on an empty range.
    return completed() && std::all_of(sections.begin(), sections.end(), [](const SectionResult& s) { return s.ok; });
}

void setUserIndexBytes(TConfigRecord& record, int count)
{
    // Only slots below both count and kUserSlots are touched; a count of 0 or less changes
    // nothing.
    for (int i = 0; i < std::min(count, kUserSlots); ++i)
        record.users[i].index = static_cast<std::uint8_t>(i);
}

UploadEngine::UploadEngine(const LinkTimings& timings, QObject* parent)
    : QObject(parent), timings_(timings), link_(timings), record_(zeroRecord())
{
    // On timeout sendUser() runs, and userSlot_ has already been advanced, so it sends the next
    // slot or ends the section.
    pacing_.setSingleShot(true);
    pacing_.setTimerType(Qt::PreciseTimer);
    connect(&pacing_, &QTimer::timeout, this, &UploadEngine::sendUser);
    connect(&link_, &UnitLink::connected, this, [this] { emit connectionChanged(true); });
    connect(&link_, &UnitLink::disconnected, this, [this] { emit connectionChanged(false); });
    connect(&link_, &UnitLink::opened, this, &UploadEngine::onOpened);
    connect(&link_, &UnitLink::replied, this, &UploadEngine::onReply);
}

bool UploadEngine::start(const UnitTarget& target, const TConfigRecord& record, const UploadOptions& options)
{
    if (isRunning()) {
        // The Busy result is queued rather than emitted here, so the caller sees false before it
        // arrives, and the running request's state is left untouched.
        emitLater(this, [this] { emit finished(busyResult<UploadResult>()); });
        return false;
    }
    rebooting_ = false;
    record_ = record;
    options_ = options;
    chosen_.clear();
    // Walking the table and keeping the requested numbers gives table order, drops duplicates and
    // drops numbers not in the table. For example, options {5, 2, 5} give chosen_ {2, 5}.
    for (const int n : allUploadSections())
        if (std::find(options.sections.begin(), options.sections.end(), n) != options.sections.end())
            chosen_.push_back(n);
    return begin(target);
}

bool UploadEngine::startReboot(const UnitTarget& target, const TVersionBlock& version)
{
    if (isRunning()) {
        emitLater(this, [this] { emit rebootFinished(busyResult<RebootResult>()); });
        return false;
    }
    rebooting_ = true;
    // Every field except the version block is zeroed, so the reboot request carries only that
    // block.
    record_ = zeroRecord();
    record_.version = version;
    return begin(target);
}

bool UploadEngine::begin(const UnitTarget& target)
{
    busy_.tryRaise();
    target_ = target;
    result_ = {};
    reboot_ = {};
    position_ = 0;
    silentSections_.clear();
    probing_ = false;
    oldPassword_.clear();
    // Kept so that notePasswordInUse() can tell whether the password in use still matches the one
    // the run started with.
    startPassword_ = target.password;
    if (const QString problem = credentialsProblem(target); !problem.isEmpty()) {
        // The failure is deferred, so start() still returns true and finished() arrives later, as
        // for any other run. The link is never opened.
        laterInRun(this, busy_, [this, problem] { finish(UploadOutcome::InvalidLogin, problem); });
        return true;
    }
    link_.open(target.host, target.port);
    return true;
}

void UploadEngine::cancel()
{
    if (isRunning())
        finish(UploadOutcome::Cancelled);
}

void UploadEngine::onOpened(bool ok)
{
    if (!ok) {
        finish(UploadOutcome::Unreachable, link_.errorText());
        return;
    }
    // The login and the reboot request send the same version-block payload and differ only in
    // selector and step.
    block_ = makeRequest(kCommandSet, target_, rebooting_ ? kRebootSelector : kVersionSection);
    std::memcpy(block_.payload, &record_.version, sizeof record_.version);
    send(rebooting_ ? Step::Reboot : Step::Login, block_.selector, requestLength(sizeof record_.version));
}

void UploadEngine::send(Step step, int selector, std::size_t plainLength)
{
    step_ = step;
    // Kept so that retriedWithOldPassword() can resend the same request with the same length.
    plainLength_ = plainLength;
    link_.exchange(block_, plainLength, {kStatusReplySize, replyLimit(selector, timings_), 0});
}

void UploadEngine::onReply(const LinkReply& reply)
{
    // Replies that arrive after finish(), for example after cancel(), are dropped.
    if (!isRunning())
        return;
    if (reply.end == ReplyEnd::Unreachable) {
        finish(UploadOutcome::Unreachable, link_.errorText());
        return;
    }
    if (!reply.arrived())
        emit timedOut(QString::fromLatin1(msg::kTimeOut) + QString::number(reply.elapsedMs));
    if (step_ == Step::Login || step_ == Step::Reboot)
        onLoginReply(reply);
    else
        onSectionReply(reply);
}

void UploadEngine::onLoginReply(const LinkReply& reply)
{
    // A status is two bytes; anything less is no answer to go by.
    if (reply.bytes.size() < static_cast<qsizetype>(kStatusReplySize)) {
        // A timed-out login ends here, since it has fewer than two bytes.
        finish(UploadOutcome::NoResponse, QString::fromLatin1(msg::kNoResponseLogin) + target_.host);
        return;
    }
    const std::uint16_t status = statusOf(reply.bytes);
    if (status != kStatusAccepted) {
        // Both results are set because finish() reports only one of them, chosen by rebooting_.
        result_.status = reboot_.status = status;
        finish(UploadOutcome::Refused, setStatusMessage(status));
        return;
    }
    if (step_ == Step::Reboot)
        finish(UploadOutcome::Completed);
    else
        nextSection();
}

void UploadEngine::nextSection()
{
    if (position_ >= chosen_.size()) {
        emit information(QString::fromLatin1(msg::kUploadComplete));
        // Completed even when some sections failed; allSucceeded() tells the two cases apart.
        finish(UploadOutcome::Completed);
        return;
    }
    const int n = chosen_[position_];
    emit sectionStarted(n);
    sectionAnswered_ = false;
    if (n == kUsersSection) {
        userSlot_ = 0;
        sendUser();
        return;
    }
    block_ = makeRequest(kCommandSet, target_, n);
    // kSections is indexed by section number minus one.
    send(Step::Section, n, packSectionRequest(block_, record_, kSections[static_cast<std::size_t>(n - 1)]));
}

void UploadEngine::sendUser()
{
    // Users 0..userCount (the first free slot too), at most the last slot.
    const int last = std::min<int>(record_.version.userCount, kLastUserIndex);
    if (userSlot_ > last) {
        endSection(true);
        return;
    }
    // The index byte is set in the engine's copy before packing; run() repeats this in the
    // caller's record through usersSent.
    record_.users[userSlot_].index = static_cast<std::uint8_t>(userSlot_);
    // Counts the slots sent so far, so a Users section that fails midway still reports the records
    // already sent.
    result_.usersSent = userSlot_ + 1;
    block_ = makeRequest(kCommandSet, target_, kUsersSection);
    send(Step::User, kUsersSection, packSectionRequest(block_, record_, kSections[kUsersSection - 1], userSlot_));
}

void UploadEngine::onSectionReply(const LinkReply& reply)
{
    // Checked first, so a probe refused for its credentials is resent instead of being counted as
    // a refused section.
    if (retriedWithOldPassword(reply))
        return;
    if (!reply.arrived()) {
        report(QString::fromLatin1(msg::kNoResponse) + target_.host);
        // For Users, a silent slot ends the whole section, and the remaining slots are not sent.
        endSection(false);
        return;
    }
    sectionAnswered_ = true;
    // Any answer counts, but a status that is not 0 is the unit refusing the section.
    if (reply.bytes.size() >= static_cast<qsizetype>(kStatusReplySize)) {
        const std::uint16_t status = statusOf(reply.bytes);
        if (status != kStatusAccepted) {
            report(refusalText(target_.host, chosen_[position_], status));
            endSection(false, status);
            return;
        }
    }
    if (step_ == Step::User) {
        noteUserStored();
        // The unit needs the time to store the record before the next one comes.
        ++userSlot_;
        QElapsedTimer sinceReply;
        sinceReply.start();
        pacing_.start(moreThan(sinceReply, timings_.userPacingMs));
        return;
    }
    endSection(true);
}

// The unit checks a request's credentials against its users table by the exact name and password: once it has
// stored a record of the login user with another password, it refuses the old one. The requests after it carry the
// new password.
void UploadEngine::noteUserStored()
{
    // The slot whose reply has just been accepted.
    const TUserRecord& user = record_.users[userSlot_];
    const QString name = QString::fromStdString(textOf(user.name));
    const QString password = QString::fromStdString(textOf(user.password));
    // Records with an empty name are skipped, as are records of other users and records that keep
    // the current password.
    if (name.isEmpty() || name != target_.userName || password == target_.password)
        return;
    oldPassword_ = target_.password;
    // From now on, makeRequest() builds requests with the new password.
    target_.password = password;
    probing_ = true;
    notePasswordInUse();
}

void UploadEngine::notePasswordInUse()
{
    // When the password in use is the starting one again, for example after a failed probe, no
    // change is reported.
    if (target_.password == startPassword_)
        result_.loginPasswordChange.reset();
    else
        result_.loginPasswordChange =
            LoginPasswordChange{target_.host, target_.userName, startPassword_, target_.password};
}

// A unit that applies its users only after a restart still takes the old password: the first request with the new
// one that is refused for its credentials goes once more with the old one, and the run keeps the old one. Any other
// status confirms the new password.
bool UploadEngine::retriedWithOldPassword(const LinkReply& reply)
{
    // A reply without a status leaves probing_ set, so the next reply that has a status becomes
    // the probe.
    if (!probing_ || reply.bytes.size() < static_cast<qsizetype>(kStatusReplySize))
        return false;
    probing_ = false;
    // Any other status, a refusal for another reason included, confirms the new password, and the
    // reply is then handled as usual.
    if (statusOf(reply.bytes) != kStatusBadCredentials)
        return false;
    target_.password = oldPassword_;
    notePasswordInUse();
    // Only the password field of block_ is replaced, taken from a fresh head built with the old
    // password. The payload, plain length and step stay the same, so the reply returns to the same
    // handler.
    const TRequestBlock head = makeRequest(block_.command, target_, block_.selector, block_.index);
    std::memcpy(block_.password, head.password, sizeof block_.password);
    send(step_, block_.selector, plainLength_);
    return true;
}

void UploadEngine::endSection(bool ok, std::uint16_t status)
{
    const int n = chosen_[position_];
    // The status is 0 for a success and for a section without a reply.
    result_.sections.push_back({n, ok, status});
    // Only accepted sections can make a reboot necessary.
    if (ok && needsReboot(n, options_.baudRateChanged))
        result_.rebootNeeded = true;
    emit sectionFinished(n, ok);
    ++position_;
    // Any reply, for Users a single slot's, breaks the run of silent sections.
    if (sectionAnswered_) {
        silentSections_.clear();
    } else {
        silentSections_ << QString::fromLatin1(sectionTitle(n));
        // position_ has already passed the third silent section, so giveUp() lists as not sent
        // only the sections after it.
        if (silentSections_.size() >= kSilentSectionsToGiveUp) {
            giveUp();
            return;
        }
    }
    nextSection();
}

void UploadEngine::giveUp()
{
    QString message = QString::fromLatin1(msg::kUploadGaveUp).arg(target_.host, joinedWithAnd(silentSections_));
    QStringList notSent;
    for (std::size_t i = position_; i < chosen_.size(); ++i)
        notSent << QString::fromLatin1(sectionTitle(chosen_[i]));
    if (!notSent.isEmpty())
        message += QString::fromLatin1(notSent.size() == 1 ? msg::kSectionNotSent : msg::kSectionsNotSent)
                       .arg(joinedWithAnd(notSent));
    finish(UploadOutcome::GaveUp, message);
}

void UploadEngine::report(const QString& error)
{
    result_.errors.append(error);
    emit errorMessage(error);
}

void UploadEngine::finish(UploadOutcome outcome, const QString& message)
{
    // Guards against a second finish, such as cancel() after the end or a late reply.
    if (!isRunning())
        return;
    pacing_.stop();
    link_.close(); // in every case, a failed login too
    busy_.lower();
    if (rebooting_) {
        reboot_.outcome = outcome;
        reboot_.message = message;
        // A reboot result has no error list, so its message is only emitted.
        if (!message.isEmpty())
            emit errorMessage(message);
        emit rebootFinished(reboot_);
        return;
    }
    result_.outcome = outcome;
    result_.message = message;
    // report() both records the message in errors and emits it.
    if (!message.isEmpty())
        report(message);
    emit finished(result_);
}

UploadResult UploadEngine::run(const UnitTarget& target, TConfigRecord& record, const UploadOptions& options)
{
    const UploadResult result = waitForEnd(
        *this, &UploadEngine::finished,
        [&]() -> std::optional<UploadResult> {
            // When start() refuses, the lambda supplies the Busy result itself.
            if (start(target, record, options))
                return std::nullopt;
            return busyResult<UploadResult>();
        },
        [](const UploadResult& r) { return r.outcome == UploadOutcome::Busy; });
    // The index bytes are mirrored for the slots sent, also when the run failed partway.
    setUserIndexBytes(record, result.usersSent);
    return result;
}

RebootResult UploadEngine::requestReboot(const UnitTarget& target, const TVersionBlock& version)
{
    return waitForEnd(
        *this, &UploadEngine::rebootFinished,
        [&]() -> std::optional<RebootResult> {
            if (startReboot(target, version))
                return std::nullopt;
            return busyResult<RebootResult>();
        },
        [](const RebootResult& r) { return r.outcome == UploadOutcome::Busy; });
}

} // namespace relvo
