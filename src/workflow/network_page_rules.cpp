/*
 * Defines how each field of the six network-service pages reads from and writes to a
 * TConfigRecord. Each FieldSpec pairs a showFn, which turns the record's value into the control's
 * text, with a changeFn, which converts typed text through a shared helper (storeChoice,
 * storeInteger, storeAddress, setFieldText) and writes the result. Optional leaveFn and storedFn
 * checks refuse values, and enabledFn and greyedBy grey controls. The int argument of every lambda
 * is an element index, used only by the SNMP manager pair. The page functions at the end list
 * pointers to these specs in page order.
 */
#include "workflow/network_page_rules.h"

#include "storage/field_text.h"

namespace relvo {

namespace {

// Message texts and field labels, used as they stand. The port messages travel through portCheck,
// and the community labels go to requireValue together with the field's text.
const QString kWebPortText = QStringLiteral("The Web Port must be between 1 and 65535");
const QString kTelnetPortText = QStringLiteral("The Telnet Port must be between 1 and 65535");
const QString kReadCommunityLabel = QStringLiteral("Read Comunity");
const QString kWriteCommunityLabel = QStringLiteral("Write Comunity");
const QString kRetryDelayText = QStringLiteral("Retry Delay must be between 0 and 999");

// kPortLength is 5 because 65535, the largest port, has five digits. With the digit filter, a port
// field takes at most five digits, so a value such as 99999 can still be typed and is left to
// portCheck when the focus leaves.
constexpr int kMinPort = 1;
constexpr int kMaxPort = 65535;
constexpr int kPortLength = 5;
constexpr int kCommunityLength = 32;
constexpr int kMailAccountLength = 32;
constexpr int kMailAddressLength = 64;
constexpr int kRetryDelayLength = 3;
constexpr int kMaxRetryDelay = 999; // what three digits give

// The leave check both port fields share: the text must lie in 1..65535. Any refusal carries the
// page's own message through beepAndStay, so each page names its own port.
Check portCheck(const QString& text, const QString& message)
{
    return textInRange(text, kMinPort, kMaxPort, beepAndStay(message));
}

// Converts a check box's text through kFlagChoices and passes the value, narrowed to a byte, to
// store. It is a template so a page can do more than one assignment per flag, as webSSL does.
// store is captured by reference, which holds only while storeChoice calls back before it returns.
template <typename Store> Check storeFlag(const QString& text, Store store)
{
    return storeChoice(kFlagChoices, text, [&store](std::int64_t v) { store(atWidth<std::uint8_t>(v)); });
}

// A check box shows checked exactly when its flag is 1, unless the page says otherwise.
QString flagText(bool checked)
{
    // The bool is passed as a number, so a checked box gives the same decimal text as flag value
    // 1.
    return decimalText(checked);
}

} // namespace

// Any mode other than DHCP enables the addresses, including a stored value outside the three
// listed choices.
bool ipAddressesEnabled(const TConfigRecord& rec)
{
    return rec.ip.ipMode != kIpModeDhcp;
}

// ipMode stores the value storeChoice gives for the chosen text. The three address fields share
// addressCheck on leaving and name ip.ipMode as what greys them, while ipAddressesEnabled decides
// when.
const IpPageFields kIpFields{
    .ipMode = {.section = "ip",
               .name = "ipMode",
               .control = "ipMode",
               .kind = FieldKind::Choice,
               .choices = kIpModeChoices,
               .showFn = [](const TConfigRecord& r, int) { return choiceText(kIpModeChoices, r.ip.ipMode); },
               .changeFn =
                   [](TConfigRecord& r, int, const QString& t) {
                       // The value converted from the text by kIpModeChoices is narrowed to a byte
                       // by atWidth before it reaches ipMode.
                       return storeChoice(kIpModeChoices, t,
                                          [&r](std::int64_t v) { r.ip.ipMode = atWidth<std::uint8_t>(v); });
                   }},
    .ipAddress = {.section = "ip",
                  .name = "ipAddress",
                  .control = "ipAddress",
                  .kind = FieldKind::Text,
                  .maxLength = kAddressLength,
                  .showFn = [](const TConfigRecord& r, int) { return fieldText(r.ip.ipAddress); },
                  .changeFn = [](TConfigRecord& r, int, const QString& t) { return storeAddress(r.ip.ipAddress, t); },
                  .leaveFn = [](const TConfigRecord&, int, const QString& t) { return addressCheck(t); },
                  .enabledFn = ipAddressesEnabled,
                  .greyedBy = "ip.ipMode"},
    .subnetMask = {.section = "ip",
                   .name = "subnetMask",
                   .control = "subnetMask",
                   .kind = FieldKind::Text,
                   .maxLength = kAddressLength,
                   .showFn = [](const TConfigRecord& r, int) { return fieldText(r.ip.subnetMask); },
                   .changeFn = [](TConfigRecord& r, int, const QString& t) { return storeAddress(r.ip.subnetMask, t); },
                   .leaveFn = [](const TConfigRecord&, int, const QString& t) { return addressCheck(t); },
                   .enabledFn = ipAddressesEnabled,
                   .greyedBy = "ip.ipMode"},
    .gateway = {.section = "ip",
                .name = "gateway",
                .control = "gateway",
                .kind = FieldKind::Text,
                .maxLength = kAddressLength,
                .showFn = [](const TConfigRecord& r, int) { return fieldText(r.ip.gateway); },
                .changeFn = [](TConfigRecord& r, int, const QString& t) { return storeAddress(r.ip.gateway, t); },
                .leaveFn = [](const TConfigRecord&, int, const QString& t) { return addressCheck(t); },
                .enabledFn = ipAddressesEnabled,
                .greyedBy = "ip.ipMode"},
};

// webPort is stored at every change and checked only on leaving, so a value out of range sits in
// the record until the focus moves.
const WebPageFields kWebFields{
    .webEnable = {
        .section = "web",
        .name = "webEnable",
        .control = "webEnable",
        .kind = FieldKind::Flag,
        .choices = kFlagChoices,
        .showFn = [](const TConfigRecord& r, int) { return flagText(r.web.webEnable == 1); },
        .changeFn = [](TConfigRecord& r, int,
                       const QString& t) { return storeFlag(t, [&r](std::uint8_t v) { r.web.webEnable = v; }); }},
    .webPort = {.section = "web",
                .name = "webPort",
                .control = "webPort",
                .kind = FieldKind::Number,
                .maxLength = kPortLength,
                .filter = KeyFilter::Digits,
                .showFn = [](const TConfigRecord& r, int) { return decimalText(r.web.webPort); },
                .changeFn =
                    [](TConfigRecord& r, int, const QString& t) {
                        // storeInteger yields a 32-bit value, which atWidth narrows to the 16 bits
                        // webPort holds.
                        return storeInteger(t, [&r](std::int32_t v) { r.web.webPort = atWidth<std::uint16_t>(v); });
                    },
                .leaveFn = [](const TConfigRecord&, int, const QString& t) { return portCheck(t, kWebPortText); }},
    .webSSL = {.section = "web",
               .name = "webSSL",
               .control = "webSSL",
               .kind = FieldKind::Flag,
               .choices = kFlagChoices,
               .showFn = [](const TConfigRecord& r, int) { return flagText(r.web.webSSL == 1); },
               .changeFn =
                   [](TConfigRecord& r, int, const QString& t) {
                       // Turning SSL on or off also overwrites webPort. A flag of 1 gives
                       // sslPort(true), which is 443, and any other value gives 80, so a typed
                       // 8443 is replaced as soon as the box changes.
                       return storeFlag(t, [&r](std::uint8_t v) {
                           r.web.webSSL = v;
                           r.web.webPort = sslPort(v == 1);
                       });
                   }},
};

// Same layout as the web page without the SSL rule: the enable flag and a port stored at every
// change, with its range checked only when the focus leaves.
const TelnetPageFields kTelnetFields{
    .telnetEnable = {
        .section = "telnet",
        .name = "telnetEnable",
        .control = "telnetEnable",
        .kind = FieldKind::Flag,
        .choices = kFlagChoices,
        .showFn = [](const TConfigRecord& r, int) { return flagText(r.telnet.telnetEnable == 1); },
        .changeFn = [](TConfigRecord& r, int,
                       const QString& t) { return storeFlag(t, [&r](std::uint8_t v) { r.telnet.telnetEnable = v; }); }},
    .telnetPort = {
        .section = "telnet",
        .name = "telnetPort",
        .control = "telnetPort",
        .kind = FieldKind::Number,
        .maxLength = kPortLength,
        .filter = KeyFilter::Digits,
        .showFn = [](const TConfigRecord& r, int) { return decimalText(r.telnet.telnetPort); },
        .changeFn =
            [](TConfigRecord& r, int, const QString& t) {
                // As with webPort, the 32-bit value is narrowed to 16 bits, and the telnet message
                // names the field in portCheck's refusal.
                return storeInteger(t, [&r](std::int32_t v) { r.telnet.telnetPort = atWidth<std::uint16_t>(v); });
            },
        .leaveFn = [](const TConfigRecord&, int, const QString& t) { return portCheck(t, kTelnetPortText); }},
};

// The communities are stored as typed. Their changeFn returns an empty Check, so a change is never
// refused, and an empty value is met only by requireValue on leaving.
const SnmpPageFields kSnmpFields{
    .readCommunity = {
        .section = "snmp",
        .name = "readCommunity",
        .control = "readCommunity",
        .kind = FieldKind::Text,
        .maxLength = kCommunityLength,
        .showFn = [](const TConfigRecord& r, int) { return fieldText(r.snmp.readCommunity); },
        .changeFn = [](TConfigRecord& r, int, const QString& t) -> Check {
            // The control's maxLength of 32 limits what can be typed here, since nothing in this
            // lambda measures the text.
            setFieldText(r.snmp.readCommunity, t);
            return {};
        },
        .leaveFn = [](const TConfigRecord&, int, const QString& t) { return requireValue(kReadCommunityLabel, t); }},
    .writeCommunity = {
        .section = "snmp",
        .name = "writeCommunity",
        .control = "writeCommunity",
        .kind = FieldKind::Text,
        .maxLength = kCommunityLength,
        .showFn = [](const TConfigRecord& r, int) { return fieldText(r.snmp.writeCommunity); },
        .changeFn = [](TConfigRecord& r, int, const QString& t) -> Check {
            setFieldText(r.snmp.writeCommunity, t);
            return {};
        },
        .leaveFn = [](const TConfigRecord&, int, const QString& t) { return requireValue(kWriteCommunityLabel, t); }},
};

// Both manager fields index r.snmp.managers by the element i the page passes, which chosenManager
// derives from the selector. The address waits for the focus to leave its control before it
// stores.
const SnmpManagerFields kSnmpManagerFields{
    .address = {.section = "snmp.managers",
                .name = "address",
                .control = "snmpIPAddress",
                .kind = FieldKind::Text,
                .maxLength = kAddressLength,
                .showFn = [](const TConfigRecord& r, int i) { return fieldText(r.snmp.managers[i].address); },
                .changeFn = [](TConfigRecord& r, int i,
                               const QString& t) { return storeAddress(r.snmp.managers[i].address, t); },
                .leaveFn = [](const TConfigRecord&, int, const QString& t) { return addressCheck(t); },
                .storeWhen = StoreWhen::Leaving,
                .mark = MarkRule::Later},
    .enabled = {.section = "snmp.managers",
                .name = "enabled",
                .control = "snmpEnable",
                .kind = FieldKind::Flag,
                .choices = kFlagChoices,
                .showFn = [](const TConfigRecord& r, int i) { return flagText(r.snmp.managers[i].enabled == 1); },
                .changeFn =
                    [](TConfigRecord& r, int i, const QString& t) {
                        // i is captured by value and r by reference, so the flag lands in the
                        // manager chosen at the time of the change.
                        return storeFlag(t, [&r, i](std::uint8_t v) { r.snmp.managers[i].enabled = v; });
                    }},
};

// One item per manager, numbered from 1. Item position p therefore stands for element p, shown as
// p+1: with four managers, position 2 reads "3" and addresses managers[2].
QStringList managerSelectItems()
{
    QStringList items;
    for (int m = 1; m <= kSnmpManagers; ++m)
        items.append(decimalText(m));
    return items;
}

// The selector position and the manager count go to chosenElement, which gives the element index
// the manager FieldSpecs take.
std::optional<int> chosenManager(int position)
{
    return chosenElement(position, kSnmpManagers);
}

// serverAddress is the one email field with a leave check (addressCheck), and it stores both on
// change and when the page is left. The user name, password and address are copied as typed and
// never refused.
const EmailPageFields kEmailFields{
    .serverAddress = {
        .section = "email",
        .name = "serverAddress",
        .control = "serverAddress",
        .kind = FieldKind::Text,
        .maxLength = kAddressLength,
        .showFn = [](const TConfigRecord& r, int) { return fieldText(r.email.serverAddress); },
        .changeFn = [](TConfigRecord& r, int, const QString& t) { return storeAddress(r.email.serverAddress, t); },
        .leaveFn = [](const TConfigRecord&, int, const QString& t) { return addressCheck(t); },
        .storeWhen = StoreWhen::ChangingAndPageLeft},
    .userName = {.section = "email",
                 .name = "userName",
                 .control = "emailUserName",
                 .kind = FieldKind::Text,
                 .maxLength = kMailAccountLength,
                 .showFn = [](const TConfigRecord& r, int) { return fieldText(r.email.userName); },
                 .changeFn = [](TConfigRecord& r, int, const QString& t) -> Check {
                     setFieldText(r.email.userName, t);
                     return {};
                 }},
    .password = {.section = "email",
                 .name = "password",
                 .control = "emailPassword",
                 .kind = FieldKind::Text,
                 .maxLength = kMailAccountLength,
                 .showFn = [](const TConfigRecord& r, int) { return fieldText(r.email.password); },
                 .changeFn = [](TConfigRecord& r, int, const QString& t) -> Check {
                     setFieldText(r.email.password, t);
                     return {};
                 }},
    .emailAddress = {.section = "email",
                     .name = "emailAddress",
                     .control = "emailAddress",
                     .kind = FieldKind::Text,
                     .maxLength = kMailAddressLength,
                     .showFn = [](const TConfigRecord& r, int) { return fieldText(r.email.emailAddress); },
                     .changeFn = [](TConfigRecord& r, int, const QString& t) -> Check {
                         setFieldText(r.email.emailAddress, t);
                         return {};
                     }},
    .retryDelay = {.section = "email",
                   .name = "retryDelay",
                   .control = "retryDelay",
                   .kind = FieldKind::Number,
                   .maxLength = kRetryDelayLength,
                   .filter = KeyFilter::Digits,
                   .showFn = [](const TConfigRecord& r, int) { return decimalText(r.email.retryDelay); },
                   .changeFn =
                       [](TConfigRecord& r, int, const QString& t) {
                           // Any integer that converts is stored at the change, narrowed to 16
                           // bits. The range is checked afterwards by storedFn, not on leaving.
                           return storeInteger(
                               t, [&r](std::int32_t v) { r.email.retryDelay = atWidth<std::uint16_t>(v); });
                       },
                   .storedFn = [](const TConfigRecord& r, int) -> Check {
                       // Three digits cannot be typed above 999, so this refuses a record that
                       // already holds more by other means, such as a stored 1200, and the refusal
                       // carries that value.
                       if (r.email.retryDelay > kMaxRetryDelay)
                           return storedRangeRefusal(kRetryDelayText, r.email.retryDelay);
                       return {};
                   }},
    // Checked for any value but 0, unlike the other pages' boxes.
    .emailEnabled = {
        .section = "email",
        .name = "emailEnabled",
        .control = "emailEnabled",
        .kind = FieldKind::Flag,
        .choices = kFlagChoices,
        .showFn = [](const TConfigRecord& r, int) { return flagText(r.email.emailEnabled != 0); },
        .changeFn = [](TConfigRecord& r, int,
                       const QString& t) { return storeFlag(t, [&r](std::uint8_t v) { r.email.emailEnabled = v; }); }},
};

// The flag is written directly as 1 or 0, not through storeFlag. The retry delay then goes through
// its own spec's change with element 0, since the email fields are single, so it converts exactly
// as typing in that field does.
Check emailEnabledClick(TConfigRecord& rec, bool checked, const QString& retryText)
{
    rec.email.emailEnabled = checked ? 1 : 0;
    return kEmailFields.retryDelay.change(rec, 0, retryText);
}

// The syslog address, like the SNMP manager address, is stored when the focus leaves it rather
// than at each change, and its leave check is addressCheck.
const SyslogPageFields kSyslogFields{
    .syslogServer = {
        .section = "syslog",
        .name = "syslogServer",
        .control = "syslogAddress",
        .kind = FieldKind::Text,
        .maxLength = kAddressLength,
        .showFn = [](const TConfigRecord& r, int) { return fieldText(r.syslog.syslogServer); },
        .changeFn = [](TConfigRecord& r, int, const QString& t) { return storeAddress(r.syslog.syslogServer, t); },
        .leaveFn = [](const TConfigRecord&, int, const QString& t) { return addressCheck(t); },
        .storeWhen = StoreWhen::Leaving,
        .mark = MarkRule::Later},
    .syslogEnable = {
        .section = "syslog",
        .name = "syslogEnable",
        .control = "SyslogEnable",
        .kind = FieldKind::Flag,
        .choices = kFlagChoices,
        .showFn = [](const TConfigRecord& r, int) { return flagText(r.syslog.syslogEnable == 1); },
        .changeFn = [](TConfigRecord& r, int,
                       const QString& t) { return storeFlag(t, [&r](std::uint8_t v) { r.syslog.syslogEnable = v; }); }},
};

// The arrays are function-local statics, built on the first call, that point at the
// namespace-scope specs. The spans returned view them and so stay valid for the rest of the run.
std::span<const FieldSpec* const> ipPageFields()
{
    static const FieldSpec* const fields[] = {&kIpFields.ipMode, &kIpFields.ipAddress, &kIpFields.subnetMask,
                                              &kIpFields.gateway};
    return fields;
}

std::span<const FieldSpec* const> webPageFields()
{
    static const FieldSpec* const fields[] = {&kWebFields.webEnable, &kWebFields.webPort, &kWebFields.webSSL};
    return fields;
}

std::span<const FieldSpec* const> telnetPageFields()
{
    static const FieldSpec* const fields[] = {&kTelnetFields.telnetEnable, &kTelnetFields.telnetPort};
    return fields;
}

std::span<const FieldSpec* const> snmpPageFields()
{
    static const FieldSpec* const fields[] = {&kSnmpFields.readCommunity, &kSnmpFields.writeCommunity};
    return fields;
}

std::span<const FieldSpec* const> snmpManagerFields()
{
    static const FieldSpec* const fields[] = {&kSnmpManagerFields.address, &kSnmpManagerFields.enabled};
    return fields;
}

std::span<const FieldSpec* const> emailPageFields()
{
    static const FieldSpec* const fields[] = {&kEmailFields.serverAddress, &kEmailFields.userName,
                                              &kEmailFields.password,      &kEmailFields.emailAddress,
                                              &kEmailFields.retryDelay,    &kEmailFields.emailEnabled};
    return fields;
}

std::span<const FieldSpec* const> syslogPageFields()
{
    static const FieldSpec* const fields[] = {&kSyslogFields.syslogServer, &kSyslogFields.syslogEnable};
    return fields;
}

} // namespace relvo
