#include "gui/pages/users_page.h"

#include "gui/form_helpers.h"
#include "gui/guarded.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace relvo {

namespace {

constexpr char kSelectUserLabel[] = "Select User:";
constexpr char kPasswordLabel[] = "Password:";

} // namespace

UsersPage::UsersPage(const PageContext& context, QWidget* parent) : SettingsPage(kUsersPage, context, parent)
{
    userSelect_ = new QComboBox(this);
    userSelect_->setObjectName(QStringLiteral("userSelect"));
    userSelect_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    userSelect_->setMinimumContentsLength(kCredentialChars);
    userPassword_ = makeCredentialField("userPassword", Echo::Plain, this);

    QFormLayout* form = makeForm();
    addLabelledRow(form, kSelectUserLabel, userSelect_);
    addLabelledRow(form, kPasswordLabel, userPassword_);
    body()->addLayout(form);

    guardControl(userSelect_);
    connect(userSelect_, &QComboBox::currentIndexChanged, this, guarded(prompts(), this, &UsersPage::userSelectChange));
    bindText(userPassword_, kUserFields.password, [this] { return currentUser_; });
}

void UsersPage::loadPage(const TConfigRecord& rec)
{
    items_ = userSelectItems(rec);
    userSelect_->clear();
    userSelect_->addItems(items_.texts);
    userSelect_->setCurrentIndex(-1);
    currentUser_ = -1;
    showBound(rec);
}

void UsersPage::userSelectChange(int position)
{
    const SelectorEntry entry = items_.at(position);
    currentUser_ = entry.kind == EntryKind::Name ? entry.slot : -1;
    showBound(working());
}

bool UsersPage::mayLeave()
{
    return !refuse(usersPageLeaveRefusal(userSelect_->currentIndex() >= 0, userPassword_->text()), userPassword_);
}

} // namespace relvo
