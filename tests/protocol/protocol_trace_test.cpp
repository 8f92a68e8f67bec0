// The protocol trace: what it records of requests, replies, connections and discovery datagrams, which bytes it
// never shows, its bound and its file. Units listen on 127.0.7.1 to 127.0.7.49; discovery goes to
// 127.255.255.255 port 19194.
#include "protocol/protocol_trace.h"

#include "model/config_sections.h"
#include "model/factory_defaults.h"
#include "model/text_field.h"
#include "protocol/control_request.h"
#include "protocol/control_session.h"
#include "protocol/discovery.h"
#include "protocol/section_transfer.h"
#include "sim_fixture.h"
#include "storage/block_cipher.h"
#include "storage/device_list.h"
#include "storage/field_text.h"
#include "storage/storage_error.h"
#include "support/temp_dir.h"
#include "support/trace_reading.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace relvo {
namespace {

// Only a label handed to the trace; the tests that use it start no unit and call the trace
// directly.
constexpr char kHost[] = "127.0.7.9";

// A record with a value in every credential field of the Users, SNMP Agent and Email sections, and beside each a
// field that is no credential and stays readable.
TConfigRecord recordWithSecrets()
{
    // Starts from zeroRecord, so only the fields set below carry text and any readable byte found
    // in a trace comes from them.
    TConfigRecord r = zeroRecord();
    // Slot 1, not 0: the Users reply case below reads this same slot.
    TUserRecord& u = r.users[1];
    setText(u.name, "operator");
    setText(u.password, "op-secret");
    setText(u.pin, "246810");
    // The email is no credential; the SetUser case expects it to stay shown.
    setText(u.email, "ops@example.org");
    setText(r.snmp.readCommunity, "public-ro");
    setText(r.snmp.writeCommunity, "private-rw");
    setText(r.snmp.managers[0].address, "10.9.8.7");
    setText(r.email.userName, "mailer");
    setText(r.email.password, "mail-secret");
    setText(r.email.emailAddress, "alerts@example.org");
    setText(r.device.deviceName, "Rack-7");
    return r;
}

// Turns a login string into bytes so it can be searched for in the formatted entry and in the
// stored plain bytes.
QByteArray bytesOf(const std::string& text)
{
    return QByteArray::fromStdString(text);
}

// One request to trace: how it is built, its secrets, a readable field of it, and the bytes masked.
struct RequestCase {
    const char* name;
    std::uint8_t command;
    // A section number for Get and Set, or the query or reboot selector.
    int selector;
    std::string user, password;
    std::vector<QByteArray> secrets; // besides the login
    QByteArray readable;             // payload bytes that stay shown
    // How many bytes the formatted entry shows as masked: the head's mask plus the credential
    // fields of the section.
    int maskedBytes;
};

// Lets googletest print a parameter by its name instead of dumping the struct's bytes.
void PrintTo(const RequestCase& c, std::ostream* os)
{
    *os << c.name;
}

class TracedRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(TracedRequestTest, CredentialsAreMaskedAndTheEncipheredFormIsNeverWritten)
{
    const RequestCase& c = GetParam();
    const TConfigRecord record = recordWithSecrets();
    // The last argument is 2 for a Get and 0 for every other command.
    TRequestBlock block = makeRequest(c.command, c.user, c.password, c.selector, c.command == kCommandGet ? 2 : 0);
    // Get and control requests send only the head, so their length stays the head size.
    std::size_t length = kRequestHeadSize;
    // A reboot Set carries the record's version right after the head; its length comes from
    // requestLength of that size.
    if (c.command == kCommandSet && c.selector == kRebootSelector) {
        std::memcpy(block.payload, &record.version, sizeof record.version);
        length = requestLength(sizeof record.version);
    } else if (c.command == kCommandSet) {
        // Any other Set packs its section from the record and returns the plain length of the
        // packed request.
        length = packSectionRequest(block, record, *sectionByNumber(c.selector), 1);
    }

    ProtocolTrace trace;
    TracedRequest traced = traceRequest(block, length);
    // The first request recorded in a new trace is expected to get exchange number 1.
    trace.recordRequest(QString::fromLatin1(kHost), kUnitPort, traced);
    ASSERT_EQ(trace.entries().size(), 1u);
    const TraceEntry& e = trace.entries().front();
    EXPECT_EQ(e.kind, TraceKind::Request);
    EXPECT_EQ(e.exchange, 1u);
    EXPECT_EQ(e.command, c.command);
    EXPECT_EQ(e.selector, c.selector);
    EXPECT_EQ(e.plainLength, static_cast<int>(length));
    EXPECT_EQ(e.wireLength, static_cast<int>(wireLength(length)));

    const QString text = formatEntry(e);
    // The secrets searched for are the case's own plus the user name and password; an empty login
    // has no bytes to look for, so it is left out.
    std::vector<QByteArray> secrets = c.secrets;
    for (const std::string& login : {c.user, c.password})
        if (!login.empty())
            secrets.push_back(bytesOf(login));
    test::expectNotShown(text, secrets);
    // Nothing derived from the credentials either: the enciphered request as it went on the wire.
    const QByteArray unmasked(reinterpret_cast<const char*>(&block), static_cast<qsizetype>(length));
    const QByteArray wire = encipherBlock(byteSpan(unmasked));
    for (qsizetype at = 0; at < wire.size(); at += kCipherBlock)
        test::expectNotShown(text, {wire.mid(at, kCipherBlock)});
    // The memory of the trace holds no credential byte either.
    for (const QByteArray& secret : secrets) {
        // The stored plain bytes must hold no credential either, not just the formatted text.
        EXPECT_FALSE(e.plain.contains(secret)) << secret.toStdString();
    }

    const test::ShownBytes shown = test::shownBytes(text);
    // Example: SetUser expects 42 + 21 + 21 + 11 = 95 masked bytes; SetSnmp 42 + 66 = 108;
    // SetEmail 42 + 130 = 172.
    EXPECT_EQ(shown.masked, c.maskedBytes);
    ASSERT_FALSE(shown.runs.empty());
    // The first shown run is exactly the single command byte.
    EXPECT_EQ(shown.runs.front(), QByteArray(1, static_cast<char>(c.command))) << "the command letter stays shown";
    if (!c.readable.isEmpty()) {
        EXPECT_TRUE(shown.contains(c.readable)) << text.toStdString();
    }
    EXPECT_TRUE(
        text.contains(QStringLiteral("%1 bytes plain, %2 on the wire enciphered").arg(length).arg(wireLength(length))));
}

// Masked bytes of every request head, where the login goes; the Get, Query, Device and Reboot
// cases mask only this many.
constexpr int kHeadMask = 42;

// The query with an empty password still masks 42 bytes, so masking goes by position in the head,
// not by how long the login is.
INSTANTIATE_TEST_SUITE_P(
    EveryKindOfRequest, TracedRequestTest,
    ::testing::Values(
        RequestCase{"GetWithLogin", kCommandGet, kDeviceSection, "admin", "Pa55-word!", {}, {}, kHeadMask},
        RequestCase{"QueryWithAnEmptyPassword", kCommandControl, kQuerySelector, "night-op", "", {}, {}, kHeadMask},
        RequestCase{"SetUser",
                    kCommandSet,
                    kUsersSection,
                    "admin",
                    "kelpo",
                    {"operator", "op-secret", "246810"},
                    "ops@example.org",
                    kHeadMask + 21 + 21 + 11},
        RequestCase{"SetSnmp",
                    kCommandSet,
                    kSnmpSection,
                    "admin",
                    "kelpo",
                    {"public-ro", "private-rw"},
                    "10.9.8.7",
                    kHeadMask + 33 + 33},
        RequestCase{"SetEmail",
                    kCommandSet,
                    kEmailSection,
                    "admin",
                    "kelpo",
                    {"mailer", "mail-secret"},
                    "alerts@example.org",
                    kHeadMask + 65 + 65},
        RequestCase{"SetDevice", kCommandSet, kDeviceSection, "admin", "kelpo", {}, "Rack-7", kHeadMask},
        RequestCase{"Reboot", kCommandSet, kRebootSelector, "admin", "kelpo", {}, {}, kHeadMask}),
    [](const auto& info) { return std::string(info.param.name); });

// One section reply to trace: the section, what must not show, what must, and whether the received bytes are
// written as they came.
struct SectionReplyCase {
    const char* name;
    int section;
    std::vector<QByteArray> secrets;
    QByteArray readable;
    // Whether the enciphered reply bytes appear in the text as received; false for sections that
    // hold credentials.
    bool wireWritten;
};

void PrintTo(const SectionReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class TracedSectionReplyTest : public ::testing::TestWithParam<SectionReplyCase> {};

TEST_P(TracedSectionReplyTest, IsDecipheredAndMasked)
{
    const SectionReplyCase& c = GetParam();
    TConfigRecord record = recordWithSecrets();
    const SectionInfo& s = *sectionByNumber(c.section);
    // The user with secrets sits in users[1]; every other section uses its first element.
    const int slot = c.section == kUsersSection ? 1 : 0;
    // Cuts one element out of the section's bytes: slot 1 starts one elementSize in, slot 0 at the
    // start.
    const auto element = sectionBytes(record, s).subspan(s.elementSize * static_cast<std::size_t>(slot), s.elementSize);
    LinkReply reply;
    // The reply is that element enciphered, as a unit would send it, and marked complete.
    reply.bytes = encipherBlock(element);
    reply.end = ReplyEnd::Complete;
    reply.elapsedMs = 3;

    ProtocolTrace trace;
    // The matching Get is recorded first, so the reply can take the same exchange number.
    TracedRequest request = traceRequest(makeRequest(kCommandGet, "admin", "kelpo", c.section, slot), kRequestHeadSize);
    trace.recordRequest(QString::fromLatin1(kHost), kUnitPort, request);
    trace.recordReply(QString::fromLatin1(kHost), kUnitPort, request, reply);
    ASSERT_EQ(trace.entries().size(), 2u);
    const TraceEntry& e = trace.entries().back();
    EXPECT_EQ(e.kind, TraceKind::Reply);
    EXPECT_EQ(e.exchange, trace.entries().front().exchange);
    EXPECT_TRUE(e.enciphered);
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.wireLength, reply.bytes.size());
    // Wire and plain lengths match: deciphering keeps the reply's length.
    EXPECT_EQ(e.plainLength, reply.bytes.size());

    const QString text = formatEntry(e);
    test::expectNotShown(text, c.secrets);
    const test::ShownBytes shown = test::shownBytes(text);
    EXPECT_TRUE(shown.contains(c.readable)) << "deciphered:\n" << text.toStdString();
    // Only for a section without credentials does the raw reply appear; otherwise a note takes its
    // place and none of its cipher blocks may show.
    EXPECT_EQ(shown.contains(reply.bytes), c.wireWritten) << text.toStdString();
    EXPECT_EQ(text.contains(QLatin1String("not written, the section holds credentials")), !c.wireWritten);
    if (!c.wireWritten) {
        for (qsizetype at = 0; at < reply.bytes.size(); at += kCipherBlock)
            test::expectNotShown(text, {reply.bytes.mid(at, kCipherBlock)});
    }
}

// Device is the only case whose received bytes are written.
INSTANTIATE_TEST_SUITE_P(
    SectionsWithAndWithoutCredentials, TracedSectionReplyTest,
    ::testing::Values(SectionReplyCase{"Device", kDeviceSection, {}, "Rack-7", true},
                      SectionReplyCase{
                          "Users", kUsersSection, {"operator", "op-secret", "246810"}, "ops@example.org", false},
                      SectionReplyCase{"Snmp", kSnmpSection, {"public-ro", "private-rw"}, "10.9.8.7", false},
                      SectionReplyCase{"Email", kEmailSection, {"mailer", "mail-secret"}, "alerts@example.org", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProtocolTraceTest, AStatusReplyIsPlainAndAMissingReplySaysHowTheWaitEnded)
{
    ProtocolTrace trace;
    TracedRequest request = traceRequest(makeRequest(kCommandGet, "admin", "x", kVersionSection), kRequestHeadSize);
    trace.recordRequest(QString::fromLatin1(kHost), kUnitPort, request);
    LinkReply status;
    // A two-byte status reply, which the trace keeps as received rather than deciphered.
    status.bytes = QByteArray("\x02\x00", 2);
    status.end = ReplyEnd::Status;
    trace.recordReply(QString::fromLatin1(kHost), kUnitPort, request, status);
    LinkReply none;
    // A timed-out wait with no bytes at all; its elapsed time goes into the text.
    none.end = ReplyEnd::TimedOut;
    none.elapsedMs = 1001;
    trace.recordReply(QString::fromLatin1(kHost), kUnitPort, request, none);

    const TraceEntry& s = trace.entries()[1];
    EXPECT_FALSE(s.enciphered);
    EXPECT_EQ(s.plain, status.bytes);
    // "after 0 ms" because elapsedMs was never set on this reply.
    EXPECT_TRUE(formatEntry(s).contains(QLatin1String("a status after 0 ms, 2 bytes plain, status 2")))
        << formatEntry(s).toStdString();
    const TraceEntry& t = trace.entries()[2];
    EXPECT_FALSE(t.ok);
    EXPECT_TRUE(formatEntry(t).contains(QLatin1String("timed out after 1001 ms, nothing received")))
        << formatEntry(t).toStdString();
}

TEST(ProtocolTraceTest, TheRingDropsTheOldestEntriesFirst)
{
    // Capacity 3 with five entries recorded: the first two are dropped, and the numbers 3 to 5
    // show that entry numbers keep counting through drops.
    ProtocolTrace trace(3);
    for (int i = 1; i <= 5; ++i)
        trace.recordConnection(QString::fromLatin1(kHost), kUnitPort, false, QStringLiteral("mark-%1.").arg(i));
    ASSERT_EQ(trace.entries().size(), 3u);
    EXPECT_EQ(trace.dropped(), 2u);
    std::vector<quint64> numbers;
    for (const TraceEntry& e : trace.entries())
        numbers.push_back(e.number);
    EXPECT_EQ(numbers, (std::vector<quint64>{3, 4, 5}));
    const QString text = trace.text();
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(text.contains(QStringLiteral("mark-%1.").arg(i)), i >= 3) << i;
    }
    // The text closes with a count of kept and dropped entries and the capacity.
    EXPECT_TRUE(text.contains(QLatin1String("3 entries; 2 older entries were dropped (the trace keeps the last 3)")));
    // A trace built without an argument gets kTraceCapacity.
    EXPECT_EQ(kTraceCapacity, ProtocolTrace().capacity());
}

TEST(ProtocolTraceTest, OneTraceIsActiveAtATimeAndNeverOneThatIsGone)
{
    // The test needs no trace to be active when it begins.
    ASSERT_EQ(ProtocolTrace::active(), nullptr);
    ProtocolTrace outer;
    {
        ActiveTrace a(outer);
        EXPECT_EQ(ProtocolTrace::active(), &outer);
        {
            ProtocolTrace inner;
            // On leaving its scope each ActiveTrace brings back the trace that was active before
            // it, so nesting unwinds to outer and then to none.
            ActiveTrace b(inner);
            EXPECT_EQ(ProtocolTrace::active(), &inner);
        }
        EXPECT_EQ(ProtocolTrace::active(), &outer);
    }
    EXPECT_EQ(ProtocolTrace::active(), nullptr);
    {
        auto gone = std::make_unique<ProtocolTrace>();
        // Set directly rather than through ActiveTrace; destroying the trace must still clear the
        // active pointer.
        ProtocolTrace::setActive(gone.get());
        gone.reset();
        EXPECT_EQ(ProtocolTrace::active(), nullptr);
    }
}

class ProtocolTraceFileTest : public test::TempDirTest {};

TEST_F(ProtocolTraceFileTest, SaveReplacesAnEarlierFileWithTheTextOwnerOnly)
{
    const QString file = path(QStringLiteral("trace.txt"));
    // An earlier file exists and is readable by group and others, to show that save does not keep
    // those permissions.
    writeAll(file, "an earlier file, readable by all");
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther));
    ProtocolTrace trace;
    trace.recordConnection(QString::fromLatin1(kHost), kUnitPort, true, {});
    trace.save(file);

    const QFileDevice::Permissions mode = QFileInfo(file).permissions();
    // Only the owner may read and write the replaced file.
    EXPECT_TRUE(mode.testFlag(QFileDevice::ReadOwner) && mode.testFlag(QFileDevice::WriteOwner));
    for (const auto others : {QFileDevice::ReadGroup, QFileDevice::WriteGroup, QFileDevice::ExeGroup,
                              QFileDevice::ReadOther, QFileDevice::WriteOther, QFileDevice::ExeOther}) {
        EXPECT_FALSE(mode.testFlag(others)) << "group and others get nothing";
    }
    const QStringList written = QString::fromUtf8(readAll(file)).split(QLatin1Char('\n'));
    const QStringList expected = trace.text().split(QLatin1Char('\n'));
    ASSERT_EQ(written.size(), expected.size());
    // The first line carries the time of writing, so only the lines after it can be compared with
    // text().
    EXPECT_TRUE(written.front().startsWith(QLatin1String("Relvo Setup protocol trace, written ")));
    EXPECT_EQ(written.mid(1), expected.mid(1)) << "only the time of writing differs";
    EXPECT_TRUE(written.join(QLatin1Char('\n')).contains(QLatin1String("127.0.7.9:13131 connected")));
    // Hidden files are listed too: any temporary file used while saving is gone afterwards.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("trace.txt")})
        << "no temporary file is left";
}

TEST_F(ProtocolTraceFileTest, SaveIntoAMissingFolderFailsNamingTheFile)
{
    const QString file = path(QStringLiteral("missing/trace.txt"));
    try {
        // Saving must throw StorageError; reaching FAIL means it returned normally.
        ProtocolTrace().save(file);
        FAIL() << "saved into a missing folder";
    } catch (const StorageError& e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).contains(file)) << e.what();
    }
}

// Links and discovery report to the active trace, with units on 127.0.7.x.
class TracedLinkTest : public test::SimUnitTest {
protected:
    // Short connect and reply limits, so refused and muted cases end quickly.
    ControlTimings quick() const
    {
        ControlTimings t;
        t.link.connectMs = 1000;
        t.replyMs = 400;
        return t;
    }

    static std::vector<TraceKind> kinds(const ProtocolTrace& trace)
    {
        std::vector<TraceKind> k;
        for (const TraceEntry& e : trace.entries())
            k.push_back(e.kind);
        return k;
    }
};

TEST_F(TracedLinkTest, AControlExchangeIsItsConnectionRequestAndReplyAndNothingWithoutAnActiveTrace)
{
    startUnit("127.0.7.1");
    ProtocolTrace trace;
    ControlSession session(quick());
    // The trace exists but is not active, so this run records nothing in it.
    ASSERT_TRUE(session.run(target(), {}).applied());
    EXPECT_TRUE(trace.entries().empty()) << "not active: nothing recorded";

    {
        ActiveTrace active(trace);
        ASSERT_TRUE(session.run(target(), {}).applied());
    }
    // Only the second run, under ActiveTrace, is traced: a connection, then the request, then its
    // reply.
    ASSERT_EQ(kinds(trace), (std::vector<TraceKind>{TraceKind::Connection, TraceKind::Request, TraceKind::Reply}));
    const TraceEntry& connection = trace.entries()[0];
    const TraceEntry& request = trace.entries()[1];
    const TraceEntry& reply = trace.entries()[2];
    EXPECT_TRUE(connection.ok);
    for (const TraceEntry* e : {&connection, &request, &reply}) {
        EXPECT_EQ(e->host, QStringLiteral("127.0.7.1"));
        EXPECT_EQ(e->port, kUnitPort);
    }
    EXPECT_EQ(request.command, kCommandControl);
    EXPECT_EQ(request.selector, kQuerySelector);
    EXPECT_EQ(request.direction, TraceDirection::Out);
    EXPECT_EQ(reply.direction, TraceDirection::In);
    EXPECT_EQ(reply.exchange, request.exchange);
    EXPECT_FALSE(reply.enciphered);
    // One logged exchange per run; entry 1 belongs to the traced run.
    ASSERT_EQ(unit->log().size(), 2u);
    EXPECT_EQ(reply.plain, unit->log()[1].reply) << "the reply as the unit wrote it";
    EXPECT_LE(request.time, reply.time);
}

TEST_F(TracedLinkTest, AFailedConnectionAndAnExchangeGivenUpAreTraced)
{
    ProtocolTrace trace;
    ActiveTrace active(trace);
    ControlSession session(quick());
    // Nothing listens on 127.0.7.2: the connection is refused.
    UnitTarget nowhere{QStringLiteral("127.0.7.2"), QStringLiteral("admin"), QStringLiteral("kelpo")};
    // Refused connections end as Unreachable, with a single failed connection entry and no
    // request.
    EXPECT_EQ(session.run(nowhere, {}).outcome, ControlOutcome::Unreachable);
    ASSERT_EQ(kinds(trace), std::vector<TraceKind>{TraceKind::Connection});
    EXPECT_FALSE(trace.entries()[0].ok);
    EXPECT_TRUE(formatEntry(trace.entries()[0])
                    .contains(QLatin1String("127.0.7.2:13131 not connected: Could not connect to 127.0.7.2")));

    // Cleared so the second half sees only its own entries.
    trace.clear();
    startFaultyUnit("127.0.7.3", &SimFaults::mute);
    // Cancels as soon as the muted unit logs the request, so a request entry exists and the reply
    // entry records that the wait was given up.
    QObject::connect(unit.get(), &SimulatedUnit::requestLogged, &session, [&] { session.cancel(); });
    EXPECT_EQ(session.run(target(), {}).outcome, ControlOutcome::Cancelled);
    ASSERT_EQ(kinds(trace), (std::vector<TraceKind>{TraceKind::Connection, TraceKind::Request, TraceKind::Reply}));
    EXPECT_EQ(trace.entries()[2].note, QStringLiteral("given up: the link was closed first"));
    EXPECT_FALSE(trace.entries()[2].ok);
}

// Adds a temporary folder for the device list that discovery needs.
class TracedDiscoveryTest : public TracedLinkTest {
protected:
    QTemporaryDir dir;
};

TEST_F(TracedDiscoveryTest, TheHelloAndEachAnswerAreTraced)
{
    SimUnitOptions options;
    // The unit answers discovery on 19194, the port the hello below goes to.
    options.discoveryPort = 19194;
    options.name = QStringLiteral("Traced");
    startUnit("127.0.7.20", options);
    DeviceListStore list(dir.filePath(QStringLiteral("units.zbxData")));
    ASSERT_TRUE(list.LoadDeviceList());
    DiscoveryEngine engine(list);
    ProtocolTrace trace;
    ActiveTrace active(trace);
    DiscoveryOptions discovery;
    discovery.target = QStringLiteral("127.255.255.255");
    discovery.port = 19194;
    discovery.quietMs = 300;
    // The blocking run returns once discovery ends.
    const DiscoveryResult result = engine.run(discovery);
    ASSERT_TRUE(result.completed()) << result.message.toStdString();
    ASSERT_EQ(result.units.size(), 1u);

    // Exactly two entries: the outgoing hello and the one unit's answer.
    ASSERT_EQ(trace.entries().size(), 2u);
    const TraceEntry& hello = trace.entries()[0];
    EXPECT_EQ(hello.kind, TraceKind::Datagram);
    EXPECT_EQ(hello.direction, TraceDirection::Out);
    EXPECT_EQ(hello.host, QStringLiteral("127.255.255.255"));
    EXPECT_EQ(hello.port, 19194);
    EXPECT_EQ(hello.plain, helloDatagram());
    EXPECT_TRUE(formatEntry(hello).contains(QLatin1String("|zBX-Hello-Ident.")));
    const TraceEntry& answer = trace.entries()[1];
    EXPECT_EQ(answer.direction, TraceDirection::In);
    EXPECT_EQ(answer.port, 19194);
    // The traced answer bytes parse back into the unit's name and address, so the trace stored
    // them unchanged.
    const auto parsed = parseDiscoveryAnswer(byteSpan(answer.plain));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->unitName, "Traced");
    EXPECT_EQ(parsed->addressText, "127.0.7.20");
}

} // namespace
} // namespace relvo
