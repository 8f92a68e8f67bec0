// The Download command and its dialog: a whole download named after the unit, Setup mode on the Device page with
// no marks and no upload box ticked; every failure ending with its message, the dialog still open and the working
// configuration untouched; a download with silent elements ending with a warning that names them; Close giving up
// a running download; one download at a time.
#include "gui/support/setup_fixture.h"

#include "storage/field_text.h"

#include <QProgressBar>

namespace relvo::test {
namespace {

class SetupDownloadTest : public SetupTest {
protected:
    // A unit named Lab whose IP Address page holds 10.0.0.5, listed with the factory login and clicked.
    SimulatedUnit& labUnit(SimUnitOptions options = named(QStringLiteral("Lab")))
    {
        SimulatedUnit& unit = startSetupUnit(1, options);
        setText(unit.configuration().ip.ipAddress, "10.0.0.5");
        writeList({withAdmin(EntrySpec(QStringLiteral("Lab"), setupAddress(1), 1))});
        openSetupWindow();
        clickRow(QStringLiteral("Lab"));
        EXPECT_TRUE(waitIdle());
        return unit;
    }
};

TEST_F(SetupDownloadTest, AWholeDownloadIsNamedAfterTheUnitAndShownOnTheDevicePageWithoutMarks)
{
    SimulatedUnit& unit = labUnit();
    // Marks and boxes of an earlier configuration go.
    window->MarkPageEdited(kGroupsPage);
    uploadDialog()->sectionBox(9)->setChecked(true);
    pages()->setCurrentIndex(kTimePage);

    download();

    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
    EXPECT_EQ(window->document().fileName(), QStringLiteral("Lab-10.0.0.5.zbxcfg"));
    for (const QString& title : pageTitles())
        EXPECT_EQ(title, QStringLiteral("File: Lab-10.0.0.5.zbxcfg"));
    EXPECT_EQ(window->mode(), MainWindow::Mode::Setup);
    EXPECT_TRUE(button("SetupButton")->isEnabled());
    EXPECT_EQ(pages()->currentIndex(), kDevicePage);
    EXPECT_TRUE(pages()->isVisible());
    EXPECT_TRUE(markedCaptions().isEmpty()) << markedCaptions().join(u',').toStdString();
    EXPECT_TRUE(tickedBoxes().empty());
    EXPECT_EQ(sectionBytesOf(window->document().working()), sectionBytesOf(unit.configuration()));
    EXPECT_EQ(wholeRecord(window->document().baseline()), wholeRecord(window->document().working()));
    // The dialog had the clicked unit and its login, and talked to it alone.
    EXPECT_EQ(downloadDialog()->ipAddress()->Text(), setupAddress(1));
    EXPECT_EQ(downloadDialog()->userName()->text(), QString::fromLatin1(kFactoryAdminName));
    EXPECT_EQ(downloadDialog()->windowTitle(), QStringLiteral("Disconnected"));
    EXPECT_GT(downloadDialog()->theGauge()->value(), 0);
    EXPECT_FALSE(window->gate().isBusy());
}

TEST_F(SetupDownloadTest, AFailedDownloadEndsWithItsMessageTheDialogOpenAndTheConfigurationUntouched)
{
    const struct {
        const char* name;
        std::function<void(SimulatedUnit&)> fault;
        const char* address;
        const char* password;
        QString message;
        bool beep;
    } cases[] = {
        {"bad credentials", {}, nullptr, "wrong", QStringLiteral("Invalid user name or password"), false},
        {"bad firmware", [](SimulatedUnit& u) { u.faults().badFirmware = true; }, nullptr, nullptr,
         QStringLiteral("Relvo must be running Firmware Q101124G.270"), true},
        {"unreachable", {}, kSetupNobody, nullptr, QStringLiteral("Could not connect to ") + kSetupNobody, true},
        {"gave up", [](SimulatedUnit& u) { u.faults().silentAfterReplies = u.replyCount() + 1; }, nullptr, nullptr,
         QStringLiteral("No reply from 127.0.13.1 for Device, Outlets and Users: the unit stopped answering and the "
                        "download was given up"),
         true},
    };
    SimulatedUnit& unit = labUnit();
    newConfiguration(2);
    const QByteArray before = wholeRecord(window->document().working());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unit.faults() = {};
        if (c.fault)
            c.fault(unit);
        prompts.clearLog();
        bool stayedOpen = false;
        download(
            [&](DownloadDialog& dialog) {
                stayedOpen = true;
                EXPECT_EQ(errors(), QStringList{c.message});
                EXPECT_EQ(prompts.count(PromptKind::Beep), c.beep ? 1 : 0);
                EXPECT_EQ(wholeRecord(window->document().working()), before);
                EXPECT_FALSE(window->gate().isBusy());
                (void)dialog;
            },
            [&](DownloadDialog& dialog) {
                if (c.address)
                    dialog.ipAddress()->setText(QString::fromLatin1(c.address));
                if (c.password)
                    dialog.userPassword()->setText(QString::fromLatin1(c.password));
            });
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(wholeRecord(window->document().working()), before) << "Close takes nothing";
        EXPECT_EQ(window->document().fileName(), QString());
    }
}

TEST_F(SetupDownloadTest, ADownloadWithSilentElementsEndsWithAWarningNamingThem)
{
    SimulatedUnit& unit = labUnit();
    unit.faults().mute = SelectorFilter::only(kEmailSection);

    download();

    EXPECT_EQ(window->mode(), MainWindow::Mode::Setup);
    EXPECT_EQ(window->document().fileName(), QStringLiteral("Lab-10.0.0.5.zbxcfg"));
    EXPECT_EQ(errors(),
              QStringList{QStringLiteral("No reply from 127.0.13.1 for Email: those settings were not downloaded")});
    // Every section but Email came from the unit; Email kept what the working configuration held (zero bytes).
    EXPECT_EQ(fieldText(window->document().working().device.deviceName), QStringLiteral("Lab"));
    const TConfigRecord& got = window->document().working();
    const SectionInfo& email = kSections[kEmailSection - 1];
    const auto emailBytes = sectionBytes(got, email);
    EXPECT_TRUE(std::all_of(emailBytes.begin(), emailBytes.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(SetupDownloadTest, CloseGivesUpARunningDownloadAndASecondPressStartsNothing)
{
    SimUnitOptions slow = named(QStringLiteral("Lab"));
    slow.faults.replyDelayMs = 150;
    SimulatedUnit& unit = labUnit(slow);
    const QByteArray before = wholeRecord(window->document().working());
    const MainWindow::Mode mode = window->mode();
    prompts.onNextModal([&](QDialog& d) {
        auto& dialog = dynamic_cast<DownloadDialog&>(d);
        dialog.show();
        dialog.Button1()->click();
        EXPECT_TRUE(waitFor([&] { return unit.log().size() >= 2; }));
        dialog.Button1()->click(); // refused: one download at a time
        EXPECT_EQ(prompts.count(PromptKind::Beep), 1);
        dialog.Button2()->click();
        EXPECT_FALSE(dialog.isRunning());
        EXPECT_FALSE(window->gate().isBusy());
        return dialog.result();
    });
    button("downloadBtn")->click();
    EXPECT_EQ(window->mode(), mode);
    EXPECT_EQ(wholeRecord(window->document().working()), before);
    EXPECT_TRUE(errors().isEmpty());
    // Every request the unit saw came over the one connection of that download.
    const auto gets = unit.logOf('G');
    ASSERT_FALSE(gets.empty());
    EXPECT_TRUE(std::all_of(gets.begin(), gets.end(),
                            [&](const SimLogEntry& e) { return e.connection == gets.front().connection; }));
}

} // namespace
} // namespace relvo::test
