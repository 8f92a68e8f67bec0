#pragma once
// GroupsPage: the "Groups" page: the eight named sets of outlets (TGroupRecord). groupSelect lists the groups in use,
// then "--", "Add Group" (while fewer than eight) and "Delete Group" (while there is one); the name field edits the
// group chosen, and "Select Outlets..." chooses its outlets in the Select Outlets dialog, which the page owns.

#include "gui/pages/page_forms.h"
#include "gui/pages/settings_page.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace relvo {

class OutletsDialog;

class GroupsPage : public SettingsPage {
    Q_OBJECT
public:
    explicit GroupsPage(const PageContext& context, QWidget* parent = nullptr);

    QComboBox* groupSelect() const { return groupSelect_; }
    OutletsDialog* outletsDialog() const { return outletsDialog_; }
    // The group slot the name field edits; -1: none.
    int currentGroup() const { return groups_.slot(); }

protected:
    // LoadGroupsPage: the list rebuilt without a selection, the name field empty.
    void loadPage(const TConfigRecord& rec) override;

private:
    void groupSelectChange(int position);
    void addGroupChosen();
    void deleteGroupChosen();
    void showGroup(int slot, int position);
    // The name was typed: the list shows it, on the same position.
    void groupNameChange();
    void groupSelectOutletBTNClick();

    QComboBox* groupSelect_;
    QLineEdit* groupName_;
    QPushButton* groupSelectOutletBTN_;
    OutletsDialog* outletsDialog_;
    // groupSelect's items and the group designated.
    SlotSelector groups_;
};

} // namespace relvo
