// The device-list rules after a reply, an upload and a reboot, and finding an entry again after the list moved.
#include "model/text_field.h"
#include "storage/field_text.h"
#include "workflow/device_list_rules.h"
#include "workflow/unit_gate.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

namespace relvo {
namespace {

// Each test gets a new temporary directory, so the list file does not exist yet. LoadDeviceList is
// required to succeed on that.
class DeviceListRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list = std::make_unique<DeviceListStore>(dir.filePath(QStringLiteral("units.zbxData")));
        ASSERT_TRUE(list->LoadDeviceList());
    }

    // A key byte of 0 leaves the unit key zero, which makes an entry added by address alone. Any
    // other byte sets the key to {1,2,3,4,5,keyByte}, so different bytes give different keys. The
    // result is the index that append returns.
    int add(const char* name, const char* address, std::uint8_t keyByte)
    {
        TDeviceEntry e = zeroEntry();
        setText(e.unitName, name);
        setText(e.addressText, address);
        if (keyByte != 0)
            setUnitKey(e, {1, 2, 3, 4, 5, keyByte});
        return list->append(e);
    }

    // The entry as the list file holds it.
    TDeviceEntry stored(int index) const
    {
        // A second store reads the file afresh, so checks on its entry see what was written to
        // disk rather than what list holds in memory.
        DeviceListStore reread(list->path());
        EXPECT_TRUE(reread.LoadDeviceList());
        return reread.at(index);
    }

    QTemporaryDir dir;
    std::unique_ptr<DeviceListStore> list;
    // The reply starts all zero, so its unit key is zero and its name is empty until a test sets
    // them.
    TStatusReply reply = zeroed<TStatusReply>();
};

// A zero key adds nothing even with 255 as the third argument. With a key set, 221 still adds
// nothing, while the next test adds the same kind of reply with 222.
TEST_F(DeviceListRulesTest, AReplyWithoutAWholeOrNonZeroKeyAddsNothing)
{
    setText(reply.unitName, "Fib");
    bool marker = false;
    EXPECT_FALSE(reconcileDeviceList(*list, reply, 255, QStringLiteral("127.0.3.20"), marker, {}).added);
    const std::uint8_t key[6] = {1, 1, 2, 3, 5, 8};
    std::memcpy(reply.unitKey, key, 6);
    EXPECT_FALSE(reconcileDeviceList(*list, reply, 221, QStringLiteral("127.0.3.20"), marker, {}).added);
    EXPECT_EQ(list->count(), 0);
}

// The marker is passed by reference. With an unknown key, a set marker keeps the reply out of the
// list and is cleared by that call, and the next call, with it false, adds the entry. For a key
// already listed the marker stays set and no second entry appears.
TEST_F(DeviceListRulesTest, TheMarkerDecidesForAnUnknownKeyAndIsThenCleared)
{
    const std::uint8_t key[6] = {1, 1, 2, 3, 5, 8};
    std::memcpy(reply.unitKey, key, 6);
    setText(reply.unitName, "Fib");
    bool marker = true;
    const ListChange skipped = reconcileDeviceList(*list, reply, 255, QStringLiteral("127.0.3.20"), marker, {});
    EXPECT_FALSE(skipped.added);
    EXPECT_FALSE(skipped.known);
    EXPECT_FALSE(marker);
    const ListChange added = reconcileDeviceList(*list, reply, 222, QStringLiteral("127.0.3.20"), marker, {});
    EXPECT_TRUE(added.added);
    EXPECT_EQ(textOf(stored(0).unitName), "Fib");
    marker = true;
    const ListChange known = reconcileDeviceList(*list, reply, 255, QStringLiteral("127.0.3.20"), marker, {});
    EXPECT_TRUE(known.known);
    EXPECT_TRUE(marker);
    EXPECT_EQ(list->count(), 1);
}

// A zero-key entry at the replying address takes that reply's key and name instead of getting a
// duplicate, but only on a call with the marker false. The entry keeps its own login even though a
// SavedLogin is passed, and the other address-only entry keeps its zero key.
TEST_F(DeviceListRulesTest, AnEntryAddedByAddressAloneTakesTheKeyAndNameOfTheUnitThatAnswersThere)
{
    const std::uint8_t key[6] = {2, 3, 5, 7, 11, 13};
    std::memcpy(reply.unitKey, key, 6);
    setText(reply.unitName, "Primes");
    add("", "10.0.0.7", 0);
    add("other", "10.0.0.8", 0);
    TDeviceEntry e = list->at(0);
    setText(e.loginName, "kept");
    list->writeAt(0, e);

    struct Case {
        bool marker;
        bool named;
    };
    // The marker-true call runs first and reports no naming. The naming reported by the second
    // call therefore shows that the first call left the entry unnamed.
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        bool marker = c.marker;
        const ListChange change = reconcileDeviceList(*list, reply, 255, QStringLiteral("10.0.0.7"), marker,
                                                      SavedLogin{QStringLiteral("new"), QStringLiteral("pw")});
        EXPECT_EQ(change.named, c.named);
        EXPECT_FALSE(change.added);
        EXPECT_EQ(list->count(), 2) << "never a second entry for the unit";
        EXPECT_FALSE(marker);
    }
    const TDeviceEntry back = stored(0);
    EXPECT_EQ(textOf(back.unitName), "Primes");
    EXPECT_EQ(unitKeyOf(back), (UnitKey{2, 3, 5, 7, 11, 13}));
    EXPECT_EQ(textOf(back.loginName), "kept") << "credentials it had stay";
    EXPECT_TRUE(isZeroKey(unitKeyOf(stored(1))));
}

// Refs are taken before deletions shift the indexes. After the first deletion, the keyed entry is
// found at 0 by its key and the address-only one at 1 by its address. Once the keyed entry is
// itself deleted, its ref gives -1, as does an address never listed.
TEST_F(DeviceListRulesTest, AnEntryIsFoundAgainByKeyOrByAddressAfterTheListMoved)
{
    add("first", "10.0.0.1", 1);
    const int keyed = add("keyed", "10.0.0.2", 2);
    const int byAddress = add("", "10.0.0.3", 0);
    const EntryRef keyedRef = entryRefOf(list->at(keyed));
    const EntryRef addressRef = entryRefOf(list->at(byAddress));
    list->deleteAt(0);
    EXPECT_EQ(findEntry(*list, keyedRef), 0);
    EXPECT_EQ(findEntry(*list, addressRef), 1);
    list->deleteAt(0);
    EXPECT_EQ(findEntry(*list, keyedRef), -1);
    EXPECT_EQ(findEntry(*list, EntryRef{{}, QStringLiteral("10.0.0.9")}), -1);
    EXPECT_EQ(findEntryByAddress(*list, QStringLiteral("10.0.0.3")), 0);
}

// When both refs carry keys only the keys are compared, so an address change keeps the identity.
// Without keys the addresses decide, and a keyed ref never matches an unkeyed one. Each pair is
// checked both ways.
TEST(EntryRefs, NameTheSameEntryByKeyOrWithoutOneByAddress)
{
    const UnitKey key{1, 2, 3, 4, 5, 6};
    const UnitKey other{1, 2, 3, 4, 5, 7};
    const QString a = QStringLiteral("10.0.0.1");
    const QString b = QStringLiteral("10.0.0.2");
    const struct {
        EntryRef x, y;
        bool same;
    } cases[] = {
        {{key, a}, {key, b}, true}, // moved to another address: still the same unit
        {{key, a}, {other, a}, false}, {{{}, a}, {{}, a}, true}, {{{}, a}, {{}, b}, false},
        {{key, a}, {{}, a}, false}, // a keyed entry and one added by address are two entries
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sameEntry(c.x, c.y), c.same) << c.x.address.toStdString() << " " << c.y.address.toStdString();
        EXPECT_EQ(sameEntry(c.y, c.x), c.same);
    }
}

// clearNewMark, markRebootNeeded and saveLogin each reach the file, as the reread entry shows. A
// password with a non-ASCII character comes back unchanged through fieldText.
TEST_F(DeviceListRulesTest, MarksAndLoginsAreWrittenToTheFile)
{
    const int i = add("unit", "10.0.0.4", 4);
    TDeviceEntry e = list->at(i);
    e.newMark = 1;
    list->writeAt(i, e);
    clearNewMark(*list, i);
    markRebootNeeded(*list, i);
    saveLogin(*list, i, QStringLiteral("operator"), QStringLiteral("s\u00e9cret"));
    const TDeviceEntry back = stored(i);
    EXPECT_EQ(back.newMark, 0);
    EXPECT_EQ(back.rebootMark, 1);
    EXPECT_EQ(fieldText(back.loginName), QStringLiteral("operator"));
    EXPECT_EQ(fieldText(back.loginPassword), QStringLiteral("s\u00e9cret"));
}

// The saved password becomes the new one only when the entry's address, login name and password
// all equal the change's address, user and old password; only then is the result true. Each case
// appends a fresh entry, and afterwards the file and the in-memory entry hold the same password.
TEST_F(DeviceListRulesTest, SavedCredentialsFollowANewLoginPasswordOnlyWhenTheUploadUsedThem)
{
    const LoginPasswordChange change{QStringLiteral("10.0.0.5"), QStringLiteral("admin"), QStringLiteral("kelpo"),
                                     QStringLiteral("fresh")};
    struct Case {
        const char* what;
        const char* address;
        const char* user;
        const char* password;
        bool follows;
    };
    for (const Case c : {Case{"the upload's login", "10.0.0.5", "admin", "kelpo", true},
                         Case{"no saved credentials", "10.0.0.5", "", "", false},
                         Case{"another user", "10.0.0.5", "operator", "kelpo", false},
                         Case{"another password", "10.0.0.5", "admin", "other", false},
                         Case{"another unit", "10.0.0.6", "admin", "kelpo", false}}) {
        SCOPED_TRACE(c.what);
        const int i = add("unit", c.address, 5);
        TDeviceEntry e = list->at(i);
        setText(e.loginName, c.user);
        setText(e.loginPassword, c.password);
        list->writeAt(i, e);

        EXPECT_EQ(followLoginPassword(*list, i, change), c.follows);
        const TDeviceEntry back = stored(i);
        EXPECT_EQ(fieldText(back.loginName), QString::fromLatin1(c.user));
        EXPECT_EQ(fieldText(back.loginPassword), c.follows ? change.newPassword : QString::fromLatin1(c.password));
        EXPECT_EQ(fieldText(list->at(i).loginPassword), fieldText(back.loginPassword));
    }
}

// The reboot mark is cleared in every case. The listed address moves to the configuration's
// address only in static and ARP-ping modes with a reachable address, and the result says whether
// it moved.
TEST_F(DeviceListRulesTest, AnAcceptedRebootClearsTheMarkAndMovesTheEntryWhereTheConfigurationSays)
{
    struct Case {
        std::uint8_t mode;
        const char* configAddress;
        bool moves;
        const char* listed;
    };
    const Case cases[] = {
        {kIpModeStatic, "10.0.0.50", true, "10.0.0.50"},
        {kIpModeArpPing, "10.0.0.51", true, "10.0.0.51"},
        {kIpModeDhcp, "10.0.0.52", false, "10.0.0.5"},         // the next address is the DHCP server's choice
        {kIpModeStatic, "255.255.255.255", false, "10.0.0.5"}, // no unit can be reached there
        {kIpModeStatic, "", false, "10.0.0.5"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty list, so its one entry is always at index 0.
        list->clear();
        const int i = add("unit", "10.0.0.5", 5);
        markRebootNeeded(*list, i);
        TConfigRecord config = zeroRecord();
        config.ip.ipMode = c.mode;
        setText(config.ip.ipAddress, c.configAddress);
        EXPECT_EQ(applyRebootAccepted(*list, i, addressAfterRestart(config)), c.moves) << c.configAddress;
        const TDeviceEntry back = stored(i);
        EXPECT_EQ(back.rebootMark, 0) << c.configAddress;
        EXPECT_EQ(textOf(back.addressText), c.listed) << c.configAddress;
    }
}

// addsAddressOnly is true only when the login name and password are both empty. appendAddressEntry
// returns the new index, or -1 for an address already listed or an empty one. A new entry has a
// zero key, an empty name, newMark 1, rebootMark 0, and the login only when one is given.
TEST_F(DeviceListRulesTest, AnAddressIsListedAloneOnlyOnceAndOnlyWhenItIsOne)
{
    EXPECT_TRUE(addsAddressOnly(QString(), QString()));
    EXPECT_FALSE(addsAddressOnly(QStringLiteral("admin"), QString()));
    EXPECT_FALSE(addsAddressOnly(QString(), QStringLiteral("pw")));
    EXPECT_EQ(addressEntryProblem(QStringLiteral("10.0.0.7")), QString());
    // The check a query makes before it contacts a unit.
    for (const char* bad : {"", "10.0.0.256", "1.2.3.4.5", "rack"})
        EXPECT_EQ(addressEntryProblem(QString::fromLatin1(bad)), QStringLiteral("Invalid IP Address")) << bad;

    const int plain = appendAddressEntry(*list, QStringLiteral("10.0.0.7"), std::nullopt);
    ASSERT_EQ(plain, 0);
    const int withLogin =
        appendAddressEntry(*list, QStringLiteral("10.0.0.8"), SavedLogin{QStringLiteral("ops"), QStringLiteral("pw")});
    ASSERT_EQ(withLogin, 1);
    EXPECT_EQ(appendAddressEntry(*list, QStringLiteral("10.0.0.7"), std::nullopt), -1) << "listed already";
    EXPECT_EQ(appendAddressEntry(*list, QString(), std::nullopt), -1);
    EXPECT_EQ(list->count(), 2);

    const TDeviceEntry first = stored(plain);
    EXPECT_EQ(textOf(first.addressText), "10.0.0.7");
    EXPECT_EQ(textOf(first.unitName), "");
    EXPECT_EQ(textOf(first.loginName), "");
    EXPECT_EQ(textOf(first.loginPassword), "");
    EXPECT_TRUE(isZeroKey(unitKeyOf(first)));
    EXPECT_EQ(first.newMark, 1);
    EXPECT_EQ(first.rebootMark, 0);
    EXPECT_EQ(textOf(stored(withLogin).loginName), "ops");
    EXPECT_EQ(textOf(stored(withLogin).loginPassword), "pw");
}

// enter returns a ticket that tests true only when the gate was free; while the gate is held,
// another enter gets an empty ticket and activity keeps the holder's name. Resetting twice
// releases once, so busyChanged reports true, false, true.
TEST(UnitGate, OneActivityAtATime)
{
    UnitGate gate;
    std::vector<bool> changes;
    QObject::connect(&gate, &UnitGate::busyChanged, [&](bool busy) { changes.push_back(busy); });
    GateTicket download = gate.enter(QStringLiteral("Download"));
    EXPECT_TRUE(download);
    EXPECT_FALSE(gate.enter(QStringLiteral("Discover")));
    EXPECT_EQ(gate.activity(), QStringLiteral("Download"));
    download.reset();
    download.reset();
    EXPECT_FALSE(gate.isBusy());
    GateTicket discover = gate.enter(QStringLiteral("Discover"));
    EXPECT_TRUE(discover);
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
}

// Each ticket releases the gate once. A move hands the hold over and leaves the source empty, the
// end of the scope releases, and an assignment releases the old hold first. Destroying the gate
// turns its tickets false.
TEST(UnitGate, TheTicketLeavesTheGateOnceWhereverItEnds)
{
    UnitGate gate;
    int left = 0;
    QObject::connect(&gate, &UnitGate::busyChanged, [&](bool busy) { left += busy ? 0 : 1; });
    {
        GateTicket run = gate.enter(QStringLiteral("Control"));
        // Moved on, the ticket still holds the gate; the one moved from holds nothing and leaves nothing.
        GateTicket kept = std::move(run);
        EXPECT_FALSE(run);
        run.reset();
        EXPECT_TRUE(gate.isBusy());
        EXPECT_EQ(left, 0);
    }
    EXPECT_FALSE(gate.isBusy()) << "the ticket's end left the gate";
    EXPECT_EQ(left, 1);

    // Replaced by another ticket (an empty one too), a ticket leaves first.
    GateTicket slot = gate.enter(QStringLiteral("Upload"));
    slot = GateTicket();
    EXPECT_FALSE(gate.isBusy());
    EXPECT_EQ(left, 2);

    // A ticket that outlives its gate holds nothing.
    GateTicket orphan;
    {
        UnitGate gone;
        orphan = gone.enter(QStringLiteral("History"));
        EXPECT_TRUE(orphan);
    }
    EXPECT_FALSE(orphan);
    orphan.reset();
}

// The refused signal carries the name of the activity holding the gate, not the one asking, so
// both the refused "Control" and refuseIfBusy report "Upload". A Quiet refusal emits nothing, and
// refuseIfBusy on a free gate returns false.
TEST(UnitGate, ARefusalIsAnnouncedUnlessItIsQuiet)
{
    UnitGate gate;
    QStringList refusals;
    QObject::connect(&gate, &UnitGate::refused, [&](const QString& activity) { refusals << activity; });
    EXPECT_FALSE(gate.refuseIfBusy()) << "a free gate refuses nothing";
    GateTicket upload = gate.enter(QStringLiteral("Upload"));
    EXPECT_TRUE(refusals.isEmpty());
    EXPECT_FALSE(gate.enter(QStringLiteral("Control")));
    EXPECT_FALSE(gate.enter(QStringLiteral("History"), UnitGate::Refusal::Quiet));
    EXPECT_TRUE(gate.refuseIfBusy());
    EXPECT_EQ(refusals, (QStringList{QStringLiteral("Upload"), QStringLiteral("Upload")}));
    EXPECT_EQ(gate.activity(), QStringLiteral("Upload")) << "a refused entry takes nothing";
}

} // namespace
} // namespace relvo
