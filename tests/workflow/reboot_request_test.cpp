// The version block a reboot request carries when no configuration is loaded: read from the unit first, and a
// read that gives none ends the request in the reboot request's own words.
#include "protocol/unit_messages.h"
#include "workflow/reboot_request.h"

#include <gtest/gtest.h>

namespace relvo {
namespace {

TEST(RebootRequest, AVersionReadThatGivesNoBlockEndsTheRequestInItsOwnWords)
{
    const QString host = QStringLiteral("10.0.0.7");
    const auto read = [](DownloadOutcome outcome, const char* message, std::uint16_t status = 0,
                         std::vector<MissingElement> missing = {}) {
        DownloadResult r;
        r.outcome = outcome;
        r.message = QString::fromLatin1(message);
        r.status = status;
        r.missing = std::move(missing);
        return r;
    };
    const struct {
        const char* what;
        DownloadResult read;
        UploadOutcome outcome;
        const char* message;
        std::uint16_t status;
    } cases[] = {
        // A download says "Invalid user name or password"; the reboot request says it as the login does.
        {"bad credentials", read(DownloadOutcome::Refused, "Invalid user name or password", kStatusBadCredentials),
         UploadOutcome::Refused, "Username or Password is incorrect", kStatusBadCredentials},
        {"bad rights", read(DownloadOutcome::Refused, "Invalid user rights", kStatusBadRights), UploadOutcome::Refused,
         "Invalid user rights", kStatusBadRights},
        {"no reply", read(DownloadOutcome::Completed, "", 0, {{1, 0}}), UploadOutcome::NoResponse,
         "No Response from Strandix XXXX 10.0.0.7", 0},
        {"unreachable", read(DownloadOutcome::Unreachable, "Could not connect to 10.0.0.7"), UploadOutcome::Unreachable,
         "Could not connect to 10.0.0.7", 0},
        {"bad firmware", read(DownloadOutcome::BadFirmware, "Relvo must be running Firmware Q101124G.270"),
         UploadOutcome::Refused, "Relvo must be running Firmware Q101124G.270", 0},
        {"cancelled", read(DownloadOutcome::Cancelled, ""), UploadOutcome::Cancelled, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<RebootResult> failed = versionReadFailure(c.read, host);
        ASSERT_TRUE(failed.has_value());
        EXPECT_EQ(failed->outcome, c.outcome);
        EXPECT_EQ(failed->message, QString::fromLatin1(c.message));
        EXPECT_EQ(failed->status, c.status);
        EXPECT_FALSE(failed->accepted());
    }
    EXPECT_FALSE(versionReadFailure(read(DownloadOutcome::Completed, ""), host).has_value()) << "a block to send";
}

} // namespace
} // namespace relvo
