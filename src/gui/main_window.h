#pragma once
// MainWindow: the program's one window. It owns the long-lived state (the device list, the configuration document,
// the one-exchange gate, the live control and discovery engines, the dialogs) and shows one of three views: the
// Connect panel, the control panel or the setting pages. Every command that talks to a unit enters the gate
// first and is refused with a beep while another runs; engines report through their finished signals, after which
// messages are shown. List entries are referred to by EntryRef.

#include "gui/field_rules.h"
#include "gui/prompts.h"
#include "protocol/download_engine.h"
#include "protocol/upload_engine.h"
#include "protocol/control_session.h"
#include "protocol/discovery.h"
#include "protocol/protocol_trace.h"
#include "storage/device_list.h"
#include "workflow/config_document.h"
#include "workflow/device_list_rules.h"
#include "workflow/live_control.h"
#include "workflow/meter_history.h"
#include "workflow/unit_gate.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace relvo {

class AboutDialog;
class AddDialog;
class ConnectPanel;
class ControlPanelView;
class ConvertDialog;
class DeviceListView;
class DownloadDialog;
class EditDialog;
class HistoryWindow;
class PageControl;
class Prompts;
class SettingsPage;
class UploadDialog;

// Where the window looks for units. The defaults are the protocol's; the tests point discovery at a loopback
// broadcast address and port, and shorten the waits that are not what a test is about.
struct WindowOptions {
    QString discoveryTarget = QString::fromLatin1(kDiscoveryBroadcast);
    std::uint16_t discoveryPort = kDiscoveryPort;
    int discoveryQuietMs = kDiscoveryQuietMs;
    std::uint16_t unitPort = kUnitPort;
    ControlTimings controlTimings{};
    // The waits of downloads, uploads and reboot requests.
    LinkTimings transferTimings{};
    // Where the Open and Save choosers start, and where a configuration named after its unit is saved; empty: the
    // user's documents folder.
    QString fileFolder;
    // The file in which the window remembers its size, position and maximised state between runs (an INI file
    // of its own, never beside the device list); empty: nothing is remembered (tests, benchmarks, tools).
    QString settingsFile;
};

// The window's settings file in the application's own configuration folder (relvo-setup's default).
QString defaultWindowSettingsPath();

// The smallest client area and the one of a first start: the views, the list and the status bar (the menu bar
// comes on top). A larger window gives its extra height to the device list; the views keep this size.
inline constexpr int kClientWidth = 602;
inline constexpr int kClientHeight = 576;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    enum class Mode { Connect, Control, Setup };

    // Opens (or creates) the list file at listPath and shows its entries; a list that cannot be opened is
    // reported once through prompts and the window works with an empty list.
    MainWindow(Prompts& prompts, QString listPath, const WindowOptions& options = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Modes.
    void ShowConnectMode();
    void ShowControlMode();
    // Enables the Setup button and shows the setting pages.
    void ShowSetupMode();
    Mode mode() const { return mode_; }

    // Window helpers.
    // Empties the target address, ipDisplay, controlUSER and controlPASS (and stops the refresh timer, which
    // would otherwise poll an empty target).
    void ClearConnectFields();
    // Reads the list file again and rebuilds the list view; the selected entry stays selected while it exists.
    void ReloadDeviceList();
    // Every page title becomes "File: " and the current file name without folders.
    void ShowFileTitle();
    // "<labelText> requires a value" and the focus back in the field when it is empty; true when it holds text.
    bool RequireValue(const QString& labelText, QLineEdit* field);
    // The key filter of the numeric fields (digits and Backspace); attach it to any field.
    Num19KeyPress& numericKeys() { return *numericKeys_; }
    // Page marks: "* " before the tab caption of an edited page (pageMarkChanged tells the upload dialog).
    void MarkPageEdited(int page);
    void UnmarkPageEdited(int page);
    void ClearPageMarks();
    // Marks the page when its section differs from the baseline, else unmarks it: what every page's edited() runs.
    void CheckPageMark(int page);
    // The page shown loads the working configuration.
    void LoadActivePage();

    // What the setup-mode commands build on.
    Prompts& prompts() { return prompts_; }
    ConfigDocument& document() { return document_; }
    DeviceListStore& deviceList() { return list_; }
    UnitGate& gate() { return gate_; }
    const WindowOptions& options() const { return options_; }
    // The session target: the address every exchange goes to, and the credentials of the Connect panel.
    const QString& targetAddress() const { return target_; }
    QString controlUser() const;
    QString controlPassword() const;
    // The entry the Connect panel was last filled from (a click, Edit, or the Add dialog finding a listed unit).
    const std::optional<EntryRef>& clickedEntry() const { return clickedRef_; }
    // The entry of the selected row (a right click selects a row without filling the Connect panel).
    std::optional<EntryRef> selectedEntry() const;
    // Where the Open and Save choosers start: the user's documents folder.
    const QString& fileDialogFolder() const { return fileFolder_; }
    // The setting pages (pagecontrol1) and how a page joins them: its tab caption and its title label, which
    // ShowFileTitle keeps up to date. The thirteen pages of makeSettingPages are made when first needed (Setup
    // mode, or these accessors), not at start.
    PageControl* settingPages();
    int addSettingPage(QWidget* page, const QString& caption, QLabel* title);
    SettingsPage* settingPage(int page);
    UploadDialog* uploadDialog() const { return uploadDialog_; }
    DownloadDialog* downloadDialog() const { return downloadDialog_; }
    // The credentials typed at Login without "Save User Name and Password": kept for this run only, never written.
    std::optional<SavedLogin> sessionLogin(const EntryRef& ref) const;
    // The session's meter history, and its window once the History button has opened it (null before).
    MeterHistory& meterHistory() { return history_; }
    HistoryWindow* historyWindow() const { return historyWindow_; }
    // The session's protocol trace: every exchange of this window, credentials masked (Help > Save Trace...).
    const ProtocolTrace& trace() const { return trace_; }

signals:
    // A page was marked (true) or unmarked (false): the upload dialog ticks or unticks its section box.
    void pageMarkChanged(int page, bool marked);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Who started the running control exchange, which decides what its end does.
    enum class Asker { ListClick, Login, ControlButton, ControlPanel, AddDialog };

    void buildMenus();
    QWidget* buildListColumn();
    QWidget* buildViews();
    void buildStatusBar();
    void connectEngines();
    void connectControls();
    void loadDeviceListAtStart();
    void showListOpenFailure();
    void syncToolbar();
    void showMode(Mode mode);
    // The size, position and maximised state of the last run, kept on a screen that exists now; false when
    // nothing was remembered.
    bool restoreWindowGeometry();
    void saveWindowGeometry() const;

    // Handlers, named after their controls.
    void ListBox1Click(const EntryRef& ref);
    void ConnectButtonClick();
    void ControlButtonClick();
    void SetupButtonClick();
    void loginBtnClick();
    void rbButtonClick();
    void Button4Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button8Click();
    void HistoryButtonClick();
    void saveTrace();
    void AutoRefreshTimerTimer();
    void ControlCycleKeyUp();
    void AddZBXClick();
    void AddStrandix1Click();
    void okBTNClick();
    void Edit1Click();
    void Delete1Click();
    void ClearList2Click();
    void Discover1Click();
    // Setup mode (setup_commands.cpp): downloads, uploads, the reboot request, files, File > New, the pages.
    // Makes the thirteen pages once; later calls do nothing.
    void ensureSettingPages();
    // A page once the pages are made, else null (never makes them).
    SettingsPage* madePage(int page) const;
    void connectSetupDialogs();
    void downloadCommand();
    void uploadCommand();
    void newConfiguration(int model);
    void openConfiguration();
    // False when the user cancelled the file chooser; a failed write throws.
    bool saveConfiguration();
    void saveConfigurationAs();
    // What a download, File > New and File > Open end with: the marks and boxes cleared, the titles, Setup mode on
    // the Device page, loaded.
    void showNewConfiguration();
    // Before the working configuration is replaced (New, Open, a download) or the window closes: with changes since
    // it was last saved, opened, created or downloaded, "Save changes to NAME?" with Save (Save or Save As),
    // Discard and Cancel. True when the command may go on.
    bool mayReplaceConfiguration();
    FileChoice configurationChoice(const QString& title) const;
    // A file name without a folder (a configuration named after its unit) is saved in the files folder.
    QString savePath(const QString& fileName) const;
    void writeConfiguration(const QString& path);
    bool pagecontrol1Changing(int from, int to);
    void pagecontrol1Change(int page);
    void onUploadFinished(const UploadResult& result);
    void followLoginPasswordChange(const LoginPasswordChange& change);
    void onRebootFinished(const RebootResult& result);
    void showEntryMoved(int index, const EntryRef& before);

    // The control exchanges.
    UnitTarget sessionTarget() const;
    bool validTarget(const UnitTarget& target);
    void startQuery(Asker asker);
    void startPanelCommand(ControlOperation operation);
    bool startLive(Asker asker, const UnitTarget& target, const ControlCommand& command, const LiveOptions& options);
    void onStatusApplied(const LiveResult& result);
    void onLiveFinished(const LiveResult& result);
    void finishAddQuery(const LiveResult& result);
    void onDiscoveryFinished(const DiscoveryResult& result);
    // A refresh that fell due while another exchange ran is tried again an interval after that one ended.
    void resumeMissedPoll();
    void showFailure(const ControlResult& control);

    // The control panel's contents go (a list click, Add, Clear List) and with them the polling for that unit.
    void hidePanelContents();
    void fillConnectFields(int index);
    void updateRebootButton();
    void rememberLogin(const EntryRef& ref, const QString& user, const QString& password);
    void forgetLogin(const EntryRef& ref);
    void appendAddressEntry(const QString& address, const QString& user, const QString& password, bool save);
    // The Add dialog's Ok with an empty user name and password: the address alone is listed (or refused with its
    // message), the unit is not asked.
    void addAddressOnly();

    Prompts& prompts_;
    WindowOptions options_;
    // Active for the window's lifetime: links record into it.
    ProtocolTrace trace_;
    ProtocolTrace* previousTrace_ = nullptr;
    MeterHistory history_;
    DeviceListStore list_;
    ConfigDocument document_;
    UnitGate gate_;
    LiveControl live_;
    DiscoveryEngine discovery_;

    Mode mode_ = Mode::Connect;
    QString target_;
    std::optional<EntryRef> clickedRef_;
    std::vector<std::pair<EntryRef, SavedLogin>> sessionLogins_;
    std::optional<Asker> asker_;
    bool addedThisRun_ = false;
    bool pollMissed_ = false;
    bool addModal_ = false;
    bool addIdentified_ = false;
    bool closing_ = false;
    bool centred_ = false;
    QString fileFolder_;

    Num19KeyPress* numericKeys_ = nullptr;
    QTimer* AutoRefreshTimer_ = nullptr;
    DeviceListView* ListBox1_ = nullptr;
    QToolButton* ConnectButton_ = nullptr;
    QToolButton* ControlButton_ = nullptr;
    QToolButton* SetupButton_ = nullptr;
    QStackedWidget* views_ = nullptr;
    ConnectPanel* connectPanel_ = nullptr;
    ControlPanelView* controlPanel_ = nullptr;
    PageControl* pagecontrol1_ = nullptr;
    std::vector<SettingsPage*> pages_;
    std::vector<QPointer<QLabel>> pageTitles_;
    QLabel* statusPanel0_ = nullptr;
    QLabel* statusPanel1_ = nullptr;
    QAction* Discover1_ = nullptr;
    QMenu* itemPopup_ = nullptr;
    QMenu* noItemPopup_ = nullptr;
    AboutDialog* about_ = nullptr;
    EditDialog* editDialog_ = nullptr;
    AddDialog* addDialog_ = nullptr;
    UploadDialog* uploadDialog_ = nullptr;
    DownloadDialog* downloadDialog_ = nullptr;
    ConvertDialog* convertForm_ = nullptr;
    HistoryWindow* historyWindow_ = nullptr;
    // The entry selected when the running upload started: the one its reboot mark goes to.
    std::optional<EntryRef> uploadEntry_;
};

} // namespace relvo
