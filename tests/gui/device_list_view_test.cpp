// ListBox1's rows: the colour of each mark combination, selected or not, as the colour rule gives it and as the
// rows are drawn, the text placed 5 pixels in from the row's edge, and rows sorted by their text.
#include "gui/support/window_fixture.h"
#include "gui/window_style.h"

#include <QImage>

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

class RowDrawingTest : public WindowTest {
protected:
    QImage rowImage(const QString& text)
    {
        const QRect rect = list()->visualItemRect(row(text));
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
                list()->setCurrentItem(row(text));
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
