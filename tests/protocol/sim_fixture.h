#pragma once
// Tests against an in-process simulated unit on a loopback address of the protocol tests' range (127.0.1.x).

#include "model/config_record.h"
#include "model/config_sections.h"
#include "protocol/section_transfer.h"
#include "model/factory_defaults.h"
#include "model/text_field.h"
#include "protocol/unit_link.h"
#include "sim/simulated_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace relvo::test {

// A login refused by a unit: by its users table (forcedStatus -1) or by its forced status, and what follows.
struct RefusalCase {
    const char* address;
    QString user, password;
    int forcedStatus;
    std::uint16_t status;
    const char* message;
};

class SimUnitTest : public ::testing::Test {
protected:
    // Starts a unit listening on address; options.address is overwritten.
    SimulatedUnit& startUnit(const char* address, SimUnitOptions options = {})
    {
        options.address = QString::fromLatin1(address);
        unit = std::make_unique<SimulatedUnit>(options);
        EXPECT_TRUE(unit->start()) << unit->errorText().toStdString();
        return *unit;
    }

    // Starts a unit listening on address that meets every request with one fault (say &SimFaults::mute).
    SimulatedUnit& startFaultyUnit(const char* address, SelectorFilter SimFaults::*fault)
    {
        SimUnitOptions options;
        options.faults.*fault = SelectorFilter::every();
        return startUnit(address, options);
    }

    UnitTarget target(const QString& user = QString::fromLatin1(kFactoryAdminName),
                      const QString& password = QString::fromLatin1(kFactoryPassword)) const
    {
        return {unit ? unit->address() : QString(), user, password};
    }

    // A record whose every byte is marked, so any byte a transfer wrote shows.
    static TConfigRecord markedRecord(std::uint8_t mark = 0xC3)
    {
        TConfigRecord r = zeroRecord();
        std::memset(static_cast<void*>(&r), mark, sizeof r);
        return r;
    }

    static bool sameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

    // True when the section holds the same in both, as far as a download reads it (users 0..userCount only).
    static bool sameAsDownloaded(const TConfigRecord& got, const TConfigRecord& unitConfig, const SectionInfo& s)
    {
        std::size_t n = s.size;
        if (s.number == kUsersSection)
            n = s.elementSize *
                static_cast<std::size_t>(std::min<int>(unitConfig.version.userCount, kUserSlots - 1) + 1);
        return sameBytes(sectionBytes(got, s).first(n), sectionBytes(unitConfig, s).first(n));
    }

    // True when every element a download reads is the same in both.
    static bool holdsWhatADownloadReads(const TConfigRecord& got, const TConfigRecord& unitConfig)
    {
        for (const SectionInfo& s : kSections)
            if (!sameAsDownloaded(got, unitConfig, s)) {
                ADD_FAILURE() << "section " << s.key << " differs";
                return false;
            }
        return true;
    }

    // Fills a unit's configuration with something in every section worth checking.
    static void furnish(SimulatedUnit& u)
    {
        u.addUser({QStringLiteral("operator"), QStringLiteral("op-pass"), true});
        u.addUser({QStringLiteral("viewer"), QStringLiteral("view"), false});
        TConfigRecord& c = u.configuration();
        setText(c.device.deviceName, "Lab");
        for (int i = 0; i < kOutletCount; ++i)
            setText(c.outlets[i].name, "Socket " + std::to_string(i + 1));
        setText(c.groups[0].name, "Rack");
        c.groups[0].outletMask = 0x0f;
        setText(c.groups[2].name, "Desk");
        c.version.groupCount = 2;
        c.time.year = 2025;
        c.time.month = 6;
        for (int e = 0; e < kTimedEvents; ++e) {
            setText(c.events[e].name, "ev" + std::to_string(e));
            c.events[e].applyTo = static_cast<std::uint8_t>(e % 10); // outlets and the two groups
            c.events[e].year = static_cast<std::uint8_t>(120 + e);
            c.events[e].byte21 = 0x21;
            c.events[e].byte27 = 0x27;
        }
        setText(c.snmp.managers[3].address, "10.1.2.3");
        c.autoPing[5].applyTo = 9;
    }

    std::unique_ptr<SimulatedUnit> unit;
};

} // namespace relvo::test
