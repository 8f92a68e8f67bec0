// The network-service pages' rules: IP Address (the mode greying the addresses), Web Server (the SSL port rule),
// Telnet Server, SNMP Agent (the manager selector), Email and Syslog.
#include "model/text_field.h"
#include "workflow/config_document.h"
#include "workflow/network_page_rules.h"
#include "workflow/page_rules_support.h"

#include <gtest/gtest.h>

namespace relvo {
namespace {

// Page index given to pageDiffers for the SNMP page.
constexpr int kSnmpPage = 7;

TEST(NetworkPageRules, TheLimitsAtTheirEdges)
{
    // Both ports take 1 to 65535 inclusive. An empty text is refused like an out-of-range one.
    const Refusal web = beepStay(QStringLiteral("The Web Port must be between 1 and 65535"));
    const Refusal telnet = beepStay(QStringLiteral("The Telnet Port must be between 1 and 65535"));
    const Refusal read{QStringLiteral("Read Comunity requires a value"), false, true};
    // A community must be non-empty, and a single space counts as a value.
    const Refusal write{QStringLiteral("Write Comunity requires a value"), false, true};
    struct Case {
        const FieldSpec* field;
        const char* text;
        Check expected;
    };
    const Case cases[] = {
        {&kWebFields.webPort, "0", web},
        {&kWebFields.webPort, "1", {}},
        {&kWebFields.webPort, "65535", {}},
        {&kWebFields.webPort, "65536", web},
        {&kWebFields.webPort, "", web},
        {&kTelnetFields.telnetPort, "0", telnet},
        {&kTelnetFields.telnetPort, "1", {}},
        {&kTelnetFields.telnetPort, "65535", {}},
        {&kTelnetFields.telnetPort, "65536", telnet},
        {&kTelnetFields.telnetPort, "", telnet},
        {&kSnmpFields.readCommunity, "", read},
        {&kSnmpFields.readCommunity, "public", {}},
        {&kSnmpFields.writeCommunity, "", write},
        {&kSnmpFields.writeCommunity, " ", {}},
    };
    for (const Case& c : cases) {
        // A fresh record for each case keeps one case's stored value from affecting the next.
        TConfigRecord rec = testUnit();
        EXPECT_EQ(typeAndLeave(*c.field, rec, QString::fromUtf8(c.text)), c.expected)
            << c.field->name << " = '" << c.text << "'";
    }
    // Five digits let 65536 to 99999 be typed, which is why the range check exists.
    EXPECT_EQ(kWebFields.webPort.maxLength, 5);
    EXPECT_EQ(kWebFields.webPort.filter, KeyFilter::Digits);
    EXPECT_EQ(kTelnetFields.telnetPort.maxLength, 5);
    EXPECT_EQ(kSnmpFields.readCommunity.maxLength, 32);
    EXPECT_EQ(kSnmpFields.writeCommunity.maxLength, 32);
}

TEST(NetworkPageRules, APortKeepsItsLowSixteenBitsUntilCorrectedAndAnEmptyTextStoresNothing)
{
    TConfigRecord rec = testUnit();
    // 70000 is refused, but the record keeps 70000 - 65536 = 4464, its low sixteen bits.
    EXPECT_EQ(typeAndLeave(kWebFields.webPort, rec, QStringLiteral("70000")),
              beepStay(QStringLiteral("The Web Port must be between 1 and 65535")));
    EXPECT_EQ(int{rec.web.webPort}, 4464) << "the refused text is checked, the record holds its low bits";
    // Emptying the Telnet port stores nothing, so the record keeps 23 from testUnit.
    ASSERT_EQ(kTelnetFields.telnetPort.change(rec, 0, QString()), Check{});
    EXPECT_EQ(int{rec.telnet.telnetPort}, 23);
    const TConfigRecord before = rec;
    // Non-digit text can still arrive by paste, so change itself refuses it and leaves the record
    // untouched.
    EXPECT_EQ(kTelnetFields.telnetPort.change(rec, 0, QStringLiteral("2x")),
              (Refusal{QStringLiteral("'2x' is not a valid integer value")}))
        << "pasted past the digit filter";
    EXPECT_TRUE(sameRecord(rec, before));
}

TEST(NetworkPageRules, SslSetsThePortTo443AndClearingItTo80WhateverWasTyped)
{
    TConfigRecord rec = testUnit();
    // Turning SSL on replaces the typed 8443 with 443, and turning it off replaces 8080 with 80.
    ASSERT_EQ(kWebFields.webPort.change(rec, 0, QStringLiteral("8443")), Check{});
    ASSERT_EQ(kWebFields.webSSL.change(rec, 0, QStringLiteral("1")), Check{});
    EXPECT_EQ(rec.web.webSSL, 1);
    EXPECT_EQ(int{rec.web.webPort}, 443);
    EXPECT_EQ(kWebFields.webPort.show(rec, 0), QStringLiteral("443")) << "what the page shows in the port field";
    ASSERT_EQ(kWebFields.webPort.change(rec, 0, QStringLiteral("8080")), Check{});
    ASSERT_EQ(kWebFields.webSSL.change(rec, 0, QStringLiteral("0")), Check{});
    EXPECT_EQ(rec.web.webSSL, 0);
    EXPECT_EQ(int{rec.web.webPort}, 80);
    EXPECT_EQ(sslPort(true), 443);
    EXPECT_EQ(sslPort(false), 80);
}

TEST(NetworkPageRules, DhcpGreysTheThreeAddressesAndKeepsTheirValues)
{
    const IpPageFields& ip = kIpFields;
    // The stored mode equals the choice's position: Static 0, Arp Ping 1, DHCP 2.
    EXPECT_EQ(ip.ipMode.choiceTexts(), (QStringList{"Static", "Arp Ping", "DHCP"}));
    TConfigRecord rec = testUnit();
    ASSERT_EQ(ip.ipMode.change(rec, 0, QStringLiteral("Static")), Check{});
    ASSERT_EQ(ip.ipAddress.change(rec, 0, QStringLiteral("10.1.2.3")), Check{});
    ASSERT_EQ(ip.subnetMask.change(rec, 0, QStringLiteral("255.0.0.0")), Check{});
    ASSERT_EQ(ip.gateway.change(rec, 0, QStringLiteral("10.0.0.1")), Check{});
    const struct {
        const char* mode;
        std::uint8_t stored;
        bool enabled;
    } modes[] = {{"DHCP", 2, false}, {"Static", 0, true}, {"Arp Ping", 1, true}, {"DHCP", 2, false}};
    for (const auto& m : modes) {
        ASSERT_EQ(ip.ipMode.change(rec, 0, QString::fromUtf8(m.mode)), Check{}) << m.mode;
        EXPECT_EQ(rec.ip.ipMode, m.stored) << m.mode;
        EXPECT_EQ(ip.ipMode.choicePosition(rec, 0), m.stored) << m.mode;
        EXPECT_EQ(ipAddressesEnabled(rec), m.enabled) << m.mode;
        for (const FieldSpec* f : {&ip.ipAddress, &ip.subnetMask, &ip.gateway})
            EXPECT_EQ(f->enabled(rec), m.enabled) << m.mode << " " << f->name;
        EXPECT_TRUE(ip.ipMode.enabled(rec));
        EXPECT_EQ(ip.ipAddress.show(rec, 0), QStringLiteral("10.1.2.3")) << m.mode;
        EXPECT_EQ(ip.subnetMask.show(rec, 0), QStringLiteral("255.0.0.0")) << m.mode;
        EXPECT_EQ(ip.gateway.show(rec, 0), QStringLiteral("10.0.0.1")) << m.mode;
    }
    // Only DHCP greys the addresses. An unknown mode such as 7 selects no choice and leaves them
    // enabled.
    rec.ip.ipMode = 7;
    EXPECT_EQ(ip.ipMode.choicePosition(rec, 0), -1) << "an unknown mode shows no selection";
    EXPECT_TRUE(ipAddressesEnabled(rec));
}

TEST(NetworkPageRules, AddressesTakeWhatTheAddressControlGivesAndStoreAtEveryChange)
{
    TConfigRecord rec = testUnit();
    const FieldSpec& f = kIpFields.gateway;
    EXPECT_EQ(f.storeWhen, StoreWhen::Changing);
    EXPECT_EQ(f.mark, MarkRule::Check);
    // Empty text and both all-zero and all-ones addresses are accepted and shown back unchanged.
    for (const char* text : {"", "0.0.0.0", "255.255.255.255", "10.0.0.0", "1.2.3.4"}) {
        EXPECT_EQ(f.change(rec, 0, QString::fromUtf8(text)), Check{}) << text;
        EXPECT_EQ(f.show(rec, 0), QString::fromUtf8(text));
        EXPECT_EQ(f.leave(rec, 0, QString::fromUtf8(text)), Check{}) << text;
    }
    const TConfigRecord before = rec;
    // Each text is refused: a truthy Check carries a Refusal. The record must stay as it was.
    for (const char* text : {"1.2.3", "01.2.3.4", "1.2.3.256", " 1.2.3.4", "1.2.3.4.", "a.b.c.d", "1.2.3.4/24"})
        EXPECT_TRUE(f.change(rec, 0, QString::fromUtf8(text))) << text;
    EXPECT_TRUE(sameRecord(rec, before)) << "a text that is no address stores nothing";
    // addressProblem gives the address parser's message for a text, here a leading zero and an
    // overlong string.
    EXPECT_EQ(addressProblem(QStringLiteral("10.0.0.01")),
              QStringLiteral("Leading zero not allowed. IPAddressString[10.0.0.01]"));
    EXPECT_EQ(addressProblem(QStringLiteral("1.2.3.4.5.6.7.8.9")),
              QStringLiteral("Illegal length for IPString![1.2.3.4.5.6.7.8.9(17)]"))
        << "an assertion's message without the source and line";
}

TEST(NetworkPageRules, TheManagerSelectorAndItsNoSelectionRule)
{
    // The selector shows managers numbered 1 to 4 and maps positions 0 to 3 to indexes. No
    // selection (-1) and a position past the end give no manager.
    EXPECT_EQ(managerSelectItems(), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(chosenManager(-1), std::nullopt) << "loaded without a selection";
    EXPECT_EQ(chosenManager(4), std::nullopt);
    EXPECT_EQ(chosenManager(0), 0);
    EXPECT_EQ(chosenManager(3), 3);

    ConfigDocument doc;
    TConfigRecord rec = testUnit();
    // Index 2 is the manager shown as "3".
    setText(rec.snmp.managers[2].address, "192.168.1.30");
    rec.snmp.managers[2].enabled = 1;
    doc.adopt(rec, QString());
    const SnmpManagerFields& m = kSnmpManagerFields;
    // Choosing manager 3 shows its address and state; manager 1 its own.
    EXPECT_EQ(m.address.show(doc.working(), *chosenManager(2)), QStringLiteral("192.168.1.30"));
    EXPECT_EQ(m.enabled.show(doc.working(), *chosenManager(2)), QStringLiteral("1"));
    EXPECT_EQ(m.address.show(doc.working(), *chosenManager(0)), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(m.enabled.show(doc.working(), *chosenManager(0)), QStringLiteral("0"));

    // The address is stored when the focus leaves it, with no mark check; the next choice re-marks the page.
    EXPECT_EQ(m.address.storeWhen, StoreWhen::Leaving);
    EXPECT_EQ(m.address.mark, MarkRule::Later);
    EXPECT_EQ(m.enabled.mark, MarkRule::Check);
    // The change goes only to the chosen index and already makes page 7 differ. The other three
    // addresses stay 0.0.0.0.
    ASSERT_EQ(m.address.change(doc.working(), 2, QStringLiteral("192.168.1.31")), Check{});
    EXPECT_TRUE(doc.pageDiffers(kSnmpPage));
    EXPECT_EQ(textOf(doc.working().snmp.managers[2].address), "192.168.1.31");
    for (int other : {0, 1, 3})
        EXPECT_EQ(textOf(doc.working().snmp.managers[other].address), "0.0.0.0") << other;

    // The enabled flag is stored by index too, and manager 3's flag changes only when it is
    // chosen.
    ASSERT_EQ(m.enabled.change(doc.working(), 2, QStringLiteral("0")), Check{});
    EXPECT_EQ(doc.working().snmp.managers[2].enabled, 0);
    EXPECT_EQ(doc.working().snmp.managers[3].enabled, 0);
    ASSERT_EQ(m.enabled.change(doc.working(), 3, QStringLiteral("1")), Check{});
    EXPECT_EQ(doc.working().snmp.managers[3].enabled, 1);
}

TEST(NetworkPageRules, EmailFieldsMayAllBeLeftEmpty)
{
    TConfigRecord rec = testUnit();
    for (const FieldSpec* f : emailPageFields()) {
        // A flag's empty state is "0". Every other email field takes an empty text.
        const QString empty = f->kind == FieldKind::Flag ? QStringLiteral("0") : QString();
        EXPECT_EQ(typeAndLeave(*f, rec, empty), Check{}) << f->name;
    }
    // The retry delay's empty text is accepted but not stored, so testUnit's 10 remains.
    EXPECT_EQ(int{rec.email.retryDelay}, 10) << "clearing the retry delay leaves the stored value";
    EXPECT_EQ(kEmailFields.serverAddress.storeWhen, StoreWhen::ChangingAndPageLeft);
    EXPECT_EQ(kEmailFields.userName.maxLength, 32);
    EXPECT_EQ(kEmailFields.password.maxLength, 32);
    EXPECT_EQ(kEmailFields.emailAddress.maxLength, 64);
    // Three digits cap the retry delay at 999, which is stored as typed.
    EXPECT_EQ(kEmailFields.retryDelay.maxLength, 3);

    ASSERT_EQ(kEmailFields.retryDelay.change(rec, 0, QStringLiteral("999")), Check{});
    EXPECT_EQ(int{rec.email.retryDelay}, 999);
    rec.email.emailEnabled = 7;
    // The email check box is checked for any non-zero value, unlike the check boxes tested at the
    // end.
    EXPECT_EQ(kEmailFields.emailEnabled.show(rec, 0), QStringLiteral("1")) << "checked for any value but 0";
    rec.email.emailEnabled = 0;
    EXPECT_EQ(kEmailFields.emailEnabled.show(rec, 0), QStringLiteral("0"));
}

TEST(NetworkPageRules, TheEnabledClickTakesTheRetryDelayFromItsFieldAgain)
{
    TConfigRecord rec = testUnit();
    // Each click stores the flag and then reads the retry delay text. Unchecking with an empty
    // text keeps 45.
    EXPECT_EQ(emailEnabledClick(rec, true, QStringLiteral("45")), Check{});
    EXPECT_EQ(rec.email.emailEnabled, 1);
    EXPECT_EQ(int{rec.email.retryDelay}, 45);
    EXPECT_EQ(emailEnabledClick(rec, false, QString()), Check{});
    EXPECT_EQ(rec.email.emailEnabled, 0);
    EXPECT_EQ(int{rec.email.retryDelay}, 45);
    // The flag is already stored when "4x" is refused, and the delay keeps 45.
    EXPECT_EQ(emailEnabledClick(rec, true, QStringLiteral("4x")),
              (Refusal{QStringLiteral("'4x' is not a valid integer value")}));
    EXPECT_EQ(rec.email.emailEnabled, 1) << "the flag is stored before the retry text is read";
    EXPECT_EQ(int{rec.email.retryDelay}, 45);
}

TEST(NetworkPageRules, TheSyslogAddressIsStoredOnLeavingAndMarkedAtTheNextTabChange)
{
    ConfigDocument doc;
    doc.adopt(testUnit(), QString());
    const SyslogPageFields& s = kSyslogFields;
    // The field's control name is "syslogAddress".
    EXPECT_EQ(s.syslogServer.control, "syslogAddress");
    EXPECT_EQ(s.syslogServer.storeWhen, StoreWhen::Leaving);
    EXPECT_EQ(s.syslogServer.mark, MarkRule::Later);
    EXPECT_EQ(s.syslogServer.show(doc.working(), 0), QString()) << "a new configuration has no syslog server";
    // Storing an address already makes page 10 differ, which the next tab change detects.
    ASSERT_EQ(s.syslogServer.change(doc.working(), 0, QStringLiteral("10.0.0.9")), Check{});
    EXPECT_TRUE(doc.pageDiffers(10)) << "what the tab change's check of the Syslog page finds";
    ASSERT_EQ(s.syslogEnable.change(doc.working(), 0, QStringLiteral("1")), Check{});
    EXPECT_EQ(doc.working().syslog.syslogEnable, 1);
    EXPECT_EQ(s.syslogEnable.mark, MarkRule::Check);
}

// Web, Telnet and Syslog check boxes show "1" only for exactly 1. So 2 and 3 show unchecked,
// unlike the email flag's any-non-zero rule.
TEST(NetworkPageRules, CheckBoxesShowCheckedExactlyForOne)
{
    TConfigRecord rec = testUnit();
    rec.web.webEnable = 2;
    rec.web.webSSL = 1;
    rec.telnet.telnetEnable = 0;
    rec.syslog.syslogEnable = 3;
    EXPECT_EQ(kWebFields.webEnable.show(rec, 0), QStringLiteral("0"));
    EXPECT_EQ(kWebFields.webSSL.show(rec, 0), QStringLiteral("1"));
    EXPECT_EQ(kTelnetFields.telnetEnable.show(rec, 0), QStringLiteral("0"));
    EXPECT_EQ(kSyslogFields.syslogEnable.show(rec, 0), QStringLiteral("0"));
    ASSERT_EQ(kWebFields.webEnable.change(rec, 0, QStringLiteral("1")), Check{});
    EXPECT_EQ(rec.web.webEnable, 1);
}

} // namespace
} // namespace relvo
