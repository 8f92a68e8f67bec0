#pragma once
// EmailPage: the "Email" page (TEmailSettings): the mail server's address (stored at each change and again when the
// focus leaves the page), the account, the sender's address, the retry delay and the enable box, whose click also
// takes the retry delay from its field again. No field is checked on leaving.

#include "gui/pages/settings_page.h"

class QCheckBox;
class QLineEdit;

namespace relvo {

class EmailPage : public SettingsPage {
    Q_OBJECT
public:
    explicit EmailPage(const PageContext& context, QWidget* parent = nullptr);

protected:
    void loadPage(const TConfigRecord& rec) override;

private:
    void emailEnabledClick(bool checked);

    CEditIPAddr* serverAddress_;
    QLineEdit* emailUserName_;
    QLineEdit* emailPassword_;
    QLineEdit* emailAddress_;
    QLineEdit* retryDelay_;
    QCheckBox* emailEnabled_;
};

} // namespace relvo
