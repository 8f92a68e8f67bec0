/*
 * Builds the Time page: a server address, an enable box and six number fields (zone, hour, minute,
 * day, month, year) in one form, in that order. Each widget is bound to its field of kTimeFields,
 * which hands showing and storing to the base page. The page keeps no state beyond the widget
 * pointers.
 */
#include "gui/pages/time_page.h"

#include "gui/form_helpers.h"
#include "gui/pages/page_forms.h"
#include "gui/widgets/edit_ip_addr.h"
#include "workflow/time_page_rules.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace relvo {

namespace {
// The minute field takes any length; it is drawn as wide as the others.
constexpr int kNumberChars = 4;
} // namespace

TimePage::TimePage(const PageContext& context, QWidget* parent) : SettingsPage(kTimePage, context, parent)
{
    timeIPAddress_ = makePageAddress("timeIPAddress", this);
    timeEnable_ = makePageBox("timeEnable", "", this);
    // All six number fields take kNumberChars (4) and so line up in one column, whatever length
    // each field's spec allows.
    timeZone_ = makePageField("timeZone", kNumberChars, this);
    timeHour_ = makePageField("timeHour", kNumberChars, this);
    timeMinute_ = makePageField("timeMinute", kNumberChars, this);
    timeDay_ = makePageField("timeDay", kNumberChars, this);
    timeMonth_ = makePageField("timeMonth", kNumberChars, this);
    timeYear_ = makePageField("timeYear", kNumberChars, this);

    QFormLayout* form = makeForm();
    addLabelledRow(form, "Server IP Address:", timeIPAddress_);
    addBoxRow(form, "Enable:", timeEnable_);
    addLabelledRow(form, "Time Zone:", timeZone_);
    addLabelledRow(form, "Hour:", timeHour_);
    addLabelledRow(form, "Minute:", timeMinute_);
    addLabelledRow(form, "Day:", timeDay_);
    addLabelledRow(form, "Month:", timeMonth_);
    addLabelledRow(form, "Year:", timeYear_);
    body()->addLayout(form);

    // Binding happens after the layout. No element function is passed here, unlike the slot pages,
    // because these fields belong to the single time record.
    bindAddress(timeIPAddress_, kTimeFields.timeServer);
    bindFlag(timeEnable_, kTimeFields.timeEnable);
    bindText(timeZone_, kTimeFields.timeZone);
    bindText(timeHour_, kTimeFields.hour);
    bindText(timeMinute_, kTimeFields.minute);
    bindText(timeDay_, kTimeFields.day);
    bindText(timeMonth_, kTimeFields.month);
    bindText(timeYear_, kTimeFields.year);
}

} // namespace relvo
