#pragma once
// TimePage: the "Time" page (TTimeSettings): the time server's address (stored when the focus leaves it), the box
// that makes the unit take its time from the server (it greys hour to year and always leaves the page marked), the
// time zone, and the manual time and date. The numbers store while typed only when they convert and are checked
// when left.

#include "gui/pages/settings_page.h"

class QCheckBox;
class QLineEdit;

namespace relvo {

class TimePage : public SettingsPage {
    Q_OBJECT
public:
    explicit TimePage(const PageContext& context, QWidget* parent = nullptr);

private:
    CEditIPAddr* timeIPAddress_;
    QCheckBox* timeEnable_;
    QLineEdit* timeZone_;
    QLineEdit* timeHour_;
    QLineEdit* timeMinute_;
    QLineEdit* timeDay_;
    QLineEdit* timeMonth_;
    QLineEdit* timeYear_;
};

} // namespace relvo
