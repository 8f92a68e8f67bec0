#pragma once
// The download dialog (TdownloadDLG, "Download"): the unit's address and the credentials to read its whole
// configuration with, a gauge, and Download / Close. The download runs into the engine's own record, which starts
// as a copy of the working configuration (an element without a reply keeps what it held); the window takes that
// record only when the dialog ends with OK. A download that fails ends with its message and leaves the dialog open
// for another try; Close (or Escape) gives up a running download and ends the dialog with Cancel. One exchange at
// a time: Download enters the window's gate (refused while it is taken) and holds its ticket until the run ends.

#include "protocol/download_engine.h"
#include "workflow/unit_gate.h"

#include "gui/dialogs/lazy_dialog.h"

#include <QString>

#include <cstdint>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace relvo {

class CEditIPAddr;
class ConfigDocument;
class Prompts;

class DownloadDialog : public LazyDialog {
    Q_OBJECT
public:
    DownloadDialog(Prompts& prompts, UnitGate& gate, const ConfigDocument& document, const LinkTimings& timings,
                   std::uint16_t port, QWidget* parent = nullptr);

    CEditIPAddr* ipAddress() const;
    QLineEdit* userName() const;
    QLineEdit* userPassword() const;
    QProgressBar* theGauge() const;
    QPushButton* Button1() const;
    QPushButton* Button2() const;

    // The address and credentials the window hands in (an address it cannot show leaves the field empty).
    void setTarget(const QString& address, const QString& user, const QString& password);
    void setAddress(const QString& address);

    // After the result OK: the downloaded configuration, and the warning naming what did not arrive (empty when
    // every element did).
    const TConfigRecord& record() const { return engine_.record(); }
    const QString& incompleteWarning() const { return warning_; }

    bool isRunning() const { return engine_.isRunning(); }
    // Gives up a running download; its end shows nothing.
    void cancel();
    // Close, Escape and the close box: a running download is given up first.
    void reject() override;

protected:
    void buildControls() override;
    void showEvent(QShowEvent* event) override;

private:
    void Button1Click();
    void onFinished(const DownloadResult& result);

    Prompts& prompts_;
    UnitGate& gate_;
    const ConfigDocument& document_;
    std::uint16_t port_;
    DownloadEngine engine_;
    GateTicket run_; // the gate, held by the download under way
    QString warning_;
    CEditIPAddr* ipAddress_ = nullptr;
    QLineEdit* userName_ = nullptr;
    QLineEdit* userPassword_ = nullptr;
    QProgressBar* theGauge_ = nullptr;
    QPushButton* Button1_ = nullptr;
    QPushButton* Button2_ = nullptr;
};

} // namespace relvo
