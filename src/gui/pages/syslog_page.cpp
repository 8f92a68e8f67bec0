/*
 * Builds the Syslog page: a server address field and an enable box in one form, each bound to its
 * field of kSyslogFields so that the base page shows and stores them.
 */
#include "gui/pages/syslog_page.h"

#include "gui/form_helpers.h"
#include "gui/pages/page_forms.h"
#include "gui/widgets/edit_ip_addr.h"
#include "workflow/network_page_rules.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace relvo {

SyslogPage::SyslogPage(const PageContext& context, QWidget* parent) : SettingsPage(kSyslogPage, context, parent)
{
    syslogAddress_ = makePageAddress("syslogAddress", this);
    // The box's own text is empty; the "Enable:" row label beside it names it.
    SyslogEnable_ = makePageBox("SyslogEnable", "", this);

    QFormLayout* form = makeForm();
    addLabelledRow(form, "Server IP Address:", syslogAddress_);
    addBoxRow(form, "Enable:", SyslogEnable_);
    body()->addLayout(form);

    // Both bindings pass no element function, because the syslog settings are one record and not a
    // set of slots.
    bindAddress(syslogAddress_, kSyslogFields.syslogServer);
    bindFlag(SyslogEnable_, kSyslogFields.syslogEnable, {}, Cue::None);
}

} // namespace relvo
