#pragma once
// The window's look in one place: its font, the program icon, and colours given as the window's colour values
// ($00BBGGRR).

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>

#include <cstdint>

namespace relvo {

// Tahoma 8 pt where the font is installed, otherwise the platform's default font.
QFont windowFont();

// The program's icon (a power strip with its outlets), drawn here so that no image file has to be found.
QIcon programIcon();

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
