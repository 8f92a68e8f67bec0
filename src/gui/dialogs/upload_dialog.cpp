/*
 * Sends chosen sections of the working configuration to a unit through an UploadEngine, and sends
 * reboot requests, using a second engine to read the unit's version block when none is given. The
 * dialog is modeless, and its controls are made on first use through makeControls. OkBTNClick
 * checks the gate, gathers the checked sections and the value problems (asking the user about
 * them), then holds a gate ticket in run_ while the engine runs. Each sectionFinished report marks
 * one result label. onFinished gives the ticket back, passes on a changed login password, shows
 * the errors and hides the dialog on completion. RequestReboot uses the same ticket and keeps its
 * target for onVersionRead, which goes on to startReboot, and onRebootFinished gives the ticket
 * back.
 */
#include "gui/dialogs/upload_dialog.h"

#include "gui/form_helpers.h"
#include "gui/guarded.h"
#include "gui/prompts.h"
#include "gui/widgets/edit_ip_addr.h"
#include "gui/window_style.h"
#include "gui/window_texts.h"
#include "model/config_sections.h"
#include "protocol/unit_messages.h"
#include "workflow/config_document.h"
#include "workflow/reboot_request.h"
#include "workflow/upload_check.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace relvo {

namespace {

// The result labels' names: eleven numbered ones, then the Timed Events and Autoping labels.
constexpr const char* kResultLabelNames[UploadDialog::kSectionBoxes] = {
    "Label1", "Label2", "Label3",  "Label4",  "Label5",        "Label6", "Label7",
    "Label8", "Label9", "Label10", "Label11", "timedEventLBL", "Label14"};
// The boxes fill two columns, the first seven on the left.
constexpr int kBoxesPerColumn = 7;

// Base colours for the result labels; readableOn adjusts them to the label's background before
// use.
const QColor kOkColour(0, 128, 0);
const QColor kFailedColour(255, 0, 0);

// The caption of box n: the title of the section it sends.
QString boxTitle(int box)
{
    // The box-to-section mapping gives both the box caption and the spoken name of its result
    // label.
    return QString::fromLatin1(sectionTitle(sectionOfUploadBox(box)));
}

} // namespace

// CustomizeWindowHint with only WindowTitleHint gives a title bar with no close button; both
// engines share the same link timings.
UploadDialog::UploadDialog(Prompts& prompts, UnitGate& gate, ConfigDocument& document, const LinkTimings& timings,
                           std::uint16_t port, QWidget* parent)
    : LazyDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), prompts_(prompts), gate_(gate),
      document_(document), port_(port), engine_(timings), versionReader_(timings)
{
    setObjectName(QStringLiteral("uploadDialog"));
    setWindowTitle(QString::fromLatin1(ui::kUploadTitle));
    // Modeless, so the window stays usable while an upload runs.
    setModal(false);

    // The engine reports by section number and uploadBoxOfSection turns it back into a box;
    // ShowSectionResult ignores a box outside 1..kSectionBoxes.
    connect(&engine_, &UploadEngine::sectionFinished, this,
            [this](int section, bool ok) { ShowSectionResult(uploadBoxOfSection(section), ok); });
    connect(&engine_, &UploadEngine::timedOut, this, [this](const QString& caption) { setWindowTitle(caption); });
    connect(&engine_, &UploadEngine::finished, this, guarded(prompts_, this, &UploadDialog::onFinished));
    connect(&engine_, &UploadEngine::rebootFinished, this, guarded(prompts_, this, &UploadDialog::onRebootFinished));
    // versionReader_ is a DownloadEngine used only for the version read before a reboot.
    connect(&versionReader_, &DownloadEngine::finished, this, guarded(prompts_, this, &UploadDialog::onVersionRead));
}

void UploadDialog::buildControls()
{
    ipAddress_ = new CEditIPAddr(this);
    ipAddress_->setObjectName(QStringLiteral("ipAddress"));
    ipAddress_->setPrompts(&prompts_);
    // Not a tab stop: the address comes from the window.
    for (int n = 1; n <= CEditIPAddr::kOctets; ++n)
        ipAddress_->octet(n)->setFocusPolicy(Qt::ClickFocus);
    uName_ = new QLineEdit(this);
    uName_->setObjectName(QStringLiteral("uName"));
    uName_->setFixedWidth(fieldWidthFor(*uName_, kCredentialChars));
    uPass_ = makeCredentialField("uPass", Echo::Masked, this);

    QFormLayout* form = makeForm();
    // The last argument names each row's label.
    addLabelledRow(form, ui::kUploadTo, ipAddress_, "upLoadLBL");
    addLabelledRow(form, ui::kUserNameLabel, uName_, "Label12");
    addLabelledRow(form, ui::kPasswordLabel, uPass_, "Label13");

    auto* GroupBox1 = new QGroupBox(QString::fromLatin1(ui::kUploadGroup), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(GroupBox1);
    // Box i goes to row i % 7 and column (i / 7) * 2, with its result one column to the right; for
    // example i = 8 (CheckBox9) sits in row 1, column 2, and its label in column 3.
    for (int i = 0; i < kSectionBoxes; ++i) {
        const int n = i + 1;
        auto* box = new QCheckBox(boxTitle(n), GroupBox1);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(n));
        auto* result = new QLabel(GroupBox1);
        result->setObjectName(QString::fromLatin1(kResultLabelNames[i]));
        result->setTextFormat(Qt::PlainText);
        // The spoken name has an empty result until a run reports one.
        result->setAccessibleName(QString::fromLatin1(ui::kSectionResultName).arg(boxTitle(n), QString()));
        const int row = i % kBoxesPerColumn;
        const int column = (i / kBoxesPerColumn) * 2;
        grid->addWidget(box, row, column);
        grid->addWidget(result, row, column + 1);
        boxes_[static_cast<std::size_t>(i)] = box;
        results_[static_cast<std::size_t>(i)] = result;
    }
    // Only the result columns stretch, so the labels take any spare width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* buttons = new QDialogButtonBox(this);
    OkBTN_ = buttons->addButton(QString::fromLatin1(ui::kUploadOk), QDialogButtonBox::AcceptRole);
    OkBTN_->setObjectName(QStringLiteral("OkBTN"));
    Button2_ = buttons->addButton(QString::fromLatin1(ui::kCancel), QDialogButtonBox::RejectRole);
    Button2_->setObjectName(QStringLiteral("Button2"));
    OkBTN_->setDefault(true);
    connect(OkBTN_, &QPushButton::clicked, this, guarded(prompts_, this, &UploadDialog::OkBTNClick));
    // Connected to the overriding reject, which beeps instead of closing while a run is under way.
    connect(Button2_, &QPushButton::clicked, this, &UploadDialog::reject);

    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(GroupBox1);
    column->addWidget(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);
    // Called last, once every result label exists, so each one gets the minimum width for the
    // current font.
    fitResultColumn();
}

CEditIPAddr* UploadDialog::ipAddress() const
{
    makeControls();
    return ipAddress_;
}

QLineEdit* UploadDialog::uName() const
{
    makeControls();
    return uName_;
}

QLineEdit* UploadDialog::uPass() const
{
    makeControls();
    return uPass_;
}

QPushButton* UploadDialog::OkBTN() const
{
    makeControls();
    return OkBTN_;
}

QPushButton* UploadDialog::Button2() const
{
    makeControls();
    return Button2_;
}

QCheckBox* UploadDialog::sectionBox(int n) const
{
    makeControls();
    // Out-of-range n gives nullptr; every caller here checks for that or loops over
    // 1..kSectionBoxes.
    return n >= 1 && n <= kSectionBoxes ? boxes_[static_cast<std::size_t>(n - 1)] : nullptr;
}

QLabel* UploadDialog::resultLabel(int n) const
{
    makeControls();
    return n >= 1 && n <= kSectionBoxes ? results_[static_cast<std::size_t>(n - 1)] : nullptr;
}

void UploadDialog::FormShow(const std::optional<ConnectFields>& selected)
{
    // Each result and its spoken name are cleared, so a new showing never carries the marks of the
    // last run.
    for (int n = 1; n <= kSectionBoxes; ++n) {
        QLabel* result = resultLabel(n);
        result->clear();
        result->setAccessibleName(QString::fromLatin1(ui::kSectionResultName).arg(boxTitle(n), QString()));
    }
    if (selected) {
        setAddress(selected->address);
        uName()->setText(selected->user);
        uPass()->setText(selected->password);
    } else {
        ClearTarget();
    }
}

void UploadDialog::UncheckSection(int n)
{
    // boxes_ is read directly here, so the controls are made first; any other n goes through
    // sectionBox, which ignores a number out of range.
    if (n == kAllSections) {
        makeControls();
        for (QCheckBox* box : boxes_)
            box->setChecked(false);
    } else if (QCheckBox* box = sectionBox(n)) {
        box->setChecked(false);
    }
}

void UploadDialog::setSectionChecked(int n, bool checked)
{
    if (QCheckBox* box = sectionBox(n))
        box->setChecked(checked);
}

void UploadDialog::ClearTarget()
{
    // An empty text clears the address control.
    ipAddress()->setText(QString());
    uName()->clear();
    uPass()->clear();
}

void UploadDialog::setAddress(const QString& address)
{
    showAddress(*ipAddress(), address);
}

// fitResultColumn walks results_ without making the controls, so it runs only once they exist.
void UploadDialog::changeEvent(QEvent* event)
{
    // Before the controls are made (the window hands its font on at start) they take the font as they are made.
    if (event->type() == QEvent::FontChange && controlsMade())
        fitResultColumn();
    QDialog::changeEvent(event);
}

void UploadDialog::fitResultColumn()
{
    QFont bold = font();
    bold.setBold(true);
    // Sized for the failed text in bold, as a result is shown, plus 4 pixels.
    const int width = QFontMetrics(bold).horizontalAdvance(QString::fromLatin1(msg::kSectionFailed)) + 4;
    for (QLabel* result : results_)
        result->setMinimumWidth(width);
}

void UploadDialog::ShowSectionResult(int n, bool ok)
{
    QLabel* label = resultLabel(n);
    if (!label)
        return;
    const QString text = QString::fromLatin1(ok ? msg::kSectionOk : msg::kSectionFailed);
    label->setText(text);
    QPalette palette = label->palette();
    // The dialog's green and red, lighter on a dark theme where they would not read.
    palette.setColor(QPalette::WindowText,
                     readableOn(ok ? kOkColour : kFailedColour, palette.color(label->backgroundRole())));
    label->setPalette(palette);
    QFont bold = label->font();
    bold.setBold(true);
    // Results are shown in bold, the same font fitResultColumn measured.
    label->setFont(bold);
    // The spoken name carries the result, so a screen reader hears it along with the section.
    label->setAccessibleName(QString::fromLatin1(ui::kSectionResultName).arg(boxTitle(n), text));
}

void UploadDialog::OkBTNClick()
{
    // A taken gate stops the click before the sections are gathered or the user is asked anything.
    if (gate_.refuseIfBusy())
        return;
    UploadOptions options;
    // Sections go in box order, only those whose boxes are checked.
    for (int n = 1; n <= kSectionBoxes; ++n)
        if (sectionBox(n)->isChecked())
            options.sections.push_back(sectionOfUploadBox(n));
    // The values are checked as relvoctl upload checks them before anything is sent: a damaged file or a unit's
    // nonsense is named, and only sent when the user says so.
    if (const QList<FieldProblem> problems = uploadProblems(document_.working(), options.sections);
        !problems.isEmpty() &&
        !prompts_.warningChoice(QString::fromLatin1(ui::kUploadProblemsText)
                                    .arg(problemLines(problems, ui::kUploadProblemLines).join(QLatin1Char('\n'))),
                                QString::fromLatin1(ui::kUploadAnyway), QString::fromLatin1(ui::kCancel)))
        return;
    // The ticket is taken only after the question, so the gate is not held while the user decides.
    GateTicket ticket = gate_.enter(QString::fromLatin1(ui::kUploadTitle));
    if (!ticket)
        return;
    run_ = std::move(ticket);
    // Cancel is disabled for the run and re-enabled in onFinished.
    Button2()->setEnabled(false);
    // Whether the baud rate changed is read when the run starts.
    options.baudRateChanged = document_.baudRateChanged();
    // uploadStarted is emitted before the engine starts.
    emit uploadStarted();
    engine_.start({ipAddress()->address(), uName()->text(), uPass()->text(), port_}, document_.working(), options);
}

void UploadDialog::onFinished(const UploadResult& result)
{
    if (result.outcome == UploadOutcome::Busy)
        return;
    // Cancel is enabled again even for a cancelled run.
    run_.reset(); // the gate is free before anything is shown
    Button2()->setEnabled(true);
    // The unit takes the new password even when the run was given up after it: the next run logs in with it.
    if (const auto& change = result.loginPasswordChange) {
        // The field is updated only while the dialog still shows the host and user the change was
        // made for.
        if (ipAddress()->address() == change->host && uName()->text() == change->userName)
            uPass()->setText(change->newPassword);
        // The window is told of the change in any case.
        emit loginPasswordChanged(*change);
    }
    // A cancelled run emits no uploadFinished and shows no prompts.
    if (result.outcome == UploadOutcome::Cancelled)
        return;
    emit uploadFinished(result);
    // The errors of the run, in the order they arose, then the end of a run that got past the login.
    for (const QString& error : result.errors)
        prompts_.error(error);
    // Only a completed run hides the dialog; otherwise it stays open with its result marks.
    if (result.completed()) {
        prompts_.information(QString::fromLatin1(msg::kUploadComplete));
        hide();
    }
}

bool UploadDialog::RequestReboot(const UnitTarget& target, const std::optional<TVersionBlock>& version)
{
    // Refused while the gate is taken; the caller gets false and nothing is sent.
    GateTicket ticket = gate_.enter(QString::fromLatin1(ui::kRebootButton));
    if (!ticket)
        return false;
    run_ = std::move(ticket);
    // Kept for onVersionRead, which both starts the reboot and names the host in a failed read.
    rebootTarget_ = {target.host, target.userName, target.password, port_};
    if (version)
        engine_.startReboot(rebootTarget_, *version);
    else
        versionReader_.startVersionRead(rebootTarget_, TVersionBlock{});
    return true;
}

void UploadDialog::onVersionRead(const DownloadResult& read)
{
    if (read.outcome == DownloadOutcome::Busy)
        return;
    // A failed read is turned into a reboot result and sent through onRebootFinished, so the gate
    // is freed and rebootFinished is emitted as for any other reboot end.
    if (const std::optional<RebootResult> failed = versionReadFailure(read, rebootTarget_.host)) {
        onRebootFinished(*failed);
        return;
    }
    // Still holding the gate: the reboot request follows at once with the block the unit reported.
    engine_.startReboot(rebootTarget_, versionReader_.record().version);
}

void UploadDialog::onRebootFinished(const RebootResult& result)
{
    if (result.outcome == UploadOutcome::Busy)
        return;
    run_.reset();
    // A cancelled reboot is not reported.
    if (result.outcome != UploadOutcome::Cancelled)
        emit rebootFinished(result);
}

void UploadDialog::cancel()
{
    // Both engines are cancelled, whichever of them is running.
    versionReader_.cancel();
    engine_.cancel();
}

void UploadDialog::reject()
{
    // Escape and Cancel reach here too; while a run is under way they beep and the dialog stays.
    if (isRunning()) {
        prompts_.beep();
        return;
    }
    QDialog::reject();
}

} // namespace relvo
