// The configuration document: what differs from the baseline, page by page, and the names it shows.
#include "model/factory_defaults.h"
#include "model/text_field.h"
#include "workflow/config_document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace relvo {
namespace {

TEST(ConfigDocument, AChangeMarksOnlyItsPageAndRestoringItUnmarksIt)
{
    ConfigDocument doc;
    doc.adopt(newConfiguration(3, {2025, 1, 2, 3, 4}), QStringLiteral("/home/admin/Lab-10.0.0.5.zbxcfg"));
    for (int page = 0; page < kPageCount; ++page)
        EXPECT_FALSE(doc.pageDiffers(page)) << page;

    struct Case {
        int page;
        void (*change)(TConfigRecord&);
    };
    const Case cases[] = {
        {0, [](TConfigRecord& r) { setText(r.device.deviceName, "Other"); }},
        {1, [](TConfigRecord& r) { r.outlets[7].initialState ^= 1; }},
        {2, [](TConfigRecord& r) { setText(r.users[3].name, "new"); }},
        {5, [](TConfigRecord& r) { r.web.webPort = 8080; }},
        {10, [](TConfigRecord& r) { setText(r.syslog.syslogServer, "10.0.0.9"); }},
        {12, [](TConfigRecord& r) { r.autoPing[15].failCount = 9; }},
    };
    for (const Case& c : cases) {
        const TConfigRecord before = doc.working();
        c.change(doc.working());
        for (int page = 0; page < kPageCount; ++page)
            EXPECT_EQ(doc.pageDiffers(page), page == c.page) << "change on page " << c.page << ", page " << page;
        doc.working() = before;
        EXPECT_FALSE(doc.pageDiffers(c.page)) << c.page;
    }
}

TEST(ConfigDocument, TheBaudRateCountsOnlyWhenItDiffers)
{
    ConfigDocument doc;
    TConfigRecord rec = zeroRecord();
    rec.device.serialBaudRate = 9600;
    doc.adopt(rec, {});
    setText(doc.working().device.deviceName, "Renamed");
    EXPECT_FALSE(doc.baudRateChanged());
    doc.working().device.serialBaudRate = 19200;
    EXPECT_TRUE(doc.baudRateChanged());
    doc.takeAsBaseline();
    EXPECT_FALSE(doc.baudRateChanged());
    EXPECT_FALSE(doc.pageDiffers(0));
}

TEST(ConfigDocument, UsersSentTakeTheirSlotInBothRecordsAndMarkNothing)
{
    ConfigDocument doc;
    TConfigRecord rec = newConfiguration(3, {2025, 1, 2, 3, 4});
    for (TUserRecord& u : rec.users)
        u.index = 0xEE; // as a file may hold them
    doc.adopt(rec, {});
    setText(doc.working().device.deviceName, "Edited"); // an edit elsewhere stays an edit
    doc.noteUsersSent(3);
    for (int i = 0; i < kUserSlots; ++i) {
        const int expected = i < 3 ? i : 0xEE;
        EXPECT_EQ(doc.working().users[i].index, expected) << i;
        EXPECT_EQ(doc.baseline().users[i].index, expected) << i;
    }
    EXPECT_FALSE(doc.pageDiffers(pageOfSection(kUsersSection)));
    EXPECT_TRUE(doc.pageDiffers(0));

    // An upload that sent no user changes nothing.
    const TConfigRecord working = doc.working();
    doc.noteUsersSent(0);
    EXPECT_EQ(std::memcmp(&working, &doc.working(), sizeof working), 0);
}

TEST(ConfigDocument, TheShownNameDropsEveryFolder)
{
    ConfigDocument doc;
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {{"/home/admin/configs/Lab-10.0.0.5.zbxcfg", "Lab-10.0.0.5.zbxcfg"},
                 {"C:\\Units\\Rack 7.zbxcfg", "Rack 7.zbxcfg"},
                 {"Lab-10.0.0.5.zbxcfg", "Lab-10.0.0.5.zbxcfg"},
                 {"", ""}};
    for (const auto& c : cases) {
        doc.setFileName(QString::fromLatin1(c.name));
        EXPECT_EQ(doc.shownFileName(), QString::fromLatin1(c.shown)) << c.name;
    }
}

TEST(ConfigDocument, TypingAPagesOldTextBackLeavesItUnmarkedWhateverTheBaselineHeldAfterItsTerminator)
{
    // A unit or an older file may hold bytes after a text's terminator ("kelpo\0" then 'x's here). Typing another
    // password and then the old one back zero-fills the field: the page says the same as the baseline again.
    TConfigRecord fromUnit = newConfiguration(3, {2025, 1, 2, 3, 4});
    std::memset(fromUnit.users[0].password, 'x', sizeof fromUnit.users[0].password);
    std::memcpy(fromUnit.users[0].password, "kelpo", 6);
    ConfigDocument doc;
    doc.adopt(fromUnit, {});
    setText(doc.working().users[0].password, "abc");
    EXPECT_TRUE(doc.pageDiffers(2));
    EXPECT_EQ(std::string(doc.working().users[0].password, 6), std::string("abc\0\0\0", 6)) << "no tail of kelpo";
    setText(doc.working().users[0].password, "kelpo");
    EXPECT_FALSE(doc.pageDiffers(2));
    EXPECT_FALSE(doc.hasUnsavedChanges());
}

TEST(ConfigDocument, UnsavedChangesAreThoseSinceTheLastSaveOpenDownloadOrNew)
{
    ConfigDocument doc;
    EXPECT_FALSE(doc.hasConfiguration());
    EXPECT_FALSE(doc.hasUnsavedChanges());
    EXPECT_EQ(doc.saveChangesQuestion(), QStringLiteral("Save changes to Untitled?"));
    doc.adopt(newConfiguration(3, {2025, 1, 2, 3, 4}), {});
    EXPECT_TRUE(doc.hasConfiguration());
    EXPECT_FALSE(doc.hasUnsavedChanges());

    // A change on any page, and one in the version block (which no page shows), counts; restoring it does not.
    const struct {
        const char* what;
        void (*change)(TConfigRecord&);
    } cases[] = {
        {"device name", [](TConfigRecord& r) { setText(r.device.deviceName, "Other"); }},
        {"AutoPing rule", [](TConfigRecord& r) { r.autoPing[15].failCount = 9; }},
        {"version block", [](TConfigRecord& r) { r.version.groupCount = 3; }},
    };
    for (const auto& c : cases) {
        const TConfigRecord before = doc.working();
        c.change(doc.working());
        EXPECT_TRUE(doc.hasUnsavedChanges()) << c.what;
        doc.working() = before;
        EXPECT_FALSE(doc.hasUnsavedChanges()) << c.what;
    }

    // Saved: the baseline takes it, and the question names the file.
    setText(doc.working().device.deviceName, "Saved");
    doc.setFileName(QStringLiteral("/home/admin/Rack 7.zbxcfg"));
    doc.takeAsBaseline();
    EXPECT_FALSE(doc.hasUnsavedChanges());
    EXPECT_EQ(doc.saveChangesQuestion(), QStringLiteral("Save changes to Rack 7.zbxcfg?"));
    // The upload's bookkeeping (the users' index bytes) is no change.
    doc.noteUsersSent(1);
    EXPECT_FALSE(doc.hasUnsavedChanges());
}

TEST(ConfigDocument, PagesAndSectionsCorrespond)
{
    EXPECT_EQ(sectionOfPage(0), kDeviceSection);
    EXPECT_EQ(sectionOfPage(12), kAutoPingSection);
    for (int page = 0; page < kPageCount; ++page)
        EXPECT_EQ(pageOfSection(sectionOfPage(page)), page);
}

} // namespace
} // namespace relvo
