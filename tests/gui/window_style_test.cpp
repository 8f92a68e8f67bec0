// Icons made when first drawn, and the application's style that defers the tool bar's overflow arrows: they look as
// the style's own, in either direction, and nothing else of the style changes.
#include "gui/window_style.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <memory>

namespace relvo::test {
namespace {

QImage imageOf(const QIcon& icon, int size)
{
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(DeferredIcon, IsMadeOnceWhenFirstDrawnAndSharedByItsCopies)
{
    int made = 0;
    QPixmap square(16, 16);
    square.fill(Qt::darkRed);
    const QIcon icon = deferredIcon([&] {
        ++made;
        return QIcon(square);
    });
    const QIcon copy = icon;
    // Handing it out, copying it and asking whether it is null make nothing.
    EXPECT_FALSE(icon.isNull());
    EXPECT_FALSE(copy.isNull());
    EXPECT_EQ(made, 0);

    EXPECT_EQ(imageOf(icon, 16), square.toImage().convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(imageOf(copy, 16), imageOf(icon, 16));
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
    QImage painted(16, 16, QImage::Format_ARGB32);
    painted.fill(Qt::transparent);
    {
        QPainter p(&painted);
        copy.paint(&p, painted.rect());
    }
    EXPECT_EQ(painted.pixelColor(8, 8), QColor(Qt::darkRed));
    EXPECT_EQ(made, 1);
}

TEST(ProgramIcon, IsNotNullBeforeItIsDrawnAndDrawsTheStrip)
{
    const QIcon icon = programIcon();
    EXPECT_FALSE(icon.isNull());
    const QImage image = imageOf(icon, 32);
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "a transparent corner";
    EXPECT_EQ(image.pixelColor(16, 20).alpha(), 255) << "the strip's body";
    EXPECT_EQ(icon.availableSizes().size(), 4);
}

TEST(WindowStyle, TheToolBarArrowsLookAsTheStylesOwnInEitherDirection)
{
    const QString base = QApplication::style()->name();
    WindowStyle style(base);
    std::unique_ptr<QStyle> plain(QStyleFactory::create(base));
    ASSERT_NE(plain, nullptr);
    for (const QStyle::StandardPixmap arrow :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(testing::Message() << "arrow " << arrow << " direction " << direction);
            QStyleOption option;
            option.direction = direction;
            const QIcon deferred = style.standardIcon(arrow, &option);
            const QIcon own = plain->standardIcon(arrow, &option);
            EXPECT_FALSE(deferred.isNull());
            ASSERT_FALSE(own.isNull());
            EXPECT_EQ(imageOf(deferred, 16), imageOf(own, 16));
        }
    }
    // The two directions of the horizontal arrow differ, so the direction did reach the style.
    QStyleOption leftToRight;
    QStyleOption rightToLeft;
    rightToLeft.direction = Qt::RightToLeft;
    EXPECT_NE(imageOf(style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &leftToRight), 16),
              imageOf(style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &rightToLeft), 16));
    // Other icons come from the style as they are.
    EXPECT_EQ(imageOf(style.standardIcon(QStyle::SP_MessageBoxWarning), 32),
              imageOf(plain->standardIcon(QStyle::SP_MessageBoxWarning), 32));
}

TEST(WindowStyle, UseWindowStyleGoesOverTheApplicationsStyleOnce)
{
    const QString before = QApplication::style()->name();
    useWindowStyle();
    auto* style = qobject_cast<WindowStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->baseStyle()->name(), before);
    useWindowStyle();
    EXPECT_EQ(QApplication::style(), style) << "a second call changes nothing";
    // The other tests of this program run under the style they started with.
    QApplication::setStyle(QStyleFactory::create(before));
    EXPECT_EQ(QApplication::style()->name(), before);
}

} // namespace
} // namespace relvo::test
