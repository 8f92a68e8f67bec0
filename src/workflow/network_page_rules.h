#pragma once
// The rules of the six network-service pages (IP Address, Web Server, Telnet Server, SNMP Agent, Email, Syslog):
// one FieldSpec per field with its limits and messages, the IP mode list and the addresses it greys, the SSL port
// rule, and the SNMP manager selector.

#include "workflow/page_rules.h"

#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>

namespace relvo {

// The ipMode list; the record keeps the position.
inline constexpr Choice kIpModeChoices[] = {
    {"Static", kIpModeStatic}, {"Arp Ping", kIpModeArpPing}, {"DHCP", kIpModeDhcp}};

// The IP Address page (section "ip"). The three addresses store at every change of their control.
struct IpPageFields {
    FieldSpec ipMode;
    FieldSpec ipAddress;
    FieldSpec subnetMask;
    FieldSpec gateway;
};
extern const IpPageFields kIpFields;

// The three addresses and their labels are enabled unless the mode is DHCP; greyed, they keep their values.
bool ipAddressesEnabled(const TConfigRecord& rec);

// The Web Server page (section "web").
struct WebPageFields {
    FieldSpec webEnable;
    FieldSpec webPort;
    FieldSpec webSSL; // its change also sets webPort: the page shows webPort again after it
};
extern const WebPageFields kWebFields;

// The port that turning SSL on (443) or off (80) sets, whatever port was typed before.
inline constexpr std::uint16_t kHttpsPort = 443;
inline constexpr std::uint16_t kHttpPort = 80;
constexpr std::uint16_t sslPort(bool ssl)
{
    return ssl ? kHttpsPort : kHttpPort;
}

// The Telnet Server page (section "telnet").
struct TelnetPageFields {
    FieldSpec telnetEnable;
    FieldSpec telnetPort;
};
extern const TelnetPageFields kTelnetFields;

// The SNMP Agent page: the communities (section "snmp") and the field pair that shows the chosen manager
// (section "snmp.managers", element 0..3 = manager 1..4).
struct SnmpPageFields {
    FieldSpec readCommunity;
    FieldSpec writeCommunity;
};
extern const SnmpPageFields kSnmpFields;
struct SnmpManagerFields {
    FieldSpec address; // stored when the focus leaves snmpIPAddress, without a mark check
    FieldSpec enabled;
};
extern const SnmpManagerFields kSnmpManagerFields;

// selectManager's items, "1" to "4". The page loads it without a selection; until a manager is chosen the enable
// box and the address field show what they showed and store nothing (chosenManager gives nothing).
QStringList managerSelectItems();
std::optional<int> chosenManager(int position);

// The Email page (section "email"). No field has a check on leaving: every one may be left empty.
struct EmailPageFields {
    FieldSpec serverAddress; // also stored again when the focus leaves the Email page
    FieldSpec userName;
    FieldSpec password;
    FieldSpec emailAddress;
    FieldSpec retryDelay;
    FieldSpec emailEnabled;
};
extern const EmailPageFields kEmailFields;

// A click on emailEnabled: stores the flag, then takes the retry delay from its field again as its change does.
// A retry text that is no number is refused (the conversion message) after the flag was stored, so the page
// re-marks itself whatever this answers.
Check emailEnabledClick(TConfigRecord& rec, bool checked, const QString& retryText);

// The Syslog page (section "syslog"). The address is stored when the focus leaves it, without a mark check; the
// window's check of the Syslog page after every tab change marks it.
struct SyslogPageFields {
    FieldSpec syslogServer;
    FieldSpec syslogEnable;
};
extern const SyslogPageFields kSyslogFields;

// The FieldSpecs as lists, in page order, for the registry.
std::span<const FieldSpec* const> ipPageFields();
std::span<const FieldSpec* const> webPageFields();
std::span<const FieldSpec* const> telnetPageFields();
std::span<const FieldSpec* const> snmpPageFields();
std::span<const FieldSpec* const> snmpManagerFields();
std::span<const FieldSpec* const> emailPageFields();
std::span<const FieldSpec* const> syslogPageFields();

} // namespace relvo
