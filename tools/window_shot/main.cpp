// relvo-window-shot FOLDER: renders the main window, as the program builds it, into FOLDER: connect-mode.png and
// control-mode.png (a click on the unit's row queries it), history-window.png (the meter history after half a
// minute of polls, once a second, while outlets are switched), download-dialog.png (a download under way) and
// setup-mode.png (the pages after it, two of them edited), upload-dialog.png (an upload whose Email section got no
// answer) and convert-dialog.png (a version 1.30 file opened); then the Device, Outlets, Users and Groups pages
// (page-device.png, page-outlets.png, page-users.png, page-groups.png) and the Select Outlets and Select Groups
// dialogs (outlets-dialog.png, select-groups-dialog.png), and the nine service, Time, Timed Events and AutoPing pages
// (page-ip-address.png ... page-autoping.png). A simulated unit runs in-process on a loopback
// address and port of its own. Runs on any Qt platform; scripts/screenshot uses the offscreen one.
//
// relvo-window-shot --dark FOLDER renders the same with the Fusion style and a dark palette, as a desktop with a
// dark theme shows the window (to look at, not for the README).
#include "gui/dialogs/download_dialog.h"
#include "gui/dialogs/upload_dialog.h"
#include "gui/history_window.h"
#include "gui/main_window.h"
#include "gui/pages/settings_page.h"
#include "gui/widgets/page_control.h"
#include "workflow/time_page_rules.h"
#include "gui/prompts.h"
#include "protocol/section_transfer.h"
#include "model/factory_defaults.h"
#include "model/text_field.h"
#include "sim/simulated_unit.h"
#include "storage/config_file.h"
#include "storage/device_list.h"
#include "storage/field_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QDir>
#include <QElapsedTimer>
#include "gui/device_list_view.h"
#include <QMouseEvent>
#include <QPalette>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

namespace {

// Out of the way of the tests' addresses and of a real unit's port.
constexpr char kShotAddress[] = "127.0.12.240";
constexpr std::uint16_t kShotPort = 23131;
constexpr int kWaitMs = 10000;

// No boxes: whatever the window would show is printed and counts as a failure, unless it is the message a step
// expects. Modal dialogs and the file chooser are answered by the step under way.
class PrintingPrompts : public relvo::Prompts {
public:
    bool failed = false;
    QStringList expected;               // messages the step under way is meant to bring
    std::function<int(QDialog&)> modal; // the step's handling of the next modal dialog
    std::function<void()> onMessage;    // runs when an expected message shows (the dialog is still up)
    QString nextFile;
    void beep() override {}
    QString openFileName(const relvo::FileChoice&) override { return std::exchange(nextFile, QString()); }
    QString saveFileName(const relvo::FileChoice&) override { return {}; }
    int runModal(QDialog& dialog) override { return modal ? std::exchange(modal, nullptr)(dialog) : 0; }

protected:
    void showError(const QString&, const QString& text) override { report(text); }
    void showInformation(const QString&, const QString& text) override { report(text); }
    bool askQuestion(const QString&, const QString& text) override { return report(text), false; }
    bool askWarningQuestion(const QString&, const QString& text) override { return report(text), false; }
    relvo::SaveChoice askSaveChanges(const QString&, const QString& text) override
    {
        return report(text), relvo::SaveChoice::Discard;
    }
    void showBusyCursor(bool) override {}

private:
    void report(const QString& text)
    {
        if (expected.removeOne(text)) {
            if (onMessage)
                onMessage();
            return;
        }
        std::fprintf(stderr, "relvo-window-shot: the window said: %s\n", qPrintable(text));
        failed = true;
    }
};

bool waitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > kWaitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

void click(QWidget* widget, QPoint at)
{
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

// Clicks a button of the window by its objectName.
bool clickButton(QWidget& window, const char* name)
{
    auto* button = window.findChild<QAbstractButton*>(QString::fromLatin1(name));
    if (!button)
        return false;
    button->click();
    return true;
}

bool save(QWidget& window, const QString& path)
{
    // Layouts settle in the event loop (a row hidden for this unit gives up its room).
    QCoreApplication::processEvents();
    if (window.grab().save(path))
        return true;
    std::fprintf(stderr, "relvo-window-shot: cannot write %s\n", qPrintable(path));
    return false;
}

// The nine pages of the network services, Time, Timed Events and AutoPing, each as the window shows it, into
// page-<caption>.png: the SNMP page with manager 1 chosen, the Timed Events page with the unit's event shown, the
// AutoPing page with rule 1. Choosing them stores nothing. Ends on the Device page.
bool shootServicePages(relvo::MainWindow& window, const QDir& out)
{
    relvo::PageControl* pages = window.settingPages();
    const struct {
        int page;
        const char* selector; // chosen at position 0 before the shot; nullptr: none
    } shots[] = {
        {relvo::kIpAddressPage, nullptr},
        {relvo::kWebServerPage, nullptr},
        {relvo::kTelnetServerPage, nullptr},
        {relvo::kSnmpAgentPage, "selectManager"},
        {relvo::kEmailPage, nullptr},
        {relvo::kTimePage, nullptr},
        {relvo::kSyslogPage, nullptr},
        {relvo::kTimedEventsPage, "timedEventSelect"},
        {relvo::kAutoPingPage, "autopingSelect"},
    };
    bool ok = true;
    for (const auto& shot : shots) {
        pages->requestPage(shot.page);
        if (shot.selector) {
            auto* selector = window.findChild<QComboBox*>(QString::fromLatin1(shot.selector));
            ok = selector != nullptr && ok;
            if (selector)
                selector->setCurrentIndex(0);
        }
        QString name = QString::fromLatin1(relvo::kPageInfo[static_cast<std::size_t>(shot.page)].caption).toLower();
        name.replace(u' ', u'-');
        ok = save(window, out.filePath(QStringLiteral("page-%1.png").arg(name))) && ok;
    }
    pages->requestPage(relvo::kDevicePage);
    return ok;
}

// The Device, Outlets, Users and Groups pages of the window in Setup mode (as for a unit with a modem), and the two
// selection dialogs as the Users page opens them (the user shown may switch outlets 1, 2 and 4 and the groups of slots
// 0 and 2).
bool shootFirstPages(relvo::MainWindow& window, PrintingPrompts& prompts, const QDir& out)
{
    relvo::TConfigRecord& working = window.document().working();
    // As on a unit with a modem, so the country code and the PIN show too.
    working.version.hasModem = 1;
    const char* groups[] = {"Web servers", "Lights", "Lab bench"};
    for (int g = 0; g < 3; ++g)
        relvo::setText(working.groups[g].name, groups[g]);
    working.version.groupCount = 3;
    working.users[0].outletMask = 0x0B;
    working.users[0].groupMask = 0x05;
    const auto showPage = [&](int page) {
        window.settingPages()->setCurrentIndex(page);
        window.LoadActivePage();
        return window.settingPage(page);
    };
    const char* files[] = {"page-device.png", "page-outlets.png", "page-users.png", "page-groups.png"};
    bool ok = true;
    for (int page = relvo::kDevicePage; page <= relvo::kGroupsPage; ++page) {
        relvo::SettingsPage* shown = showPage(page);
        ok = ok && shown;
        if (!ok)
            break;
        const char* selector = page == relvo::kUsersPage    ? "userSelect"
                               : page == relvo::kGroupsPage ? "groupSelect"
                                                            : nullptr;
        if (selector) {
            if (auto* list = shown->findChild<QComboBox*>(QString::fromLatin1(selector)))
                list->setCurrentIndex(0);
        }
        // The layout settles in the event loop (a row hidden for this unit gives up its room).
        QCoreApplication::processEvents();
        ok = save(window, out.filePath(QString::fromLatin1(files[page]))) && ok;
    }
    showPage(relvo::kUsersPage)->findChild<QComboBox*>(QStringLiteral("userSelect"))->setCurrentIndex(0);
    const auto shootDialog = [&](const char* button, const char* file) {
        prompts.modal = [&, file](QDialog& dialog) {
            dialog.show();
            waitUntil([&] { return dialog.isVisible(); });
            ok = save(dialog, out.filePath(QString::fromLatin1(file))) && ok;
            dialog.hide();
            return static_cast<int>(QDialog::Rejected);
        };
        ok = clickButton(window, button) && ok;
    };
    shootDialog("Button5", "outlets-dialog.png");
    shootDialog("selectGroupBTN", "select-groups-dialog.png");
    return ok;
}

// A dark palette as dark desktop themes give Qt programs: light text on dark grey, a blue highlight.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230), disabled(127, 127, 127);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(42, 130, 218));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Light, QColor(80, 80, 80));
    p.setColor(QPalette::Midlight, QColor(66, 66, 66));
    p.setColor(QPalette::Mid, QColor(44, 44, 44));
    p.setColor(QPalette::Dark, QColor(25, 25, 25));
    p.setColor(QPalette::Shadow, QColor(20, 20, 20));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool dark = argc == 3 && std::strcmp(argv[1], "--dark") == 0;
    if (argc != 2 && !dark) {
        std::fputs("usage: relvo-window-shot [--dark] FOLDER\n", stderr);
        return 2;
    }
    if (dark) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(darkPalette());
    }
    const QDir out(QString::fromLocal8Bit(argv[argc - 1]));
    QTemporaryDir scratch;

    relvo::SimUnitOptions unitOptions;
    unitOptions.address = QString::fromLatin1(kShotAddress);
    unitOptions.port = kShotPort;
    unitOptions.model = 6; // two inlets: both meters show
    unitOptions.name = QStringLiteral("Lab rack");
    unitOptions.control.presentMask = 0xEF; // outlet 5 is not fitted
    unitOptions.control.onMask = 0x0B;
    relvo::SimulatedUnit unit(unitOptions);
    const char* names[] = {"Router", "Switch", "NAS", "Camera", "", "Test bench", "Printer", "Spare"};
    for (int i = 0; i < relvo::kOutletCount; ++i)
        relvo::setText(unit.configuration().outlets[i].name, names[i]);
    // A group, an event and an AutoPing target for the pages' lists.
    relvo::setText(unit.configuration().groups[0].name, "Network");
    unit.configuration().version.groupCount = 1;
    relvo::TTimedEvent& event = unit.configuration().events[0];
    relvo::setText(event.name, "Night backup");
    event.day = 15;
    event.month = 7;
    event.year = relvo::eventYearByte(2027);
    event.hour = 23;
    event.minute = 30;
    event.repeat = 1;
    event.action = 1;
    event.applyTo = 8;
    unit.configuration().autoPing[0].applyTo = 0;
    if (!unit.start()) {
        std::fprintf(stderr, "relvo-window-shot: %s\n", qPrintable(unit.errorText()));
        return 1;
    }

    const QString listPath = scratch.filePath(QString::fromLatin1(relvo::kDeviceListFileName));
    {
        relvo::DeviceListStore list(listPath);
        list.LoadDeviceList();
        const struct {
            const char* name;
            const char* address;
            std::uint8_t key;
            std::uint8_t newMark, rebootMark;
        } others[] = {{"Closet", "192.168.0.21", 2, 1, 0}, {"Server room", "192.168.0.22", 3, 0, 1}};
        for (const auto& o : others) {
            relvo::TDeviceEntry e = relvo::zeroEntry();
            relvo::setUnitKey(e, {0x1a, 0xb0, 0, 0, 0, o.key});
            relvo::setText(e.unitName, o.name);
            relvo::setText(e.addressText, o.address);
            e.newMark = o.newMark;
            e.rebootMark = o.rebootMark;
            list.append(e);
        }
        relvo::TDeviceEntry e = relvo::zeroEntry();
        relvo::setUnitKey(e, unitOptions.key);
        relvo::setText(e.unitName, "Lab rack");
        relvo::setText(e.addressText, kShotAddress);
        relvo::setText(e.loginName, relvo::kFactoryAdminName);
        relvo::setText(e.loginPassword, relvo::kFactoryPassword);
        list.append(e);
    }

    PrintingPrompts prompts;
    relvo::setApplicationPrompts(&prompts);
    relvo::WindowOptions options;
    options.unitPort = kShotPort;
    relvo::MainWindow window(prompts, listPath, options);
    window.show();
    bool ok = waitUntil([&] { return window.isVisible(); }) && save(window, out.filePath("connect-mode.png"));

    auto* list = window.findChild<relvo::DeviceListView*>(QStringLiteral("ListBox1"));
    const QModelIndexList rows = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole,
                                                      QStringLiteral("Lab rack"), 1, Qt::MatchExactly);
    ok = ok && !rows.isEmpty();
    if (ok) {
        click(list->viewport(), list->visualRect(rows.front()).center());
        ok = waitUntil([&] { return window.mode() == relvo::MainWindow::Mode::Control && !window.gate().isBusy(); });
    }
    ok = ok && !prompts.failed && save(window, out.filePath("control-mode.png"));

    // The meter history: polls once a second while outlets go on and off, then the window as it stands.
    ok = ok && clickButton(window, "HistoryButton") && window.historyWindow();
    if (ok) {
        relvo::HistoryWindow* history = window.historyWindow();
        history->pollInterval()->setValue(1);
        const struct {
            std::size_t atSample;
            int selector; // 2 On, 3 Off
            std::uint8_t mask;
        } switches[] = {{4, 2, 0x04}, {9, 2, 0x60}, {14, 3, 0x01}, {19, 2, 0x80}, {24, 3, 0x20}};
        for (const auto& s : switches) {
            ok = ok && waitUntil([&] { return window.meterHistory().size() >= s.atSample; });
            unit.control().command(s.selector, s.mask, 0, 0);
        }
        ok = ok && waitUntil([&] { return window.meterHistory().size() >= 30 && !window.gate().isBusy(); });
        history->poller().stop();
        ok = ok && save(*history, out.filePath("history-window.png"));
        history->close();
    }

    // A download, caught under way; then the pages with two of them edited.
    unit.faults().replyDelayMs = 40;
    prompts.modal = [&](QDialog& d) {
        auto& dialog = dynamic_cast<relvo::DownloadDialog&>(d);
        dialog.show();
        dialog.Button1()->click();
        bool shot = waitUntil([&] { return dialog.theGauge()->value() > relvo::kDownloadGaugeMaximum / 3; }) &&
                    save(dialog, out.filePath("download-dialog.png"));
        shot = waitUntil([&] { return !dialog.isRunning(); }) && shot;
        return shot ? dialog.result() : 0;
    };
    ok = ok && clickButton(window, "downloadBtn") && window.mode() == relvo::MainWindow::Mode::Setup;
    unit.faults().replyDelayMs = 0;
    if (ok) {
        relvo::TConfigRecord& working = window.document().working();
        relvo::setText(working.device.deviceName, "Lab rack 2");
        working.syslog.syslogEnable = 1;
        window.CheckPageMark(relvo::kDevicePage);
        window.CheckPageMark(relvo::kSyslogPage);
        window.LoadActivePage();
        ok = save(window, out.filePath("setup-mode.png"));
        ok = shootServicePages(window, out) && ok;
    }

    // An upload of four sections (two of them marked), the unit silent for Email: the dialog as "Upload Complete"
    // shows.
    unit.faults().mute = relvo::SelectorFilter::only(relvo::kEmailSection);
    prompts.expected = {QStringLiteral("No Response from Strandix ") + kShotAddress, QStringLiteral("Upload Complete")};
    relvo::UploadDialog* upload = window.uploadDialog();
    prompts.onMessage = [&] {
        if (prompts.expected.isEmpty())
            ok = save(*upload, out.filePath("upload-dialog.png")) && ok;
    };
    ok = ok && clickButton(window, "uploadBtn");
    if (ok) {
        upload->sectionBox(9)->setChecked(true);
        upload->sectionBox(10)->setChecked(true);
        upload->OkBTN()->click();
        ok = waitUntil([&] { return !upload->isRunning() && !window.gate().isBusy(); }) && prompts.expected.isEmpty();
    }
    prompts.onMessage = nullptr;

    // A version 1.30 file opened: the incompatible-file dialog, cancelled.
    relvo::TConfigRecord old = relvo::newConfiguration(0, relvo::localClockNow());
    relvo::setText(old.fileVersion, relvo::kVersion130);
    const QString oldFile = scratch.filePath(QStringLiteral("Lab rack 2009.zbxcfg"));
    {
        QFile f(oldFile);
        ok = ok && f.open(QIODevice::WriteOnly) && f.write(relvo::encodeConfigFile(old)) > 0;
    }
    prompts.nextFile = oldFile;
    prompts.modal = [&](QDialog& dialog) {
        dialog.show();
        waitUntil([&] { return dialog.isVisible(); });
        ok = save(dialog, out.filePath("convert-dialog.png")) && ok;
        return static_cast<int>(QDialog::Rejected);
    };
    if (ok) {
        auto* file = window.findChild<QAction*>(QStringLiteral("Open1"));
        ok = file != nullptr;
        if (ok)
            file->trigger();
    }
    ok = ok && shootFirstPages(window, prompts, out);
    ok = ok && !prompts.failed;
    relvo::setApplicationPrompts(nullptr);
    if (!ok)
        std::fputs("relvo-window-shot: the window did not show the unit\n", stderr);
    return ok ? 0 : 1;
}
