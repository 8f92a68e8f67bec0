// The main window's Setup mode: the setting pages and their marks, the Download and Upload commands, the reboot
// request, File > New, Open, Save and Save As. Part of MainWindow (main_window.h); main_window.cpp holds the rest.
#include "gui/main_window.h"

#include "gui/connect_panel.h"
#include "gui/device_list_view.h"
#include "gui/dialogs/convert_dialog.h"
#include "gui/dialogs/download_dialog.h"
#include "gui/dialogs/upload_dialog.h"
#include "gui/guarded.h"
#include "gui/pages/page_factory.h"
#include "gui/widgets/page_control.h"
#include "gui/window_texts.h"
#include "model/factory_defaults.h"
#include "storage/config_file.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace relvo {

// ---- the pages

void MainWindow::ensureSettingPages()
{
    if (!pages_.empty())
        return;
    pages_ = makeSettingPages({prompts_, document_}, pagecontrol1_);
    for (SettingsPage* page : pages_) {
        addSettingPage(page, page->caption(), page->titleLabel());
        // The one place where a change is marked: the document says whether the section differs.
        connect(page, &SettingsPage::edited, this, guarded(prompts_, this, &MainWindow::CheckPageMark));
        connect(page, &SettingsPage::markedAnyway, this, guarded(prompts_, this, &MainWindow::MarkPageEdited));
    }
    pagecontrol1_->setChangeGuard([this](int from, int to) {
        bool allowed = false;
        runGuarded(prompts_, [&] { allowed = pagecontrol1Changing(from, to); });
        return allowed;
    });
    connect(pagecontrol1_, &PageControl::pageChanged, this, guarded(prompts_, this, &MainWindow::pagecontrol1Change));
}

SettingsPage* MainWindow::madePage(int page) const
{
    return page >= 0 && page < static_cast<int>(pages_.size()) ? pages_[static_cast<std::size_t>(page)] : nullptr;
}

SettingsPage* MainWindow::settingPage(int page)
{
    ensureSettingPages();
    return madePage(page);
}

PageControl* MainWindow::settingPages()
{
    ensureSettingPages();
    return pagecontrol1_;
}

void MainWindow::LoadActivePage()
{
    if (SettingsPage* page = madePage(pagecontrol1_->currentIndex()))
        page->load(document_.working());
}

bool MainWindow::pagecontrol1Changing(int from, int /*to*/)
{
    // The page being left may refuse (the Users page while a selected user has no password).
    SettingsPage* page = madePage(from);
    return !page || page->mayLeave();
}

void MainWindow::pagecontrol1Change(int /*page*/)
{
    LoadActivePage();
    CheckPageMark(kSyslogPage);
}

void MainWindow::showNewConfiguration()
{
    uploadDialog_->UncheckSection(UploadDialog::kAllSections);
    ClearPageMarks();
    ShowFileTitle();
    ShowSetupMode();
    pagecontrol1_->setCurrentIndex(kDevicePage);
    LoadActivePage();
}

void MainWindow::connectSetupDialogs()
{
    // A page's mark ticks its upload box; its return to the baseline clears it.
    connect(this, &MainWindow::pageMarkChanged, uploadDialog_, [this](int page, bool marked) {
        uploadDialog_->setSectionChecked(uploadBoxOfSection(sectionOfPage(page)), marked);
    });
    connect(uploadDialog_, &UploadDialog::uploadStarted, this, [this] { uploadEntry_ = selectedEntry(); });
    connect(uploadDialog_, &UploadDialog::uploadFinished, this, guarded(prompts_, this, &MainWindow::onUploadFinished));
    connect(uploadDialog_, &UploadDialog::loginPasswordChanged, this,
            guarded(prompts_, this, &MainWindow::followLoginPasswordChange));
    connect(uploadDialog_, &UploadDialog::rebootFinished, this, guarded(prompts_, this, &MainWindow::onRebootFinished));
}

// ---- Download

void MainWindow::downloadCommand()
{
    if (gate_.refuseIfBusy())
        return;
    if (!mayReplaceConfiguration())
        return;
    downloadDialog_->setTarget(session_.host(), controlUser(), controlPassword());
    if (prompts_.runModal(*downloadDialog_) != QDialog::Accepted || closing_)
        return;
    // Only now does the download become the working configuration and its baseline.
    const TConfigRecord& downloaded = downloadDialog_->record();
    document_.adopt(downloaded, downloadFileName(downloaded));
    showNewConfiguration();
    if (const QString warning = downloadDialog_->incompleteWarning(); !warning.isEmpty()) {
        prompts_.beep();
        prompts_.error(warning);
    }
}

// ---- Upload and the reboot request

void MainWindow::uploadCommand()
{
    if (!uploadDialog_->isVisible()) {
        // Some changes (an event's repeat, a server address) are stored without a mark check; asking the document
        // again here keeps them from being left out of the upload because their page was not marked yet. It only
        // adds marks: a page marked although its section equals the baseline (a click on the Time page's server box
        // asks for the Time section to be sent) keeps its mark and its box.
        for (int page = 0; page < kPageCount; ++page)
            if (document_.pageDiffers(page))
                MarkPageEdited(page);
        std::optional<ConnectFields> fields;
        if (selectedEntry())
            fields = ConnectFields{session_.host(), controlUser(), controlPassword()};
        uploadDialog_->FormShow(fields);
    }
    uploadDialog_->show();
    uploadDialog_->raise();
    uploadDialog_->activateWindow();
}

void MainWindow::onUploadFinished(const UploadResult& result)
{
    document_.noteUsersSent(result.usersSent);
    const std::optional<EntryRef> entry = std::exchange(uploadEntry_, std::nullopt);
    if (!result.rebootNeeded || !entry)
        return;
    // The entry selected when the run started, wherever the list has moved it since.
    const int index = findEntry(list_, *entry);
    if (index < 0)
        return;
    markRebootNeeded(list_, index);
    ReloadDeviceList();
}

void MainWindow::followLoginPasswordChange(const LoginPasswordChange& change)
{
    // The unit refuses the old password from now on: wherever this window holds the login the upload used, the new
    // password takes its place (the Connect panel, which the reboot request and the control side use, the unit's
    // entry when it saves credentials, and the credentials kept for this run).
    if (session_.host() == change.host && controlUser() == change.userName && controlPassword() == change.oldPassword)
        connectPanel_->controlPASS()->setText(change.newPassword);
    if (session_.followLoginPassword(change))
        ReloadDeviceList();
}

void MainWindow::rbButtonClick()
{
    // Before any configuration is loaded the working version block is all zeros ("Type Mismatch" from the unit): the
    // unit's own block is read first and sent back, as relvoctl reboot does without --config.
    std::optional<TVersionBlock> version;
    if (document_.hasConfiguration())
        version = document_.working().version;
    uploadDialog_->RequestReboot(session_.target(), version); // refused (with a beep) while another exchange runs
}

void MainWindow::onRebootFinished(const RebootResult& result)
{
    if (!result.accepted()) {
        if (!result.message.isEmpty())
            prompts_.error(result.message);
        return;
    }
    const std::optional<EntryRef> clicked = session_.clickedEntry();
    const int index = clicked ? findEntry(list_, *clicked) : -1;
    if (index >= 0) {
        const EntryRef before = *clicked;
        const bool wasSelected = selectedEntry() && sameEntry(*selectedEntry(), before);
        if (applyRebootAccepted(list_, index, addressAfterRestart(document_.working()))) {
            showEntryMoved(index, before);
            if (wasSelected)
                ListBox1_->selectEntry(session_.clickedEntry());
        }
    }
    ReloadDeviceList();
    connectPanel_->rbButton()->setEnabled(false);
}

void MainWindow::showEntryMoved(int index, const EntryRef& before)
{
    // The unit answers at its new address from now on: the session, the Connect panel and the dialogs follow it.
    session_.followMovedEntry(index, before);
    connectPanel_->ipDisplay()->setText(session_.host());
    uploadDialog_->setAddress(session_.host());
    downloadDialog_->setAddress(session_.host());
}

// ---- File > New

void MainWindow::newConfiguration(int model)
{
    if (!mayReplaceConfiguration())
        return;
    // Nothing of an earlier configuration stays: the record is built from zero bytes.
    document_.adopt(relvo::newConfiguration(model, localClockNow()), QString());
    uploadDialog_->ClearTarget();
    showNewConfiguration();
}

// ---- Unsaved changes

bool MainWindow::mayReplaceConfiguration()
{
    // The field being typed in stores its text first (an address field stores only when it is left), so that
    // its change counts and is saved.
    if (SettingsPage* page = madePage(pagecontrol1_->currentIndex()))
        page->storePendingEdit();
    if (!document_.hasUnsavedChanges())
        return true;
    switch (prompts_.saveChanges(document_.saveChangesQuestion())) {
    case SaveChoice::Save:
        // A cancelled chooser keeps everything; a failed write throws, and its message ends the command.
        return saveConfiguration();
    case SaveChoice::Discard:
        return true;
    case SaveChoice::Cancel:
        break;
    }
    return false;
}

// ---- Files

FileChoice MainWindow::configurationChoice(const QString& title) const
{
    return {title, fileFolder_, QString::fromLatin1(ui::kConfigFilter), QString::fromLatin1(kConfigFileExtension)};
}

QString MainWindow::savePath(const QString& fileName) const
{
    return QFileInfo(fileName).isAbsolute() ? fileName : QDir(fileFolder_).filePath(fileName);
}

void MainWindow::openConfiguration()
{
    if (!mayReplaceConfiguration())
        return;
    const QString path = prompts_.openFileName(configurationChoice(QString::fromLatin1(ui::kOpenTitle)));
    if (path.isEmpty())
        return;
    // Read and checked completely before anything changes: a refused file leaves the working configuration alone.
    const OpenedConfig opened = readConfigFile(path);
    if (opened.needsConversion()) {
        convertForm_->setFile(QFileInfo(path).fileName(), layoutName(opened.layout));
        if (prompts_.runModal(*convertForm_) != QDialog::Accepted)
            return;
    }
    document_.adopt(openedRecord(opened), path);
    showNewConfiguration();
    uploadDialog_->ClearTarget();
    if (const QString note = lostTailNote(opened); !note.isEmpty())
        prompts_.information(note);
}

bool MainWindow::saveConfiguration()
{
    if (document_.fileName().isEmpty()) {
        const QString path = prompts_.fileToWrite(configurationChoice(QString::fromLatin1(ui::kSaveAsTitle)));
        if (path.isEmpty())
            return false;
        writeConfiguration(path);
        return true;
    }
    writeConfiguration(savePath(document_.fileName()));
    return true;
}

void MainWindow::saveConfigurationAs()
{
    const QString title = QString::fromLatin1(ui::kSaveNamedTitle).arg(document_.shownFileName());
    const QString path = prompts_.fileToWrite(configurationChoice(title));
    if (path.isEmpty())
        return;
    writeConfiguration(path);
}

void MainWindow::writeConfiguration(const QString& path)
{
    // Written whole or not at all; only a save that succeeded names the configuration and becomes its baseline.
    WriteConfigFile(path, document_.working());
    document_.setFileName(path);
    document_.takeAsBaseline();
    ClearPageMarks();
    ShowFileTitle();
}

} // namespace relvo
