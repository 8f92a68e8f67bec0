// Setup mode from end to end against one simulated unit: download in the window, change the device name, save,
// open the saved file in a new window, upload it, and download again: the unit holds the new name and every other
// byte as it was.
#include "gui/support/setup_fixture.h"

#include "storage/field_text.h"

namespace relvo::test {
namespace {

class SetupEndToEndTest : public SetupTest {
protected:
    // Changes the device name as the user does. The Device page's editor is not built yet, so the change goes into
    // the working configuration and the page is re-marked as its edited() would have it; with the editor this
    // becomes typing into DeviceName (type(field("DeviceName"), name)).
    void changeDeviceName(const QString& name)
    {
        setFieldText(window->document().working().device.deviceName, name);
        window->CheckPageMark(kDevicePage);
    }
};

TEST_F(SetupEndToEndTest, ADownloadedConfigurationEditedSavedOpenedAndUploadedComesBackWithTheNewName)
{
    SimulatedUnit& unit = startSetupUnit(20, named(QStringLiteral("Lab")));
    writeList({withAdmin(EntrySpec(QStringLiteral("Lab"), setupAddress(20), 20))});
    openSetupWindow();
    clickRow(QStringLiteral("Lab"));
    ASSERT_TRUE(waitIdle());

    download();
    ASSERT_EQ(window->mode(), MainWindow::Mode::Setup);
    const TConfigRecord first = window->document().working();
    const QString savedName = QStringLiteral("Lab-127.0.13.20.zbxcfg");
    ASSERT_EQ(window->document().fileName(), savedName);

    changeDeviceName(QStringLiteral("Lab two"));
    EXPECT_EQ(markedCaptions(), QStringList{QStringLiteral("* Device")});
    EXPECT_EQ(tickedBoxes(), std::vector<int>{1});
    action("Save1")->trigger();
    EXPECT_TRUE(markedCaptions().isEmpty());

    // A new window on the same list opens the saved file and uploads every section to the unit.
    window.reset();
    openSetupWindow();
    clickRow(QStringLiteral("Lab"));
    ASSERT_TRUE(waitIdle());
    prompts.chooseNextFile(filePath(savedName));
    action("Open1")->trigger();
    ASSERT_EQ(fieldText(window->document().working().device.deviceName), QStringLiteral("Lab two"));
    upload({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    EXPECT_EQ(prompts.texts(PromptKind::Information), QStringList{QStringLiteral("Upload Complete")});

    // A new download: the new name, and every other byte as the first download had it, but for the users' index
    // bytes, which the upload writes (each user record sent carries its slot).
    download();
    TConfigRecord expected = first;
    setFieldText(expected.device.deviceName, QStringLiteral("Lab two"));
    setUserIndexBytes(expected, first.version.userCount + 1);
    EXPECT_EQ(sectionBytesOf(window->document().working()), sectionBytesOf(expected));
    EXPECT_EQ(fieldText(unit.configuration().device.deviceName), QStringLiteral("Lab two"));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
}

} // namespace
} // namespace relvo::test
