#include "model/config_record.h"
#include "model/config_sections.h"
#include "model/text_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace relvo {
namespace {

TEST(ConfigRecord, SectionsAreFoundByKeyOrUploadTitle)
{
    EXPECT_EQ(sectionByName("web server")->number, 7);
    EXPECT_EQ(sectionByName("autoPing")->number, 14);
    EXPECT_EQ(sectionByName("Autoping")->number, 14);
    EXPECT_EQ(sectionByName("IP Address")->number, 6);
    EXPECT_EQ(sectionByName("nonsense"), nullptr);
    EXPECT_EQ(sectionByNumber(7)->key, "web");
    EXPECT_EQ(sectionByNumber(0), nullptr);
    EXPECT_EQ(sectionByNumber(15), nullptr);
}

// Pages, upload boxes and sections are three numberings of one thing; each row of the table says all three.
TEST(ConfigRecord, PagesAndUploadBoxesAreLookedUpInTheSectionTable)
{
    struct Row {
        int section;
        int page;
        int box;
        std::string_view title;
    };
    const Row rows[] = {
        {kVersionSection, -1, 0, "Version"},
        {kDeviceSection, 0, 1, "Device"},
        {kOutletsSection, 1, 2, "Outlets"},
        {kUsersSection, 2, 3, "Users"},
        {kGroupsSection, 3, 4, "Groups"},
        {kIpSection, 4, 5, "IP Address"},
        {kWebSection, 5, 6, "Web Server"},
        {kTelnetSection, 6, 7, "Telnet Server"},
        {kSnmpSection, 7, 8, "SNMP Agent"},
        {kEmailSection, 8, 9, "Email"},
        {kTimeSection, 9, 10, "Time"},
        {kSyslogSection, 10, 11, "Syslog"},
        {kEventsSection, 11, 12, "Timed Events"},
        {kAutoPingSection, 12, 13, "Autoping"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(pageOfSection(r.section), r.page) << r.section;
        EXPECT_EQ(uploadBoxOfSection(r.section), r.box) << r.section;
        EXPECT_EQ(sectionTitle(r.section), r.title) << r.section;
        if (r.page >= 0) {
            EXPECT_EQ(sectionOfPage(r.page), r.section) << r.page;
        }
        if (r.box > 0) {
            EXPECT_EQ(sectionOfUploadBox(r.box), r.section) << r.box;
        }
    }
    // Outside the table there is nothing to find.
    EXPECT_EQ(sectionOfPage(-1), 0);
    EXPECT_EQ(sectionOfPage(kPageCount), 0);
    EXPECT_EQ(sectionOfUploadBox(0), 0);
    EXPECT_EQ(sectionOfUploadBox(kUploadBoxes + 1), 0);
    EXPECT_EQ(pageOfSection(0), -1);
    EXPECT_EQ(uploadBoxOfSection(15), 0);
    EXPECT_EQ(sectionTitle(0), "");
    EXPECT_EQ(sectionTitle(15), "");
}

TEST(TextField, AWriteNeverCutsAUtf8CharacterInTwo)
{
    struct Case {
        const char* text;
        const char* stored; // in a 6-byte array: at most 5 bytes and the terminator
    };
    const Case cases[] = {
        {"abcd\xC3\xA9", "abcd"},                         // "é" would end at byte 6: it is left out whole
        {"abc\xC3\xA9", "abc\xC3\xA9"},                   // fits exactly
        {"ab\xE2\x82\xAC\xE2\x82\xAC", "ab\xE2\x82\xAC"}, // the second euro sign does not fit
        {"\xF0\x9F\x94\x8C\xF0\x9F\x94\x8C", "\xF0\x9F\x94\x8C"},
        {"abcdefgh", "abcde"},
    };
    for (const Case& c : cases) {
        char field[6];
        std::memset(field, 'z', sizeof field);
        setText(field, c.text);
        EXPECT_EQ(textOf(field), c.stored) << c.text;
    }
}

TEST(TextField, TwentyCharacterNameFillsTheArrayWithTerminator)
{
    TConfigRecord r = zeroRecord();
    std::memset(r.device.deviceName, 'x', sizeof r.device.deviceName);
    setText(r.device.deviceName, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(textOf(r.device.deviceName), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(r.device.deviceName[20], '\0');
}

TEST(TextField, WriterZeroFillsTheRestOfTheArray)
{
    // A shorter text written over a longer one ("abc" over the password "kelpo") leaves nothing of it behind.
    char field[8];
    std::memset(field, 'z', sizeof field);
    setText(field, "kelpo");
    setText(field, "abc");
    EXPECT_EQ(std::string(field, 8), std::string("abc\0\0\0\0\0", 8));
    setText(field, "");
    EXPECT_EQ(std::string(field, 8), std::string(8, '\0'));
    // A text cut to the array (7 bytes) still ends with its terminator.
    setText(field, "abcdefghij");
    EXPECT_EQ(std::string(field, 8), std::string("abcdefg\0", 8));
}

TEST(TextField, UnterminatedArrayIsReadToItsEndOnly)
{
    struct {
        char field[4];
        char after[4];
    } s{{'a', 'b', 'c', 'd'}, {'e', 'f', 'g', '\0'}};
    EXPECT_EQ(textOf(s.field), "abcd");
    const unsigned char raw[3] = {'x', 'y', 'z'};
    EXPECT_EQ(textAt(raw, 3), "xyz");
}

TEST(ConfigRecord, SectionSameReadsEveryTextOnlyUpToItsTerminator)
{
    // Bytes after the terminator of each text array of each section (a unit or file may hold any there) change
    // nothing; the same bytes inside the text, or any byte outside a text, do.
    for (const SectionInfo& s : kSections) {
        SCOPED_TRACE(std::string(s.key));
        const std::span<const TextFieldPlace> texts = textFieldsOf(s.number);
        for (int element = 0; element < s.elementCount; ++element) {
            for (const TextFieldPlace& t : texts) {
                ASSERT_LE(t.offset + t.size, s.elementSize);
                TConfigRecord a = zeroRecord();
                TConfigRecord b = zeroRecord();
                auto* text = elementBytes(b, s, element).subspan(t.offset, t.size).data();
                std::memset(text + 1, 'x', t.size - 1); // "" followed by x's
                EXPECT_TRUE(sectionSame(a, b, s)) << "element " << element << " offset " << t.offset;
                EXPECT_FALSE(sectionEquals(a, b, s));
                text[0] = 'y'; // now the text is "yxx...": another text
                EXPECT_FALSE(sectionSame(a, b, s)) << "element " << element << " offset " << t.offset;
            }
        }
        // Every byte that is no text array's counts.
        for (std::size_t at = 0; at < s.size; ++at) {
            const std::size_t inElement = at % s.elementSize;
            const bool inText = std::any_of(texts.begin(), texts.end(), [inElement](const TextFieldPlace& t) {
                return inElement >= t.offset && inElement < t.offset + t.size;
            });
            if (inText)
                continue;
            TConfigRecord a = zeroRecord();
            TConfigRecord b = zeroRecord();
            sectionBytes(b, s)[at] = 1;
            EXPECT_FALSE(sectionSame(a, b, s)) << "byte " << at;
        }
    }
    // The text arrays are the ones of the record: the device name, a user's four, the SNMP managers' addresses.
    EXPECT_EQ(textFieldsOf(kDeviceSection).size(), 1u);
    EXPECT_EQ(textFieldsOf(kUsersSection).size(), 4u);
    EXPECT_EQ(textFieldsOf(kSnmpSection).size(), 6u);
    EXPECT_EQ(textFieldsOf(kEmailSection).size(), 4u);
    EXPECT_TRUE(textFieldsOf(kWebSection).empty());
    EXPECT_TRUE(textFieldsOf(kVersionSection).empty());
}

TEST(ConfigRecord, SectionEqualsComparesOnlyThatSection)
{
    TConfigRecord a = zeroRecord();
    TConfigRecord b = zeroRecord();
    b.web.webPort = 8080;
    EXPECT_FALSE(sectionEquals(a, b, *sectionByNumber(7)));
    EXPECT_TRUE(sectionEquals(a, b, *sectionByNumber(8)));
}

} // namespace
} // namespace relvo
