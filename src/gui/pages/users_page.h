#pragma once
// UsersPage: the "Users" page, the sixteen user slots (TUserRecord). userSelect lists the users in use, then "-",
// "Add User" (while fewer than sixteen) and "Delete User"; choosing a name shows that user in the fields, which are
// bound to their FieldSpecs (kUserFields) for that slot. The outlets and groups a user may switch are chosen in the
// Select Outlets and Select Groups dialogs, which the page owns. The page may not be left while a user is selected
// and the password field is empty.

#include "gui/pages/page_forms.h"
#include "gui/pages/settings_page.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace relvo {

class OutletsDialog;
class SelectGroupDialog;

class UsersPage : public SettingsPage {
    Q_OBJECT
public:
    explicit UsersPage(const PageContext& context, QWidget* parent = nullptr);

    // Leaving with a user selected and an empty password: "Password requires a value", the focus in the password.
    bool mayLeave() override;

    QComboBox* userSelect() const { return userSelect_; }
    QLineEdit* userPassword() const { return userPassword_; }
    OutletsDialog* outletsDialog() const { return outletsDialog_; }
    SelectGroupDialog* groupsDialog() const { return groupsDialog_; }
    // The slot shown in the fields; -1: none.
    int currentUser() const { return users_.slot(); }

protected:
    // LoadUsersPage: the list rebuilt without a selection, no user shown.
    void loadPage(const TConfigRecord& rec) override;

private:
    void userSelectChange(int position);
    void addUserChosen();
    void deleteUserChosen();
    void showUser(int slot, int position);
    // The name was typed: the list shows it, on the same position.
    void UserNameChange();
    void Button5Click();
    void selectGroupBTNClick();

    QComboBox* userSelect_;
    QLineEdit* UserName_;
    QComboBox* userRole_;
    QLineEdit* userPassword_;
    QLineEdit* userEmail_;
    QCheckBox* userSendMail_;
    QLineEdit* userPin_;
    QPushButton* Button5_;
    QPushButton* selectGroupBTN_;
    OutletsDialog* outletsDialog_;
    SelectGroupDialog* groupsDialog_;
    // userSelect's items and the user shown.
    SlotSelector users_;
};

} // namespace relvo
