#pragma once
// The window's look in one place: its font, the program icon, and colours given as the window's colour values
// ($00BBGGRR).

#include <QColor>
#include <QFont>
#include <QIcon>

#include <cstdint>

namespace relvo {

// Tahoma 8 pt where the font is installed, otherwise the platform's default font.
QFont windowFont();

// The program's icon (a power strip with its outlets), drawn here so that no image file has to be found.
QIcon programIcon();

// A colour value $00BBGGRR as a QColor.
QColor colourOf(std::uint32_t colour);

} // namespace relvo
