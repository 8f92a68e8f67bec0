#pragma once
// AutoPingPage: the "AutoPing" page, the sixteen ping rules (TAutoPingEntry) shown one at a time through the rule
// selector. After a load no rule is chosen and the fields are empty; until one is chosen nothing is stored. The
// frequency and fail count are checked as they are typed: a refused value is not stored and the field keeps it.

#include "gui/pages/settings_page.h"

class QComboBox;
class QLineEdit;

namespace relvo {

class AutoPingPage : public SettingsPage {
    Q_OBJECT
public:
    explicit AutoPingPage(const PageContext& context, QWidget* parent = nullptr);

    // The rule (0..15) the fields show; -1: none.
    int currentRule() const { return currentRule_; }

protected:
    // LoadAutoPingPage: no rule chosen, the target list rebuilt, the fields empty.
    void loadPage(const TConfigRecord& rec) override;

private:
    void autopingSelectChange(int position);

    QComboBox* autopingSelect_;
    CEditIPAddr* autopingIPAddress_;
    QComboBox* autopingActionSelect_;
    QLineEdit* autopingFrequency_;
    QLineEdit* autopingFailCount_;
    QComboBox* autopingControl_;
    int currentRule_ = -1;
};

} // namespace relvo
