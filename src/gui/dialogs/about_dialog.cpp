/*
 * Builds the About box's widgets in buildControls: the program icon, spanning three rows, beside
 * the bold product name, the version text and the comment, with an OK button below them all that
 * accepts the dialog. Every text comes from a Latin-1 string and is shown as plain text. The grid
 * sets the dialog's size.
 */
#include "gui/dialogs/about_dialog.h"

#include "gui/window_style.h"
#include "gui/window_texts.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace relvo {

namespace {

constexpr int kIconSize = 48;

// Makes a named label that shows its Latin-1 text as plain text, so no character in it is read as
// markup.
QLabel* text(const char* name, const char* content, QWidget* parent)
{
    auto* label = new QLabel(QString::fromLatin1(content), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent) : LazyDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QString::fromLatin1(ui::kAboutTitle));
}

void AboutDialog::buildControls()
{
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setPixmap(programIcon().pixmap(kIconSize, kIconSize));
    // The icon is only a picture, so a screen reader gets the product name for it.
    icon->setAccessibleName(QString::fromLatin1(ui::kProductName));
    QLabel* product = text("ProductName", ui::kProductName, this);
    QFont bold = product->font();
    bold.setBold(true);
    product->setFont(bold);
    QLabel* version = text("Version", ui::kVersionText, this);
    QLabel* comments = text("Comments", ui::kComments, this);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QString::fromLatin1(ui::kAboutOk), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(product, 0, 1);
    grid->addWidget(version, 1, 1);
    grid->addWidget(comments, 2, 1);
    grid->addWidget(buttons, 3, 0, 1, 2);
    grid->setHorizontalSpacing(16);
    // The dialog takes exactly the size its layout asks for and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace relvo
