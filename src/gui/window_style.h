#pragma once
// The window's look in one place: its font, the program icon, the application's style, and colours given as the
// window's colour values ($00BBGGRR).

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QProxyStyle>

#include <cstdint>
#include <functional>

namespace relvo {

// Tahoma 8 pt where the font is installed, otherwise the platform's default font.
QFont windowFont();

// The program's icon (a power strip with its outlets), drawn here so that no image file has to be found, and drawn
// when first shown or asked about: a window without a title bar (offscreen, or a test) never pays for it.
QIcon programIcon();

// An icon that make() gives when the icon is first drawn or asked about (its pixmaps, its sizes, its name), not when
// it is handed out. It counts as not null from the start (a window asks that as it takes its icon), so make() must
// give an icon that is not null. Copies share what was made.
QIcon deferredIcon(std::function<QIcon()> make);

// The application's style as it is, except that the tool bar's overflow arrows are loaded when they are first drawn
// (deferredIcon). Qt loads them from picture files as a tool bar is made, and reading the first picture of a process
// loads every picture-format plug-in Qt has (about 0.45 MiB and 3 million instructions at start), for arrows that
// show only when the window is too narrow for its tool bar.
class WindowStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Over a style of the given name (QStyleFactory); over the platform's default style when there is none.
    explicit WindowStyle(const QString& baseName);
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Puts WindowStyle over the application's current style, before the first window is made (main() does). A second
// call changes nothing.
void useWindowStyle();

// A colour value $00BBGGRR as a QColor.
QColor colourOf(std::uint32_t colour);

// The contrast ratio of two colours as readers' guidelines measure it (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);

// Text colours that carry meaning (a section's "Ok" in green) must stay readable on a dark theme too: the colour
// itself where it stands out from the ground by at least kMeaningfulTextContrast, else the same hue made lighter
// (on a dark ground) or darker (on a light one) until it does.
inline constexpr double kMeaningfulTextContrast = 3.0;
QColor readableOn(const QColor& colour, const QColor& ground);

// Whether a palette is a dark theme's: its window colour is darker than middle grey.
bool isDarkPalette(const QPalette& palette);

} // namespace relvo
