// The main window on a desktop: it grows (the list takes the extra height, the views keep their place and size),
// remembers its size, position and maximised state in a settings file of its own, starts on a screen that exists,
// shows a hint in place of an empty list, and answers the usual keys.
#include "gui/dialogs/upload_dialog.h"
#include "gui/history_window.h"
#include "gui/pages/settings_page.h"
#include "gui/support/window_fixture.h"
#include "gui/widgets/page_control.h"
#include "gui/window_style.h"

#include <QAbstractAxis>
#include <QAccessible>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLineSeries>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>

namespace relvo::test {
namespace {

// A dark theme's palette: light text on dark grey, a blue highlight with dark text on it.
QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(53, 53, 53));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(35, 35, 35));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(53, 53, 53));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::Mid, QColor(44, 44, 44));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    return p;
}

// The application's palette for one test, put back afterwards.
class ScopedPalette {
public:
    explicit ScopedPalette(const QPalette& palette) : saved_(QApplication::palette())
    {
        QApplication::setPalette(palette);
    }
    ~ScopedPalette() { QApplication::setPalette(saved_); }
    ScopedPalette(const ScopedPalette&) = delete;
    ScopedPalette& operator=(const ScopedPalette&) = delete;

private:
    QPalette saved_;
};

TEST(ReadableColours, AMeaningfulColourIsKeptWhereItReadsAndLightenedOrDarkenedWhereItDoesNot)
{
    const QColor green(0, 128, 0), red(255, 0, 0), lightGrey(239, 239, 239), darkGrey(53, 53, 53);
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(contrastRatio(green, green), 1.0, 0.01);
    const struct {
        QColor colour, ground;
        bool kept;
    } cases[] = {
        {green, lightGrey, true}, // the dialog's own colours on a light theme stay as they always were
        {red, lightGrey, true},
        {red, darkGrey, true},
        {green, darkGrey, false}, // dark green on dark grey is lightened
        {QColor(0, 0, 128), QColor(20, 20, 20), false},
        {QColor(255, 255, 160), QColor(250, 250, 250), false}, // pale yellow on white is darkened
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour.name().toStdString() + " on " + c.ground.name().toStdString());
        const QColor shown = readableOn(c.colour, c.ground);
        EXPECT_GE(contrastRatio(shown, c.ground), kMeaningfulTextContrast);
        EXPECT_EQ(shown == c.colour, c.kept);
        if (!c.kept && c.colour.hslSaturation() > 0) {
            EXPECT_NEAR(shown.hslHue(), c.colour.hslHue(), 2) << "the same hue";
        }
    }
}

TEST(RowColours, EveryRowReadsOnALightAndADarkTheme)
{
    const QPalette light;
    const QPalette dark = darkPalette();
    for (const QPalette& palette : {light, dark}) {
        for (const int state : {0, 1, 2, 3, 4, 5, 6, 7}) {
            const bool selected = state & 1, newMark = state & 2, rebootMark = state & 4;
            SCOPED_TRACE(testing::Message() << (isDarkPalette(palette) ? "dark" : "light") << " selected " << selected
                                            << " new " << newMark << " reboot " << rebootMark);
            const RowColours colours = rowColours(selected, newMark, rebootMark, palette);
            if (selected && !rebootMark) {
                // The theme's own highlight, with the text colour the theme pairs with it.
                EXPECT_EQ(colours.text, palette.color(QPalette::HighlightedText));
                continue;
            }
            EXPECT_GE(contrastRatio(colours.text, colours.background), 4.5);
        }
    }
}

class DesktopWindowTest : public WindowTest {
protected:
    QString settingsPath() const { return dir.filePath(QStringLiteral("config/relvo-setup.conf")); }

    WindowOptions rememberingOptions() const
    {
        WindowOptions o = quickOptions();
        o.settingsFile = settingsPath();
        return o;
    }

    // Closes the window as the user does (its close box), which is when it writes its settings.
    void closeWindow()
    {
        window->close();
        window.reset();
    }

    QLabel* hint() const { return widget<QLabel>("EmptyListHint"); }

    QSize smallest() const { return {kClientWidth, window->menuBar()->sizeHint().height() + kClientHeight}; }
};

TEST_F(DesktopWindowTest, TheWindowStartsAtItsSmallestSizeAndTheListTakesTheExtraHeight)
{
    writeList({{QStringLiteral("Rack"), QStringLiteral("127.0.12.250"), 1}});
    openWindow();
    EXPECT_EQ(window->minimumSize(), smallest());
    EXPECT_EQ(window->size(), smallest());
    EXPECT_GT(window->maximumWidth(), 4000);
    EXPECT_GT(window->maximumHeight(), 4000);
    EXPECT_EQ(window->centralWidget()->width(), kClientWidth);
    EXPECT_EQ(window->centralWidget()->height() + window->statusBar()->height(), kClientHeight);

    QWidget* views = widget("viewsColumn");
    QWidget* listColumn = widget("listColumn");
    window->ShowSetupMode();
    const QRect viewsBefore = views->geometry();
    const QRect pagesBefore = widget("pagecontrol1")->geometry();
    ASSERT_GT(pagesBefore.width(), 400);
    const QSize listBefore = list()->size();
    const int addTopBefore = button("AddZBX")->mapTo(window.get(), QPoint()).y();

    window->resize(window->width() + 300, window->height() + 200);
    ASSERT_TRUE(waitFor([&] { return list()->height() == listBefore.height() + 200; }))
        << list()->height() << " after " << listBefore.height();
    EXPECT_EQ(list()->width(), listBefore.width());
    EXPECT_EQ(listColumn->x(), window->centralWidget()->layout()->contentsMargins().left());
    // The buttons under the list move down with it.
    EXPECT_EQ(button("AddZBX")->mapTo(window.get(), QPoint()).y(), addTopBefore + 200);
    // The views stay where they were, as large as they were.
    EXPECT_EQ(views->geometry(), viewsBefore);
    EXPECT_EQ(widget("pagecontrol1")->geometry(), pagesBefore);
    window->ShowConnectMode();
    EXPECT_EQ(widget("ConnectPanel")->geometry(), pagesBefore);

    // Not smaller than the first-start size.
    window->resize(300, 200);
    EXPECT_EQ(window->size(), smallest());
}

TEST_F(DesktopWindowTest, SizeAndPositionAreRememberedInTheSettingsFileAndNothingWithoutOne)
{
    openWindow(rememberingOptions());
    const QRect screen = window->screen()->availableGeometry();
    const QSize larger = smallest() + QSize(120, 90);
    window->resize(larger);
    window->move(screen.topLeft() + QPoint(17, 23));
    ASSERT_TRUE(waitFor([&] { return window->pos() == screen.topLeft() + QPoint(17, 23); }));
    closeWindow();
    ASSERT_TRUE(QFile::exists(settingsPath()));
    // The settings file is an INI file of the window's own, with no credentials or list in it.
    {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().startsWith("[MainWindow]"));
    }

    openWindow(rememberingOptions());
    EXPECT_EQ(window->size(), larger);
    EXPECT_EQ(window->pos(), screen.topLeft() + QPoint(17, 23));
    closeWindow();

    // Without a settings file the window starts at its first-start size and writes nothing.
    const QByteArray before = [&] {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    openWindow();
    EXPECT_EQ(window->size(), smallest());
    window->resize(larger);
    closeWindow();
    QFile after(settingsPath());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST_F(DesktopWindowTest, TheMaximisedStateIsRemembered)
{
    openWindow(rememberingOptions());
    window->showMaximized();
    ASSERT_TRUE(waitFor([&] { return window->isMaximized(); }));
    closeWindow();

    openWindow(rememberingOptions());
    EXPECT_TRUE(window->windowState().testFlag(Qt::WindowMaximized));
    window->showNormal();
    ASSERT_TRUE(waitFor([&] { return !window->isMaximized(); }));
    closeWindow();

    openWindow(rememberingOptions());
    EXPECT_FALSE(window->windowState().testFlag(Qt::WindowMaximized));
}

TEST_F(DesktopWindowTest, AWindowRememberedOnAScreenThatIsGoneStartsOnThisOne)
{
    // What a run on a second monitor to the right left behind: the window far outside every screen of this run.
    openWindow(rememberingOptions());
    const QRect screen = window->screen()->availableGeometry();
    const QPoint gone = screen.topRight() + QPoint(2000, 300);
    window->move(gone);
    ASSERT_TRUE(waitFor([&] { return window->pos() == gone; }));
    closeWindow();

    openWindow(rememberingOptions());
    EXPECT_TRUE(screen.contains(window->frameGeometry().topLeft()))
        << window->frameGeometry().x() << "," << window->frameGeometry().y();
    EXPECT_EQ(window->size(), smallest());
}

TEST_F(DesktopWindowTest, TheSettingPagesAreMadeWhenSetupModeFirstShows)
{
    openWindow();
    EXPECT_EQ(widget<PageControl>("pagecontrol1")->count(), 0);
    EXPECT_TRUE(window->findChildren<SettingsPage*>().isEmpty());
    // File > New shows Setup mode: the thirteen pages are there, titled, the Device page loaded.
    action("NewItem2")->trigger();
    ASSERT_EQ(widget<PageControl>("pagecontrol1")->count(), kPageCount);
    EXPECT_EQ(window->findChildren<SettingsPage*>().size(), kPageCount);
    EXPECT_EQ(widget<QLabel>("DeviceTitle")->text(), QStringLiteral("File: "));
    EXPECT_EQ(field("DeviceName")->text(), fieldText(window->document().working().device.deviceName));
    // Made once: a second New keeps them.
    QWidget* device = window->settingPage(kDevicePage);
    action("NewItem0")->trigger();
    EXPECT_EQ(window->settingPage(kDevicePage), device);
    EXPECT_EQ(window->findChildren<SettingsPage*>().size(), kPageCount);
}

TEST_F(DesktopWindowTest, AnUnreadableSettingsFileIsAFirstStart)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath()).absolutePath()));
    {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[MainWindow]\ngeometry=@ByteArray(not a geometry)\n\x01\x02\xff");
    }
    openWindow(rememberingOptions());
    EXPECT_EQ(window->size(), smallest());
    EXPECT_TRUE(prompts.calls().empty());
}

TEST_F(DesktopWindowTest, AnEmptyListShowsHowToFillItUntilAUnitIsListed)
{
    const QString words =
        QStringLiteral("No units yet. File > Discover finds units on this network; Add Relvo adds one by its address.");
    SimUnitOptions found = named(QStringLiteral("Found"));
    found.discoveryPort = kWindowDiscoveryPort;
    startUnit(61, found);
    openWindow();
    ASSERT_TRUE(hint()->isVisible());
    EXPECT_EQ(hint()->accessibleName(), words);
    EXPECT_EQ(hint()->text().simplified().replace(QChar(0xa0), u' '), words);
    EXPECT_EQ(list()->accessibleDescription(), words);
    // It lies on the list and lets a right click through to the list's pop-up.
    EXPECT_TRUE(list()->viewport()->rect().contains(hint()->geometry()));
    QMenu* menu = rightClick();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QStringLiteral("noItemPopup"));
    menu->hide();

    // A discovery lists the unit: the hint goes.
    action("Discover1")->trigger();
    ASSERT_TRUE(waitFor([&] { return list()->count() == 1 && !window->gate().isBusy(); }));
    EXPECT_FALSE(hint()->isVisible());
    EXPECT_TRUE(list()->accessibleDescription().isEmpty());

    // Clear List empties it: the hint is back.
    prompts.answerNext(true);
    button("Button7")->click();
    EXPECT_EQ(list()->count(), 0);
    EXPECT_TRUE(hint()->isVisible());
    EXPECT_EQ(list()->accessibleDescription(), words);
}

TEST_F(DesktopWindowTest, TheHintIsLaidOutAcrossTheListWhenItShows)
{
    // A character's width of margin on each side, the words wrapped to what is left, as high as they need.
    const auto laidOut = [&] {
        const int margin = list()->fontMetrics().averageCharWidth();
        const QRect area = list()->viewport()->rect().adjusted(margin, margin, -margin, -margin);
        EXPECT_EQ(hint()->geometry().topLeft(), area.topLeft());
        EXPECT_EQ(hint()->width(), area.width());
        EXPECT_EQ(hint()->height(), std::min(area.height(), hint()->heightForWidth(area.width())));
    };
    openWindow();
    ASSERT_TRUE(hint()->isVisible());
    laidOut();
    // Taller: the words keep their place at the top.
    window->resize(window->width(), window->height() + 200);
    QCoreApplication::processEvents();
    laidOut();
    // Shown again after a unit was listed and the list cleared.
    window.reset();
    writeList({{QStringLiteral("Listed"), QStringLiteral("127.0.12.250"), 1}});
    openWindow();
    EXPECT_FALSE(hint()->isVisible());
    prompts.answerNext(true);
    button("Button7")->click();
    ASSERT_TRUE(hint()->isVisible());
    laidOut();
}

TEST_F(DesktopWindowTest, AFilledListShowsNoHint)
{
    writeList({{QStringLiteral("Rack"), QStringLiteral("127.0.12.250"), 1}});
    openWindow();
    EXPECT_FALSE(hint()->isVisible());
    EXPECT_TRUE(list()->accessibleDescription().isEmpty());
}

TEST_F(DesktopWindowTest, MenuItemsShowTheirKeys)
{
    openWindow();
    const struct {
        const char* action;
        QKeySequence key;
    } keys[] = {
        {"Open1", QKeySequence(QStringLiteral("Ctrl+O"))},         {"Save1", QKeySequence(QStringLiteral("Ctrl+S"))},
        {"SaveAs1", QKeySequence(QStringLiteral("Ctrl+Shift+S"))}, {"Exit1", QKeySequence(QStringLiteral("Ctrl+Q"))},
        {"Discover1", QKeySequence(QStringLiteral("F5"))},         {"Delete1", QKeySequence(QStringLiteral("Del"))},
    };
    for (const auto& k : keys)
        EXPECT_EQ(action(k.action)->shortcut(), k.key) << k.action;
    // New asks for a model: no key. The captions keep their mnemonics.
    for (int model = 0; model < 4; ++model)
        EXPECT_TRUE(action(QStringLiteral("NewItem%1").arg(model).toLatin1().constData())->shortcut().isEmpty());
    EXPECT_EQ(action("Open1")->text(), QStringLiteral("&Open"));
    EXPECT_EQ(action("SaveAs1")->text(), QStringLiteral("Save &As..."));
}

TEST_F(DesktopWindowTest, FileKeysOpenSaveSaveAsAndExit)
{
    openWindow();
    activate();
    // Ctrl+O asks for a file to open; cancelled, nothing changes.
    prompts.chooseNextFile(QString());
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(prompts.count(PromptKind::OpenFile), 1);
    EXPECT_EQ(prompts.calls().back().title, QStringLiteral("Open"));

    // Ctrl+S saves a configuration without a name through the chooser; Ctrl+Shift+S always asks.
    action("NewItem0")->trigger();
    const QString saved = dir.filePath(QStringLiteral("rack.zbxcfg"));
    prompts.chooseNextFile(saved);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_EQ(window->document().fileName(), saved);
    EXPECT_EQ(prompts.count(PromptKind::SaveFile), 1);
    QFile::remove(saved);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QFile::exists(saved)) << "saved again under its name, without asking";
    EXPECT_EQ(prompts.count(PromptKind::SaveFile), 1);
    prompts.chooseNextFile(QString());
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(prompts.count(PromptKind::SaveFile), 2);

    // Ctrl+Q closes the window, which ends the program.
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(DesktopWindowTest, F5DiscoversOutsideControlModeAndQueriesTheUnitInControlMode)
{
    SimUnitOptions options = named(QStringLiteral("Refresh"));
    options.discoveryPort = kWindowDiscoveryPort;
    SimulatedUnit& unit = startUnit(62, options);
    writeList({withAdmin({QStringLiteral("Old name"), windowTestAddress(62), 62})});
    openWindow();
    activate();
    // Connect mode: F5 discovers (the unit's answer renames its entry) and asks no unit for its state.
    QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_TRUE(window->gate().isBusy());
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(row(QStringLiteral("Refresh")).isValid());
    EXPECT_TRUE(controlRequests(unit).empty());

    // A click with the saved login shows Control mode, where F5 asks the unit again and discovers nothing.
    clickRow(QStringLiteral("Refresh"));
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(window->mode(), MainWindow::Mode::Control);
    const std::size_t queries = controlRequests(unit).size();
    ASSERT_EQ(queries, 1u);
    EXPECT_TRUE(action("Discover1")->shortcut().isEmpty());
    QTest::keyClick(window.get(), Qt::Key_F5);
    ASSERT_TRUE(waitFor([&] { return controlRequests(unit).size() == queries + 1; }));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(window->mode(), MainWindow::Mode::Control);

    // Back in Connect mode F5 is Discover's again.
    QTest::mouseClick(button("ConnectButton"), Qt::LeftButton);
    EXPECT_EQ(action("Discover1")->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_TRUE(button("Button4")->shortcut().isEmpty());
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
}

TEST_F(DesktopWindowTest, DeleteOnAListEntryAsksAndDeletesIt)
{
    writeList({{QStringLiteral("Keep"), QStringLiteral("127.0.12.250"), 1},
               {QStringLiteral("Gone"), QStringLiteral("127.0.12.251"), 2}});
    openWindow();
    activate();
    clickRow(QStringLiteral("Gone"));
    ASSERT_TRUE(list()->hasFocus());
    // No answered: nothing goes.
    prompts.answerNext(false);
    QTest::keyClick(list(), Qt::Key_Delete);
    EXPECT_EQ(prompts.texts(PromptKind::Question), QStringList{QStringLiteral("Are you sure you want to delete Gone")});
    EXPECT_EQ(fileEntries().size(), 2u);
    // Yes: the entry goes from the file and the list.
    prompts.answerNext(true);
    QTest::keyClick(list(), Qt::Key_Delete);
    ASSERT_EQ(fileEntries().size(), 1u);
    EXPECT_EQ(fieldText(fileEntries()[0].unitName), QStringLiteral("Keep"));
    EXPECT_EQ(list()->count(), 1);

    // Delete typed in a field deletes characters, not entries.
    clickRow(QStringLiteral("Keep"));
    type(field("controlUSER"), QStringLiteral("ab"));
    QTest::keyClick(field("controlUSER"), Qt::Key_Home);
    QTest::keyClick(field("controlUSER"), Qt::Key_Delete);
    EXPECT_EQ(field("controlUSER")->text(), QStringLiteral("b"));
    EXPECT_EQ(fileEntries().size(), 1u);
    EXPECT_EQ(prompts.count(PromptKind::Question), 2);
}

TEST_F(DesktopWindowTest, UploadResultsAndHistoryChartsReadOnADarkTheme)
{
    const ScopedPalette dark(darkPalette());
    openWindow();
    auto* upload = widget<UploadDialog>("uploadDialog");
    upload->ShowSectionResult(1, true);
    upload->ShowSectionResult(2, false);
    for (const int n : {1, 2}) {
        QLabel* label = upload->resultLabel(n);
        EXPECT_GE(contrastRatio(label->palette().color(QPalette::WindowText),
                                label->palette().color(label->backgroundRole())),
                  kMeaningfulTextContrast)
            << n;
    }

    button("HistoryButton")->click();
    ASSERT_NE(window->historyWindow(), nullptr);
    window->historyWindow()->poller().stop();
    for (const char* name : {"CurrentChart", "PowerChart", "EnergyChart"}) {
        SCOPED_TRACE(name);
        QChart* chart = widget<QChartView>(name)->chart();
        const QColor ground = chart->backgroundBrush().color();
        EXPECT_EQ(ground, darkPalette().color(QPalette::Base));
        EXPECT_EQ(chart->legend()->labelColor(), darkPalette().color(QPalette::Text));
        for (QAbstractAxis* axis : chart->axes()) {
            EXPECT_GE(contrastRatio(axis->labelsColor(), ground), 4.5);
            EXPECT_GE(contrastRatio(axis->titleBrush().color(), ground), kMeaningfulTextContrast);
        }
        for (QAbstractSeries* series : chart->series())
            EXPECT_GE(contrastRatio(qobject_cast<QLineSeries*>(series)->pen().color(), ground),
                      kMeaningfulTextContrast);
    }
    window->historyWindow()->close();
}

TEST_F(DesktopWindowTest, OnALightThemeTheChartsKeepTheirOwnLook)
{
    openWindow();
    button("HistoryButton")->click();
    ASSERT_NE(window->historyWindow(), nullptr);
    window->historyWindow()->poller().stop();
    const QChart themed;
    EXPECT_EQ(widget<QChartView>("CurrentChart")->chart()->backgroundBrush(), themed.backgroundBrush());
    EXPECT_EQ(widget<QChartView>("CurrentChart")->chart()->legend()->labelColor(), themed.legend()->labelColor());
    window->historyWindow()->close();
}

} // namespace
} // namespace relvo::test
