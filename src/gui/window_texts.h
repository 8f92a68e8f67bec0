#pragma once
// Every caption and message of the main window and its dialogs, written once. The protocol's and the workflow's
// messages (unit_messages.h, control_request.h, control_panel.h) are shown as they are and not repeated here.

namespace relvo::ui {

// Main window, left side.
inline constexpr char kRelvoSelect[] = "Relvo Select:";
inline constexpr char kAddRelvoButton[] = "&Add Relvo";
inline constexpr char kDeleteRelvoButton[] = "D&elete Relvo";
inline constexpr char kClearListButton[] = "&Clear List";
// Shown in place of the rows while the list is empty.
inline constexpr char kEmptyListHint[] =
    "No units yet. File > Discover finds units on this network; Add Relvo adds one by its address.";

// Mode buttons.
inline constexpr char kConnectMode[] = "Connect";
inline constexpr char kControlMode[] = "Control";
inline constexpr char kSetupMode[] = "Setup";

// Main menu. The menu titles and items carry mnemonics so that every command is reachable from the keyboard.
inline constexpr char kFileMenu[] = "&File";
inline constexpr char kNewMenu[] = "&New";
inline constexpr char kDiscoverItem[] = "&Discover";
inline constexpr char kOpenItem[] = "&Open";
inline constexpr char kSaveItem[] = "&Save";
inline constexpr char kSaveAsItem[] = "Save &As...";
inline constexpr char kExitItem[] = "E&xit";
inline constexpr char kHelpMenu[] = "&Help";
inline constexpr char kAboutItem[] = "&About";
inline constexpr char kSaveTraceItem[] = "Save &Trace...";
inline constexpr char kSaveTraceTitle[] = "Save Trace";
inline constexpr char kTraceFilter[] = "Protocol trace (*.txt)";

// Pop-up menus of the device list.
inline constexpr char kPopupDownload[] = "&Download";
inline constexpr char kPopupUpload[] = "Upload";
inline constexpr char kPopupEdit[] = "&Edit";
inline constexpr char kPopupDelete[] = "&Delete";
inline constexpr char kPopupAddRelvo[] = "&Add Relvo";
inline constexpr char kPopupDiscover[] = "D&iscover";
inline constexpr char kPopupClearList[] = "&Clear List";

// Connect panel (the address, user and password labels serve the Add and Edit dialogs too).
inline constexpr char kIpAddressLabel[] = "IP Address:";
inline constexpr char kUserNameLabel[] = "User Name:";
inline constexpr char kPasswordLabel[] = "Password:";
inline constexpr char kSaveLoginBox[] = "Save User Name and Password";
inline constexpr char kRebootButton[] = "Reboot";
inline constexpr char kUploadButton[] = "&Upload";
inline constexpr char kDownloadButton[] = "&Download";
inline constexpr char kLoginButton[] = "&Login";

// Control panel.
inline constexpr char kDelayTimeLabel[] = "Delay Time:";
inline constexpr char kCycleTimeLabel[] = "Cycle Time:";
inline constexpr char kSeconds[] = "Seconds";
inline constexpr char kQueryButton[] = "Query";
inline constexpr char kOnButton[] = "On";
inline constexpr char kOffButton[] = "Off";
inline constexpr char kCycleButton[] = "Cycle";
inline constexpr char kResetButton[] = "Reset";
inline constexpr char kHistoryButton[] = "Histor&y";

// The meter history window.
inline constexpr char kHistoryTitle[] = "Meter History";
inline constexpr char kHistoryIntervalLabel[] = "&Poll every:";
inline constexpr char kHistoryTimeAxis[] = "Time";
inline constexpr char kHistoryEnergyAxis[] = "Energy (kWh)";
inline constexpr char kHistoryUnit[] = "Unit: %1";
inline constexpr char kHistorySkipped[] = "Poll skipped: %1 was under way";
inline constexpr char kHistoryLastPoll[] = "Last poll %1";
inline constexpr char kHistoryOutlets[] = "Outlets: %1";
inline constexpr char kHistoryNoOutlets[] = "none shown";
inline constexpr char kHistoryExportButton[] = "&Export CSV...";
inline constexpr char kHistoryCloseButton[] = "&Close";
inline constexpr char kHistoryExportTitle[] = "Export Meter History";
inline constexpr char kHistoryCsvFilter[] = "CSV files (*.csv)";
inline constexpr char kHistoryExported[] = "%1 readings written to %2";
inline constexpr char kHistoryCurrentChart[] = "Currents";
inline constexpr char kHistoryPowerChart[] = "Voltage and power";
inline constexpr char kHistoryEnergyChart[] = "Energy count";
// Accessible names of the outlet state panels and of the status bar's panels.
inline constexpr char kOutletStateName[] = "%1: %2"; // an outlet name, then its state
inline constexpr char kSessionStatusName[] = "Session status";
inline constexpr char kSecondStatusName[] = "Status";

// Add dialog.
inline constexpr char kAddDialogTitle[] = "Add Relvo";
inline constexpr char kAddOk[] = "Ok";
inline constexpr char kCancel[] = "Cancel";
// The user name and password fields of the Add dialog start with their own names as text.
inline constexpr char kAddUserNameStart[] = "userName";
inline constexpr char kAddPasswordStart[] = "password";

// Edit dialog.
inline constexpr char kEditDialogTitle[] = "Edit";
inline constexpr char kEditSave[] = "Save";

// About box.
inline constexpr char kAboutTitle[] = "About";
inline constexpr char kProductName[] = "Relvo Setup and Control Utility";
inline constexpr char kVersionText[] = "vQ110630G.127";
inline constexpr char kComments[] = "Comments";
inline constexpr char kAboutOk[] = "OK";

// Download dialog. Its password label has no colon, as it has always had none.
inline constexpr char kDownloadTitle[] = "Download";
inline constexpr char kDownloadPasswordLabel[] = "Password";
inline constexpr char kDownloadStart[] = "&Download";
inline constexpr char kDownloadClose[] = "&Close";
inline constexpr char kGaugeName[] = "Download progress";
// The caption while the connection is open, and after it closed.
inline constexpr char kConnectedCaption[] = "connected";
inline constexpr char kDisconnectedCaption[] = "Disconnected";

// Upload dialog.
inline constexpr char kUploadTitle[] = "Upload";
inline constexpr char kUploadTo[] = "Upload to: ";
inline constexpr char kUploadGroup[] = " Upload: ";
inline constexpr char kUploadOk[] = "Ok";
// Accessible name of a section's result label: the section, then its result ("Email: Failed").
inline constexpr char kSectionResultName[] = "%1: %2";

// Incompatible-file dialog.
inline constexpr char kConvertTitle[] = "Incompatible File";
inline constexpr char kConvertText[] = "Selected file is Incompatible";
// The file and the layout it was saved in ("Lab.zbxcfg (1.30)", "old.zbxcfg (the older layout)").
inline constexpr char kConvertDetail[] = "%1 (%2)";
inline constexpr char kConvertButton[] = "Convert";

// Configuration files: the chooser's titles, filter and extension, and the overwrite question.
inline constexpr char kOpenTitle[] = "Open";
inline constexpr char kSaveAsTitle[] = "SaveAs";
inline constexpr char kSaveNamedTitle[] = "Save %1 as...";
inline constexpr char kConfigFilter[] = "Relvo Configuration Files (*.zbxcfg)";
inline constexpr char kOverwriteQuestion[] = "File already exists. Overwrite ?";

// Accessible name of a page's tab while the page holds changes not uploaded or saved ("Device, edited").
inline constexpr char kEditedTabName[] = "%1, edited";

// Questions and messages of the window.
inline constexpr char kDeleteQuestion[] = "Are you sure you want to delete ";
// Two lines: the break the question has always had.
inline constexpr char kClearListQuestion[] = "Delete all Relvo\nAre You Sure?";
inline constexpr char kFileTitlePrefix[] = "File: ";
} // namespace relvo::ui
