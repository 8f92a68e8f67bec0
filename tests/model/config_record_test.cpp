#include "model/config_record.h"
#include "model/config_sections.h"
#include "model/text_field.h"

#include <gtest/gtest.h>

#include <cstring>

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

TEST(TextField, WriterLeavesBytesAfterTheTerminator)
{
    char field[8];
    std::memset(field, 'z', sizeof field);
    setText(field, "ab");
    EXPECT_EQ(std::string(field, 8), std::string("ab\0zzzzz", 8));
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
