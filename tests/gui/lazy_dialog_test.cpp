// A dialog that makes its controls on first need: once, before it first shows (so its first layout holds them), and
// not for being hidden.
#include "gui/dialogs/lazy_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace relvo::test {
namespace {

// CountingDialog counts the calls LazyDialog makes to buildControls, so each test can tell whether
// the controls were made not at all, once, or more than once.
class CountingDialog : public LazyDialog {
public:
    int builds = 0;
    QLabel* label() const
    {
        // Calling makeControls before handing out label_ means that asking for the label alone
        // makes the controls, which is what the second test relies on.
        makeControls();
        return label_;
    }

protected:
    void buildControls() override
    {
        ++builds;
        label_ = new QLabel(QStringLiteral("made"), this);
        // The label's fixed 240 by 120 size and the SetFixedSize constraint make the dialog's size
        // follow the label, so the first test can tell whether the first layout already held it.
        label_->setFixedSize(240, 120);
        auto* column = new QVBoxLayout(this);
        column->addWidget(label_);
        column->setSizeConstraint(QLayout::SetFixedSize);
    }

private:
    QLabel* label_ = nullptr;
};

TEST(LazyDialog, MakesItsControlsOnceBeforeItFirstShows)
{
    CountingDialog dialog;
    dialog.hide();
    EXPECT_EQ(dialog.builds, 0) << "hiding needs no controls";
    EXPECT_FALSE(dialog.controlsMade());

    dialog.show();
    EXPECT_EQ(dialog.builds, 1);
    EXPECT_TRUE(dialog.controlsMade());
    EXPECT_TRUE(dialog.label()->isVisible());
    EXPECT_GE(dialog.width(), 240) << "the first layout holds the controls";
    EXPECT_GE(dialog.height(), 120);
    dialog.hide();
    // A hide followed by a second show must not build again, so builds stays at 1.
    dialog.show();
    EXPECT_EQ(dialog.builds, 1);
}

TEST(LazyDialog, AnAccessorMakesTheControlsAndShowingLaterKeepsThem)
{
    CountingDialog dialog;
    QLabel* first = dialog.label();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(dialog.builds, 1);
    first->setText(QStringLiteral("typed"));
    dialog.show();
    EXPECT_EQ(dialog.builds, 1);
    EXPECT_EQ(dialog.label(), first);
    EXPECT_EQ(dialog.label()->text(), QStringLiteral("typed"));
}

} // namespace
} // namespace relvo::test
