// relvo-window-shot FOLDER: renders the main window, as the program builds it, into FOLDER/connect-mode.png and
// FOLDER/control-mode.png. A simulated unit runs in-process on a loopback address and port of its own; the window
// lists it with saved credentials, a click on its row queries it, and the window is grabbed once the reply shows.
// Runs on any Qt platform; scripts/screenshot uses the offscreen one.
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "model/factory_defaults.h"
#include "model/text_field.h"
#include "sim/simulated_unit.h"
#include "storage/device_list.h"
#include "storage/field_text.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include "gui/device_list_view.h"
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Out of the way of the tests' addresses and of a real unit's port.
constexpr char kShotAddress[] = "127.0.12.240";
constexpr std::uint16_t kShotPort = 23131;
constexpr int kWaitMs = 10000;

// No boxes: whatever the window would show is printed, and counts as a failure.
class PrintingPrompts : public relvo::Prompts {
public:
    bool failed = false;
    void beep() override {}
    QString openFileName(const relvo::FileChoice&) override { return {}; }
    QString saveFileName(const relvo::FileChoice&) override { return {}; }
    int runModal(QDialog&) override { return 0; }

protected:
    void showError(const QString&, const QString& text) override { report(text); }
    void showInformation(const QString&, const QString& text) override { report(text); }
    bool askQuestion(const QString&, const QString& text) override { return report(text), false; }
    bool askWarningQuestion(const QString&, const QString& text) override { return report(text), false; }
    void showBusyCursor(bool) override {}

private:
    void report(const QString& text)
    {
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

bool save(QWidget& window, const QString& path)
{
    if (window.grab().save(path))
        return true;
    std::fprintf(stderr, "relvo-window-shot: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: relvo-window-shot FOLDER\n", stderr);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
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
    relvo::setApplicationPrompts(nullptr);
    if (!ok)
        std::fputs("relvo-window-shot: the window did not show the unit\n", stderr);
    return ok ? 0 : 1;
}
