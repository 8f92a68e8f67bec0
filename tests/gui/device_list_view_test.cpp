// ListBox1's rows: the colour of each mark combination, selected or not, as the colour rule gives it and as the
// rows are drawn, the text placed 5 pixels in from the row's edge, and rows sorted by their text.
#include "gui/support/window_fixture.h"
#include "gui/window_style.h"

#include <QImage>
#include <QSignalSpy>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>

namespace relvo::test {
namespace {

struct ColourCase {
    bool selected, newMark, rebootMark;
    std::function<QColor(const QPalette&)> background;
};

std::vector<ColourCase> colourCases()
{
    const auto fixed = [](std::uint32_t c) { return [c](const QPalette&) { return colourOf(c); }; };
    const auto highlight = [](const QPalette& p) { return p.color(QPalette::Highlight); };
    const auto base = [](const QPalette& p) { return p.color(QPalette::Base); };
    return {
        {true, false, true, fixed(kColourMaroon)},
        {true, true, true, fixed(kColourMaroon)},
        {true, false, false, highlight},
        {true, true, false, highlight},
        {false, true, false, fixed(kColourNewEntry)},
        {false, true, true, fixed(kColourNewEntry)},
        {false, false, true, fixed(kColourRed)},
        {false, false, false, base},
    };
}

TEST(RowColours, EachMarkCombinationHasItsBackgroundAndReadableText)
{
    const QPalette palette;
    EXPECT_EQ(colourOf(kColourNewEntry), QColor(230, 254, 254));
    EXPECT_EQ(colourOf(kColourMaroon), QColor(128, 0, 0));
    EXPECT_EQ(colourOf(kColourRed), QColor(255, 0, 0));
    for (const ColourCase& c : colourCases()) {
        SCOPED_TRACE(testing::Message() << "selected " << c.selected << " new " << c.newMark << " reboot "
                                        << c.rebootMark);
        const RowColours colours = rowColours(c.selected, c.newMark, c.rebootMark, palette);
        EXPECT_EQ(colours.background, c.background(palette));
        // Text and background stay apart in lightness, so the text can be read.
        EXPECT_GT(std::abs(colours.background.lightness() - colours.text.lightness()), 90);
    }
}

TEST(DeviceListOrder, NamesAreSortedIgnoringCaseWithEqualNamesInFileOrder)
{
    const char* names[] = {"beta", "Alpha", "\xC3\x84rger", "alpha", "Zulu", "", "ALPHA", "b", "Beta 2"};
    TzBXArray entries;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        TDeviceEntry e = zeroEntry();
        setText(e.unitName, names[i]);
        setText(e.addressText, "10.0.0." + std::to_string(i + 1));
        entries.push_back(e);
    }
    DeviceListModel model;
    model.setEntries(entries);
    QStringList shown;
    QStringList addresses;
    for (int row = 0; row < model.rowCount(); ++row) {
        shown << model.index(row).data().toString();
        addresses << model.refAt(row).address;
    }
    // Non-ASCII letters come after ASCII ones, in the order of their code points.
    EXPECT_EQ(shown, (QStringList{QString(), QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("ALPHA"),
                                  QStringLiteral("b"), QStringLiteral("beta"), QStringLiteral("Beta 2"),
                                  QStringLiteral("Zulu"), QStringLiteral("\u00C4rger")}));
    EXPECT_EQ(addresses.mid(1, 3),
              (QStringList{QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.4"), QStringLiteral("10.0.0.7")}))
        << "equal names keep their file order";
}

TEST(DeviceListOrder, AnyNamesComeInTheOrderOfAStableSortByName)
{
    // Names as a list file may hold them: long common beginnings in either case, bytes below the space and beyond
    // ASCII, the characters next to the letters, and what a longer name left after the terminating zero.
    std::mt19937 random(20240613);
    const std::string beginnings[] = {"", "Rack unit ", "RACK UNIT ", "rack-unit-", "Rack unit 1", "Z", "rack unit 10"};
    const std::string letters = std::string("aAzZ@[`{ 1_\x01\x7f\xc3\x84\xff");
    TzBXArray entries;
    for (int i = 0; i < 3000; ++i) {
        TDeviceEntry e = zeroEntry();
        for (char& c : e.unitName)
            c = static_cast<char>(1 + random() % 255);
        std::string name = beginnings[random() % std::size(beginnings)];
        for (std::size_t k = random() % 12; k > 0; --k)
            name += letters[random() % letters.size()];
        name.resize(std::min(name.size(), sizeof e.unitName - 1));
        std::memcpy(e.unitName, name.c_str(), name.size() + 1);
        setText(e.addressText, "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256));
        entries.push_back(e);
    }
    std::vector<std::size_t> expected(entries.size());
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
        return nameOrder(entries[a].unitName, entries[b].unitName) < 0;
    });
    DeviceListModel model;
    model.setEntries(entries);
    ASSERT_EQ(model.rowCount(), static_cast<int>(entries.size()));
    for (int row = 0; row < model.rowCount(); ++row)
        ASSERT_EQ(model.refAt(row).address, fieldText(entries[expected[static_cast<std::size_t>(row)]].addressText))
            << "row " << row;
}

// The rows read the array they were handed; a temporary would be gone before the first row is drawn.
template <class Model> constexpr bool takesTemporaryArrays = requires(Model& m)
{
    m.setEntries(TzBXArray{});
};
static_assert(!takesTemporaryArrays<DeviceListModel>);

TEST(DeviceListModelRows, ReadTheEntriesWhereTheyLie)
{
    TzBXArray entries(3, zeroEntry());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        setText(entries[i].unitName, std::string(1, static_cast<char>('A' + i)));
        setText(entries[i].addressText, "10.0.0." + std::to_string(i + 1));
        entries[i].unitKey[5] = static_cast<std::uint8_t>(i + 1);
    }
    DeviceListModel model;
    model.setEntries(entries);
    ASSERT_EQ(model.rowCount(), 3);

    // A change within an entry shows at once; updateEntry redraws the entry's row and no other.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    entries[1].newMark = 1;
    setText(entries[1].addressText, "10.0.0.9");
    EXPECT_TRUE(model.index(1).data(kNewMarkRole).toBool());
    EXPECT_EQ(model.index(1).data(Qt::ToolTipRole).toString(), QStringLiteral("10.0.0.9"));
    model.updateEntry(entries[1]);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>().row(), 1);
    EXPECT_EQ(model.rowOf(entryRefOf(entries[2])), 2);

    // Until the rows are made again, a row whose entry the array no longer holds has nothing to show.
    entries.pop_back();
    EXPECT_FALSE(model.index(2).data(Qt::DisplayRole).isValid());
    EXPECT_EQ(model.refAt(2), EntryRef{});
    EXPECT_EQ(model.rowOf(entryRefOf(entries[0])), 0);
    EXPECT_THROW(model.refAt(3), std::out_of_range);

    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.rowOf(entryRefOf(entries[0])), -1);
}

class RowDrawingTest : public WindowTest {
protected:
    QImage rowImage(const QString& text)
    {
        const QRect rect = list()->visualRect(row(text));
        return list()->viewport()->grab(rect).toImage();
    }
};

TEST_F(RowDrawingTest, RowsAreDrawnInTheirColoursWithTheTextFivePixelsIn)
{
    writeList({{QStringLiteral("MMM plain"), QStringLiteral("10.0.0.1"), 1},
               {QStringLiteral("MMM new"), QStringLiteral("10.0.0.2"), 2, {}, {}, true, false},
               {QStringLiteral("MMM reboot"), QStringLiteral("10.0.0.3"), 3, {}, {}, false, true},
               {QStringLiteral("MMM both"), QStringLiteral("10.0.0.4"), 4, {}, {}, true, true}});
    openWindow();
    const QPalette palette = list()->viewport()->palette();
    const struct {
        const char* text;
        bool newMark, rebootMark;
    } rows[] = {
        {"MMM plain", false, false}, {"MMM new", true, false}, {"MMM reboot", false, true}, {"MMM both", true, true}};
    for (const bool selected : {false, true}) {
        for (const auto& r : rows) {
            SCOPED_TRACE(testing::Message() << r.text << (selected ? " selected" : ""));
            const QString text = QString::fromLatin1(r.text);
            if (selected)
                list()->setCurrentIndex(row(text));
            else
                list()->clearSelection();
            const QImage image = rowImage(text);
            ASSERT_FALSE(image.isNull());
            QPalette group = palette;
            group.setCurrentColorGroup(window->isActiveWindow() ? QPalette::Active : QPalette::Inactive);
            const QColor expected = rowColours(selected, r.newMark, r.rebootMark, group).background;
            const int middle = image.height() / 2;
            EXPECT_EQ(image.pixelColor(image.width() - 3, middle), expected);
            // Nothing but background in the first five columns; the text starts right after them.
            bool inkBefore = false;
            for (int x = 0; x < kRowTextIndent; ++x)
                for (int y = 2; y < image.height() - 2; ++y)
                    inkBefore = inkBefore || image.pixelColor(x, y) != expected;
            EXPECT_FALSE(inkBefore);
            bool inkAfter = false;
            for (int x = kRowTextIndent; x < kRowTextIndent + 4; ++x)
                for (int y = 0; y < image.height(); ++y)
                    inkAfter = inkAfter || image.pixelColor(x, y) != expected;
            EXPECT_TRUE(inkAfter) << "the M starts at the indent";
            EXPECT_GE(image.height(), kRowHeight);
        }
    }
}

} // namespace
} // namespace relvo::test
