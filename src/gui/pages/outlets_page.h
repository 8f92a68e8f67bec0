#pragma once
// OutletsPage: the "Outlets" page: the name and initial state of each of the eight outlets. outletSelect lists the
// eight names and chooses the outlet the fields show; the list follows the name as it is typed. The outlets' ping
// fields have no control here (the AutoPing page edits the ping rules) and keep what the record holds.

#include "gui/pages/settings_page.h"

class QComboBox;
class QLineEdit;

namespace relvo {

class OutletsPage : public SettingsPage {
    Q_OBJECT
public:
    explicit OutletsPage(const PageContext& context, QWidget* parent = nullptr);

    QComboBox* outletSelect() const { return outletSelect_; }

protected:
    // LoadOutletsPage: the eight names, outlet 1 chosen and shown.
    void loadPage(const TConfigRecord& rec) override;

private:
    // The outlet the fields edit: outletSelect's position, -1 while it has none.
    int currentOutlet() const;
    void outletSelectChange();
    void outletNameChange();

    QComboBox* outletSelect_;
    QLineEdit* outletName_;
    QComboBox* initialStateCB_;
};

} // namespace relvo
