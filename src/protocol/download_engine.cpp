#include "protocol/download_engine.h"

#include "model/config_sections.h"
#include "model/text_field.h"
#include "protocol/busy_guard.h"
#include "protocol/section_transfer.h"
#include "protocol/unit_messages.h"
#include "storage/config_file.h"

namespace relvo {

namespace {
DownloadResult endedWith(DownloadOutcome outcome, const QString& message)
{
    DownloadResult r;
    r.outcome = outcome;
    r.message = message;
    return r;
}
} // namespace

DownloadEngine::DownloadEngine(const LinkTimings& timings, QObject* parent) : QObject(parent), timings_(timings) {}

void DownloadEngine::cancel()
{
    if (running_)
        cancelled_ = true;
}

DownloadResult DownloadEngine::run(const UnitTarget& target, TConfigRecord& record)
{
    return guardedRun(target, record, kSections.back().number);
}

DownloadResult DownloadEngine::readVersionBlock(const UnitTarget& target, TVersionBlock& version)
{
    TConfigRecord scratch = zeroRecord();
    scratch.version = version;
    const DownloadResult result = guardedRun(target, scratch, kVersionSection);
    version = scratch.version;
    return result;
}

DownloadResult DownloadEngine::guardedRun(const UnitTarget& target, TConfigRecord& record, int lastSection)
{
    if (running_)
        return endedWith(DownloadOutcome::Busy, QString::fromLatin1(msg::kDownloadRunning));
    DownloadResult result;
    {
        BusyGuard busy(running_);
        cancelled_ = false;
        UnitLink link(timings_);
        connect(&link, &UnitLink::connected, this, [this] { emit connectionChanged(true); });
        connect(&link, &UnitLink::disconnected, this, [this] { emit connectionChanged(false); });
        result = download(link, target, record, lastSection);
        link.close(); // every end, the early ends of the first step too
    }
    emit finished(result);
    return result;
}

DownloadResult DownloadEngine::download(UnitLink& link, const UnitTarget& target, TConfigRecord& record,
                                        int lastSection)
{
    DownloadResult result;
    if (const QString problem = credentialsProblem(target); !problem.isEmpty())
        return endedWith(DownloadOutcome::InvalidLogin, problem);

    int gauge = 0;
    emit progress(gauge, kDownloadGaugeMaximum);
    if (!link.open(target.host))
        return endedWith(DownloadOutcome::Unreachable, link.errorText());

    TRequestBlock block = makeRequest(kCommandGet, target, 0);
    for (const SectionInfo& section : kSections) {
        if (section.number > lastSection)
            break;
        emit sectionStarted(section.number);
        // The user step reads the count the first step has just stored.
        for (const int index : downloadIndices(section, record.version.userCount)) {
            if (cancelled_) {
                result.outcome = DownloadOutcome::Cancelled;
                return result;
            }
            block.selector = static_cast<std::uint8_t>(section.number);
            block.index = static_cast<std::uint8_t>(index);
            LinkReply reply;
            if (!link.send(block, kRequestHeadSize)) {
                if (!link.errorText().isEmpty()) {
                    result.outcome = DownloadOutcome::Unreachable;
                    result.message = link.errorText();
                    return result;
                }
                reply.end = ReplyEnd::Closed;
            } else {
                reply = link.waitForReply(sectionReplySize(section), timings_.shortReplyMs);
            }
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(reply.bytes.constData());
            const ReplyVerdict verdict =
                applySectionReply(record, section, index,
                                  std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(reply.bytes.size())));
            switch (verdict.effect) {
            case ReplyEffect::Stored:
                ++result.storedElements;
                gauge += static_cast<int>(section.elementSize);
                emit progress(gauge, kDownloadGaugeMaximum);
                break;
            case ReplyEffect::Missing:
                result.missing.push_back({section.number, index});
                emit elementMissing(section.number, index);
                break;
            case ReplyEffect::Status:
                result.outcome = DownloadOutcome::Refused;
                result.status = verdict.status;
                result.message = downloadStatusMessage(verdict.status);
                return result;
            case ReplyEffect::BadFirmware:
                ++result.storedElements;
                result.outcome = DownloadOutcome::BadFirmware;
                result.message = QString::fromLatin1(msg::kFirmwareRequired);
                return result;
            }
        }
    }
    return result;
}

QString downloadFileName(const TConfigRecord& record)
{
    return QString::fromStdString(textOf(record.device.deviceName)) + QLatin1Char('-') +
           QString::fromStdString(textOf(record.ip.ipAddress)) + QLatin1Char('.') +
           QString::fromLatin1(kConfigFileExtension);
}

} // namespace relvo
