/*
 * Turns the outcome of reading a unit's version block into the result a reboot request ends with,
 * so that a failed read is reported the same way as a failed reboot. It returns nothing only when
 * the read completed with nothing missing.
 */
#include "workflow/reboot_request.h"

#include "protocol/unit_messages.h"

namespace relvo {

std::optional<RebootResult> versionReadFailure(const DownloadResult& read, const QString& host)
{
    RebootResult failed;
    switch (read.outcome) {
    case DownloadOutcome::Completed:
        // A completed read that still lists missing parts has no block to send, so it is reported
        // as no reply from the host.
        if (read.missing.empty())
            return std::nullopt;
        failed.outcome = UploadOutcome::NoResponse;
        failed.message = QString::fromLatin1(msg::kNoResponseLogin) + host;
        return failed;
    case DownloadOutcome::Refused:
        failed.outcome = UploadOutcome::Refused;
        failed.status = read.status;
        // A refusal keeps the unit's status code and words it through setStatusMessage.
        failed.message = setStatusMessage(read.status);
        return failed;
    case DownloadOutcome::Busy:
        failed.outcome = UploadOutcome::Busy;
        break;
    case DownloadOutcome::InvalidLogin:
        failed.outcome = UploadOutcome::InvalidLogin;
        break;
    case DownloadOutcome::Unreachable:
        failed.outcome = UploadOutcome::Unreachable;
        break;
    case DownloadOutcome::BadFirmware:
        // The unit runs a firmware this program does not understand: its block is not one to send back.
        failed.outcome = UploadOutcome::Refused;
        break;
    case DownloadOutcome::GaveUp:
        failed.outcome = UploadOutcome::NoResponse;
        break;
    case DownloadOutcome::Cancelled:
        failed.outcome = UploadOutcome::Cancelled;
        break;
    }
    // Cases that break out of the switch carry the read's own message unchanged.
    failed.message = read.message;
    return failed;
}

} // namespace relvo
