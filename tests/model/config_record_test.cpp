#include "model/config_record.h"
#include "model/config_sections.h"
#include "model/text_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

namespace relvo {
namespace {

TEST(ConfigRecord, SectionSizesAddUpToTheRecord)
{
    std::size_t total = sizeof(TConfigRecord::fileVersion);
    for (const auto& s : kSections)
        total += s.size;
    EXPECT_EQ(total, 3850u);
    EXPECT_EQ(sizeof(TConfigRecord), 3850u);
}

TEST(ConfigRecord, SectionTableMatchesTheWireGeometry)
{
    struct Row {
        int number;
        std::size_t offset, elementSize;
        int count;
    };
    const Row rows[] = {{1, 11, 14, 1},    {2, 25, 55, 1},    {3, 80, 41, 8},     {4, 408, 123, 16}, {5, 2376, 22, 8},
                        {6, 2552, 49, 1},  {7, 2601, 4, 1},   {8, 2605, 3, 1},    {9, 2608, 134, 1}, {10, 2742, 214, 1},
                        {11, 2956, 29, 1}, {12, 2985, 17, 1}, {13, 3002, 31, 16}, {14, 3498, 22, 16}};
    for (const auto& r : rows) {
        const SectionInfo* s = sectionByNumber(r.number);
        ASSERT_NE(s, nullptr) << r.number;
        EXPECT_EQ(s->offset, r.offset) << s->key;
        EXPECT_EQ(s->elementSize, r.elementSize) << s->key;
        EXPECT_EQ(s->elementCount, r.count) << s->key;
    }
    EXPECT_EQ(sectionByNumber(0), nullptr);
    EXPECT_EQ(sectionByNumber(15), nullptr);
}

TEST(ConfigRecord, SectionsAreFoundByKeyOrUploadTitle)
{
    EXPECT_EQ(sectionByName("web server")->number, 7);
    EXPECT_EQ(sectionByName("autoPing")->number, 14);
    EXPECT_EQ(sectionByName("Autoping")->number, 14);
    EXPECT_EQ(sectionByName("IP Address")->number, 6);
    EXPECT_EQ(sectionByName("nonsense"), nullptr);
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
