#include "protocol/upload_engine.h"

#include "model/config_sections.h"
#include "protocol/busy_guard.h"
#include "protocol/section_transfer.h"
#include "protocol/unit_messages.h"

#include <QElapsedTimer>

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
    return selector <= kOutletsSection ? timings.shortReplyMs : timings.longReplyMs;
}

template <typename Result> Result endedWith(UploadOutcome outcome, const QString& message)
{
    Result r;
    r.outcome = outcome;
    r.message = message;
    return r;
}

} // namespace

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
    return completed() && std::all_of(sections.begin(), sections.end(), [](const SectionResult& s) { return s.ok; });
}

UploadEngine::UploadEngine(const LinkTimings& timings, QObject* parent) : QObject(parent), timings_(timings) {}

void UploadEngine::watch(UnitLink& link)
{
    connect(&link, &UnitLink::connected, this, [this] { emit connectionChanged(true); });
    connect(&link, &UnitLink::disconnected, this, [this] { emit connectionChanged(false); });
}

void UploadEngine::report(UploadResult& result, const QString& error)
{
    result.errors.append(error);
    emit errorMessage(error);
}

template <typename Result, typename Body> Result UploadEngine::overOwnLink(Body body)
{
    if (running_)
        return endedWith<Result>(UploadOutcome::Busy, QString::fromLatin1(msg::kUploadRunning));
    BusyGuard busy(running_);
    UnitLink link(timings_);
    watch(link);
    Result result = body(link);
    link.close(); // in every case, a failed login too
    return result;
}

UploadResult UploadEngine::run(const UnitTarget& target, TConfigRecord& record, const UploadOptions& options)
{
    UploadResult result =
        overOwnLink<UploadResult>([&](UnitLink& link) { return upload(link, target, record, options); });
    if (!result.message.isEmpty())
        report(result, result.message);
    if (result.completed())
        emit information(QString::fromLatin1(msg::kUploadComplete));
    emit finished(result);
    return result;
}

LinkReply UploadEngine::exchange(UnitLink& link, const TRequestBlock& block, std::size_t plainLength, int selector)
{
    LinkReply reply;
    reply.end = ReplyEnd::Closed;
    if (link.send(block, plainLength))
        reply = link.waitForReply(kStatusReplySize, replyLimit(selector, timings_));
    if (!reply.arrived())
        emit timedOut(QString::fromLatin1(msg::kTimeOut) + QString::number(reply.elapsedMs));
    return reply;
}

UploadOutcome UploadEngine::loginOutcome(const LinkReply& reply, const UnitTarget& target, QString& message,
                                         std::uint16_t& status)
{
    // A status is two bytes; anything less is no answer to go by.
    if (reply.bytes.size() < static_cast<qsizetype>(kStatusReplySize)) {
        message = QString::fromLatin1(msg::kNoResponseLogin) + target.host;
        return UploadOutcome::NoResponse;
    }
    const auto* b = reinterpret_cast<const std::uint8_t*>(reply.bytes.constData());
    status = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    if (status == kStatusAccepted)
        return UploadOutcome::Completed;
    message = setStatusMessage(status);
    return UploadOutcome::Refused;
}

UploadResult UploadEngine::upload(UnitLink& link, const UnitTarget& target, TConfigRecord& record,
                                  const UploadOptions& options)
{
    UploadResult result;
    if (const QString problem = credentialsProblem(target); !problem.isEmpty())
        return endedWith<UploadResult>(UploadOutcome::InvalidLogin, problem);
    if (!link.open(target.host))
        return endedWith<UploadResult>(UploadOutcome::Unreachable, link.errorText());

    TRequestBlock login = makeRequest(kCommandSet, target, kVersionSection);
    const std::size_t loginLength = packSectionRequest(login, record, kSections[kVersionSection - 1]);
    result.outcome =
        loginOutcome(exchange(link, login, loginLength, kVersionSection), target, result.message, result.status);
    if (!result.completed())
        return result;

    for (const SectionInfo& section : kSections) {
        const int n = section.number;
        if (std::find(options.sections.begin(), options.sections.end(), n) == options.sections.end())
            continue;
        emit sectionStarted(n);
        const bool ok =
            n == kUsersSection ? sendUsers(link, target, record, result) : sendSection(link, target, record, n, result);
        result.sections.push_back({n, ok});
        if (ok && needsReboot(n, options.baudRateChanged))
            result.rebootNeeded = true;
        emit sectionFinished(n, ok);
    }
    return result;
}

bool UploadEngine::sendSection(UnitLink& link, const UnitTarget& target, TConfigRecord& record, int section,
                               UploadResult& result)
{
    TRequestBlock block = makeRequest(kCommandSet, target, section);
    const std::size_t length = packSectionRequest(block, record, kSections[section - 1]);
    if (exchange(link, block, length, section).arrived())
        return true;
    report(result, QString::fromLatin1(msg::kNoResponse) + target.host);
    return false;
}

bool UploadEngine::sendUsers(UnitLink& link, const UnitTarget& target, TConfigRecord& record, UploadResult& result)
{
    const SectionInfo& users = kSections[kUsersSection - 1];
    const int last = std::min<int>(record.version.userCount, kLastUserIndex);
    for (int i = 0; i <= last; ++i) {
        record.users[i].index = static_cast<std::uint8_t>(i); // the working record keeps it
        TRequestBlock block = makeRequest(kCommandSet, target, kUsersSection);
        const std::size_t length = packSectionRequest(block, record, users, i);
        if (!exchange(link, block, length, kUsersSection).arrived()) {
            report(result, QString::fromLatin1(msg::kNoResponse) + target.host);
            return false;
        }
        // The unit needs the time to store the record before the next one comes.
        QElapsedTimer sinceReply;
        sinceReply.start();
        waitMoreThan(sinceReply, timings_.userPacingMs);
    }
    return true;
}

RebootResult UploadEngine::requestReboot(const UnitTarget& target, const TVersionBlock& version)
{
    const RebootResult result = overOwnLink<RebootResult>([&](UnitLink& link) {
        if (const QString problem = credentialsProblem(target); !problem.isEmpty())
            return endedWith<RebootResult>(UploadOutcome::InvalidLogin, problem);
        if (!link.open(target.host))
            return endedWith<RebootResult>(UploadOutcome::Unreachable, link.errorText());
        TRequestBlock block = makeRequest(kCommandSet, target, kRebootSelector);
        std::memcpy(block.payload, &version, sizeof version);
        RebootResult r;
        r.outcome = loginOutcome(exchange(link, block, requestLength(sizeof version), kRebootSelector), target,
                                 r.message, r.status);
        return r;
    });
    if (!result.message.isEmpty())
        emit errorMessage(result.message);
    return result;
}

} // namespace relvo
