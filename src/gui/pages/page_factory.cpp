/*
 * Creates every setting page with the same context and parent, in one vector whose order is the
 * page index order. It checks that order before returning the vector.
 */
#include "gui/pages/page_factory.h"

#include "gui/pages/autoping_page.h"
#include "gui/pages/device_page.h"
#include "gui/pages/email_page.h"
#include "gui/pages/groups_page.h"
#include "gui/pages/ip_address_page.h"
#include "gui/pages/outlets_page.h"
#include "gui/pages/snmp_agent_page.h"
#include "gui/pages/syslog_page.h"
#include "gui/pages/telnet_server_page.h"
#include "gui/pages/time_page.h"
#include "gui/pages/timed_events_page.h"
#include "gui/pages/users_page.h"
#include "gui/pages/web_server_page.h"

#include <stdexcept>

namespace relvo {

std::vector<SettingsPage*> makeSettingPages(const PageContext& context, QWidget* parent)
{
    std::vector<SettingsPage*> pages{
        new DevicePage(context, parent),       new OutletsPage(context, parent),   new UsersPage(context, parent),
        new GroupsPage(context, parent),       new IpAddressPage(context, parent), new WebServerPage(context, parent),
        new TelnetServerPage(context, parent), new SnmpAgentPage(context, parent), new EmailPage(context, parent),
        new TimePage(context, parent),         new SyslogPage(context, parent),    new TimedEventsPage(context, parent),
        new AutoPingPage(context, parent),
    };
    // Each page reports its own index through page(); a mismatch at any position throws
    // std::logic_error rather than returning a list whose tabs sit under the wrong index.
    for (std::size_t p = 0; p < pages.size(); ++p)
        if (pages[p]->page() != static_cast<int>(p))
            throw std::logic_error("the setting pages are out of their index order");
    // With a non-null parent, Qt's parent tree owns the pages; the vector only holds pointers.
    return pages;
}

} // namespace relvo
