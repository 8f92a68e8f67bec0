#pragma once
// Tests of the main window: a device list in a scratch folder, simulated units in-process on 127.0.12.x (TCP port
// 13131, discovery on 127.255.255.255 port 19195), the window shown on the offscreen platform with recorded
// prompts, and helpers that act as a user does (click a row, type, press a button) and wait, bounded, for what
// follows.

#include "gui/device_list_view.h"
#include "gui/dialogs/add_dialog.h"
#include "gui/main_window.h"
#include "gui/widgets/edit_ip_addr.h"
#include "gui/support/recording_prompts.h"
#include "model/factory_defaults.h"
#include "model/text_field.h"
#include "sim/simulated_unit.h"
#include "storage/device_list.h"
#include "storage/field_text.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace relvo::test {

// The window tests' loopback range and discovery port; no other test program uses them.
inline constexpr char kWindowTestRange[] = "127.0.12.";
inline constexpr std::uint16_t kWindowDiscoveryPort = 19195;
inline constexpr char kLoopbackBroadcast[] = "127.255.255.255";
// Nothing listens here: connections are refused at once.
inline constexpr char kNobodyAddress[] = "127.0.12.250";
// 127.0.12.(200 + n), n below 30: addresses of list entries at which no unit listens. Whatever the window might
// send there stays on this machine and is refused at once.
inline QString unansweredAddress(int n)
{
    return QStringLiteral("127.0.12.%1").arg(200 + n);
}
// The bound of every wait in these tests; conditions normally hold within a fraction of it.
inline constexpr int kWaitMs = 15000;

// 127.0.12.n
inline QString windowTestAddress(int n)
{
    return QString::fromLatin1(kWindowTestRange) + QString::number(n);
}

// The key a test unit n carries, and the same as bytes.
inline UnitKey testKey(int n)
{
    return {0x1a, 0xb0, 0x10, 0x00, 0x00, static_cast<std::uint8_t>(n)};
}

// A list entry as a test writes it before the window starts.
struct EntrySpec {
    EntrySpec(QString name_, QString address_, int keyNumber_ = 0, QString user_ = {}, QString password_ = {},
              bool newMark_ = false, bool rebootMark_ = false)
        : name(std::move(name_)), address(std::move(address_)), keyNumber(keyNumber_), user(std::move(user_)),
          password(std::move(password_)), newMark(newMark_), rebootMark(rebootMark_)
    {}
    QString name;
    QString address;
    int keyNumber; // 0: no key (added by address)
    QString user;
    QString password;
    bool newMark;
    bool rebootMark;
};

inline TDeviceEntry makeEntry(const EntrySpec& spec)
{
    TDeviceEntry e = zeroEntry();
    if (spec.keyNumber != 0)
        setUnitKey(e, testKey(spec.keyNumber));
    setFieldText(e.unitName, spec.name);
    setFieldText(e.addressText, spec.address);
    setFieldText(e.loginName, spec.user);
    setFieldText(e.loginPassword, spec.password);
    e.newMark = spec.newMark ? 1 : 0;
    e.rebootMark = spec.rebootMark ? 1 : 0;
    return e;
}

inline EntrySpec withAdmin(EntrySpec spec)
{
    spec.user = QString::fromLatin1(kFactoryAdminName);
    spec.password = QString::fromLatin1(kFactoryPassword);
    return spec;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    void TearDown() override
    {
        window.reset();
        units.clear();
    }

    QString listPath() const { return dir.filePath(listName); }

    // Writes entries to the list file, as an earlier run left them.
    void writeList(const std::vector<EntrySpec>& entries)
    {
        DeviceListStore store(listPath());
        ASSERT_TRUE(store.LoadDeviceList());
        for (const EntrySpec& e : entries)
            store.append(makeEntry(e));
    }

    // The list file as it stands (read by a store of its own).
    TzBXArray fileEntries() const
    {
        DeviceListStore store(listPath());
        EXPECT_TRUE(store.LoadDeviceList());
        return store.entries();
    }

    // Starts a simulated unit at 127.0.12.n with key testKey(n).
    SimulatedUnit& startUnit(int n, SimUnitOptions options = {})
    {
        return startUnitAt(windowTestAddress(n), n, std::move(options));
    }
    // Starts a simulated unit at address with key testKey(keyNumber).
    SimulatedUnit& startUnitAt(const QString& address, int keyNumber, SimUnitOptions options = {})
    {
        options.address = address;
        options.key = testKey(keyNumber);
        units.push_back(std::make_unique<SimulatedUnit>(options));
        EXPECT_TRUE(units.back()->start()) << units.back()->errorText().toStdString();
        return *units.back();
    }

    static SimUnitOptions named(const QString& name)
    {
        SimUnitOptions options;
        options.name = name;
        return options;
    }

    // Waits that a test is not about are shortened.
    static WindowOptions quickOptions()
    {
        WindowOptions o;
        o.discoveryTarget = QString::fromLatin1(kLoopbackBroadcast);
        o.discoveryPort = kWindowDiscoveryPort;
        o.discoveryQuietMs = 300;
        o.controlTimings.link.connectMs = 2000;
        o.controlTimings.replyMs = 600;
        o.controlTimings.quietMs = 100;
        return o;
    }

    // Creates the window on the list file and shows it.
    MainWindow& openWindow(const WindowOptions& options = quickOptions())
    {
        window = std::make_unique<MainWindow>(prompts, listPath(), options);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    void activate()
    {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    template <typename T = QWidget> T* widget(const char* name) const
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* field(const char* name) const { return widget<QLineEdit>(name); }
    QAbstractButton* button(const char* name) const { return widget<QAbstractButton>(name); }
    DeviceListView* list() const { return widget<DeviceListView>("ListBox1"); }
    AddDialog* addDialog() const { return widget<AddDialog>("AddDialog"); }
    QTimer* refreshTimer() const { return window->findChild<QTimer*>(QStringLiteral("AutoRefreshTimer")); }
    QAction* action(const char* name) const
    {
        auto* found = window->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The one row showing text.
    QModelIndex row(const QString& text) const
    {
        const QModelIndexList found =
            list()->model()->match(list()->model()->index(0, 0), Qt::DisplayRole, text, -1, Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1) << text.toStdString();
        return found.isEmpty() ? QModelIndex() : found.front();
    }

    bool isSelected(const QModelIndex& at) const { return list()->selectionModel()->isSelected(at); }

    // A left click on the row, as a user makes it.
    void clickRow(const QString& text)
    {
        const QModelIndex at = row(text);
        ASSERT_TRUE(at.isValid());
        list()->scrollTo(at);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualRect(at).center());
    }

    // A right click on the row (or below the rows for an empty text): the pop-up it opens.
    QMenu* rightClick(const QString& text = {})
    {
        QPoint where(4, list()->viewport()->height() - 4);
        if (!text.isEmpty())
            where = list()->visualRect(row(text)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, where, list()->viewport()->mapToGlobal(where));
        QApplication::sendEvent(list()->viewport(), &event);
        for (const char* name : {"itemPopup", "noItemPopup"})
            if (auto* menu = window->findChild<QMenu*>(QString::fromLatin1(name)); menu && menu->isVisible())
                return menu;
        return nullptr;
    }

    static void type(QLineEdit* into, const QString& text)
    {
        into->setFocus();
        into->selectAll();
        QTest::keyClick(into, Qt::Key_Backspace);
        QTest::keyClicks(into, text);
    }

    static bool waitFor(const std::function<bool()>& condition, int ms = kWaitMs)
    {
        return QTest::qWaitFor(condition, ms);
    }

    // Waits until no exchange with a unit runs.
    bool waitIdle()
    {
        return waitFor([this] { return !window->gate().isBusy(); });
    }

    // The C requests a unit received, in order.
    static std::vector<SimLogEntry> controlRequests(const SimulatedUnit& unit) { return unit.logOf('C'); }

    QStringList errors() const { return prompts.texts(PromptKind::Error); }

    QTemporaryDir dir;
    QString listName = QStringLiteral("zBXList.zbxData");
    RecordingPrompts prompts;
    std::vector<std::unique_ptr<SimulatedUnit>> units;
    std::unique_ptr<MainWindow> window;
};

} // namespace relvo::test
