// UploadEngine against simulated units: the round trip, the bytes of each request, the pacing of users, the
// reboot request, and every way a unit can fail an upload.
#include "model/text_field.h"
#include "protocol/download_engine.h"
#include "protocol/section_transfer.h"
#include "protocol/unit_messages.h"
#include "protocol/upload_engine.h"
#include "sim_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>

namespace relvo {
namespace {

using test::SimUnitTest;

class UploadTest : public SimUnitTest {
protected:
    // The unit's configuration as a download gives it.
    TConfigRecord downloadFromUnit() { return downloadFromUnit(target()); }
    TConfigRecord downloadFromUnit(const UnitTarget& as)
    {
        // Starts from zeroRecord, so any byte the download does not fill stays zero.
        TConfigRecord rec = zeroRecord();
        DownloadEngine engine;
        const DownloadResult result = engine.run(as, rec);
        // A download that stops early or misses a section fails the test here, before any upload
        // is compared against it.
        EXPECT_TRUE(result.completed() && result.missing.empty()) << result.message.toStdString();
        return rec;
    }

    static UploadOptions only(std::vector<int> sections, bool baudRateChanged = false)
    {
        // Builds options from the sections to send and the baud-rate flag, which decides whether
        // the Device section asks for a reboot.
        return {std::move(sections), baudRateChanged};
    }

    // Runs an upload and records the engine's signals.
    UploadResult upload(TConfigRecord& rec, const UploadOptions& options, const UnitTarget& to, LinkTimings t = {})
    {
        // Uses a fresh engine for each run with the given timings. run returns its result
        // directly, and the signals it emits along the way land in the lists below.
        UploadEngine engine(t);
        QObject::connect(&engine, &UploadEngine::errorMessage, [this](const QString& m) { errors.append(m); });
        QObject::connect(&engine, &UploadEngine::information, [this](const QString& m) { notes.append(m); });
        QObject::connect(&engine, &UploadEngine::timedOut, [this](const QString& c) { captions.append(c); });
        QObject::connect(&engine, &UploadEngine::sectionFinished,
                         [this](int s, bool ok) { finished.emplace_back(s, ok); });
        return engine.run(to, rec, options);
    }

    // Forgets what earlier runs signalled.
    void clearSignals()
    {
        errors.clear();
        notes.clear();
        finished.clear();
    }

    // Reply limits short enough for tests of units that stay silent.
    static LinkTimings quickTimings()
    {
        // With 150 ms reply limits and a 50 ms settle time, a silent section costs only a fraction
        // of the default limits.
        LinkTimings quick;
        quick.shortReplyMs = 150;
        quick.longReplyMs = 150;
        quick.statusSettleMs = 50;
        return quick;
    }

    // upload() fills these with the errorMessage, information and timedOut texts, and with each
    // finished section and whether it succeeded.
    QStringList errors, notes, captions;
    std::vector<std::pair<int, bool>> finished;
};

// Changes something in every section except the administrator's own login, which the later requests still use.
void edit(TConfigRecord& r)
{
    r.device.cycleTime = 42;
    setText(r.device.deviceName, "Rack 7");
    setText(r.outlets[3].name, "Switch");
    setText(r.users[3].name, "fourth");
    setText(r.users[3].password, "pw4");
    r.users[3].role = 1;
    // A user count of 4 sends users 0 to 3, so the fourth user set above goes out.
    r.version.userCount = 4;
    setText(r.groups[5].name, "Spare");
    r.version.groupCount = 3;
    setText(r.ip.gateway, "127.0.1.254");
    r.web.webPort = 8443;
    r.telnet.telnetPort = 2323;
    setText(r.snmp.readCommunity, "ro-secret");
    r.snmp.managers[2].enabled = 1;
    setText(r.email.serverAddress, "10.9.8.7");
    r.time.year = 2031;
    setText(r.syslog.syslogServer, "10.0.0.9");
    for (int e = 0; e < kTimedEvents; ++e) {
        r.events[e].applyTo = static_cast<std::uint8_t>(e); // outlets 1..8, then the three groups and beyond
        // Event e gets year 100 + 2 × e, so event 12 has 124.
        r.events[e].year = static_cast<std::uint8_t>(100 + 2 * e);
    }
    r.autoPing[0].applyTo = 8;
    r.autoPing[0].frequency = 77;
}

TEST_F(UploadTest, ADownloadAfterAnUploadReturnsTheSameRecord)
{
    furnish(startUnit("127.0.1.50"));
    TConfigRecord rec = downloadFromUnit();
    edit(rec);
    // Sends all thirteen upload sections after the login; the login is selector 1 and the sections
    // are selectors 2 to 14.
    const UploadResult result = upload(rec, {allUploadSections(), false}, target());
    ASSERT_TRUE(result.allSucceeded()) << result.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(result.sections.size(), 13u);
    // The edit touches sections the unit applies only after a restart, so the run asks for a
    // reboot.
    EXPECT_TRUE(result.rebootNeeded);
    EXPECT_EQ(notes, QStringList{QStringLiteral("Upload Complete")});
    EXPECT_TRUE(errors.isEmpty());

    const TConfigRecord back = downloadFromUnit();
    EXPECT_TRUE(holdsWhatADownloadReads(back, rec));
    EXPECT_EQ(static_cast<int>(back.time.year), 2031);
    EXPECT_EQ(back.events[0].applyTo, 0);
    EXPECT_EQ(back.events[7].applyTo, 7);
    // 100 + 2 × 12 = 124.
    EXPECT_EQ(back.events[12].year, 124);
}

TEST_F(UploadTest, EachRequestHasItsLengthAndZeroPadding)
{
    furnish(startUnit("127.0.1.51"));
    TConfigRecord rec = downloadFromUnit();
    rec.events[0].year = 110;
    rec.events[1].year = 50;
    unit->clearLog();
    ASSERT_TRUE(upload(rec, {allUploadSections(), false}, target()).allSucceeded());

    // Each wire length is 45 plus the payload, rounded up to 16. For example, the login's 14-byte
    // payload gives 59 bytes and so 64.
    const std::pair<int, int> wire[] = {{1, 64}, {2, 112}, {3, 384},  {4, 176}, {5, 224}, {6, 96},   {7, 64},
                                        {8, 48}, {9, 192}, {10, 272}, {11, 80}, {12, 64}, {13, 544}, {14, 400}};
    for (const auto& [selector, bytes] : wire) {
        const auto sent = unit->logOf('S', selector);
        ASSERT_FALSE(sent.empty()) << selector;
        for (const SimLogEntry& e : sent) {
            EXPECT_EQ(e.wireLength, bytes) << selector;
            const qsizetype plain = 45 + e.payloadLength;
            // Every byte past the head and the payload, up to the wire length, must be zero.
            EXPECT_EQ(e.plain.mid(plain), QByteArray(bytes - plain, '\0')) << "padding of selector " << selector;
        }
    }
    const QByteArray events = unit->logOf('S', 13).front().plain;
    // Each event takes 31 bytes, and its year sits 26 bytes into it. 110 goes out as 10 and 50 as
    // 206: the year minus 100 in one byte, where 50 − 100 = −50 wraps to 206.
    EXPECT_EQ(static_cast<std::uint8_t>(events[45 + 26]), 10);
    EXPECT_EQ(static_cast<std::uint8_t>(events[45 + 31 + 26]), 206);
    EXPECT_EQ(rec.events[0].year, 110) << "the record keeps its years";

    const QByteArray snmp = unit->logOf('S', 9).front().plain;
    // The first 66 payload bytes of the SNMP request are the record's first 66 bytes. The managers
    // follow at plain offsets 111, 128, 145 and 162: 45 + 66 = 111, then 17 bytes each.
    EXPECT_EQ(snmp.mid(45, 66), QByteArray(reinterpret_cast<const char*>(&rec.snmp), 66));
    const int at[] = {111, 128, 145, 162};
    for (int m = 0; m < kSnmpManagers; ++m)
        EXPECT_EQ(snmp.mid(at[m], 17), QByteArray(reinterpret_cast<const char*>(&rec.snmp.managers[m]), 17)) << m;
}

TEST_F(UploadTest, UsersGoOneByOneWithAPauseAfterEachReply)
{
    struct Case {
        const char* address;
        int userCount;
    };
    // A user count of 0 still sends user 0, and a count of 3 sends users 0 to 3.
    for (const Case c : {Case{"127.0.1.52", 0}, Case{"127.0.1.53", 3}}) {
        startUnit(c.address);
        TConfigRecord rec = downloadFromUnit();
        for (int i = 1; i < 4; ++i) {
            setText(rec.users[i].name, "u" + std::to_string(i));
            // 0xEE marks the index as unset, so the check below shows the upload writing each
            // user's own index back into the record.
            rec.users[i].index = 0xEE; // the upload sets it
        }
        rec.version.userCount = static_cast<std::uint8_t>(c.userCount);
        unit->clearLog();
        ASSERT_TRUE(upload(rec, only({kUsersSection}), target()).allSucceeded()) << c.address;

        const auto sent = unit->logOf('S', kUsersSection);
        ASSERT_EQ(static_cast<int>(sent.size()), c.userCount + 1) << c.address;
        for (int i = 0; i <= c.userCount; ++i) {
            // The first payload byte of each user request is that user's index.
            EXPECT_EQ(sent[static_cast<std::size_t>(i)].plain[45], static_cast<char>(i)) << "index byte of user " << i;
            EXPECT_EQ(rec.users[i].index, i) << "the working record keeps the index";
        }
        // Behaviour, not speed: each user leaves after the pause that follows the previous reply (a millisecond
        // of clock granularity allowed).
        for (std::size_t i = 1; i < sent.size(); ++i) {
            // The gap runs from the unit's reply to one user until it receives the next user. It
            // measures the pause the engine adds after a reply, not the round trip.
            const std::int64_t gapNs = sent[i].receivedNs - sent[i - 1].repliedNs;
            EXPECT_GT(gapNs, (kUserPacingMs - 1) * 1'000'000LL) << "user " << i;
        }
    }
}

TEST_F(UploadTest, SixteenUsersGoAsIndices0To15)
{
    SimulatedUnit& u = startUnit("127.0.1.54");
    TConfigRecord rec = downloadFromUnit();
    // Names go into slots 1 to kUserSlots − 1. With a count of 16 the engine sends sixteen
    // requests, while a count of 3 sent four.
    for (int i = 1; i < kUserSlots; ++i)
        setText(rec.users[i].name, "user" + std::to_string(i));
    rec.version.userCount = 16;
    u.clearLog();
    ASSERT_TRUE(upload(rec, only({kUsersSection}), target()).allSucceeded());
    std::vector<int> indices;
    for (const SimLogEntry& e : u.logOf('S', kUsersSection))
        indices.push_back(static_cast<std::uint8_t>(e.plain[45]));
    std::vector<int> expected(16);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(indices, expected);
    // The unit stores the full count of 16.
    EXPECT_EQ(u.configuration().version.userCount, 16);
}

TEST_F(UploadTest, ALoginRefusalEndsTheRunWithItsMessage)
{
    // Each case gives the address, user and password, a status forced on the login (−1 leaves it
    // to the credentials), the status expected back and its message. Status 9 has no message, so
    // no errorMessage signal is expected for it.
    const test::RefusalCase cases[] = {
        {"127.0.1.55", QStringLiteral("admin"), QStringLiteral("wrong"), -1, 2, "Username or Password is incorrect"},
        {"127.0.1.56", QStringLiteral("viewer"), QStringLiteral("view"), -1, 3, "Invalid user rights"},
        {"127.0.1.57", QStringLiteral("admin"), QStringLiteral("kelpo"), 1, 1, "Type Mismatch"},
        {"127.0.1.58", QStringLiteral("admin"), QStringLiteral("kelpo"), 9, 9, ""},
    };
    for (const test::RefusalCase& c : cases) {
        SimUnitOptions options;
        options.faults.loginStatus = c.forcedStatus;
        furnish(startUnit(c.address, options));
        // Both are copies of the unit's configuration. The record goes up unchanged, and the check
        // below is that the unit's bytes stay as they were.
        TConfigRecord rec = unit->configuration();
        const TConfigRecord unitBefore = unit->configuration();
        errors.clear();
        notes.clear();
        const UploadResult result = upload(rec, {allUploadSections(), false}, target(c.user, c.password));
        EXPECT_EQ(result.outcome, UploadOutcome::Refused) << c.address;
        EXPECT_EQ(result.status, c.status) << c.address;
        EXPECT_EQ(result.message, QString::fromLatin1(c.message)) << c.address;
        EXPECT_EQ(errors, c.message[0] ? QStringList{QString::fromLatin1(c.message)} : QStringList{}) << c.address;
        EXPECT_TRUE(result.sections.empty());
        EXPECT_TRUE(notes.isEmpty()) << "no \"Upload Complete\" after a failed login";
        // Only the login reaches the unit; a refused login ends the run before any section.
        EXPECT_EQ(unit->log().size(), 1u) << "nothing after the login";
        EXPECT_TRUE(sameBytes(recordBytes(unit->configuration()), recordBytes(unitBefore)));
    }
}

TEST_F(UploadTest, AConfigurationOfAnotherModelIsATypeMismatch)
{
    startUnit("127.0.1.59"); // model 0: 15 A
    TConfigRecord rec = downloadFromUnit();
    // A record whose current rating differs from the unit's ends the run with the same message as
    // a forced login status 1.
    rec.version.currentRating = 20.0f;
    const UploadResult result = upload(rec, {allUploadSections(), false}, target());
    EXPECT_EQ(result.outcome, UploadOutcome::Refused);
    EXPECT_EQ(result.message, QStringLiteral("Type Mismatch"));
}

TEST_F(UploadTest, ALoginWithoutAnswerNamesTheAddress)
{
    struct Case {
        const char* address;
        bool hangUp;
    };
    for (const Case c : {Case{"127.0.1.60", false}, Case{"127.0.1.61", true}}) {
        // mute gives no answer and hangUp closes the connection; both end the run as NoResponse at
        // the login.
        startFaultyUnit(c.address, c.hangUp ? &SimFaults::hangUp : &SimFaults::mute);
        TConfigRecord rec = unit->configuration();
        captions.clear();
        const UploadResult result = upload(rec, {allUploadSections(), false}, target()); // the real limit
        EXPECT_EQ(result.outcome, UploadOutcome::NoResponse) << c.address;
        // The message ends with the address the run tried.
        EXPECT_EQ(result.message, QStringLiteral("No Response from Strandix XXXX ") + QString::fromLatin1(c.address));
        // Exactly one timedOut signal, whose caption starts with "Time Out ".
        ASSERT_EQ(captions.size(), 1);
        EXPECT_TRUE(captions[0].startsWith(QStringLiteral("Time Out "))) << captions[0].toStdString();
        EXPECT_EQ(unit->log().size(), 1u);
    }
}

TEST_F(UploadTest, ASectionWithoutAnswerFailsAndTheRunGoesOn)
{
    SimUnitOptions options;
    options.faults.mute = SelectorFilter::only(10); // email
    furnish(startUnit("127.0.1.62", options));
    TConfigRecord rec = unit->configuration();
    const UploadResult result = upload(rec, only({9, 10, 11, 12}), target()); // the real two-second limit
    ASSERT_TRUE(result.completed());
    EXPECT_FALSE(result.allSucceeded());
    const std::vector<std::pair<int, bool>> expected = {{9, true}, {10, false}, {11, true}, {12, true}};
    // The Email section fails at its limit, and sections 11 and 12 are still sent and accepted.
    EXPECT_EQ(finished, expected);
    ASSERT_EQ(result.sections.size(), 4u);
    EXPECT_FALSE(result.sections[1].ok);
    // One error names the address of the silent section's unit, and the run still ends with
    // "Upload Complete".
    EXPECT_EQ(errors, QStringList{QStringLiteral("No Response from Strandix 127.0.1.62")});
    EXPECT_EQ(notes, QStringList{QStringLiteral("Upload Complete")});
    EXPECT_EQ(unit->logOf('S', 12).size(), 1u);
    EXPECT_TRUE(result.rebootNeeded) << "SNMP Agent was accepted";
}

TEST_F(UploadTest, ASectionRefusedWithAStatusFailsAndTheRunGoesOn)
{
    struct Case {
        const char* address;
        int refused;
        int status;
        std::vector<std::pair<int, bool>> results;
        int userRequests;
        const char* error;
    };
    // Each case gives the refused selector, the status the unit returns, the sections sent with
    // their expected results, how many user requests the unit sees and the one expected error. A
    // status with a known meaning adds its text in brackets; status 9 adds none.
    const Case cases[] = {
        {"127.0.1.75",
         10,
         1,
         {{2, true}, {4, true}, {10, false}, {12, true}},
         2,
         "Strandix 127.0.1.75 refused Email with status 1 (Type Mismatch)"},
        {"127.0.1.76",
         6,
         9,
         {{2, true}, {4, true}, {6, false}, {12, true}},
         2,
         "Strandix 127.0.1.76 refused IP Address with status 9"},
        // A refused user record is the end of the users, as a user without an answer is.
        {"127.0.1.77",
         kUsersSection,
         3,
         {{2, true}, {4, false}, {12, true}},
         1,
         "Strandix 127.0.1.77 refused Users with status 3 (Invalid user rights)"},
    };
    for (const Case& c : cases) {
        SimUnitOptions options;
        options.faults.refuse = SelectorFilter::only(c.refused);
        options.faults.refuseStatus = c.status;
        startUnit(c.address, options);
        TConfigRecord rec = unit->configuration();
        // With a user count of 1, an accepted Users section sends users 0 and 1, so the unit sees
        // two user requests; a refused first user stops the users after one.
        rec.version.userCount = 1;
        clearSignals();
        std::vector<int> sections;
        for (const auto& [section, ok] : c.results)
            sections.push_back(section);
        const UploadResult result = upload(rec, only(sections), target());
        ASSERT_TRUE(result.completed()) << c.address;
        EXPECT_FALSE(result.allSucceeded()) << c.address << ": a refusal is never a success";
        EXPECT_EQ(finished, c.results) << c.address;
        EXPECT_EQ(errors, QStringList{QString::fromLatin1(c.error)}) << c.address;
        EXPECT_EQ(notes, QStringList{QStringLiteral("Upload Complete")}) << c.address;
        EXPECT_EQ(static_cast<int>(unit->logOf('S', kUsersSection).size()), c.userRequests) << c.address;
        // Device without a baud change, Users, Email and selector 12 need no restart, and IP
        // Address, which would need one, is the refused section. So no case asks for a reboot.
        EXPECT_EQ(result.rebootNeeded, false) << c.address << ": nothing that needs a restart was accepted";
        const auto refused = std::find_if(result.sections.begin(), result.sections.end(),
                                          [&](const SectionResult& r) { return r.section == c.refused; });
        ASSERT_NE(refused, result.sections.end());
        // The refused section's result keeps the status the unit gave.
        EXPECT_EQ(refused->status, c.status);
    }
}

TEST_F(UploadTest, AUserWithoutAnswerStopsTheUsersOnly)
{
    SimUnitOptions options;
    options.faults.mute = SelectorFilter::only(kUsersSection);
    startUnit("127.0.1.63", options);
    TConfigRecord rec = unit->configuration();
    // Three users would mean four user requests, but the first user without an answer ends the
    // users; section 5 after them is still sent.
    rec.version.userCount = 3;
    const UploadResult result = upload(rec, only({kUsersSection, 5}), target());
    ASSERT_TRUE(result.completed());
    EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{{kUsersSection, false}, {5, true}}));
    EXPECT_EQ(unit->logOf('S', kUsersSection).size(), 1u) << "no user after the one without an answer";
    EXPECT_EQ(errors, QStringList{QStringLiteral("No Response from Strandix 127.0.1.63")});
}

TEST_F(UploadTest, AUnitThatFallsSilentAfterTheLoginIsGivenUpAfterThreeSilentSections)
{
    const struct {
        const char* address;
        std::vector<int> sections;
        int sent;          // requests the unit saw, the login included
        const char* error; // the run's last error
    } cases[] = {
        {"127.0.1.110",
         {2, 3, 4, 5, 6, 9},
         4,
         "No reply from 127.0.1.110 for Device, Outlets and Users: the unit stopped answering and the upload was "
         "given up; Groups, IP Address and SNMP Agent were not sent"},
        {"127.0.1.111",
         {2, 3, 4, 5},
         4,
         "No reply from 127.0.1.111 for Device, Outlets and Users: the unit stopped answering and the upload was "
         "given up; Groups was not sent"},
        {"127.0.1.112",
         {7, 8, 10},
         4,
         "No reply from 127.0.1.112 for Web Server, Telnet Server and Email: the unit stopped answering and the "
         "upload was given up"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        SimUnitOptions options;
        options.faults.silentAfterReplies = 1; // the login's
        startUnit(c.address, options);
        TConfigRecord rec = unit->configuration();
        rec.version.userCount = 3;
        clearSignals();
        // quickTimings keeps three silent sections down to a few hundred milliseconds.
        const UploadResult result = upload(rec, only(c.sections), target(), quickTimings());
        EXPECT_EQ(result.outcome, UploadOutcome::GaveUp);
        EXPECT_FALSE(result.allSucceeded());
        // The message names the three silent sections, then the chosen sections that were never
        // sent. In the third case every chosen section was tried, so the sentence ends after
        // "given up"; a single unsent section takes "was" instead of "were".
        EXPECT_EQ(result.message, QString::fromLatin1(c.error));
        // The login plus three sections: Users counts as one request because its first silent user
        // ends it.
        EXPECT_EQ(static_cast<int>(unit->log().size()), c.sent) << "nothing is sent after the third silent section";
        EXPECT_EQ(unit->logOf('S', kUsersSection).size(), std::count(c.sections.begin(), c.sections.end(), 4) ? 1u : 0u)
            << "one user record without an answer ends the users";
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_EQ(errors.back(), QString::fromLatin1(c.error));
        // One error for each of the three silent sections, then the run's last one.
        EXPECT_EQ(errors.size(), 4) << "each silent section, then the end";
        EXPECT_TRUE(notes.isEmpty()) << "no \"Upload Complete\"";
        // Only the three sections that were tried have results; the unsent ones have none.
        ASSERT_EQ(result.sections.size(), 3u);
        for (const SectionResult& r : result.sections)
            EXPECT_FALSE(r.ok);
    }
}

TEST_F(UploadTest, AnAnswerBetweenSilentSectionsStartsTheCountAgain)
{
    SimUnitOptions options;
    // Sections 2, 3, 6 and 7 stay silent and the rest answer.
    options.faults.mute = SelectorFilter{false, {2, 3, 6, 7}};
    startUnit("127.0.1.113", options);
    TConfigRecord rec = unit->configuration();
    rec.version.userCount = 1;
    // Device and Outlets silent, Users answered, IP Address and Web Server silent, Telnet answered: never three
    // in a row, so every section is sent.
    const UploadResult result = upload(rec, only({2, 3, 4, 6, 7, 8}), target(), quickTimings());
    ASSERT_TRUE(result.completed()) << result.message.toStdString();
    EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{
                            {2, false}, {3, false}, {4, true}, {6, false}, {7, false}, {8, true}}));
    EXPECT_EQ(notes, QStringList{QStringLiteral("Upload Complete")});
}

TEST_F(UploadTest, AHangUpFailsItsSectionOnly)
{
    SimUnitOptions options;
    // The unit closes the connection on the Web Server section; IP Address before it and Telnet
    // Server after it still succeed.
    options.faults.hangUp = SelectorFilter::only(7);
    startUnit("127.0.1.64", options);
    TConfigRecord rec = unit->configuration();
    const UploadResult result = upload(rec, only({6, 7, 8}), target());
    ASSERT_TRUE(result.completed());
    EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{{6, true}, {7, false}, {8, true}}));
}

TEST_F(UploadTest, SplitShortAndOverlongRepliesStillCountAsAnswers)
{
    SimUnitOptions options;
    // Every reply comes in two pieces, Outlets gets a reply longer than expected and Telnet Server
    // a shorter one; all of these must still count as answers.
    options.faults.splitPieces = 2;
    options.faults.longReplies = SelectorFilter::only(3);
    options.faults.shortReplies = SelectorFilter::only(8);
    furnish(startUnit("127.0.1.65", options));
    TConfigRecord rec = unit->configuration();
    edit(rec);
    const UploadResult result = upload(rec, {allUploadSections(), false}, target());
    EXPECT_TRUE(result.allSucceeded()) << result.errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(UploadTest, WithNoSectionChosenOnlyTheLoginIsSent)
{
    startUnit("127.0.1.66");
    TConfigRecord rec = unit->configuration();
    const UploadResult result = upload(rec, {}, target());
    EXPECT_TRUE(result.allSucceeded());
    EXPECT_TRUE(result.sections.empty());
    EXPECT_FALSE(result.rebootNeeded);
    EXPECT_EQ(notes, QStringList{QStringLiteral("Upload Complete")});
    ASSERT_EQ(unit->log().size(), 1u);
    EXPECT_EQ(unit->log()[0].selector, 1);
    // The login's payload is 14 bytes.
    EXPECT_EQ(unit->log()[0].payloadLength, 14);
}

TEST_F(UploadTest, OnlySectionsTheUnitAppliesAfterARestartAskForAReboot)
{
    startUnit("127.0.1.67");
    struct Case {
        int section;
        bool baudRateChanged, reboot;
    };
    // Device asks for a reboot only with a changed baud rate. In this table IP Address, Web
    // Server, Telnet Server, SNMP Agent and selector 14 do, and the other sections do not.
    const Case cases[] = {{2, false, false},  {2, true, true},    {3, false, false},  {4, false, false},
                          {5, false, false},  {6, false, true},   {7, false, true},   {8, false, true},
                          {9, false, true},   {10, false, false}, {11, false, false}, {12, false, false},
                          {13, false, false}, {14, false, true}};
    for (const Case c : cases) {
        // Each case uploads the unit's current configuration unchanged, so only the section choice
        // decides the reboot.
        TConfigRecord rec = unit->configuration();
        const UploadResult result = upload(rec, only({c.section}, c.baudRateChanged), target());
        ASSERT_TRUE(result.allSucceeded()) << c.section;
        EXPECT_EQ(result.rebootNeeded, c.reboot) << c.section << (c.baudRateChanged ? " with baud rate" : "");
    }
}

TEST_F(UploadTest, ASecondStartOrARebootWhileOneRunsIsRefused)
{
    startUnit("127.0.1.69");
    TConfigRecord rec = unit->configuration();
    UploadEngine engine;
    std::optional<UploadResult> second;
    std::optional<RebootResult> reboot;
    // The slot runs inside the first run, at the start of its first section, so both calls below
    // meet an engine that is busy.
    QObject::connect(&engine, &UploadEngine::sectionStarted, [&](int) {
        if (!second) {
            TConfigRecord other = rec;
            second = engine.run(target(), other, {allUploadSections(), false});
            reboot = engine.requestReboot(target(), rec.version);
        }
    });
    const UploadResult first = engine.run(target(), rec, only({2}));
    EXPECT_TRUE(first.allSucceeded());
    ASSERT_TRUE(second && reboot);
    EXPECT_EQ(second->outcome, UploadOutcome::Busy);
    EXPECT_EQ(second->message, QStringLiteral("An upload or reboot request is already running"));
    EXPECT_EQ(reboot->outcome, UploadOutcome::Busy);
    // Only the login and the Device section reached the unit, and no reboot was done.
    EXPECT_EQ(unit->logOf('S').size(), 2u) << "the login and the Device section only";
    EXPECT_EQ(unit->state().reboots, 0);
}

TEST_F(UploadTest, TheRebootRequestIsAcceptedOrRefusedAsTheLoginIs)
{
    struct Case {
        const char* address;
        QString password;
        bool silent;
        UploadOutcome outcome;
        const char* message;
        int reboots;
    };
    // The cases are a good password, a wrong password and a unit that answers nothing.
    const Case cases[] = {
        {"127.0.1.71", QStringLiteral("kelpo"), false, UploadOutcome::Completed, "", 1},
        {"127.0.1.72", QStringLiteral("wrong"), false, UploadOutcome::Refused, "Username or Password is incorrect", 0},
        {"127.0.1.73", QStringLiteral("kelpo"), true, UploadOutcome::NoResponse,
         "No Response from Strandix XXXX 127.0.1.73", 0},
    };
    for (const Case& c : cases) {
        SimUnitOptions options;
        if (c.silent)
            options.faults.mute = SelectorFilter::every();
        startUnit(c.address, options);
        UploadEngine engine; // the real two-second limit
        bool open = false;
        // Tracks the connection signal, whose last value must be false however the request ended.
        QObject::connect(&engine, &UploadEngine::connectionChanged, [&](bool up) { open = up; });
        const RebootResult result =
            engine.requestReboot(target(QStringLiteral("admin"), c.password), unit->configuration().version);
        EXPECT_EQ(result.outcome, c.outcome) << c.address;
        EXPECT_EQ(result.accepted(), c.reboots == 1) << c.address;
        EXPECT_EQ(result.message, QString::fromLatin1(c.message)) << c.address;
        EXPECT_EQ(unit->state().reboots, c.reboots) << c.address;
        EXPECT_FALSE(open) << "the connection is closed in every case";
        // The reboot is one request with its own selector and a 14-byte payload, as a login has:
        // 45 + 14 = 59, rounded up to 64.
        ASSERT_EQ(unit->log().size(), 1u);
        EXPECT_EQ(unit->log()[0].selector, kRebootSelector);
        EXPECT_EQ(unit->log()[0].payloadLength, 14);
        EXPECT_EQ(unit->log()[0].wireLength, 64);
    }
    UploadEngine engine;
    // Nothing listens at this address, so the request ends as Unreachable.
    const RebootResult unreachable =
        engine.requestReboot({QStringLiteral("127.0.1.74"), QStringLiteral("admin"), QStringLiteral("kelpo")}, {});
    EXPECT_EQ(unreachable.outcome, UploadOutcome::Unreachable);
    EXPECT_EQ(unreachable.message, QStringLiteral("Could not connect to 127.0.1.74"));
}

TEST_F(UploadTest, ARecordChangingTheLoginPasswordLeavesTheRestOfTheRunLoggedIn)
{
    // Which user the run logs in as, whose password the configuration changes, and whether the unit applies users
    // at once or only after a restart (then the run keeps the old password after one refused try).
    struct Case {
        const char* address;
        const char* login;
        const char* loginPassword;
        int changedSlot;
        bool usersOnRestart;
        bool loginChanged;
    };
    // The cases are admin changing its own password, operator in slot 1 changing its own, admin
    // changing its own at a unit that applies users only after a restart, and admin changing
    // another user's password.
    for (const Case c : {Case{"127.0.1.200", "admin", "kelpo", 0, false, true},
                         Case{"127.0.1.201", "operator", "op-pass", 1, false, true},
                         Case{"127.0.1.202", "admin", "kelpo", 0, true, false},
                         Case{"127.0.1.203", "admin", "kelpo", 1, false, false}}) {
        SCOPED_TRACE(c.address);
        SimUnitOptions options;
        options.faults.usersOnRestart = c.usersOnRestart;
        furnish(startUnit(c.address, options));
        TConfigRecord rec = downloadFromUnit();
        edit(rec);
        // edit fills users up to slot 3 and sets a count of 4, so the changed slot is among those
        // sent.
        setText(rec.users[c.changedSlot].password, "fresh-pw");
        const QString login = QString::fromLatin1(c.login);
        const QString oldPassword = QString::fromLatin1(c.loginPassword);
        errors.clear();
        unit->clearLog();

        const UploadResult result = upload(rec, {allUploadSections(), false}, target(login, oldPassword));
        ASSERT_TRUE(result.allSucceeded()) << result.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(result.sections.size(), 13u);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        const QString fresh = QStringLiteral("fresh-pw");
        if (c.loginChanged) {
            // The result reports the login's change with its host, user, old and new password.
            ASSERT_TRUE(result.loginPasswordChange.has_value());
            EXPECT_EQ(result.loginPasswordChange->host, QString::fromLatin1(c.address));
            EXPECT_EQ(result.loginPasswordChange->userName, login);
            EXPECT_EQ(result.loginPasswordChange->oldPassword, oldPassword);
            EXPECT_EQ(result.loginPasswordChange->newPassword, fresh);
            EXPECT_EQ(unit->authenticate(login, fresh), kStatusAccepted);
            EXPECT_EQ(unit->authenticate(login, oldPassword), kStatusBadCredentials);
        } else {
            EXPECT_FALSE(result.loginPasswordChange.has_value());
            EXPECT_EQ(unit->authenticate(login, oldPassword), kStatusAccepted);
        }
        // Nothing was refused, but for the one try with the new password at a unit that had not taken it yet.
        const auto refused = std::count_if(unit->log().begin(), unit->log().end(),
                                           [](const SimLogEntry& e) { return e.status == kStatusBadCredentials; });
        // Only in the restart case is one request refused, the try with the new password; the run
        // then goes on with the old one.
        EXPECT_EQ(refused, c.usersOnRestart ? 1 : 0);

        if (c.usersOnRestart) {
            // After the restart the stored users decide: the new password is the one.
            UploadEngine engine;
            // Before the restart the unit still takes the old password, so the reboot request logs
            // in with it.
            ASSERT_TRUE(engine.requestReboot(target(login, oldPassword), rec.version).accepted());
            EXPECT_EQ(unit->authenticate(login, fresh), kStatusAccepted);
            EXPECT_EQ(unit->authenticate(login, oldPassword), kStatusBadCredentials);
        }
        // The password that logs in afterwards: the new one if the unit took it at once or after
        // the restart, otherwise the old one.
        const QString now = c.loginChanged || c.usersOnRestart ? fresh : oldPassword;
        EXPECT_TRUE(holdsWhatADownloadReads(downloadFromUnit(target(login, now)), rec));
    }
}

// Two faults of a unit's "S" alone: refusing to store a section (which it still gives in a download), and answering Ok
// while keeping the old values.
TEST_F(UploadTest, AUnitCanRefuseOrSilentlyIgnoreASectionItStillGives)
{
    struct Case {
        const char* address;
        // Points at the fault filter to set, so one loop covers both faults.
        SelectorFilter SimFaults::*fault;
        bool ok;
    };
    for (const Case& c :
         {Case{"127.0.1.121", &SimFaults::refuseSets, false}, Case{"127.0.1.122", &SimFaults::ignoreSets, true}}) {
        SimUnitOptions options;
        (options.faults.*c.fault) = SelectorFilter::only(kSyslogSection);
        options.faults.refuseStatus = 3;
        startUnit(c.address, options);
        TConfigRecord rec = downloadFromUnit();
        const TConfigRecord before = unit->configuration();
        setText(rec.syslog.syslogServer, "10.0.0.9");
        setText(rec.email.serverAddress, "10.9.8.7");
        clearSignals();
        const UploadResult result = upload(rec, only({kEmailSection, kSyslogSection}), target());
        ASSERT_TRUE(result.completed()) << c.address;
        // A refused Syslog section fails, while an ignored one reports success; Email goes through
        // in both cases.
        EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{{kEmailSection, true}, {kSyslogSection, c.ok}}))
            << c.address;
        EXPECT_EQ(textOf(unit->configuration().email.serverAddress), "10.9.8.7") << c.address;
        // In both cases the unit's stored Syslog section stays as it was, and a download returns
        // the old server.
        EXPECT_TRUE(sectionEquals(unit->configuration(), before, kSections[kSyslogSection - 1]))
            << c.address << ": the old Syslog settings stay";
        const TConfigRecord back = downloadFromUnit();
        EXPECT_EQ(textOf(back.syslog.syslogServer), textOf(before.syslog.syslogServer)) << c.address;
    }
}

} // namespace
} // namespace relvo
