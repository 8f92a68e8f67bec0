#pragma once
// UsersPage: the "Users" page, the sixteen user slots (TUserRecord). So far it has the user selector and the
// password field, which the page-leaving rule needs: the page may not be left while a user is selected and the
// password field is empty. The rest of its editor (the other fields, adding and deleting users, the selection
// dialogs) is not built yet.

#include "gui/pages/settings_page.h"
#include "workflow/users_page_rules.h"

class QComboBox;
class QLineEdit;

namespace relvo {

class UsersPage : public SettingsPage {
    Q_OBJECT
public:
    explicit UsersPage(const PageContext& context, QWidget* parent = nullptr);

    // Leaving with a user selected and an empty password: "Password requires a value", the focus in the password.
    bool mayLeave() override;

    QComboBox* userSelect() const { return userSelect_; }
    QLineEdit* userPassword() const { return userPassword_; }
    // The slot shown in the fields; -1: none.
    int currentUser() const { return currentUser_; }

protected:
    // LoadUsersPage: the list rebuilt without a selection, no user shown.
    void loadPage(const TConfigRecord& rec) override;

private:
    void userSelectChange(int position);

    QComboBox* userSelect_;
    QLineEdit* userPassword_;
    SelectorItems items_;
    int currentUser_ = -1;
};

} // namespace relvo
