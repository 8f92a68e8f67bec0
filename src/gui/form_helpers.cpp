/*
 * Builds the buttons, credential fields, forms and labelled rows of the window's panels and
 * dialogs, each set up the same way wherever it appears. fieldWidthFor sizes a line edit to its
 * longest value in its own font, and makeCredentialField uses it to fix each credential field's
 * width.
 */
#include "gui/form_helpers.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace relvo {

int fieldWidthFor(const QWidget& field, int characters)
{
    // The widest digit and the average letter both count: an address is all digits, a name mostly letters.
    const QFontMetrics fm = field.fontMetrics();
    // Takes the wider of a row of '8's and the average character width times the count, e.g. 15
    // characters for an address.
    const int text = std::max(fm.horizontalAdvance(QString(characters, u'8')), fm.averageCharWidth() * characters);
    QStyleOptionFrame frame;
    frame.initFrom(&field);
    frame.lineWidth = field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, &field);
    // The style adds its own frame and padding around the text width, so the result fits the
    // current style.
    return field.style()->sizeFromContents(QStyle::CT_LineEdit, &frame, QSize(text + 8, fm.height()), &field).width();
}

QPushButton* makeButton(const char* name, const char* caption, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Without this, Return in a field could press the button in a dialog.
    button->setAutoDefault(false);
    return button;
}

QLineEdit* makeCredentialField(const char* name, Echo echo, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setMaxLength(kCredentialChars);
    if (echo == Echo::Masked)
        field->setEchoMode(QLineEdit::Password);
    // A fixed width, so a form that grows never stretches the field past its 20 characters.
    field->setFixedWidth(fieldWidthFor(*field, kCredentialChars));
    return field;
}

QFormLayout* makeForm()
{
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    return form;
}

QLabel* addLabelledRow(QFormLayout* form, const char* labelText, QWidget* field, const char* labelName)
{
    // addRow(QLabel*, field) does not make the field the label's buddy: setBuddy does.
    auto* label = new QLabel(QString::fromLatin1(labelText), field->parentWidget());
    if (labelName)
        label->setObjectName(QString::fromLatin1(labelName));
    label->setBuddy(field);
    form->addRow(label, field);
    return label;
}

} // namespace relvo
