#include "gui/window_style.h"

#include "workflow/control_panel.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>

namespace relvo {

namespace {

constexpr char kWindowFontFamily[] = "Tahoma";
constexpr int kWindowFontPoints = 8;

} // namespace

QFont windowFont()
{
    if (QFontDatabase::families().contains(QString::fromLatin1(kWindowFontFamily), Qt::CaseInsensitive))
        return QFont(QString::fromLatin1(kWindowFontFamily), kWindowFontPoints);
    return QApplication::font();
}

QIcon programIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal unit = size / 16.0;
        // The strip's body, and two rows of four outlets.
        p.setPen(QPen(QColor(40, 40, 40), unit));
        p.setBrush(QColor(70, 110, 160));
        p.drawRoundedRect(QRectF(unit * 0.5, unit * 3.5, unit * 15, unit * 9), unit * 1.5, unit * 1.5);
        p.setPen(Qt::NoPen);
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 4; ++col) {
                p.setBrush(col == 0 && row == 0 ? QColor(120, 209, 149) : QColor(235, 235, 235));
                p.drawEllipse(QRectF(unit * (1.75 + col * 3.4), unit * (5 + row * 3.7), unit * 2.2, unit * 2.2));
            }
        icon.addPixmap(pixmap);
    }
    return icon;
}

QColor colourOf(std::uint32_t colour)
{
    const RgbColour rgb = rgbOf(colour);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

} // namespace relvo
