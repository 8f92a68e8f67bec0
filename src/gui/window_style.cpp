/*
 * Supplies the window's font, a program icon painted in code, a proxy style whose tool-bar
 * overflow arrows are made lazily, and colour helpers for readable text. deferredIcon wraps a
 * factory in an icon engine that runs it on the first paint or size query and shares the result
 * among copies; programIcon and WindowStyle::standardIcon both go through it. readableOn builds on
 * contrastRatio, which compares the relative luminances of two colours. useWindowStyle installs
 * the proxy over the current style once.
 */
#include "gui/window_style.h"

#include "workflow/control_panel.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace relvo {

namespace {

constexpr char kWindowFontFamily[] = "Tahoma";
constexpr int kWindowFontPoints = 8;

} // namespace

QFont windowFont()
{
    // The family is matched without regard to case; when it is absent the application's font is
    // returned rather than a substitute the font system would pick.
    if (QFontDatabase::families().contains(QString::fromLatin1(kWindowFontFamily), Qt::CaseInsensitive))
        return QFont(QString::fromLatin1(kWindowFontFamily), kWindowFontPoints);
    return QApplication::font();
}

namespace {

QIcon paintedProgramIcon()
{
    QIcon icon;
    // One pixmap per size lets QIcon pick the nearest for each use; everything scales by unit
    // (size / 16), so at 32 px unit is 2 and the body starts at x 1, y 7.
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
                // The first outlet of the top row is green, the other seven light grey.
                p.setBrush(col == 0 && row == 0 ? QColor(120, 209, 149) : QColor(235, 235, 235));
                p.drawEllipse(QRectF(unit * (1.75 + col * 3.4), unit * (5 + row * 3.7), unit * 2.2, unit * 2.2));
            }
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The engine of deferredIcon: every question goes to the icon made on the first one.
class DeferredIconEngine : public QIconEngine {
public:
    // made_ is shared, so copies made by clone() share one Made and the factory runs at most once
    // for all of them.
    explicit DeferredIconEngine(std::function<QIcon()> make) : made_(std::make_shared<Made>(std::move(make))) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    // Answers without running make(), so a check for null never forces the icon to be built.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("relvo-deferred"); }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    struct Made {
        explicit Made(std::function<QIcon()> f) : make(std::move(f)) {}
        std::function<QIcon()> make;
        std::optional<QIcon> icon;
    };

    // The first call runs make(); an empty function gives an empty QIcon, which is cached like any
    // other result.
    const QIcon& icon()
    {
        if (!made_->icon)
            made_->icon = made_->make ? made_->make() : QIcon();
        return *made_->icon;
    }

    std::shared_ptr<Made> made_;
};

} // namespace

QIcon deferredIcon(std::function<QIcon()> make)
{
    return QIcon(new DeferredIconEngine(std::move(make)));
}

QIcon programIcon()
{
    return deferredIcon(paintedProgramIcon);
}

WindowStyle::WindowStyle(const QString& baseName) : QProxyStyle(QStyleFactory::create(baseName)) {}

QIcon WindowStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    if (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(icon, option, widget);
    // The arrow points the other way in a right-to-left layout: the direction of the moment goes with the request.
    const Qt::LayoutDirection direction = option   ? option->direction
                                          : widget ? widget->layoutDirection()
                                                   : QGuiApplication::layoutDirection();
    // The base is held as a QPointer: if it is gone when the icon is first drawn, the
    // application's current style answers instead; no widget is passed since it may be gone too.
    return deferredIcon([base = QPointer<QStyle>(baseStyle()), icon, direction] {
        QStyleOption asked;
        asked.direction = direction;
        return (base ? base.data() : QApplication::style())->standardIcon(icon, &asked, nullptr);
    });
}

void useWindowStyle()
{
    // Returning here keeps repeated calls from stacking one proxy over another.
    if (qobject_cast<WindowStyle*>(QApplication::style()))
        return;
    // A fresh base of the same kind is made by name; QApplication takes ownership of the new
    // style.
    QApplication::setStyle(new WindowStyle(QApplication::style()->name()));
}

QColor colourOf(std::uint32_t colour)
{
    const RgbColour rgb = rgbOf(colour);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

namespace {

double linear(double channel)
{
    // Turns an sRGB channel (0..1) into linear light: small values are divided, the rest follow
    // the 2.4 power curve, so 0.5 gives about 0.214.
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c)
{
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Adding 0.05 keeps the ratio finite for black: white on black gives 1.05 / 0.05 = 21, equal
    // colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& colour, const QColor& ground)
{
    if (contrastRatio(colour, ground) >= kMeaningfulTextContrast)
        return colour;
    // Away from the ground's lightness in small steps; white and black are the last resort of either way.
    const bool lighten = luminance(ground) < 0.18;
    QColor c = colour.toHsl();
    for (int step = 0; step < 64; ++step) {
        // Steps of 4 over HSL lightness 0..255, so 64 steps reach the end from any start; if none
        // reaches the ratio, pure white or black is returned.
        const int lightness = std::clamp(c.lightness() + (lighten ? 4 : -4), 0, 255);
        c.setHsl(c.hslHue(), c.hslSaturation(), lightness);
        if (contrastRatio(c, ground) >= kMeaningfulTextContrast)
            return c.toRgb();
    }
    return lighten ? QColor(Qt::white) : QColor(Qt::black);
}

bool isDarkPalette(const QPalette& palette)
{
    // Lightness runs 0..255, so below 128 is darker than middle grey.
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace relvo
