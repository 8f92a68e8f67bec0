// DownloadEngine against simulated units: a whole download, and every way a unit can fail it.
#include "model/text_field.h"
#include "protocol/download_engine.h"
#include "protocol/section_transfer.h"
#include "protocol/unit_messages.h"
#include "sim_fixture.h"

#include <QElapsedTimer>

#include <cstring>
#include <numeric>
#include <optional>
#include <set>

#include <gtest/gtest.h>

namespace relvo {
namespace {

using test::SimUnitTest;

class DownloadTest : public SimUnitTest {
protected:
    // Elements a full download asks for with the given user count.
    static int elementCount(int userCount)
    {
        int n = 0;
        for (const SectionInfo& s : kSections)
            n += static_cast<int>(downloadIndices(s, userCount).size());
        return n;
    }
};

TEST_F(DownloadTest, AFullDownloadEqualsTheUnitsConfiguration)
{
    furnish(startUnit("127.0.1.20"));
    TConfigRecord rec = markedRecord();
    DownloadEngine engine;
    int lastProgress = -1;
    int maximum = 0;
    QObject::connect(&engine, &DownloadEngine::progress, [&](int value, int max) {
        EXPECT_GT(value, lastProgress);
        lastProgress = value;
        maximum = max;
    });

    const DownloadResult result = engine.run(target(), rec);
    ASSERT_TRUE(result.completed()) << result.message.toStdString();
    EXPECT_TRUE(result.missing.empty());
    EXPECT_TRUE(holdsWhatADownloadReads(rec, unit->configuration()));
    EXPECT_EQ(static_cast<std::uint8_t>(rec.fileVersion[0]), 0xC3) << "the download leaves the file version alone";
    EXPECT_EQ(rec.users[4].name[0], '\xC3') << "slots past the first free one are not read";
    EXPECT_EQ(static_cast<int>(rec.time.year), 2025);
    EXPECT_EQ(textOf(rec.outlets[0].name), "Socket 1") << "the reply to index 1 lands in the first outlet";
    EXPECT_EQ(maximum, 3850);
    EXPECT_EQ(result.storedElements, elementCount(3));

    // One 48-byte request per element, in the order of the steps, with the padding bytes zero.
    std::vector<std::pair<int, int>> asked;
    for (const SimLogEntry& e : unit->log()) {
        EXPECT_EQ(e.command, 'G');
        EXPECT_EQ(e.wireLength, 48);
        EXPECT_EQ(e.plain.mid(45), QByteArray(3, '\0'));
        asked.emplace_back(e.selector, e.index);
    }
    std::vector<std::pair<int, int>> expected;
    for (const SectionInfo& s : kSections)
        for (const int i : downloadIndices(s, 3))
            expected.emplace_back(s.number, i);
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(downloadFileName(rec), QStringLiteral("Lab-127.0.1.20.zbxcfg"));
}

TEST_F(DownloadTest, AnEmptyPasswordTravelsAsAZeroByteAt22)
{
    startUnit("127.0.1.21").addUser({QStringLiteral("nopass"), QString(), true});
    TConfigRecord rec = zeroRecord();
    DownloadEngine engine;
    ASSERT_TRUE(engine.run(target(QStringLiteral("nopass"), QString()), rec).completed());
    ASSERT_FALSE(unit->log().empty());
    EXPECT_EQ(unit->log().front().plain[22], '\0');
    EXPECT_EQ(unit->log().front().user, QStringLiteral("nopass"));
}

TEST_F(DownloadTest, RefusalsAtTheFirstStepEndTheDownloadAndKeepTheRecord)
{
    const test::RefusalCase cases[] = {
        {"127.0.1.22", QStringLiteral("admin"), QStringLiteral("wrong"), -1, 2, "Invalid user name or password"},
        {"127.0.1.23", QStringLiteral("viewer"), QStringLiteral("view"), -1, 3, "Invalid user rights"},
        {"127.0.1.24", QStringLiteral("admin"), QStringLiteral("kelpo"), 7, 7, ""},
    };
    for (const test::RefusalCase& c : cases) {
        SimUnitOptions options;
        options.faults.loginStatus = c.forcedStatus;
        furnish(startUnit(c.address, options));
        TConfigRecord rec = markedRecord();
        const TConfigRecord before = rec;
        DownloadEngine engine;
        bool closed = false;
        QObject::connect(&engine, &DownloadEngine::connectionChanged, [&](bool up) { closed = !up; });
        const DownloadResult result = engine.run(target(c.user, c.password), rec);
        EXPECT_EQ(result.outcome, DownloadOutcome::Refused) << c.address;
        EXPECT_EQ(result.status, c.status) << c.address;
        EXPECT_EQ(result.message, QString::fromLatin1(c.message)) << c.address;
        EXPECT_TRUE(sameBytes(recordBytes(rec), recordBytes(before))) << c.address;
        EXPECT_EQ(unit->log().size(), 1u) << c.address;
        EXPECT_TRUE(closed) << "the connection is closed after an early end";
    }
}

TEST_F(DownloadTest, AnUnknownFirmwareEndsTheDownloadButKeepsTheNewVersionBlock)
{
    SimUnitOptions options;
    options.faults.badFirmware = true;
    startUnit("127.0.1.25", options);
    TConfigRecord rec = markedRecord();
    DownloadEngine engine;
    const DownloadResult result = engine.run(target(), rec);
    EXPECT_EQ(result.outcome, DownloadOutcome::BadFirmware);
    EXPECT_EQ(result.message, QStringLiteral("Relvo must be running Firmware Q101124G.270"));
    EXPECT_EQ(rec.version.firmwareCheckB, 0);
    EXPECT_EQ(rec.version.userCount, unit->configuration().version.userCount);
    EXPECT_EQ(rec.device.deviceName[0], '\xC3') << "nothing after the version block";
    EXPECT_EQ(unit->log().size(), 1u);
}

TEST_F(DownloadTest, AUnitThatStopsAnsweringIsGivenUpAfterThreeSilentSections)
{
    struct Case {
        const char* address;
        SelectorFilter mute;
        int silentAfter; // replies before the unit falls silent, -1: never
        bool hangUp;
        int requests; // what the unit was asked before it was given up
        const char* silentSections;
    };
    const Case cases[] = {
        // Silent from the start: one request for each of the first three sections.
        {"127.0.1.26", SelectorFilter::every(), -1, false, 3, "Version, Device and Outlets"},
        // Hangs up on everything: the same, each wait ended by the hang-up.
        {"127.0.1.29", {}, -1, true, 3, "Version, Device and Outlets"},
        // Answers the first request only.
        {"127.0.1.42", {}, 1, false, 4, "Device, Outlets and Users"},
    };
    for (const Case& c : cases) {
        SimUnitOptions options;
        options.faults.mute = c.mute;
        options.faults.silentAfterReplies = c.silentAfter;
        if (c.hangUp)
            options.faults.hangUp = SelectorFilter::every();
        furnish(startUnit(c.address, options));
        TConfigRecord rec = markedRecord();
        rec.version.userCount = 15; // a record that would ask for sixteen users
        const TConfigRecord before = rec;
        LinkTimings timings;
        timings.shortReplyMs = 150; // the case is about how many waits, not how long each is
        DownloadEngine engine(timings);
        const DownloadResult result = engine.run(target(), rec);
        EXPECT_EQ(result.outcome, DownloadOutcome::GaveUp) << c.address;
        EXPECT_EQ(result.message, QStringLiteral("No reply from %1 for %2: the unit stopped answering and the download "
                                                 "was given up")
                                      .arg(QString::fromLatin1(c.address), QString::fromLatin1(c.silentSections)));
        EXPECT_EQ(static_cast<int>(unit->log().size()), c.requests) << c.address;
        for (const SectionInfo& s : kSections) {
            if (s.number == kVersionSection)
                continue;
            EXPECT_TRUE(sameBytes(sectionBytes(rec, s), sectionBytes(before, s))) << c.address << ' ' << s.key;
        }
    }
}

TEST_F(DownloadTest, ASectionTheUnitDoesNotAnswerIsAskedOnceAndNamedInTheWarning)
{
    struct Case {
        const char* address;
        std::set<int> muted;
        std::vector<int> askedOnce; // sections whose first element alone was asked
        const char* missing;        // what the warning names
    };
    const Case cases[] = {
        {"127.0.1.43", {13}, {13}, "Timed Events"},
        // Two silent sections in a row are not yet three: the download goes on.
        {"127.0.1.44", {13, 14}, {13, 14}, "Timed Events, Autoping"},
        {"127.0.1.45", {3, 5}, {3, 5}, "Outlets, Groups"},
    };
    for (const Case& c : cases) {
        SimUnitOptions options;
        options.faults.mute.selectors = c.muted;
        furnish(startUnit(c.address, options));
        TConfigRecord rec = markedRecord();
        const TConfigRecord before = rec;
        LinkTimings timings;
        timings.shortReplyMs = 150;
        DownloadEngine engine(timings);
        const DownloadResult result = engine.run(target(), rec);
        ASSERT_TRUE(result.completed()) << c.address << ": " << result.message.toStdString();
        for (const int section : c.askedOnce) {
            EXPECT_EQ(unit->logOf('G', section).size(), 1u) << c.address << " section " << section;
            const SectionInfo& s = kSections[static_cast<std::size_t>(section - 1)];
            EXPECT_TRUE(sameBytes(sectionBytes(rec, s), sectionBytes(before, s))) << c.address;
        }
        EXPECT_EQ(incompleteDownloadText(unit->address(), result.missing),
                  QStringLiteral("No reply from %1 for %2: those settings were not downloaded")
                      .arg(unit->address(), QString::fromLatin1(c.missing)));
        EXPECT_TRUE(sameAsDownloaded(rec, unit->configuration(), kSections[kDeviceSection - 1])) << c.address;
    }
}

TEST(DownloadWarning, NamesWholeSectionsAndSingleElements)
{
    const std::vector<MissingElement> missing = {{10, 0}, {4, 2}, {4, 3}, {13, 5}, {3, 1}, {3, 2},
                                                 {3, 3},  {3, 4}, {3, 5}, {3, 6},  {3, 7}, {3, 8}};
    EXPECT_EQ(missingElementsText(missing), QStringLiteral("Outlets, Users (2, 3), Email, Timed Events (5)"));
    EXPECT_EQ(missingElementsText({}), QString());
}

TEST_F(DownloadTest, AFaultOnOneSelectorCostsOnlyItsElement)
{
    enum class Fault { Silence, HangUp, ShortReply };
    struct Case {
        const char* address;
        Fault fault;
        int section;
    };
    // Silence and short replies wait for the real one-second limit; the hang-up ends the wait at once.
    for (const Case c : {Case{"127.0.1.27", Fault::Silence, 10}, Case{"127.0.1.28", Fault::HangUp, 7},
                         Case{"127.0.1.33", Fault::ShortReply, 2}}) {
        SimUnitOptions options;
        SelectorFilter& filter = c.fault == Fault::Silence  ? options.faults.mute
                                 : c.fault == Fault::HangUp ? options.faults.hangUp
                                                            : options.faults.shortReplies;
        filter = SelectorFilter::only(c.section);
        furnish(startUnit(c.address, options));
        TConfigRecord rec = markedRecord();
        const TConfigRecord before = rec;
        DownloadEngine engine;
        std::vector<std::pair<int, int>> missingSignals;
        QObject::connect(&engine, &DownloadEngine::elementMissing,
                         [&](int s, int i) { missingSignals.emplace_back(s, i); });
        const DownloadResult result = engine.run(target(), rec);
        ASSERT_TRUE(result.completed()) << c.address;
        ASSERT_EQ(result.missing.size(), 1u) << c.address;
        EXPECT_EQ(result.missing[0].section, c.section) << c.address;
        EXPECT_EQ(missingSignals, (std::vector<std::pair<int, int>>{{c.section, 0}})) << c.address;
        for (const SectionInfo& s : kSections) {
            if (s.number == c.section) {
                EXPECT_TRUE(sameBytes(sectionBytes(rec, s), sectionBytes(before, s))) << c.address;
            } else {
                EXPECT_TRUE(sameAsDownloaded(rec, unit->configuration(), s)) << c.address << ' ' << s.key;
            }
        }
        EXPECT_EQ(unit->connectionCount(), 2)
            << c.address << ": the requests after the fault went over a new connection";
    }
}

TEST_F(DownloadTest, SplitAndOverlongRepliesStillGiveTheWholeConfiguration)
{
    struct Case {
        const char* address;
        int pieces;
        bool overlong;
    };
    // Eight pieces make the 16-byte version reply arrive two bytes at a time, like a status would.
    for (const Case c : {Case{"127.0.1.30", 5, false}, Case{"127.0.1.31", 8, false}, Case{"127.0.1.32", 1, true}}) {
        SimUnitOptions options;
        options.faults.splitPieces = c.pieces;
        options.faults.splitGapMs = 5;
        if (c.overlong)
            options.faults.longReplies = SelectorFilter::every();
        furnish(startUnit(c.address, options));
        TConfigRecord rec = markedRecord();
        DownloadEngine engine;
        const DownloadResult result = engine.run(target(), rec);
        ASSERT_TRUE(result.completed()) << c.address;
        EXPECT_TRUE(result.missing.empty()) << c.address;
        EXPECT_TRUE(holdsWhatADownloadReads(rec, unit->configuration())) << c.address;
    }
}

TEST_F(DownloadTest, ALateReplyNeverLandsInTheNextElement)
{
    SimUnitOptions options;
    options.faults.replyDelayMs = 400;
    options.faults.delayOn = SelectorFilter::only(2); // device settings come after the limit
    furnish(startUnit("127.0.1.34", options));
    TConfigRecord rec = markedRecord();
    const TConfigRecord before = rec;
    LinkTimings quick; // the limit is shortened so the reply is late by a clear margin
    quick.shortReplyMs = 200;
    DownloadEngine engine(quick);
    const DownloadResult result = engine.run(target(), rec);
    ASSERT_TRUE(result.completed());
    ASSERT_EQ(result.missing.size(), 1u);
    EXPECT_TRUE(sameBytes(sectionBytes(rec, kSections[1]), sectionBytes(before, kSections[1])));
    EXPECT_TRUE(sameBytes(sectionBytes(rec, kSections[2]), sectionBytes(unit->configuration(), kSections[2])))
        << "the outlets hold the outlets, not the late device settings";
}

TEST_F(DownloadTest, AFirstStepAnsweredTooLateIsSkippedWithoutTheFirmwareTest)
{
    SimUnitOptions options;
    options.faults.badFirmware = true;
    options.faults.replyDelayMs = 1300;
    options.faults.delayOn = SelectorFilter::only(1);
    startUnit("127.0.1.35", options);
    TConfigRecord rec = markedRecord();
    rec.version.userCount = 0;
    const TConfigRecord before = rec;
    DownloadEngine engine; // the real one-second limit
    const DownloadResult result = engine.run(target(), rec);
    EXPECT_TRUE(result.completed());
    EXPECT_TRUE(sameBytes(sectionBytes(rec, kSections[0]), sectionBytes(before, kSections[0])));
    EXPECT_TRUE(sameBytes(sectionBytes(rec, kSections[1]), sectionBytes(unit->configuration(), kSections[1])));
}

TEST_F(DownloadTest, SixteenUsersAreAskedAsIndices0To15)
{
    SimulatedUnit& u = startUnit("127.0.1.36");
    for (int i = 1; i < kUserSlots; ++i)
        ASSERT_TRUE(u.addUser({QStringLiteral("user%1").arg(i), QStringLiteral("pw"), true}));
    ASSERT_EQ(u.configuration().version.userCount, 16);
    TConfigRecord rec = zeroRecord();
    DownloadEngine engine;
    ASSERT_TRUE(engine.run(target(), rec).completed());
    std::vector<int> indices;
    for (const SimLogEntry& e : u.logOf('G', 4))
        indices.push_back(e.index);
    std::vector<int> expected(16);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(indices, expected);
    EXPECT_EQ(textOf(rec.users[15].name), "user15");
}

TEST_F(DownloadTest, CancelEndsTheRunAndKeepsWhatArrived)
{
    furnish(startUnit("127.0.1.39"));
    TConfigRecord rec = markedRecord();
    DownloadEngine engine;
    QObject::connect(&engine, &DownloadEngine::sectionStarted, [&](int section) {
        if (section == 5)
            engine.cancel();
    });
    const DownloadResult result = engine.run(target(), rec);
    EXPECT_EQ(result.outcome, DownloadOutcome::Cancelled);
    EXPECT_TRUE(sameAsDownloaded(rec, unit->configuration(), kSections[3]));
    EXPECT_EQ(rec.groups[0].name[0], '\xC3');
}

TEST_F(DownloadTest, TheVersionBlockAloneIsTheFirstStepAlone)
{
    SimulatedUnit& u = startUnit("127.0.1.41");
    TVersionBlock version{};
    DownloadEngine engine;
    const DownloadResult result = engine.readVersionBlock(target(), version);
    ASSERT_TRUE(result.completed());
    EXPECT_EQ(std::memcmp(&version, &u.configuration().version, sizeof version), 0);
    ASSERT_EQ(u.log().size(), 1u);
    EXPECT_EQ(u.log()[0].selector, 1);

    TVersionBlock untouched{};
    untouched.userCount = 9;
    const DownloadResult refused =
        engine.readVersionBlock(target(QStringLiteral("admin"), QStringLiteral("x")), untouched);
    EXPECT_EQ(refused.outcome, DownloadOutcome::Refused);
    EXPECT_EQ(untouched.userCount, 9);
}

// What an upload just sent, read back: the version block (login, firmware, user count), then the chosen sections and
// nothing else; the other sections keep what the record held.
TEST_F(DownloadTest, ChosenSectionsAreReadAfterTheVersionBlockAndNothingElse)
{
    SimulatedUnit& u = startUnit("127.0.1.120");
    furnish(u);
    TConfigRecord rec = markedRecord();
    DownloadEngine engine;
    std::vector<int> started;
    QObject::connect(&engine, &DownloadEngine::sectionStarted, [&](int section) { started.push_back(section); });
    const DownloadResult result = engine.runSections(target(), rec, {kTimeSection, kUsersSection});
    ASSERT_TRUE(result.completed()) << result.message.toStdString();
    EXPECT_TRUE(result.missing.empty());
    EXPECT_EQ(started, (std::vector<int>{kVersionSection, kUsersSection, kTimeSection})) << "in table order";
    std::vector<std::pair<int, int>> asked;
    for (const SimLogEntry& e : u.log())
        asked.emplace_back(e.selector, e.index);
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 0}, {4, 0}, {4, 1}, {4, 2}, {4, 3}, {11, 0}}));
    for (const SectionInfo& s : kSections) {
        if (s.number == kVersionSection || s.number == kUsersSection || s.number == kTimeSection) {
            EXPECT_TRUE(sameAsDownloaded(rec, u.configuration(), s)) << s.key;
        } else {
            EXPECT_TRUE(std::all_of(sectionBytes(rec, s).begin(), sectionBytes(rec, s).end(),
                                    [](std::uint8_t b) { return b == 0xC3; }))
                << s.key << " was not asked and keeps what the record held";
        }
    }
    EXPECT_EQ(static_cast<int>(rec.time.year), 2025) << "the year as a whole download gives it";

    // A later whole download asks for every section again.
    u.clearLog();
    TConfigRecord whole = zeroRecord();
    ASSERT_TRUE(engine.run(target(), whole).completed());
    EXPECT_EQ(static_cast<int>(u.logOf('G', kAutoPingSection).size()), kAutoPingEntries);
}

} // namespace
} // namespace relvo
