/*
 * Makes page controls with an object name and a width rule, and changes a combo box with its
 * signals blocked. SlotSelector keeps a selector's entries, and the slot and position chosen, in
 * step with its QComboBox. Only reset and choose change the slot and position; refresh replaces
 * the texts, and keepShown returns the list to the last chosen position.
 */
#include "gui/pages/page_forms.h"

#include "gui/form_helpers.h"
#include "gui/widgets/edit_ip_addr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include <utility>

namespace relvo {

QLineEdit* makePageField(const char* name, int characters, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    // The width is fixed from the character count, so a longer text scrolls inside the field.
    field->setFixedWidth(fieldWidthFor(*field, characters));
    return field;
}

QComboBox* makePageList(const char* name, int characters, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(characters);
    return list;
}

QCheckBox* makePageFlag(const char* name, const char* label, QWidget* parent)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    QString spoken = QString::fromLatin1(label);
    // A label "Upload Enable:" gives the name "Upload Enable".
    if (spoken.endsWith(u':'))
        spoken.chop(1);
    box->setAccessibleName(spoken);
    return box;
}

CEditIPAddr* makePageAddress(const char* name, QWidget* parent)
{
    auto* field = new CEditIPAddr(parent);
    field->setObjectName(QString::fromLatin1(name));
    return field;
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
    // Only a box with no text of its own takes the row's label as its accessible name.
    if (box->text().isEmpty()) {
        QString name = label->text();
        if (name.endsWith(u':'))
            name.chop(1);
        box->setAccessibleName(name);
    }
    return label;
}

void selectQuietly(QComboBox* list, int position)
{
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(position);
}

void refillList(QComboBox* list, const QStringList& items, int position)
{
    // Without the blocker, clear and addItems would emit currentIndexChanged to the page's
    // handlers.
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(position);
}

void SlotSelector::reset(SelectorItems items)
{
    items_ = std::move(items);
    refillList(list_, items_.texts, -1);
    slot_ = -1;
    position_ = -1;
}

void SlotSelector::refresh(SelectorItems items)
{
    items_ = std::move(items);
    // The current index is read as an argument before refillList clears the list, so the position
    // kept is the one shown before.
    refillList(list_, items_.texts, list_->currentIndex());
}

SelectorEntry SlotSelector::current() const
{
    return items_.at(list_->currentIndex());
}

void SlotSelector::choose(int slot, int position)
{
    slot_ = slot;
    position_ = position;
    selectQuietly(list_, position);
}

void SlotSelector::keepShown()
{
    // After a refused Add or Delete, the list returns from that entry to the position last chosen,
    // without signalling.
    selectQuietly(list_, position_);
}

} // namespace relvo
