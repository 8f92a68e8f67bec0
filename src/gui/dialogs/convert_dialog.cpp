/*
 * Builds a warning dialog: the style's warning icon spanning two rows, a fixed explanation, a
 * detail line naming a file and a version, and Convert and Cancel buttons that accept or reject
 * the dialog. setFile and the button accessors each call makeControls first, so they can be used
 * before the dialog is ever shown. The caller tells the two answers apart by the dialog's result.
 */
#include "gui/dialogs/convert_dialog.h"

#include "gui/window_texts.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace relvo {

namespace {

constexpr int kPictureSize = 64;

} // namespace

ConvertDialog::ConvertDialog(QWidget* parent) : LazyDialog(parent)
{
    setObjectName(QStringLiteral("TtheConvertForm"));
    setWindowTitle(QString::fromLatin1(ui::kConvertTitle));
}

void ConvertDialog::buildControls()
{
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    // The icon comes from the current style, so it matches that style's message boxes. Its fixed
    // size keeps the layout from stretching it.
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(kPictureSize, kPictureSize));
    picture->setFixedSize(kPictureSize, kPictureSize);
    auto* text = new QLabel(QString::fromLatin1(ui::kConvertText), this);
    text->setObjectName(QStringLiteral("Label1"));
    detail_ = new QLabel(this);
    detail_->setObjectName(QStringLiteral("fileLabel"));
    // The file name is shown as plain text, so no character in it is read as markup.
    detail_->setTextFormat(Qt::PlainText);

    auto* buttons = new QDialogButtonBox(this);
    convert_ = buttons->addButton(QString::fromLatin1(ui::kConvertButton), QDialogButtonBox::AcceptRole);
    convert_->setObjectName(QStringLiteral("convertBTN"));
    cancel_ = buttons->addButton(QString::fromLatin1(ui::kCancel), QDialogButtonBox::RejectRole);
    cancel_->setObjectName(QStringLiteral("cancelBTN"));
    // Convert is the default button, so Enter accepts the dialog.
    convert_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(text, 0, 1);
    grid->addWidget(detail_, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

void ConvertDialog::setFile(const QString& fileName, const QString& version)
{
    makeControls();
    // arg fills the template's lowest-numbered marker with the file name and the next one with the
    // version.
    detail_->setText(QString::fromLatin1(ui::kConvertDetail).arg(fileName, version));
}

QPushButton* ConvertDialog::convertButton() const
{
    makeControls();
    return convert_;
}

QPushButton* ConvertDialog::cancelButton() const
{
    makeControls();
    return cancel_;
}

} // namespace relvo
