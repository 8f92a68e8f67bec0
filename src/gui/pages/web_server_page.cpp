/*
 * Builds the Web Server page: an enable box, a port field and an SSL box in one form, each bound
 * to its field of kWebFields. One more connection refreshes the port field whenever the SSL box
 * changes.
 */
#include "gui/pages/web_server_page.h"

#include "gui/form_helpers.h"
#include "gui/pages/page_forms.h"
#include "workflow/network_page_rules.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace relvo {

WebServerPage::WebServerPage(const PageContext& context, QWidget* parent)
    : SettingsPage(kWebServerPage, context, parent)
{
    webEnable_ = makePageBox("webEnable", "", this);
    webPort_ = makePageField("webPort", kWebFields.webPort.maxLength, this);
    webSSL_ = makePageBox("webSSL", "", this);

    QFormLayout* form = makeForm();
    addBoxRow(form, "Enable:", webEnable_);
    addLabelledRow(form, "Port:", webPort_);
    addBoxRow(form, "SSL:", webSSL_);
    body()->addLayout(form);

    bindFlag(webEnable_, kWebFields.webEnable);
    bindText(webPort_, kWebFields.webPort);
    // This binding is made before the toggled connection below, and Qt runs a signal's slots in
    // the order they were connected.
    bindFlag(webSSL_, kWebFields.webSSL);
    // The SSL box has set the port too: show it.
    connect(webSSL_, &QCheckBox::toggled, this, [this] { showBoundControl(webPort_, working()); });
}

} // namespace relvo
