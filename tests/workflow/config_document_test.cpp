// The configuration document: what differs from the baseline, page by page, and the names it shows.
#include "model/factory_defaults.h"
#include "model/text_field.h"
#include "workflow/config_document.h"

#include <gtest/gtest.h>

#include <cstring>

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

TEST(ConfigDocument, PagesAndSectionsCorrespond)
{
    EXPECT_EQ(sectionOfPage(0), kDeviceSection);
    EXPECT_EQ(sectionOfPage(12), kAutoPingSection);
    for (int page = 0; page < kPageCount; ++page)
        EXPECT_EQ(pageOfSection(sectionOfPage(page)), page);
}

} // namespace
} // namespace relvo
