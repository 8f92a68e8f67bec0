#include "gui/device_list_view.h"

#include "gui/window_style.h"
#include "storage/field_text.h"

#include <QApplication>
#include <QCollator>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <numeric>
#include <vector>

namespace relvo {

RowColours rowColours(bool selected, bool newMark, bool rebootMark, const QPalette& palette)
{
    // The fixed backgrounds get fixed text colours, so a dark theme cannot put light text on light cyan.
    if (selected && rebootMark)
        return {colourOf(kColourMaroon), Qt::white};
    if (selected)
        return {palette.color(QPalette::Highlight), palette.color(QPalette::HighlightedText)};
    if (newMark)
        return {colourOf(kColourNewEntry), Qt::black};
    if (rebootMark)
        return {colourOf(kColourRed), Qt::black};
    return {palette.color(QPalette::Base), palette.color(QPalette::Text)};
}

void DeviceRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const RowColours colours =
        rowColours(option.state.testFlag(QStyle::State_Selected), index.data(kNewMarkRole).toBool(),
                   index.data(kRebootMarkRole).toBool(), option.palette);
    painter->save();
    painter->setClipRect(option.rect);
    painter->fillRect(option.rect, colours.background);
    // The text is placed relative to the row's own rectangle, so scrolled rows show their names too.
    painter->setFont(option.font);
    painter->setPen(colours.text);
    painter->drawText(option.rect.adjusted(kRowTextIndent, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = colours.background;
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())
            ->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

QSize DeviceRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    return {option.fontMetrics.horizontalAdvance(text) + 2 * kRowTextIndent,
            std::max(kRowHeight, option.fontMetrics.height())};
}

DeviceListView::DeviceListView(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("ListBox1"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new DeviceRowDelegate(this));
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item)
            emit entryClicked(refOf(*item));
    });
}

void DeviceListView::setPopups(QMenu* itemPopup, QMenu* noItemPopup)
{
    itemPopup_ = itemPopup;
    noItemPopup_ = noItemPopup;
}

void DeviceListView::showEntries(const TzBXArray& entries, const std::optional<EntryRef>& select)
{
    std::vector<int> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<QString> names;
    names.reserve(entries.size());
    for (const TDeviceEntry& e : entries)
        names.push_back(fieldText(e.unitName));
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return collator.compare(names[a], names[b]) < 0; });

    const QSignalBlocker quiet(this);
    setUpdatesEnabled(false);
    clear();
    for (const int i : order) {
        const TDeviceEntry& e = entries[static_cast<std::size_t>(i)];
        const UnitKey key = unitKeyOf(e);
        const QString address = fieldText(e.addressText);
        auto* item = new QListWidgetItem(names[i]);
        item->setData(kEntryKeyRole, QByteArray(reinterpret_cast<const char*>(key.data()), kEntryKeyLength));
        item->setData(kEntryAddressRole, address);
        item->setData(kNewMarkRole, e.newMark != 0);
        item->setData(kRebootMarkRole, e.rebootMark != 0);
        item->setToolTip(address);
        // A row added by address alone has no name yet: a screen reader says its address instead of nothing.
        item->setData(Qt::AccessibleTextRole, names[i].isEmpty() ? address : names[i]);
        addItem(item);
    }
    setUpdatesEnabled(true);
    selectEntry(select);
}

EntryRef DeviceListView::refOf(const QListWidgetItem& item)
{
    EntryRef ref;
    const QByteArray key = item.data(kEntryKeyRole).toByteArray();
    std::copy_n(key.constData(), std::min<qsizetype>(key.size(), kEntryKeyLength), ref.key.begin());
    ref.address = item.data(kEntryAddressRole).toString();
    return ref;
}

QListWidgetItem* DeviceListView::rowOf(const EntryRef& ref) const
{
    for (int row = 0; row < count(); ++row)
        if (sameEntry(refOf(*item(row)), ref))
            return item(row);
    return nullptr;
}

std::optional<EntryRef> DeviceListView::selectedEntry() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return refOf(*selected.front());
}

void DeviceListView::selectEntry(const std::optional<EntryRef>& ref)
{
    const QSignalBlocker quiet(this);
    QListWidgetItem* row = ref ? rowOf(*ref) : nullptr;
    if (row) {
        setCurrentItem(row);
        scrollToItem(row);
    } else {
        clearSelection();
        setCurrentItem(nullptr);
    }
    viewport()->update();
}

void DeviceListView::mousePressEvent(QMouseEvent* event)
{
    // The right button only opens a pop-up (contextMenuEvent selects the row under the pointer).
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void DeviceListView::contextMenuEvent(QContextMenuEvent* event)
{
    QListWidgetItem* row = nullptr;
    QPoint where = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        row = itemAt(viewport()->mapFromGlobal(event->globalPos()));
    } else if (currentItem() && currentItem()->isSelected()) {
        // The menu key opens the pop-up of the selected row, beside it.
        row = currentItem();
        where = viewport()->mapToGlobal(visualItemRect(row).bottomLeft());
    }
    if (row)
        selectEntry(refOf(*row));
    QMenu* menu = row ? itemPopup_ : noItemPopup_;
    if (menu)
        menu->popup(where);
    event->accept();
}

void DeviceListView::keyPressEvent(QKeyEvent* event)
{
    QListWidgetItem* before = currentItem();
    const bool wasSelected = before && before->isSelected();
    QListWidget::keyPressEvent(event);
    QListWidgetItem* after = currentItem();
    if (after && after->isSelected() && (after != before || !wasSelected))
        emit entryClicked(refOf(*after));
}

} // namespace relvo
