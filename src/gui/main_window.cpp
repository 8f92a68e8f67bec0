#include "gui/main_window.h"

#include "gui/connect_panel.h"
#include "gui/control_panel_view.h"
#include "gui/device_list_view.h"
#include "gui/form_helpers.h"
#include "gui/history_window.h"
#include "gui/dialogs/about_dialog.h"
#include "gui/dialogs/add_dialog.h"
#include "gui/dialogs/convert_dialog.h"
#include "gui/dialogs/download_dialog.h"
#include "gui/dialogs/edit_dialog.h"
#include "gui/dialogs/upload_dialog.h"
#include "gui/pages/settings_page.h"
#include "gui/guarded.h"
#include "gui/prompts.h"
#include "gui/widgets/edit_ip_addr.h"
#include "gui/widgets/page_control.h"
#include "gui/window_style.h"
#include "gui/window_texts.h"
#include "components/ipedit/ip_addr_utils.h"
#include "model/catalogue.h"
#include "protocol/control_request.h"
#include "storage/field_text.h"
#include "storage/record_file.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace relvo {

namespace {

// The status bar's two panels.
constexpr int kStatusPanel0Width = 150;
constexpr int kStatusPanel1Width = 50;

// The window's settings: where its geometry is kept, and the file's name in the configuration folder.
constexpr char kGeometryKey[] = "MainWindow/geometry";
constexpr char kSettingsFileName[] = "relvo-setup.conf";

// The usual keys of a desktop program, shown beside their menu items. F5 refreshes: Query in Control mode,
// Discover otherwise. There is no key for New: it asks for a model from its submenu.
constexpr QKeyCombination kOpenKey = Qt::CTRL | Qt::Key_O;
constexpr QKeyCombination kSaveKey = Qt::CTRL | Qt::Key_S;
constexpr QKeyCombination kSaveAsKey = Qt::CTRL | Qt::SHIFT | Qt::Key_S;
constexpr QKeyCombination kExitKey = Qt::CTRL | Qt::Key_Q;
constexpr QKeyCombination kRefreshKey = QKeyCombination(Qt::Key_F5);
constexpr QKeyCombination kDeleteEntryKey = QKeyCombination(Qt::Key_Delete);

QToolButton* modeButton(const char* name, const char* caption, QToolBar* bar)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(caption));
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFocusPolicy(Qt::TabFocus);
    bar->addWidget(b);
    return b;
}

QAction* menuItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

MainWindow::MainWindow(Prompts& prompts, QString listPath, const WindowOptions& options, QWidget* parent)
    : QMainWindow(parent), prompts_(prompts), options_(options), list_(std::move(listPath)),
      session_(
          list_, gate_,
          [this] {
              return SavedLogin{controlUser(), controlPassword()};
          },
          {options.unitPort,
           options.controlTimings,
           {options.discoveryTarget, options.discoveryPort, options.discoveryQuietMs, kDiscoveryLimitMs}},
          this)
{
    setObjectName(QStringLiteral("MainWindow"));
    previousTrace_ = ProtocolTrace::setActive(&trace_);
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    setWindowIcon(programIcon());
    setFont(windowFont());

    numericKeys_ = new Num19KeyPress(prompts_, this);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    auto* columns = new QHBoxLayout(client);
    QWidget* listColumn = buildListColumn();
    QWidget* views = buildViews();
    columns->addWidget(listColumn);
    columns->addWidget(views, 0, Qt::AlignLeft | Qt::AlignTop);
    columns->addStretch(1);
    setCentralWidget(client);
    buildStatusBar();
    buildMenus();
    // The views keep the room they have in the smallest window, top left; a larger window gives its extra height
    // to the list and leaves its extra width empty, so no panel or page stretches.
    const QMargins margins = columns->contentsMargins();
    views->setFixedSize(kClientWidth - listColumn->width() - columns->spacing() - margins.left() - margins.right(),
                        kClientHeight - statusBar()->sizeHint().height() - margins.top() - margins.bottom());
    setMinimumSize(kClientWidth, menuBar()->sizeHint().height() + kClientHeight);
    resize(minimumSize());
    centred_ = restoreWindowGeometry();

    // Start-up, in its order: the device list, the choosers' folder, then the dialogs. The setting pages are made
    // when Setup mode first shows, and the discovery socket opens with the first discovery and stays open.
    loadDeviceListAtStart();
    fileFolder_ = options_.fileFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                                : options_.fileFolder;
    uploadDialog_ = new UploadDialog(prompts_, gate_, document_, options_.transferTimings, options_.unitPort, this);
    downloadDialog_ = new DownloadDialog(prompts_, gate_, document_, options_.transferTimings, options_.unitPort, this);
    about_ = new AboutDialog(this);
    editDialog_ = new EditDialog(prompts_, this);
    addDialog_ = new AddDialog(prompts_, this);
    convertForm_ = new ConvertDialog(this);
    for (QDialog* dialog :
         std::initializer_list<QDialog*>{uploadDialog_, downloadDialog_, about_, editDialog_, addDialog_, convertForm_})
        dialog->setFont(font());

    connectEngines();
    connectControls();
    connectSetupDialogs();
    // FormMouseActivate: see eventFilter.
    qApp->installEventFilter(this);
    ShowConnectMode();
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    closing_ = true;
    // Taking the window down hides it and moves the focus while its document and slots are already gone.
    for (SettingsPage* page : pages_)
        page->stopWatchingFocus();
    // Before the gate and the history it polls into go.
    delete historyWindow_;
    historyWindow_ = nullptr;
    if (ProtocolTrace::active() == &trace_)
        ProtocolTrace::setActive(previousTrace_);
    session_.shutDown();
    downloadDialog_->cancel();
    uploadDialog_->cancel();
    // The list view reads its rows from list_, which goes before the view does.
    ListBox1_->clear();
}

QWidget* MainWindow::buildListColumn()
{
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("listColumn"));
    auto* label = new QLabel(QString::fromLatin1(ui::kRelvoSelect), column);
    label->setObjectName(QStringLiteral("Label1"));
    ListBox1_ = new DeviceListView(column);
    label->setBuddy(ListBox1_);
    // A list view is not named by its buddy label for a screen reader: it gets the label's words.
    ListBox1_->setAccessibleName(label->text().remove(u':'));
    ListBox1_->setEmptyHint(QString::fromLatin1(ui::kEmptyListHint));
    QPushButton* add = makeButton("AddZBX", ui::kAddRelvoButton, column);
    QPushButton* remove = makeButton("Button6", ui::kDeleteRelvoButton, column);
    QPushButton* clear = makeButton("Button7", ui::kClearListButton, column);
    connect(add, &QPushButton::clicked, this, guarded(prompts_, this, &MainWindow::AddZBXClick));
    connect(remove, &QPushButton::clicked, this, guarded(prompts_, this, &MainWindow::Delete1Click));
    connect(clear, &QPushButton::clicked, this, guarded(prompts_, this, &MainWindow::ClearList2Click));

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(ListBox1_, 1);
    layout->addWidget(add);
    layout->addWidget(remove);
    layout->addWidget(clear);
    // Wide enough for a unit name of 20 characters beside the scroll bar.
    column->setFixedWidth(fieldWidthFor(*ListBox1_, kCredentialChars) +
                          style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ListBox1_));
    return column;
}

QWidget* MainWindow::buildViews()
{
    auto* right = new QWidget(this);
    right->setObjectName(QStringLiteral("viewsColumn"));
    auto* bar = new QToolBar(right);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setFloatable(false);
    ConnectButton_ = modeButton("ConnectButton", ui::kConnectMode, bar);
    ControlButton_ = modeButton("ControlButton", ui::kControlMode, bar);
    SetupButton_ = modeButton("SetupButton", ui::kSetupMode, bar);
    SetupButton_->setEnabled(false);

    views_ = new QStackedWidget(right);
    views_->setObjectName(QStringLiteral("views"));
    connectPanel_ = new ConnectPanel(views_);
    controlPanel_ = new ControlPanelView(views_);
    pagecontrol1_ = new PageControl(views_);
    pagecontrol1_->setObjectName(QStringLiteral("pagecontrol1"));
    views_->addWidget(connectPanel_);
    views_->addWidget(controlPanel_);
    views_->addWidget(pagecontrol1_);

    auto* layout = new QVBoxLayout(right);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(views_, 1);
    return right;
}

void MainWindow::buildStatusBar()
{
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("theStatusBar"));
    bar->setSizeGripEnabled(false);
    statusPanel0_ = new QLabel(bar);
    statusPanel0_->setObjectName(QStringLiteral("StatusPanel0"));
    statusPanel0_->setFixedWidth(kStatusPanel0Width);
    statusPanel0_->setAccessibleName(QString::fromLatin1(ui::kSessionStatusName));
    statusPanel1_ = new QLabel(bar);
    statusPanel1_->setObjectName(QStringLiteral("StatusPanel1"));
    statusPanel1_->setFixedWidth(kStatusPanel1Width);
    statusPanel1_->setAccessibleName(QString::fromLatin1(ui::kSecondStatusName));
    for (QLabel* panel : {statusPanel0_, statusPanel1_}) {
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(panel);
    }
    setStatusBar(bar);
}

void MainWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QString::fromLatin1(ui::kFileMenu));
    file->setObjectName(QStringLiteral("File1"));
    QMenu* newMenu = file->addMenu(QString::fromLatin1(ui::kNewMenu));
    newMenu->setObjectName(QStringLiteral("New1"));
    for (int key = 0; key < kMenuCatalogueEntries; ++key) {
        const std::string_view model = kCatalogue[static_cast<std::size_t>(key)].modelName;
        QAction* item = newMenu->addAction(QString::fromLatin1(model.data(), static_cast<qsizetype>(model.size())));
        item->setObjectName(QStringLiteral("NewItem%1").arg(key));
        item->setData(key);
        connect(item, &QAction::triggered, this, guarded(prompts_, [this, key] { newConfiguration(key); }));
    }
    // F5 is Discover's key outside Control mode (showMode moves it to Query there).
    Discover1_ = menuItem(file, "Discover1", QString::fromLatin1(ui::kDiscoverItem));
    Discover1_->setShortcut(kRefreshKey);
    connect(Discover1_, &QAction::triggered, this, guarded(prompts_, this, &MainWindow::Discover1Click));
    file->addSeparator();
    QAction* open = menuItem(file, "Open1", QString::fromLatin1(ui::kOpenItem));
    open->setShortcut(kOpenKey);
    connect(open, &QAction::triggered, this, guarded(prompts_, this, &MainWindow::openConfiguration));
    QAction* save = menuItem(file, "Save1", QString::fromLatin1(ui::kSaveItem));
    save->setShortcut(kSaveKey);
    connect(save, &QAction::triggered, this, guarded(prompts_, this, &MainWindow::saveConfiguration));
    QAction* saveAs = menuItem(file, "SaveAs1", QString::fromLatin1(ui::kSaveAsItem));
    saveAs->setShortcut(kSaveAsKey);
    connect(saveAs, &QAction::triggered, this, guarded(prompts_, this, &MainWindow::saveConfigurationAs));
    file->addSeparator();
    QAction* exit = menuItem(file, "Exit1", QString::fromLatin1(ui::kExitItem));
    exit->setShortcut(kExitKey);
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* help = menuBar()->addMenu(QString::fromLatin1(ui::kHelpMenu));
    help->setObjectName(QStringLiteral("Help1"));
    connect(menuItem(help, "SaveTrace1", QString::fromLatin1(ui::kSaveTraceItem)), &QAction::triggered, this,
            guarded(prompts_, this, &MainWindow::saveTrace));
    help->addSeparator();
    connect(menuItem(help, "About1", QString::fromLatin1(ui::kAboutItem)), &QAction::triggered, this, [this] {
        about_->show();
        about_->raise();
        about_->activateWindow();
    });

    itemPopup_ = new QMenu(this);
    itemPopup_->setObjectName(QStringLiteral("itemPopup"));
    connect(menuItem(itemPopup_, "Download1", QString::fromLatin1(ui::kPopupDownload)), &QAction::triggered, this,
            guarded(prompts_, this, &MainWindow::downloadCommand));
    connect(menuItem(itemPopup_, "Upload1", QString::fromLatin1(ui::kPopupUpload)), &QAction::triggered, this,
            guarded(prompts_, this, &MainWindow::uploadCommand));
    itemPopup_->addSeparator();
    connect(menuItem(itemPopup_, "Edit1", QString::fromLatin1(ui::kPopupEdit)), &QAction::triggered, this,
            guarded(prompts_, this, &MainWindow::Edit1Click));
    // Delete on the list deletes the selected entry, as the pop-up's item does (the item shows the key).
    QAction* remove = menuItem(itemPopup_, "Delete1", QString::fromLatin1(ui::kPopupDelete));
    remove->setShortcut(kDeleteEntryKey);
    remove->setShortcutContext(Qt::WidgetShortcut);
    ListBox1_->addAction(remove);
    connect(remove, &QAction::triggered, this, guarded(prompts_, this, &MainWindow::Delete1Click));

    noItemPopup_ = new QMenu(this);
    noItemPopup_->setObjectName(QStringLiteral("noItemPopup"));
    connect(menuItem(noItemPopup_, "AddStrandix1", QString::fromLatin1(ui::kPopupAddRelvo)), &QAction::triggered, this,
            guarded(prompts_, this, &MainWindow::AddStrandix1Click));
    connect(menuItem(noItemPopup_, "NoItem1", QString::fromLatin1(ui::kPopupDiscover)), &QAction::triggered, this,
            guarded(prompts_, this, &MainWindow::Discover1Click));
    connect(menuItem(noItemPopup_, "ClearList2", QString::fromLatin1(ui::kPopupClearList)), &QAction::triggered, this,
            guarded(prompts_, this, &MainWindow::ClearList2Click));
    ListBox1_->setPopups(itemPopup_, noItemPopup_);
}

void MainWindow::connectEngines()
{
    // The busy cursor follows the gate, and every command it refuses (a click, a key, a dialog's button) beeps here.
    connect(&gate_, &UnitGate::busyChanged, this, [this](bool busy) {
        if (busy)
            prompts_.beginBusy();
        else
            prompts_.endBusy();
    });
    connect(&gate_, &UnitGate::refused, this, [this] { prompts_.beep(); });
    connect(&session_, &UnitSession::stageChanged, statusPanel0_, &QLabel::setText);
    connect(&session_, &UnitSession::connectionChanged, this,
            [this](bool connected) { controlPanel_->setExchangeButtonsEnabled(!connected); });
    connect(&session_, &UnitSession::statusApplied, this, guarded(prompts_, this, &MainWindow::onStatusApplied));
    connect(&session_, &UnitSession::entryNamed, this, guarded(prompts_, this, &MainWindow::onEntryNamed));
    connect(&session_, &UnitSession::unitAdded, this, guarded(prompts_, this, &MainWindow::onUnitAdded));
    connect(&session_, &UnitSession::finished, this, guarded(prompts_, this, &MainWindow::onLiveFinished));
    connect(&session_, &UnitSession::discoveryFinished, this,
            guarded(prompts_, this, &MainWindow::onDiscoveryFinished));
}

void MainWindow::connectControls()
{
    connect(ListBox1_, &DeviceListView::entryClicked, this, guarded(prompts_, this, &MainWindow::ListBox1Click));
    connect(ConnectButton_, &QToolButton::clicked, this, guarded(prompts_, this, &MainWindow::ConnectButtonClick));
    connect(ControlButton_, &QToolButton::clicked, this, guarded(prompts_, this, &MainWindow::ControlButtonClick));
    connect(SetupButton_, &QToolButton::clicked, this, guarded(prompts_, this, &MainWindow::SetupButtonClick));

    connect(connectPanel_->loginBtn(), &QPushButton::clicked, this,
            guarded(prompts_, this, &MainWindow::loginBtnClick));
    // Return in the credentials presses Login, the panel's default.
    connect(connectPanel_->controlUSER(), &QLineEdit::returnPressed, this,
            guarded(prompts_, this, &MainWindow::loginBtnClick));
    connect(connectPanel_->controlPASS(), &QLineEdit::returnPressed, this,
            guarded(prompts_, this, &MainWindow::loginBtnClick));
    connect(connectPanel_->rbButton(), &QPushButton::clicked, this,
            guarded(prompts_, this, &MainWindow::rbButtonClick));
    connect(connectPanel_->uploadBtn(), &QPushButton::clicked, this,
            guarded(prompts_, this, &MainWindow::uploadCommand));
    connect(connectPanel_->downloadBtn(), &QPushButton::clicked, this,
            guarded(prompts_, this, &MainWindow::downloadCommand));

    connect(controlPanel_->queryButton(), &QPushButton::clicked, this,
            guarded(prompts_, this, &MainWindow::Button4Click));
    connect(controlPanel_->onButton(), &QPushButton::clicked, this, guarded(prompts_, this, &MainWindow::Button1Click));
    connect(controlPanel_->offButton(), &QPushButton::clicked, this,
            guarded(prompts_, this, &MainWindow::Button2Click));
    connect(controlPanel_->cycleButton(), &QPushButton::clicked, this,
            guarded(prompts_, this, &MainWindow::Button3Click));
    connect(controlPanel_->resetButton(), &QPushButton::clicked, this,
            guarded(prompts_, this, &MainWindow::Button8Click));
    connect(controlPanel_->historyButton(), &QPushButton::clicked, this,
            guarded(prompts_, this, &MainWindow::HistoryButtonClick));
    numericKeys_->attach(controlPanel_->controlDelay());
    numericKeys_->attach(controlPanel_->ControlCycle());

    connect(addDialog_, &AddDialog::okClicked, this, guarded(prompts_, this, &MainWindow::okBTNClick));
    connect(addDialog_, &AddDialog::cancelRequested, &session_, &UnitSession::cancelAddQuery);
}

// ---- start-up and the list

void MainWindow::loadDeviceListAtStart()
{
    bool opened = false;
    runGuarded(prompts_, [&] { opened = list_.LoadDeviceList(); });
    if (!opened && !list_.isOpen()) {
        showListOpenFailure();
    } else if (!list_.damageNote().isEmpty()) {
        prompts_.information(list_.damageNote());
    }
    ListBox1_->showEntries(list_.entries());
}

void MainWindow::showListOpenFailure()
{
    // The system's two messages; the first also says which file and why.
    QString text = QString::fromLatin1(kRecordFileOpenFailedText);
    if (!list_.lastError().isEmpty())
        text += u'\n' + list_.lastError();
    prompts_.information(text);
    prompts_.error(QString::fromLatin1(kDeviceListOpenFailedText));
}

void MainWindow::ReloadDeviceList()
{
    const std::optional<EntryRef> keep = ListBox1_->selectedEntry();
    if (list_.isOpen())
        list_.ReloadDeviceList();
    ListBox1_->showEntries(list_.entries(), keep);
    updateRebootButton();
}

std::optional<EntryRef> MainWindow::selectedEntry() const
{
    return ListBox1_->selectedEntry();
}

void MainWindow::updateRebootButton()
{
    connectPanel_->rbButton()->setEnabled(session_.clickedNeedsReboot());
}

void MainWindow::fillConnectFields(int index)
{
    const SavedLogin login = session_.useEntry(index);
    connectPanel_->ipDisplay()->setText(session_.host());
    connectPanel_->controlUSER()->setText(login.loginName);
    connectPanel_->controlPASS()->setText(login.loginPassword);
    updateRebootButton();
}

void MainWindow::ClearConnectFields()
{
    session_.clearTarget();
    connectPanel_->ipDisplay()->clear();
    connectPanel_->controlUSER()->clear();
    connectPanel_->controlPASS()->clear();
    updateRebootButton();
}

void MainWindow::hidePanelContents()
{
    session_.hidePanel();
    controlPanel_->hideControls();
}

QString MainWindow::controlUser() const
{
    return connectPanel_->controlUSER()->text();
}

QString MainWindow::controlPassword() const
{
    return connectPanel_->controlPASS()->text();
}

// ---- modes

void MainWindow::showMode(Mode mode)
{
    mode_ = mode;
    switch (mode) {
    case Mode::Connect:
        views_->setCurrentWidget(connectPanel_);
        break;
    case Mode::Control:
        views_->setCurrentWidget(controlPanel_);
        break;
    case Mode::Setup:
        views_->setCurrentWidget(pagecontrol1_);
        break;
    }
    syncToolbar();
    // F5 asks the unit shown in Control mode, and discovers units in the other modes.
    const bool control = mode == Mode::Control;
    Discover1_->setShortcut(control ? QKeySequence() : QKeySequence(kRefreshKey));
    controlPanel_->queryButton()->setShortcut(control ? QKeySequence(kRefreshKey) : QKeySequence());
}

void MainWindow::syncToolbar()
{
    ConnectButton_->setChecked(mode_ == Mode::Connect);
    ControlButton_->setChecked(mode_ == Mode::Control);
    SetupButton_->setChecked(mode_ == Mode::Setup);
}

void MainWindow::ShowConnectMode()
{
    showMode(Mode::Connect);
}

void MainWindow::ShowControlMode()
{
    showMode(Mode::Control);
}

void MainWindow::ShowSetupMode()
{
    ensureSettingPages();
    SetupButton_->setEnabled(true);
    showMode(Mode::Setup);
}

void MainWindow::ConnectButtonClick()
{
    ShowConnectMode();
}

void MainWindow::SetupButtonClick()
{
    // The pages are shown as they are, not loaded again.
    showMode(Mode::Setup);
}

void MainWindow::ControlButtonClick()
{
    // The button shows the mode, which changes only when the query succeeds.
    syncToolbar();
    session_.query(Asker::ControlButton);
}

// ---- page helpers

void MainWindow::addSettingPage(QWidget* page, const QString& caption, QLabel* title)
{
    // The caption names the page for assistive tools too.
    page->setAccessibleName(caption);
    pagecontrol1_->addPage(page, caption);
    if (title) {
        pageTitles_.emplace_back(title);
        title->setText(QString::fromLatin1(ui::kFileTitlePrefix) + document_.shownFileName());
    }
}

void MainWindow::ShowFileTitle()
{
    const QString title = QString::fromLatin1(ui::kFileTitlePrefix) + document_.shownFileName();
    for (const QPointer<QLabel>& label : pageTitles_)
        if (label)
            label->setText(title);
}

namespace {

constexpr char16_t kMarkChar = u'*';
const QString kMark = QStringLiteral("* ");

QString withoutMark(const QString& caption)
{
    return caption.mid(caption.startsWith(kMark) ? 2 : 1);
}

// A caption with or without its mark; assistive tools hear "Device, edited" rather than the star.
void showCaption(PageControl& pages, int page, const QString& caption)
{
    pages.setTabText(page, caption);
    const bool marked = caption.startsWith(kMarkChar);
    pages.setTabAccessibleName(page,
                               marked ? QString::fromLatin1(ui::kEditedTabName).arg(withoutMark(caption)) : caption);
}

} // namespace

void MainWindow::MarkPageEdited(int page)
{
    if (page < 0 || page >= pagecontrol1_->count())
        return;
    const QString caption = pagecontrol1_->tabText(page);
    if (!caption.startsWith(kMarkChar))
        showCaption(*pagecontrol1_, page, kMark + caption);
    emit pageMarkChanged(page, true);
}

void MainWindow::UnmarkPageEdited(int page)
{
    if (page < 0 || page >= pagecontrol1_->count())
        return;
    const QString caption = pagecontrol1_->tabText(page);
    if (!caption.startsWith(kMarkChar))
        return;
    showCaption(*pagecontrol1_, page, withoutMark(caption));
    emit pageMarkChanged(page, false);
}

void MainWindow::ClearPageMarks()
{
    for (int page = 0; page < pagecontrol1_->count(); ++page) {
        const QString caption = pagecontrol1_->tabText(page);
        if (caption.startsWith(kMarkChar))
            showCaption(*pagecontrol1_, page, withoutMark(caption));
    }
}

void MainWindow::CheckPageMark(int page)
{
    if (document_.pageDiffers(page))
        MarkPageEdited(page);
    else
        UnmarkPageEdited(page);
}

// ---- list commands

void MainWindow::ListBox1Click(const EntryRef& ref)
{
    if (gate_.refuseIfBusy()) {
        // One exchange at a time: the click starts nothing, and the selection goes back to the unit in use.
        ListBox1_->selectEntry(session_.clickedEntry());
        return;
    }
    const int index = findEntry(list_, ref);
    if (index < 0) {
        ReloadDeviceList();
        return;
    }
    hidePanelContents();
    controlPanel_->untickOutlets();
    if (list_.at(index).newMark != 0) {
        clearNewMark(list_, index);
        ListBox1_->showEntryChanged(list_.at(index));
    }
    fillConnectFields(index);
    // The upload and download dialogs follow the click: the address, and the credentials when a user is named.
    uploadDialog_->setAddress(session_.host());
    downloadDialog_->setAddress(session_.host());
    if (!controlUser().isEmpty()) {
        downloadDialog_->userName()->setText(controlUser());
        downloadDialog_->userPassword()->setText(controlPassword());
    }
    if (!controlUser().isEmpty() && !controlPassword().isEmpty())
        session_.query(Asker::ListClick);
    else
        ShowConnectMode();
}

void MainWindow::AddZBXClick()
{
    addDialog_->show();
    addDialog_->raise();
    addDialog_->activateWindow();
}

void MainWindow::AddStrandix1Click()
{
    if (addDialog_->runModally(prompts_) != QDialog::Accepted)
        return;
    // A unit that answered is in the list already (added by its answer, or known): it is not added twice.
    if (!addDialog_->unitFound())
        session_.addAddressEntry(addDialog_->IPAddress()->Text(),
                                 {addDialog_->userName()->text(), addDialog_->password()->text()},
                                 addDialog_->CheckBox1()->isChecked());
    ReloadDeviceList();
    hidePanelContents();
}

void MainWindow::addAddressOnly()
{
    // Nothing to log in with: the address alone is listed, without asking the unit.
    if (const QString problem = addressEntryProblem(addDialog_->IPAddress()->Text()); !problem.isEmpty()) {
        prompts_.error(problem);
        addDialog_->IPAddress()->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (addDialog_->isRunModally()) {
        addDialog_->done(QDialog::Accepted); // AddStrandix1Click appends it
        return;
    }
    session_.addAddressEntry(addDialog_->IPAddress()->Text(), {}, false);
    ReloadDeviceList();
    hidePanelContents();
    addDialog_->hide();
}

void MainWindow::okBTNClick()
{
    if (gate_.refuseIfBusy())
        return;
    if (addsAddressOnly(addDialog_->userName()->text(), addDialog_->password()->text())) {
        addAddressOnly();
        return;
    }
    // The dialog's address becomes the session's target.
    const QString address = addDialog_->IPAddress()->Text();
    session_.useAddress(address);
    connectPanel_->ipDisplay()->setText(address);
    updateRebootButton();
    const SavedLogin login{addDialog_->userName()->text(), addDialog_->password()->text()};
    LiveOptions options;
    if (addDialog_->CheckBox1()->isChecked())
        options.saveLogin = login;
    addDialog_->setUnitFound(false);
    if (session_.queryForAdd(address, login, options))
        addDialog_->setQueryRunning(true);
}

void MainWindow::finishAddQuery(const LiveResult& result)
{
    const ControlOutcome outcome = result.control.outcome;
    if (outcome == ControlOutcome::Cancelled)
        return;
    if (outcome == ControlOutcome::InvalidInput) {
        // The dialog stays open on the field to correct.
        if (result.control.message == QString::fromLatin1(msg::kInvalidIpAddress))
            addDialog_->IPAddress()->setFocus(Qt::OtherFocusReason);
        else
            addDialog_->userName()->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (addDialog_->isRunModally()) {
        addDialog_->done(QDialog::Accepted);
        return;
    }
    if (!result.applied())
        return; // the dialog stays open for another try
    if (result.list.known) {
        // A listed unit: the panel shows it, and the Connect panel names it with the credentials that worked.
        connectPanel_->controlUSER()->setText(addDialog_->userName()->text());
        connectPanel_->controlPASS()->setText(addDialog_->password()->text());
        session_.takeFoundEntry(result.list.index);
        updateRebootButton();
    }
    addDialog_->hide();
}

void MainWindow::Edit1Click()
{
    const std::optional<EntryRef> ref = ListBox1_->selectedEntry();
    if (!ref)
        return;
    int index = findEntry(list_, *ref);
    if (index < 0)
        return;
    // The dialog shows the entry it edits (a right click selects an entry without filling the Connect panel).
    const TDeviceEntry& entry = list_.at(index);
    const std::optional<SavedLogin> session = session_.sessionLogin(*ref);
    showAddress(*editDialog_->IPAddress(), fieldText(entry.addressText));
    editDialog_->uName()->setText(session ? session->loginName : fieldText(entry.loginName));
    editDialog_->Password()->setText(session ? session->loginPassword : fieldText(entry.loginPassword));
    if (prompts_.runModal(*editDialog_) != QDialog::Accepted)
        return;
    index = findEntry(list_, *ref);
    if (index < 0)
        return;
    TDeviceEntry edited = list_.at(index);
    setFieldText(edited.loginName, editDialog_->uName()->text());
    setFieldText(edited.loginPassword, editDialog_->Password()->text());
    setFieldText(edited.addressText, editDialog_->IPAddress()->address());
    list_.writeAt(index, edited);
    session_.forgetLogin(*ref);
    ReloadDeviceList();
    ListBox1_->selectEntry(entryRefOf(list_.at(index)));
    fillConnectFields(index);
}

void MainWindow::Delete1Click()
{
    const std::optional<EntryRef> ref = ListBox1_->selectedEntry();
    if (!ref)
        return;
    const QModelIndex row = ListBox1_->rowOf(*ref);
    prompts_.beep();
    if (!prompts_.question(QString::fromLatin1(ui::kDeleteQuestion) + row.data(Qt::DisplayRole).toString()))
        return;
    const int index = findEntry(list_, *ref);
    if (index >= 0)
        list_.deleteAt(index);
    session_.forgetLogin(*ref);
    ReloadDeviceList();
    ListBox1_->selectEntry(std::nullopt);
    ShowConnectMode();
    ClearConnectFields();
}

void MainWindow::ClearList2Click()
{
    prompts_.beep();
    if (!prompts_.question(QString::fromLatin1(ui::kClearListQuestion)))
        return;
    session_.forgetLogins();
    ListBox1_->clear();
    switch (list_.clear()) {
    case ClearOutcome::NotDeleted:
        // The old file could not be deleted and was loaded again: show what it holds, then why.
        ListBox1_->showEntries(list_.entries());
        updateRebootButton();
        prompts_.error(list_.lastError());
        return;
    case ClearOutcome::NotOpened:
        showListOpenFailure();
        break;
    case ClearOutcome::Cleared:
        break;
    }
    ListBox1_->showEntries(list_.entries());
    hidePanelContents();
    updateRebootButton();
}

void MainWindow::Discover1Click()
{
    session_.discover();
}

void MainWindow::onDiscoveryFinished(const DiscoveryResult& result)
{
    if (closing_ || result.outcome == DiscoveryOutcome::Cancelled)
        return;
    // Entries merged before a failure are in the file: the view shows them either way.
    ReloadDeviceList();
    if (result.outcome == DiscoveryOutcome::Failed)
        prompts_.error(result.message);
}

// ---- the control exchanges

void MainWindow::loginBtnClick()
{
    if (gate_.refuseIfBusy())
        return;
    // The credentials go with the entry the Connect panel was filled from: written with "Save User Name and
    // Password", otherwise kept for this run only.
    session_.keepLogin(connectPanel_->controlSavePass()->isChecked());
    session_.query(Asker::Login);
}

void MainWindow::Button4Click()
{
    session_.query(Asker::ControlPanel);
}

void MainWindow::Button1Click()
{
    startPanelCommand(ControlOperation::On);
}

void MainWindow::Button2Click()
{
    startPanelCommand(ControlOperation::Off);
}

void MainWindow::Button3Click()
{
    startPanelCommand(ControlOperation::Cycle);
}

void MainWindow::Button8Click()
{
    startPanelCommand(ControlOperation::ResetEnergy);
}

void MainWindow::startPanelCommand(ControlOperation operation)
{
    if (gate_.refuseIfBusy())
        return;
    ControlCommand command{operation, {}};
    if (operation != ControlOperation::ResetEnergy) {
        QLineEdit* delay = controlPanel_->controlDelay();
        QLineEdit* cycle = controlPanel_->ControlCycle();
        for (const auto& [field, problem] :
             {std::pair{delay, delayFieldProblem(delay->text())}, std::pair{cycle, cycleFieldProblem(cycle->text())}}) {
            if (!problem.isEmpty()) {
                prompts_.error(problem);
                field->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        command.settings.outletMask = outletMask(controlPanel_->tickedOutlets());
        command.settings.delaySeconds = secondsFieldValue(delay->text()).value_or(0);
        command.settings.cycleSeconds = secondsFieldValue(cycle->text()).value_or(0);
    }
    session_.command(command);
}

void MainWindow::HistoryButtonClick()
{
    // Made at the first click; it polls while it is shown and keeps its history (the window's) when closed.
    if (!historyWindow_) {
        historyWindow_ = new HistoryWindow(
            prompts_, gate_, history_, [this] { return session_.target(); }, options_.controlTimings, fileFolder_,
            this);
        historyWindow_->setFont(font());
    }
    historyWindow_->show();
    historyWindow_->raise();
    historyWindow_->activateWindow();
}

void MainWindow::saveTrace()
{
    const QString path = prompts_.fileToWrite({QString::fromLatin1(ui::kSaveTraceTitle), fileFolder_,
                                               QString::fromLatin1(ui::kTraceFilter), QStringLiteral("txt")});
    if (path.isEmpty())
        return;
    // Owner only, written whole or not at all; credentials were masked as each exchange was recorded.
    trace_.save(path);
}

void MainWindow::ControlCycleKeyUp()
{
    if (controlPanel_->ControlCycle()->text() == QStringLiteral("0")) {
        prompts_.beep();
        prompts_.error(QString::fromLatin1(msg::kCycleValueRange));
    }
}

void MainWindow::onStatusApplied(const LiveResult& result, Asker asker)
{
    controlPanel_->showModel(session_.panel());
    ShowControlMode();
    if (asker == Asker::AddDialog && (result.list.known || result.list.added || result.list.named))
        addDialog_->setUnitFound(true);
}

void MainWindow::onEntryNamed()
{
    // An entry added by its address alone now has the unit's key and name: the row shows the name and stays the
    // one the Connect panel was filled from.
    ReloadDeviceList();
    ListBox1_->selectEntry(session_.clickedEntry());
}

void MainWindow::onUnitAdded(Asker asker)
{
    // A unit new to the list was added: the list shows it, and the Connect panel is emptied.
    if (asker == Asker::AddDialog && addDialog_->CheckBox1()->isChecked())
        addDialog_->CheckBox1()->setChecked(false);
    ReloadDeviceList();
    ListBox1_->selectEntry(std::nullopt);
    ShowConnectMode();
    ClearConnectFields();
    if (asker == Asker::AddDialog && !addDialog_->isRunModally())
        addDialog_->hide();
}

void MainWindow::onLiveFinished(const LiveResult& result, Asker asker)
{
    if (asker == Asker::AddDialog)
        addDialog_->setQueryRunning(false);
    controlPanel_->setExchangeButtonsEnabled(true);
    if (closing_ || result.control.outcome == ControlOutcome::Cancelled)
        return;
    if (!result.applied() && result.control.outcome != ControlOutcome::Busy) {
        showFailure(result.control);
        if (asker == Asker::ListClick)
            ShowConnectMode();
    }
    if (!result.list.error.isEmpty())
        prompts_.error(result.list.error);
    if (asker == Asker::AddDialog)
        finishAddQuery(result);
}

void MainWindow::showFailure(const ControlResult& control)
{
    // Input refused before sending is a plain error; a unit that refused, or could not be reached or heard,
    // beeps first.
    if (control.outcome != ControlOutcome::InvalidInput)
        prompts_.beep();
    prompts_.error(control.message);
}

// ---- window events

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Unsaved changes are asked about first; Cancel (or a save that did not happen) keeps the window open.
    if (bool mayClose = false; !runGuarded(prompts_, [&] { mayClose = mayReplaceConfiguration(); }) || !mayClose) {
        event->ignore();
        return;
    }
    saveWindowGeometry();
    // A run under way is given up: each engine's finished comes before its cancel() returns, so nothing of it is
    // left to arrive after the window has gone.
    closing_ = true;
    session_.shutDown();
    downloadDialog_->cancel();
    uploadDialog_->cancel();
    uploadDialog_->hide();
    addDialog_->hide();
    about_->hide();
    if (historyWindow_)
        historyWindow_->close();
    QMainWindow::closeEvent(event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (centred_)
        return;
    centred_ = true;
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

QString defaultWindowSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u'/' +
           QString::fromLatin1(kSettingsFileName);
}

bool MainWindow::restoreWindowGeometry()
{
    if (options_.settingsFile.isEmpty())
        return false;
    const QSettings settings(options_.settingsFile, QSettings::IniFormat);
    const QByteArray saved = settings.value(QString::fromLatin1(kGeometryKey)).toByteArray();
    // restoreGeometry keeps the title bar on a screen of this run when the remembered screen is gone.
    return !saved.isEmpty() && restoreGeometry(saved);
}

void MainWindow::saveWindowGeometry() const
{
    if (options_.settingsFile.isEmpty())
        return;
    QSettings settings(options_.settingsFile, QSettings::IniFormat);
    settings.setValue(QString::fromLatin1(kGeometryKey), saveGeometry());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // FormMouseActivate: while an exchange runs, a click that would activate the window is refused by the gate (and
    // beeps) and discarded.
    if (event->type() == QEvent::MouseButtonPress && gate_.isBusy() && !isActiveWindow()) {
        if (const auto* widget = qobject_cast<const QWidget*>(watched);
            widget && widget->window() == this && gate_.refuseIfBusy())
            return true;
    }
    if (event->type() == QEvent::KeyRelease && watched == controlPanel_->ControlCycle())
        runGuarded(prompts_, [this] { ControlCycleKeyUp(); });
    return QMainWindow::eventFilter(watched, event);
}

} // namespace relvo
