#pragma once
// MainWindow: the program's one window. It owns the device list, the configuration document, the one-exchange gate,
// the unit session (UnitSession: the target, the logins kept for the run, the control exchanges with their refresh
// timer, discovery), the widgets and the dialogs, and shows one of three views: the Connect panel, the control
// panel or the setting pages. It wires: what a unit says arrives through the session's and the dialogs' signals,
// after which messages are shown. Every refusal of the gate beeps here. List entries are referred to by EntryRef.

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
#include "workflow/meter_history.h"
#include "workflow/unit_gate.h"
#include "workflow/unit_session.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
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
    // Reads the list file again and rebuilds the list view; the selected entry stays selected while it exists.
    void ReloadDeviceList();
    // Every page title becomes "File: " and the current file name without folders.
    void ShowFileTitle();
    // Page marks: "* " before the tab caption of an edited page (pageMarkChanged tells the upload dialog).
    void MarkPageEdited(int page);
    void UnmarkPageEdited(int page);
    void ClearPageMarks();
    // Marks the page when its section differs from the baseline, else unmarks it: what every page's edited() runs.
    void CheckPageMark(int page);
    // The page shown loads the working configuration.
    void LoadActivePage();

    // What the window owns, for tests and tools that look at it.
    ConfigDocument& document() { return document_; }
    UnitGate& gate() { return gate_; }
    // The unit session: the target, the clicked entry and the logins kept for this run.
    const UnitSession& session() const { return session_; }
    // The setting pages (pagecontrol1). The thirteen pages of makeSettingPages are made when first needed (Setup
    // mode, or these accessors), not at start.
    PageControl* settingPages();
    SettingsPage* settingPage(int page);
    UploadDialog* uploadDialog() const { return uploadDialog_; }
    DownloadDialog* downloadDialog() const { return downloadDialog_; }
    // The meter history of this run, and its window once the History button has opened it (null before).
    MeterHistory& meterHistory() { return history_; }
    HistoryWindow* historyWindow() const { return historyWindow_; }

signals:
    // A page was marked (true) or unmarked (false): the upload dialog ticks or unticks its section box.
    void pageMarkChanged(int page, bool marked);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Asker = UnitSession::Asker;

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
    // How a page joins the page control: its tab caption, and its title label, which ShowFileTitle keeps up to date.
    void addSettingPage(QWidget* page, const QString& caption, QLabel* title);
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

    // What the session reports.
    void onStatusApplied(const LiveResult& result, Asker asker);
    void onEntryNamed();
    void onUnitAdded(Asker asker);
    void onLiveFinished(const LiveResult& result, Asker asker);
    void finishAddQuery(const LiveResult& result);
    void onDiscoveryFinished(const DiscoveryResult& result);
    void showFailure(const ControlResult& control);
    void startPanelCommand(ControlOperation operation);

    // The entry of the selected row (a right click selects a row without filling the Connect panel).
    std::optional<EntryRef> selectedEntry() const;
    // The credentials of the Connect panel.
    QString controlUser() const;
    QString controlPassword() const;
    // The control panel's contents go (a list click, Add, Clear List) and with them the polling for that unit.
    void hidePanelContents();
    // The entry at index becomes the session's target: the Connect panel shows its address and login.
    void fillConnectFields(int index);
    // Empties the target, ipDisplay, controlUSER and controlPASS (and with the target the polling stops).
    void ClearConnectFields();
    void updateRebootButton();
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
    UnitSession session_;

    Mode mode_ = Mode::Connect;
    bool closing_ = false;
    bool centred_ = false;
    QString fileFolder_;

    Num19KeyPress* numericKeys_ = nullptr;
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
