#pragma once
// The upload dialog ("Upload"): non-modal, without a close box. The address and credentials to upload with, the
// thirteen section boxes (CheckBox1..CheckBox13, ticked by the page marks or by hand) with a result label beside
// each ("Ok" in green, "Failed" in red, bold), and Ok / Cancel. A run sends a copy of the working configuration
// through the engine; while it runs, Cancel is disabled and the window's gate is taken (so its busy cursor shows
// and nothing else talks to a unit). Errors are shown after the run, then "Upload Complete", and the dialog closes.
// The same dialog sends the reboot request behind the window's Reboot button. The device list is the window's:
// it hears uploadStarted / uploadFinished / rebootFinished and marks the entry.

#include "model/config_sections.h"
#include "protocol/download_engine.h"
#include "protocol/upload_engine.h"
#include "workflow/unit_gate.h"

#include "gui/dialogs/lazy_dialog.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace relvo {

class CEditIPAddr;
class ConfigDocument;
class Prompts;

// What FormShow copies in: the window's connect fields.
struct ConnectFields {
    QString address;
    QString user;
    QString password;
};

class UploadDialog : public LazyDialog {
    Q_OBJECT
public:
    static constexpr int kSectionBoxes = kUploadBoxes;
    // UncheckSection's "every box".
    static constexpr int kAllSections = 255;

    UploadDialog(Prompts& prompts, UnitGate& gate, ConfigDocument& document, const LinkTimings& timings,
                 std::uint16_t port, QWidget* parent = nullptr);

    CEditIPAddr* ipAddress() const;
    QLineEdit* uName() const;
    QLineEdit* uPass() const;
    // Box n (1..13) and its result label; nullptr outside.
    QCheckBox* sectionBox(int n) const;
    QLabel* resultLabel(int n) const;
    // Shows "Ok" (green) or "Failed" (red) beside box n, in a shade that reads on the dialog's ground.
    void ShowSectionResult(int n, bool ok);
    QPushButton* OkBTN() const;
    QPushButton* Button2() const;

    // Run by the window each time it shows the dialog: the result labels emptied, and the address and credentials
    // taken from the window's connect fields when its list has a selected entry, else emptied. The boxes stay.
    void FormShow(const std::optional<ConnectFields>& selected);
    // Clears box n (1..13), or every box for kAllSections.
    void UncheckSection(int n);
    // Ticks or clears box n (the page marks).
    void setSectionChecked(int n, bool checked);
    // Empties the address, user name and password.
    void ClearTarget();
    void setAddress(const QString& address);

    // Starts the reboot request (selector 15 with version); without a version (no configuration loaded) the unit's
    // own version block is read first and sent back. False when another exchange runs (nothing starts; the gate
    // announces the refusal).
    bool RequestReboot(const UnitTarget& target, const std::optional<TVersionBlock>& version);

    bool isRunning() const { return engine_.isRunning() || versionReader_.isRunning(); }
    // Gives up a running upload or reboot request; its end shows nothing.
    void cancel();
    // Cancel and Escape close the dialog, but not while an upload runs.
    void reject() override;

protected:
    void buildControls() override;
    void changeEvent(QEvent* event) override;

signals:
    void uploadStarted();
    // A run ended (not cancelled); its messages follow.
    void uploadFinished(const relvo::UploadResult& result);
    // A run (a cancelled one too) left the unit taking another password for the user it logged in as.
    void loginPasswordChanged(const relvo::LoginPasswordChange& change);
    void rebootFinished(const relvo::RebootResult& result);

private:
    // Gives the result column the width of its widest result in bold, so that showing one never widens the dialog
    // (with the controls, and again when the font changes).
    void fitResultColumn();
    void OkBTNClick();
    void onFinished(const UploadResult& result);
    void onRebootFinished(const RebootResult& result);
    void onVersionRead(const DownloadResult& read);

    Prompts& prompts_;
    UnitGate& gate_;
    ConfigDocument& document_;
    std::uint16_t port_;
    UploadEngine engine_;
    // Reads the unit's version block for a reboot request when no configuration is loaded.
    DownloadEngine versionReader_;
    // The gate, held by the upload or reboot request under way (a reboot's version read included).
    GateTicket run_;
    UnitTarget rebootTarget_;
    CEditIPAddr* ipAddress_ = nullptr;
    QLineEdit* uName_ = nullptr;
    QLineEdit* uPass_ = nullptr;
    std::array<QCheckBox*, kSectionBoxes> boxes_{};
    std::array<QLabel*, kSectionBoxes> results_{};
    QPushButton* OkBTN_ = nullptr;
    QPushButton* Button2_ = nullptr;
};

} // namespace relvo
