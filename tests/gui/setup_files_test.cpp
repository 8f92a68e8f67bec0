// File > New for the four models of the menu, Open (1.60, and 1.30 and older files through the incompatible-file
// dialog, Convert or Cancel), Save and Save As (the titles, filter and folder of the choosers, the overwrite
// question), and files the window refuses without touching the working configuration.
#include "gui/support/setup_fixture.h"

#include "model/catalogue.h"
#include "storage/field_text.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

#include <functional>

namespace relvo::test {
namespace {

// Adds two helpers to the Setup fixture. saveSample writes a fresh record straight to the test
// folder without passing through the window. fixture builds a path into the RELVO_FIXTURES
// directory, where the prepared older files live.
class SetupFilesTest : public SetupTest {
protected:
    // A configuration with something of its own in every page a test looks at, saved as a 1.60 file.
    QString saveSample(const QString& name)
    {
        TConfigRecord rec = relvo::newConfiguration(3, localClockNow());
        // Both fields differ from what File > New gives, so a test can tell the opened record
        // apart from the one it replaced.
        setText(rec.device.deviceName, "Sample");
        setText(rec.syslog.syslogServer, "10.9.8.7");
        const QString path = filePath(name);
        // The file is written in the current format, so the opening test expects no Incompatible
        // File dialog for it.
        WriteConfigFile(path, rec);
        return path;
    }
    // The directory comes from a compile-time macro. version_130.zbxcfg and older_layout.zbxcfg
    // must exist there for the conversion test.
    static QString fixture(const char* name) { return QStringLiteral(RELVO_FIXTURES "/") + QString::fromLatin1(name); }
};

TEST_F(SetupFilesTest, NewMakesTheModelsConfigurationWithoutMarksOrTarget)
{
    openSetupWindow();
    // Only the first kMenuCatalogueEntries entries of kCatalogue are offered by File > New, so
    // only those are walked.
    for (int model = 0; model < kMenuCatalogueEntries; ++model) {
        const CatalogueEntry& entry = kCatalogue[static_cast<std::size_t>(model)];
        SCOPED_TRACE(entry.modelName.data());
        // What an earlier configuration left: marks, boxes, a target, a file name, another page.
        window->document().setFileName(filePath(QStringLiteral("old.zbxcfg")));
        window->MarkPageEdited(kOutletsPage);
        uploadDialog()->sectionBox(4)->setChecked(true);
        uploadDialog()->uName()->setText(QStringLiteral("someone"));
        pages()->setCurrentIndex(kEmailPage);

        newConfiguration(model);

        const TConfigRecord& rec = window->document().working();
        // A new configuration's device name is the model name. For model 0 that is KM-PR15, which
        // the unsaved-changes tests rely on.
        EXPECT_EQ(fieldText(rec.device.deviceName), QString::fromLatin1(entry.modelName.data()));
        // Packed fields are copied out before they are compared.
        EXPECT_EQ(float{rec.version.currentRating}, entry.currentRating);
        EXPECT_EQ(rec.version.inletCount, entry.inletCount);
        EXPECT_EQ(rec.version.hasModem, entry.hasModem);
        // The main high-current alarm starts at the model's current rating, the same value as the
        // version section's rating.
        EXPECT_EQ(float{rec.device.mainAHighAlarm}, entry.currentRating);
        EXPECT_EQ(rec.version.userCount, 1);
        EXPECT_EQ(fieldText(rec.users[0].name), QString::fromLatin1(kFactoryAdminName));
        // Baseline equal to working means a fresh New counts as having no unsaved changes.
        EXPECT_EQ(wholeRecord(window->document().baseline()), wholeRecord(rec));
        EXPECT_EQ(window->mode(), MainWindow::Mode::Setup);
        EXPECT_EQ(pages()->currentIndex(), kDevicePage);
        EXPECT_EQ(window->document().fileName(), QString());
        // With no file name, every page title reads "File: " with nothing after it.
        EXPECT_EQ(pageTitles(), QStringList(kPageCount, QStringLiteral("File: ")));
        EXPECT_TRUE(markedCaptions().isEmpty());
        EXPECT_TRUE(tickedBoxes().empty());
        EXPECT_EQ(uploadDialog()->uName()->text(), QString());
    }
}

TEST_F(SetupFilesTest, SaveAsksForANameFirstAndCancellingWritesNothing)
{
    openSetupWindow();
    newConfiguration(1);
    window->MarkPageEdited(kDevicePage);

    // An empty choice stands for a cancelled chooser. Save must then write nothing, name nothing
    // and keep the Device mark.
    prompts.chooseNextFile(QString());
    action("Save1")->trigger();
    // Save on a nameless configuration falls through to the Save As chooser. Its title, folder,
    // filter and suffix are checked here.
    const std::vector<PromptCall> choosers = prompts.calls(PromptKind::SaveFile);
    ASSERT_EQ(choosers.size(), 1u);
    EXPECT_EQ(choosers[0].title, QStringLiteral("SaveAs"));
    EXPECT_EQ(choosers[0].choice.folder, dir.path());
    EXPECT_EQ(choosers[0].choice.filter, QStringLiteral("Relvo Configuration Files (*.zbxcfg)"));
    EXPECT_EQ(choosers[0].choice.defaultSuffix, QStringLiteral("zbxcfg"));
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.zbxcfg")}).isEmpty());
    EXPECT_EQ(window->document().fileName(), QString());
    EXPECT_EQ(markedCaptions(), QStringList{QStringLiteral("* Device")});

    // A name: written, named, marks gone; a later Save writes there without asking.
    const QString path = filePath(QStringLiteral("rack.zbxcfg"));
    prompts.chooseNextFile(path);
    action("Save1")->trigger();
    // A written configuration file is always exactly kConfigFileSize bytes, whatever the record
    // holds.
    EXPECT_EQ(fileBytes(path).size(), static_cast<qsizetype>(kConfigFileSize));
    EXPECT_EQ(window->document().fileName(), path);
    EXPECT_EQ(widget<QLabel>("snmpTitle")->text(), QStringLiteral("File: rack.zbxcfg"));
    EXPECT_TRUE(markedCaptions().isEmpty());
    // Marking the Device page ticked upload box 1. Saving clears the mark but leaves the box
    // ticked.
    EXPECT_EQ(tickedBoxes(), std::vector<int>{1}) << "saving leaves the upload boxes";
    // The record is edited directly, then saved again. The chooser count stays at 2 (the cancelled
    // one and the named one), so the third Save asked nothing.
    setText(window->document().working().device.deviceName, "Saved again");
    action("Save1")->trigger();
    EXPECT_EQ(prompts.count(PromptKind::SaveFile), 2);
    EXPECT_EQ(fieldText(openedRecord(readConfigFile(path)).device.deviceName), QStringLiteral("Saved again"));
    // After a save the baseline is reset to the working record, which clears the unsaved state.
    EXPECT_EQ(wholeRecord(window->document().baseline()), wholeRecord(window->document().working()));
}

TEST_F(SetupFilesTest, ADownloadedConfigurationIsSavedUnderItsNameInTheFilesFolder)
{
    openSetupWindow();
    newConfiguration(0);
    // A bare name with no folder, as a download produces. Save puts it in the files folder without
    // asking.
    window->document().setFileName(QStringLiteral("Lab-10.0.0.5.zbxcfg"));
    action("Save1")->trigger();
    EXPECT_EQ(prompts.count(PromptKind::SaveFile), 0);
    EXPECT_EQ(fileBytes(filePath(QStringLiteral("Lab-10.0.0.5.zbxcfg"))).size(),
              static_cast<qsizetype>(kConfigFileSize));
}

TEST_F(SetupFilesTest, SaveAsOntoAnExistingFileAsksAndNoLeavesItUntouched)
{
    openSetupWindow();
    newConfiguration(0);
    const QString first = filePath(QStringLiteral("first.zbxcfg"));
    // The first save gives the configuration a name, so the Save As title below can quote it.
    prompts.chooseNextFile(first);
    action("Save1")->trigger();
    const QString existing = filePath(QStringLiteral("existing.zbxcfg"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not to be lost");
    }

    prompts.chooseNextFile(existing);
    // The next question is answered No. The existing bytes and the current file name must both
    // survive.
    prompts.answerNext(false);
    action("SaveAs1")->trigger();
    // The Save As title quotes the base name of the current file, not its full path.
    EXPECT_EQ(prompts.calls(PromptKind::SaveFile).back().title, QStringLiteral("Save first.zbxcfg as..."));
    EXPECT_EQ(prompts.texts(PromptKind::WarningQuestion),
              QStringList{QStringLiteral("File already exists. Overwrite ?")});
    EXPECT_EQ(fileBytes(existing), QByteArray("not to be lost"));
    EXPECT_EQ(window->document().fileName(), first);

    prompts.chooseNextFile(existing);
    // Answered Yes, the existing file is replaced by a full configuration, and the window takes
    // its name.
    prompts.answerNext(true);
    action("SaveAs1")->trigger();
    EXPECT_EQ(fileBytes(existing).size(), static_cast<qsizetype>(kConfigFileSize));
    EXPECT_EQ(window->document().fileName(), existing);
    EXPECT_EQ(widget<QLabel>("DeviceTitle")->text(), QStringLiteral("File: existing.zbxcfg"));
}

TEST_F(SetupFilesTest, OpeningACurrentFileMakesItTheConfigurationOnTheDevicePage)
{
    const QString path = saveSample(QStringLiteral("sample.zbxcfg"));
    openSetupWindow();
    newConfiguration(0);
    // The mark, the upload address and password, and the other page are stale state. Opening a
    // file must clear each of them.
    window->MarkPageEdited(kGroupsPage);
    uploadDialog()->ipAddress()->setText(QStringLiteral("10.1.1.1"));
    uploadDialog()->uPass()->setText(QStringLiteral("secret"));
    pages()->setCurrentIndex(kTimePage);

    prompts.chooseNextFile(path);
    action("Open1")->trigger();

    const PromptCall chooser = prompts.calls(PromptKind::OpenFile).at(0);
    EXPECT_EQ(chooser.title, QStringLiteral("Open"));
    EXPECT_EQ(chooser.choice.folder, dir.path());
    // No modal dialog appears, because a current-format file is read as it is.
    EXPECT_EQ(prompts.count(PromptKind::Modal), 0) << "a 1.60 file needs no conversion";
    // The window's record must match what readConfigFile and openedRecord make of the same file.
    EXPECT_EQ(wholeRecord(window->document().working()), wholeRecord(openedRecord(readConfigFile(path))));
    EXPECT_EQ(wholeRecord(window->document().baseline()), wholeRecord(window->document().working()));
    EXPECT_EQ(window->document().fileName(), path);
    EXPECT_EQ(pageTitles(), QStringList(kPageCount, QStringLiteral("File: sample.zbxcfg")));
    EXPECT_EQ(pages()->currentIndex(), kDevicePage);
    EXPECT_TRUE(markedCaptions().isEmpty());
    EXPECT_TRUE(tickedBoxes().empty());
    EXPECT_EQ(uploadDialog()->ipAddress()->Text(), QString());
    EXPECT_EQ(uploadDialog()->uPass()->text(), QString());
}

TEST_F(SetupFilesTest, OlderFilesAreConvertedOnlyWhenTheUserChoosesConvert)
{
    const struct {
        const char* file;
        const char* detail;
    } cases[] = {
        {"version_130.zbxcfg", "version_130.zbxcfg (1.30)"},
        {"older_layout.zbxcfg", "older_layout.zbxcfg (the older layout)"},
    };
    openSetupWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        newConfiguration(2);
        const QByteArray before = wholeRecord(window->document().working());

        // Cancel: nothing of the file is taken, not even its version text.
        prompts.chooseNextFile(fixture(c.file));
        // The handler checks the dialog's title and labels, then presses Cancel. It returns the
        // dialog's result, which is what the modal call reports back.
        prompts.onNextModal([&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Incompatible File"));
            EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                      QStringLiteral("Selected file is Incompatible"));
            EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("fileLabel"))->text(), QString::fromLatin1(c.detail));
            d.findChild<QPushButton*>(QStringLiteral("cancelBTN"))->click();
            return d.result();
        });
        action("Open1")->trigger();
        // After Cancel the working record is byte-for-byte unchanged and no file name is taken.
        EXPECT_EQ(wholeRecord(window->document().working()), before);
        EXPECT_EQ(window->document().fileName(), QString());

        // Convert: the converted record, named after the file.
        prompts.chooseNextFile(fixture(c.file));
        prompts.onNextModal([](QDialog& d) {
            d.findChild<QPushButton*>(QStringLiteral("convertBTN"))->click();
            return d.result();
        });
        action("Open1")->trigger();
        // Convert must produce what openedRecord makes of the same fixture, so the window and the
        // reader convert alike.
        EXPECT_EQ(wholeRecord(window->document().working()),
                  wholeRecord(openedRecord(readConfigFile(fixture(c.file)))));
        EXPECT_EQ(window->document().fileName(), fixture(c.file));
        EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
    }
}

TEST_F(SetupFilesTest, ARefusedFileLeavesTheWorkingConfigurationAsItWas)
{
    const QString shortFile = filePath(QStringLiteral("short.zbxcfg"));
    {
        QFile f(shortFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A 100-byte file of 'x' characters, which the expectations below require Open to refuse.
        f.write(QByteArray(100, 'x'));
    }
    openSetupWindow();
    newConfiguration(1);
    // A file name is set beforehand, so the test can show the refusal keeps it.
    window->document().setFileName(filePath(QStringLiteral("kept.zbxcfg")));
    const QByteArray before = wholeRecord(window->document().working());

    prompts.chooseNextFile(shortFile);
    action("Open1")->trigger();
    ASSERT_EQ(errors().size(), 1);
    // The single error message must name the refused file.
    EXPECT_TRUE(errors().front().contains(QStringLiteral("short.zbxcfg"))) << errors().front().toStdString();
    EXPECT_EQ(wholeRecord(window->document().working()), before);
    EXPECT_EQ(window->document().fileName(), filePath(QStringLiteral("kept.zbxcfg")));

    // A save that fails (no such folder) names nothing and keeps the marks.
    window->MarkPageEdited(kDevicePage);
    prompts.clearLog();
    // The folder does not exist, so writing fails. The name is not taken and the Device mark
    // stays.
    prompts.chooseNextFile(filePath(QStringLiteral("missing/rack.zbxcfg")));
    action("SaveAs1")->trigger();
    EXPECT_EQ(errors().size(), 1);
    EXPECT_EQ(window->document().fileName(), filePath(QStringLiteral("kept.zbxcfg")));
    EXPECT_EQ(markedCaptions(), QStringList{QStringLiteral("* Device")});
}

// ---- Unsaved changes

class UnsavedChangesTest : public SetupFilesTest {
protected:
    // The window with a configuration saved as kept.zbxcfg and then edited (its device name), not saved again.
    void editedConfiguration()
    {
        // Removing the file first means each call starts from a fresh kept.zbxcfg holding the
        // model 0 name KM-PR15.
        QFile::remove(keptPath());
        openSetupWindow();
        newConfiguration(0);
        prompts.chooseNextFile(keptPath());
        // The chooser answers with keptPath, so from here on Save writes there without asking.
        action("Save1")->trigger();
        // The device name is changed directly in the record, not through a control;
        // hasUnsavedChanges must still see it.
        setText(window->document().working().device.deviceName, "Edited");
        ASSERT_TRUE(window->document().hasUnsavedChanges());
        // Clearing the log lets later counts see only the command under test.
        prompts.clearLog();
    }
    QString keptPath() const { return filePath(QStringLiteral("kept.zbxcfg")); }
    // Reads the saved file back from disk, so a test can tell whether a Save actually wrote.
    QString keptName() const { return fieldText(openedRecord(readConfigFile(keptPath())).device.deviceName); }
    QString workingName() const { return fieldText(window->document().working().device.deviceName); }
};

TEST_F(UnsavedChangesTest, NewOpenDownloadExitAndClosingAskFirstAndFollowTheAnswer)
{
    const QString sample = saveSample(QStringLiteral("sample.zbxcfg"));
    startSetupUnit(40, named(QStringLiteral("Unit40")));
    writeList({withAdmin(EntrySpec(QStringLiteral("Unit40"), setupAddress(40), 40))});
    struct Command {
        const char* name;
        std::function<void()> prepare; // before the command (a click on the unit)
        std::function<void()> script;  // what the command asks after the question
        std::function<void()> run;
        // An empty nameAfter marks a command that closes the window; otherwise the window is
        // expected to stay open.
        const char* nameAfter; // the working configuration's device name once the command went on; "" closed
    };
    const auto nothing = [] {};
    const Command commands[] = {
        {"File > New", nothing, nothing, [this] { newConfiguration(1); }, "KM-PR15-M"},
        {"File > Open", nothing, [this, sample] { prompts.chooseNextFile(sample); },
         [this] { action("Open1")->trigger(); }, "Sample"},
        {"Download",
         [this] {
             // Clicking the unit row happens before the question, so the Download command has a
             // target when it runs.
             clickRow(QStringLiteral("Unit40"));
             EXPECT_TRUE(waitIdle());
         },
         [this] { scriptDownload(); }, [this] { button("downloadBtn")->click(); }, "Unit40"},
        {"File > Exit", nothing, nothing, [this] { action("Exit1")->trigger(); }, ""},
        {"closing the window", nothing, nothing, [this] { window->close(); }, ""},
    };
    for (const Command& c : commands) {
        // Each command is tried with every answer. Each pass rebuilds the edited configuration and
        // ends by destroying the window.
        for (const SaveChoice answer : {SaveChoice::Cancel, SaveChoice::Discard, SaveChoice::Save}) {
            SCOPED_TRACE(testing::Message() << c.name << ", answer " << static_cast<int>(answer));
            editedConfiguration();
            c.prepare();
            prompts.clearLog();
            prompts.answerNextSave(answer);
            // The command's own prompts are scripted only when it goes on. On Cancel no chooser or
            // dialog may appear at all.
            if (answer != SaveChoice::Cancel)
                c.script();
            c.run();

            const std::vector<PromptCall> asked = prompts.calls(PromptKind::SaveQuestion);
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].text, QStringLiteral("Save changes to kept.zbxcfg?"));
            EXPECT_EQ(asked[0].title, QStringLiteral("Relvo Setup"));
            // The save question must be the first prompt, before any chooser or dialog of the
            // command itself.
            EXPECT_EQ(prompts.calls().front().kind, PromptKind::SaveQuestion) << "asked before anything else";
            const bool closes = c.nameAfter[0] == '\0';
            if (answer == SaveChoice::Cancel) {
                EXPECT_EQ(workingName(), QStringLiteral("Edited")) << "everything as it was";
                EXPECT_TRUE(window->isVisible());
                // Cancel writes nothing, so the file still holds the name it was first saved with.
                EXPECT_EQ(keptName(), QStringLiteral("KM-PR15"));
                EXPECT_EQ(prompts.count(PromptKind::OpenFile) + prompts.count(PromptKind::Modal), 0);
                window.reset();
                continue;
            }
            // Save writes Edited to kept.zbxcfg. Discard leaves the file as it was and lets the
            // command go on.
            EXPECT_EQ(keptName(), answer == SaveChoice::Save ? QStringLiteral("Edited") : QStringLiteral("KM-PR15"));
            EXPECT_EQ(prompts.count(PromptKind::SaveFile), 0) << "the configuration has a name: Save asks for none";
            if (closes) {
                EXPECT_FALSE(window->isVisible());
            } else {
                EXPECT_EQ(workingName(), QString::fromLatin1(c.nameAfter));
            }
            window.reset();
        }
    }
}

TEST_F(UnsavedChangesTest, NothingIsAskedWithoutChangesSinceTheLastSaveOrAfterAChangeWasTakenBack)
{
    openSetupWindow();
    newConfiguration(0);
    // The first New left baseline equal to working, so this New asks nothing.
    newConfiguration(1); // nothing changed since the first New
    setText(window->document().working().device.deviceName, "Edited");
    // Setting the name back to the model 1 value makes working equal baseline again, so the change
    // no longer counts.
    setText(window->document().working().device.deviceName, "KM-PR15-M");
    newConfiguration(0);
    EXPECT_EQ(prompts.count(PromptKind::SaveQuestion), 0);
    // With nothing unsaved, close succeeds without a question.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(prompts.count(PromptKind::SaveQuestion), 0);
}

TEST_F(UnsavedChangesTest, SaveForANewConfigurationAsksForANameAndCancellingThatKeepsEverything)
{
    openSetupWindow();
    newConfiguration(0);
    setText(window->document().working().device.deviceName, "Unnamed");
    prompts.answerNextSave(SaveChoice::Save);
    // The chooser is cancelled after Save was chosen. The New must then be dropped and the edited
    // record kept.
    prompts.chooseNextFile(QString());
    newConfiguration(1);
    // A configuration without a file name is called Untitled in the question.
    EXPECT_EQ(prompts.texts(PromptKind::SaveQuestion), QStringList{QStringLiteral("Save changes to Untitled?")});
    EXPECT_EQ(prompts.count(PromptKind::SaveFile), 1);
    EXPECT_EQ(workingName(), QStringLiteral("Unnamed")) << "the chooser was cancelled: nothing replaced";

    const QString path = filePath(QStringLiteral("named.zbxcfg"));
    prompts.answerNextSave(SaveChoice::Save);
    prompts.chooseNextFile(path);
    // This time Save with a named chooser writes the file, and close goes on.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(fieldText(openedRecord(readConfigFile(path)).device.deviceName), QStringLiteral("Unnamed"));
}

TEST_F(UnsavedChangesTest, AnAddressTypedButNotYetLeftCountsAndIsSaved)
{
    editedConfiguration();
    // Putting back the saved name clears the unsaved state before the address is typed.
    setText(window->document().working().device.deviceName, "KM-PR15"); // back as saved
    ASSERT_FALSE(window->document().hasUnsavedChanges());
    activate();
    pages()->requestPage(kSyslogPage);
    // The address stays in the control until its page is left, so the record's field is still
    // empty.
    typeAddress(widget<CEditIPAddr>("syslogAddress"), QStringLiteral("10.7.7.7"));
    ASSERT_EQ(fieldText(window->document().working().syslog.syslogServer), QString()) << "stored only when left";
    prompts.answerNextSave(SaveChoice::Save);
    // Closing still counts the typed address as a change. It asks once, then stores the address
    // and saves it to kept.zbxcfg.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(prompts.count(PromptKind::SaveQuestion), 1);
    EXPECT_EQ(fieldText(openedRecord(readConfigFile(keptPath())).syslog.syslogServer), QStringLiteral("10.7.7.7"));
}

} // namespace
} // namespace relvo::test
