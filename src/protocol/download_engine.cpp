/*
 * Reads one unit's configuration section by section into record_, and builds the texts shown after
 * a download. A start runs begin(), which opens the link; the link's opened signal calls
 * beginSection(0), and from then on the chain is requestNext() sending one request, onReply()
 * applying it, and endSection() moving on to the next section. busy_ is raised for the whole run,
 * and finish() lowers it, so finish() acts only once per run and replies that come later are
 * dropped. The waiting forms run this same chain through waitForEnd and then copy record_ back.
 */
#include "protocol/download_engine.h"

#include "model/config_sections.h"
#include "protocol/section_transfer.h"
#include "protocol/unit_messages.h"
#include "storage/config_file.h"
#include "storage/field_text.h"

#include <map>

namespace relvo {

namespace {

// The unit is given up when this many sections in a row got no reply.
constexpr int kSilentSectionsToGiveUp = 3;

// What a start refused while a download runs ends with.
DownloadResult busyResult()
{
    DownloadResult refused;
    refused.outcome = DownloadOutcome::Busy;
    refused.message = QString::fromLatin1(msg::kDownloadRunning);
    return refused;
}

} // namespace

QString missingElementsText(const std::vector<MissingElement>& missing)
{
    // The map keeps the parts in ascending section number, whatever order the elements went
    // missing in.
    std::map<int, QStringList> bySection;
    for (const MissingElement& m : missing)
        bySection[m.section] << QString::number(m.index);
    QStringList parts;
    for (const auto& [section, indices] : bySection) {
        // Looks the section up as section - 1, so section must lie between 1 and kSections.size().
        const SectionInfo& s = kSections[static_cast<std::size_t>(section - 1)];
        // A one-element section, or a non-user section with all its elements missing, is named by
        // its title alone; the users section always lists its numbers, for example "Users (2, 5)".
        const bool whole = s.elementCount == 1 || (section != kUsersSection && indices.size() == s.elementCount);
        const QString title = QString::fromLatin1(sectionTitle(section));
        parts << (whole ? title : title + QStringLiteral(" (") + indices.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    return parts.join(QStringLiteral(", "));
}

QString incompleteDownloadText(const QString& host, const std::vector<MissingElement>& missing)
{
    return QString::fromLatin1(msg::kDownloadIncomplete).arg(host, missingElementsText(missing));
}

DownloadEngine::DownloadEngine(const LinkTimings& timings, QObject* parent)
    : QObject(parent), timings_(timings), link_(timings), record_(zeroRecord())
{
    connect(&link_, &UnitLink::connected, this, [this] { emit connectionChanged(true); });
    connect(&link_, &UnitLink::disconnected, this, [this] { emit connectionChanged(false); });
    // On success the first step starts at table position 0; a failed open ends the run as
    // Unreachable.
    connect(&link_, &UnitLink::opened, this, [this](bool ok) {
        if (ok)
            beginSection(0);
        else
            finish(DownloadOutcome::Unreachable, link_.errorText());
    });
    connect(&link_, &UnitLink::replied, this, &DownloadEngine::onReply);
}

bool DownloadEngine::start(const UnitTarget& target, const TConfigRecord& initial)
{
    if (isRunning())
        return refuse();
    record_ = initial;
    return begin(target, kSections.back().number);
}

bool DownloadEngine::startVersionRead(const UnitTarget& target, const TVersionBlock& initial)
{
    if (isRunning())
        return refuse();
    record_ = zeroRecord();
    record_.version = initial;
    return begin(target, kVersionSection);
}

bool DownloadEngine::refuse()
{
    const DownloadResult refused = busyResult();
    emitLater(this, [this, refused] { emit finished(refused); });
    return false;
}

bool DownloadEngine::begin(const UnitTarget& target, int lastSection)
{
    // Both callers have already checked isRunning(), so the flag is down here and this raise
    // succeeds.
    busy_.tryRaise();
    target_ = target;
    result_ = {};
    lastSection_ = lastSection;
    silentSections_.clear();
    gauge_ = 0;
    // A bad login still finishes later, so finished() arrives after start() has returned true and
    // the link is never opened.
    if (const QString problem = credentialsProblem(target); !problem.isEmpty()) {
        laterInRun(this, busy_, [this, problem] { finish(DownloadOutcome::InvalidLogin, problem); });
        return true;
    }
    // Built once per run with index 0; requestNext() overwrites the selector and index for each
    // element.
    block_ = makeRequest(kCommandGet, target, 0);
    laterInRun(this, busy_, [this] { emit progress(0, kDownloadGaugeMaximum); });
    link_.open(target.host, target.port);
    return true;
}

void DownloadEngine::cancel()
{
    if (busy_.isRaised())
        finish(DownloadOutcome::Cancelled);
}

void DownloadEngine::beginSection(std::size_t position)
{
    section_ = position;
    // Running past the table, or reaching a section numbered above lastSection_, completes the
    // run; a version read sets lastSection_ to kVersionSection.
    if (section_ >= kSections.size() || kSections[section_].number > lastSection_) {
        finish(DownloadOutcome::Completed);
        return;
    }
    const SectionInfo& section = kSections[section_];
    emit sectionStarted(section.number);
    // The user step reads the count the first step has just stored.
    indices_ = downloadIndices(section, record_.version.userCount);
    next_ = 0;
    sectionAnswered_ = false;
    requestNext();
}

void DownloadEngine::requestNext()
{
    if (next_ >= indices_.size()) {
        endSection();
        return;
    }
    const SectionInfo& section = kSections[section_];
    block_.selector = static_cast<std::uint8_t>(section.number);
    block_.index = static_cast<std::uint8_t>(indices_[next_]);
    // Sends only the request head and waits, within the short reply time, for a reply of the
    // section's reply size.
    link_.exchange(block_, kRequestHeadSize, {sectionReplySize(section), timings_.shortReplyMs, 0});
}

void DownloadEngine::onReply(const LinkReply& reply)
{
    // A reply that arrives after cancel() or another end finds busy_ lowered and is ignored.
    if (!busy_.isRaised())
        return;
    if (reply.end == ReplyEnd::Unreachable) {
        finish(DownloadOutcome::Unreachable, link_.errorText());
        return;
    }
    const SectionInfo& section = kSections[section_];
    const int index = indices_[next_];
    const ReplyVerdict verdict = applySectionReply(record_, section, index, byteSpan(reply.bytes));
    switch (verdict.effect) {
    case ReplyEffect::Stored:
        sectionAnswered_ = true;
        ++result_.storedElements;
        gauge_ += static_cast<int>(section.elementSize);
        emit progress(gauge_, kDownloadGaugeMaximum);
        break;
    case ReplyEffect::Missing:
        result_.missing.push_back({section.number, index});
        emit elementMissing(section.number, index);
        // A reply that arrived but could not be stored still shows the unit is answering, so the
        // section does not count as silent.
        if (reply.arrived()) {
            sectionAnswered_ = true;
        } else if (next_ == 0) {
            // A unit without this section answers none of its elements: do not wait out each of them.
            for (std::size_t i = 1; i < indices_.size(); ++i) {
                result_.missing.push_back({section.number, indices_[i]});
                emit elementMissing(section.number, indices_[i]);
            }
            // Setting next_ to the size here, followed by the ++next_ below, leaves it at size +
            // 1, and requestNext()'s >= test then ends the section.
            next_ = indices_.size();
        }
        break;
    case ReplyEffect::Status:
        result_.status = verdict.status;
        finish(DownloadOutcome::Refused, downloadStatusMessage(verdict.status));
        return;
    case ReplyEffect::BadFirmware:
        // The version block has already been stored, so it counts before the run ends.
        ++result_.storedElements;
        finish(DownloadOutcome::BadFirmware, QString::fromLatin1(msg::kFirmwareRequired));
        return;
    }
    ++next_;
    requestNext();
}

void DownloadEngine::endSection()
{
    // Any answered section resets the list, so only consecutive silent sections count toward the
    // three that give up.
    if (sectionAnswered_) {
        silentSections_.clear();
    } else {
        silentSections_ << QString::fromLatin1(sectionTitle(kSections[section_].number));
        if (silentSections_.size() >= kSilentSectionsToGiveUp) {
            finish(DownloadOutcome::GaveUp,
                   QString::fromLatin1(msg::kUnitGaveUp).arg(target_.host, joinedWithAnd(silentSections_)));
            return;
        }
    }
    beginSection(section_ + 1);
}

void DownloadEngine::finish(DownloadOutcome outcome, const QString& message)
{
    if (!busy_.isRaised())
        return;
    link_.close(); // every end, the early ends of the first step too
    result_.outcome = outcome;
    result_.message = message;
    // The flag is lowered before finished() is emitted, so a slot connected to finished() can
    // start a new download.
    busy_.lower();
    emit finished(result_);
}

DownloadResult DownloadEngine::waitFor(const std::function<bool()>& startRun)
{
    // A start that is refused yields busyResult() directly; otherwise this waits for finished().
    return waitForEnd(
        *this, &DownloadEngine::finished,
        [&]() -> std::optional<DownloadResult> {
            if (startRun())
                return std::nullopt;
            return busyResult();
        },
        [](const DownloadResult& r) { return r.outcome == DownloadOutcome::Busy; });
}

DownloadResult DownloadEngine::run(const UnitTarget& target, TConfigRecord& record)
{
    const DownloadResult result = waitFor([&] { return start(target, record); });
    // Only a Busy refusal leaves the caller's record alone; a failed or cancelled run still copies
    // back whatever arrived.
    if (result.outcome != DownloadOutcome::Busy)
        record = record_;
    return result;
}

DownloadResult DownloadEngine::readVersionBlock(const UnitTarget& target, TVersionBlock& version)
{
    const DownloadResult result = waitFor([&] { return startVersionRead(target, version); });
    if (result.outcome != DownloadOutcome::Busy)
        version = record_.version;
    return result;
}

QString downloadFileName(const TConfigRecord& record)
{
    // Uses the record's device name and IP address fields as they were stored, for example
    // "name-10.0.0.5." followed by the extension.
    return fieldText(record.device.deviceName) + QLatin1Char('-') + fieldText(record.ip.ipAddress) + QLatin1Char('.') +
           QString::fromLatin1(kConfigFileExtension);
}

} // namespace relvo
