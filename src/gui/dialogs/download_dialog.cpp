/*
 * Runs one read of a unit's whole configuration through a DownloadEngine and turns how it ends
 * into the dialog's result. The constructor wires the engine's signals to the title, the gauge and
 * onFinished, while the controls wait for buildControls, reached through makeControls from every
 * accessor. Button1Click takes the gate's ticket and starts the engine from the working
 * configuration. onFinished gives the ticket back, then either accepts the dialog (keeping a
 * warning for elements that did not arrive) or shows the run's message and stays open. reject
 * cancels the engine before the dialog closes.
 */
#include "gui/dialogs/download_dialog.h"

#include "gui/form_helpers.h"
#include "gui/guarded.h"
#include "gui/prompts.h"
#include "gui/widgets/edit_ip_addr.h"
#include "gui/window_texts.h"
#include "protocol/section_transfer.h"
#include "workflow/config_document.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace relvo {

DownloadDialog::DownloadDialog(Prompts& prompts, UnitGate& gate, const ConfigDocument& document,
                               const LinkTimings& timings, std::uint16_t port, QWidget* parent)
    : LazyDialog(parent), prompts_(prompts), gate_(gate), document_(document), port_(port), engine_(timings)
{
    setObjectName(QStringLiteral("TdownloadDLG"));
    setWindowTitle(QString::fromLatin1(ui::kDownloadTitle));

    connect(&engine_, &DownloadEngine::connectionChanged, this, [this](bool connected) {
        setWindowTitle(QString::fromLatin1(connected ? ui::kConnectedCaption : ui::kDisconnectedCaption));
    });
    // Goes through theGauge(), not theGauge_, so a progress report that arrives before the dialog
    // was ever shown makes the controls instead of reaching a null pointer.
    connect(&engine_, &DownloadEngine::progress, this, [this](int value, int maximum) {
        theGauge()->setMaximum(maximum);
        theGauge()->setValue(value);
    });
    connect(&engine_, &DownloadEngine::finished, this, guarded(prompts_, this, &DownloadDialog::onFinished));
}

void DownloadDialog::buildControls()
{
    ipAddress_ = new CEditIPAddr(this);
    ipAddress_->setObjectName(QStringLiteral("ipAddress"));
    ipAddress_->setPrompts(&prompts_);
    userName_ = makeCredentialField("userName", Echo::Plain, this);
    userPassword_ = makeCredentialField("userPassword", Echo::Masked, this);
    theGauge_ = new QProgressBar(this);
    theGauge_->setObjectName(QStringLiteral("theGauge"));
    theGauge_->setAccessibleName(QString::fromLatin1(ui::kGaugeName));
    // The maximum only holds until the first progress report, which replaces it with the engine's
    // own.
    theGauge_->setRange(0, kDownloadGaugeMaximum);
    theGauge_->setValue(0);

    QFormLayout* form = makeForm();
    addLabelledRow(form, ui::kIpAddressLabel, ipAddress_);
    addLabelledRow(form, ui::kUserNameLabel, userName_);
    addLabelledRow(form, ui::kDownloadPasswordLabel, userPassword_);

    auto* buttons = new QDialogButtonBox(this);
    // ActionRole, not AcceptRole: the button box's accepted signal plays no part, so Download only
    // starts a run and the dialog ends from onFinished.
    Button1_ = buttons->addButton(QString::fromLatin1(ui::kDownloadStart), QDialogButtonBox::ActionRole);
    Button1_->setObjectName(QStringLiteral("Button1"));
    Button2_ = buttons->addButton(QString::fromLatin1(ui::kDownloadClose), QDialogButtonBox::RejectRole);
    Button2_->setObjectName(QStringLiteral("Button2"));
    Button1_->setDefault(true);
    connect(Button1_, &QPushButton::clicked, this, guarded(prompts_, this, &DownloadDialog::Button1Click));
    // Connected to the overriding reject, so Close cancels a running download before the dialog
    // ends; the box's rejected signal is left unconnected.
    connect(Button2_, &QPushButton::clicked, this, &DownloadDialog::reject);

    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(theGauge_);
    column->addWidget(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);
}

// Each accessor makes the controls on its first call, so the window can fill or read them before
// the dialog is ever shown.
CEditIPAddr* DownloadDialog::ipAddress() const
{
    makeControls();
    return ipAddress_;
}

QLineEdit* DownloadDialog::userName() const
{
    makeControls();
    return userName_;
}

QLineEdit* DownloadDialog::userPassword() const
{
    makeControls();
    return userPassword_;
}

QProgressBar* DownloadDialog::theGauge() const
{
    makeControls();
    return theGauge_;
}

QPushButton* DownloadDialog::Button1() const
{
    makeControls();
    return Button1_;
}

QPushButton* DownloadDialog::Button2() const
{
    makeControls();
    return Button2_;
}

void DownloadDialog::setTarget(const QString& address, const QString& user, const QString& password)
{
    setAddress(address);
    userName()->setText(user);
    userPassword()->setText(password);
}

void DownloadDialog::setAddress(const QString& address)
{
    showAddress(*ipAddress(), address);
}

void DownloadDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing starts the gauge from zero, so the bar of an earlier run is not seen again.
    theGauge()->setValue(0);
    ipAddress()->setFocus(Qt::OtherFocusReason);
}

void DownloadDialog::Button1Click()
{
    // One download at a time, and nothing else that talks to a unit meanwhile.
    GateTicket ticket = gate_.enter(QString::fromLatin1(ui::kDownloadTitle));
    // An empty ticket means the gate was taken, and nothing is started.
    if (!ticket)
        return;
    // The ticket stays in run_ until onFinished resets it, which keeps the gate shut for the whole
    // run.
    run_ = std::move(ticket);
    // Cleared so that the missing elements of an earlier run never reach this run's result.
    warning_.clear();
    theGauge()->setValue(0);
    // The address and credentials are read at the click, and the port is the one the constructor
    // was given.
    engine_.start({ipAddress()->address(), userName()->text(), userPassword()->text(), port_}, document_.working());
}

void DownloadDialog::onFinished(const DownloadResult& result)
{
    if (result.outcome == DownloadOutcome::Busy)
        return;   // a refused start: the run under way ends for itself
    run_.reset(); // the gate is free before anything is shown
    switch (result.outcome) {
    case DownloadOutcome::Completed:
        // Elements that did not arrive kept their old bytes: the window says which, once it shows the pages.
        if (!result.missing.empty())
            warning_ = incompleteDownloadText(ipAddress()->address(), result.missing);
        // The window reads record() and incompleteWarning() after this result.
        done(QDialog::Accepted);
        return;
    case DownloadOutcome::BadFirmware:
    case DownloadOutcome::Unreachable:
    case DownloadOutcome::GaveUp:
        // A beep for these three, then the message below if there is one.
        prompts_.beep();
        break;
    case DownloadOutcome::Busy:
    case DownloadOutcome::Cancelled:
        // A cancelled run was given up by the user, so it ends without a beep or a message.
        return;
    case DownloadOutcome::InvalidLogin:
    case DownloadOutcome::Refused:
        // A wrong login or a refusal shows only its message.
        break;
    }
    // The dialog stays open for another try; a status without a message of its own ends silently.
    if (!result.message.isEmpty())
        prompts_.error(result.message);
}

void DownloadDialog::cancel()
{
    engine_.cancel();
}

void DownloadDialog::reject()
{
    // The engine is stopped before the dialog hides; if it then reports Cancelled, onFinished
    // shows nothing.
    cancel();
    QDialog::reject();
}

} // namespace relvo
