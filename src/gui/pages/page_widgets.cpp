/*
 * Builds the setting pages' controls so each carries its objectName: line edits get a fixed width
 * from fieldWidthFor for a character count, lists keep a width set by a character count rather
 * than by their items, and check-box rows take their label through addLabelledRow. No function
 * here binds a control or connects a signal; the pages do that afterwards.
 */
#include "gui/pages/page_widgets.h"

#include "gui/form_helpers.h"
#include "gui/widgets/edit_ip_addr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace relvo {

QLineEdit* makePageField(const char* name, int characters, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setFixedWidth(fieldWidthFor(*field, characters));
    return field;
}

CEditIPAddr* makePageAddress(const char* name, QWidget* parent)
{
    auto* field = new CEditIPAddr(parent);
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

QComboBox* makePageList(const char* name, int characters, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    // With this policy the width follows setMinimumContentsLength, not the item texts, so
    // refilling the list later does not resize it.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(characters);
    return list;
}

QCheckBox* makePageBox(const char* name, const char* text, QWidget* parent)
{
    auto* box = new QCheckBox(QString::fromLatin1(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QLabel* addBoxRow(QFormLayout* form, const char* labelText, QCheckBox* box)
{
    QLabel* label = addLabelledRow(form, labelText, box);
    // Only a box without its own text borrows the label: "Enable:" becomes the accessible name
    // "Enable".
    if (box->text().isEmpty()) {
        QString name = label->text();
        if (name.endsWith(u':'))
            name.chop(1);
        box->setAccessibleName(name);
    }
    return label;
}

} // namespace relvo
