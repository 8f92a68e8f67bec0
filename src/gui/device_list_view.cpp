#include "gui/device_list_view.h"

#include "gui/window_style.h"
#include "storage/field_text.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <string>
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

int nameOrder(const char (&a)[sizeof TDeviceEntry::unitName], const char (&b)[sizeof TDeviceEntry::unitName])
{
    // Compared in place, without making a string per name: a list of ten thousand units is sorted at every start.
    // UTF-8 bytes order characters as their code points do.
    for (std::size_t i = 0; i < sizeof TDeviceEntry::unitName; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        const int fx = x >= 'A' && x <= 'Z' ? x + ('a' - 'A') : x;
        const int fy = y >= 'A' && y <= 'Z' ? y + ('a' - 'A') : y;
        if (fx != fy)
            return fx - fy;
        if (x == 0)
            return 0;
    }
    return 0;
}

namespace {

// A unit name as nameOrder sees it (ASCII letters in lower case, zero from the terminating zero on) in three numbers,
// the first byte most significant: comparing the numbers orders two names as nameOrder does, without a loop over
// their letters.
using NameKey = std::array<std::uint64_t, 3>;
static_assert(sizeof(NameKey) >= sizeof TDeviceEntry::unitName);

NameKey nameKey(const char (&name)[sizeof TDeviceEntry::unitName])
{
    NameKey key{};
    for (std::size_t i = 0; i < sizeof name && name[i] != 0; ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + ('a' - 'A'));
        key[i / 8] |= std::uint64_t{c} << (56 - 8 * (i % 8));
    }
    return key;
}

} // namespace

void DeviceListModel::setEntries(const TzBXArray& entries)
{
    // By name, then by file position: the order of a stable sort by nameOrder.
    struct Keyed {
        NameKey name;
        std::int32_t at;
        bool operator<(const Keyed& other) const
        {
            for (std::size_t i = 0; i < name.size(); ++i)
                if (name[i] != other.name[i])
                    return name[i] < other.name[i];
            return at < other.at;
        }
    };
    std::vector<Keyed> keyed(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        keyed[i] = {nameKey(entries[i].unitName), static_cast<std::int32_t>(i)};
    std::stable_sort(keyed.begin(), keyed.end());
    beginResetModel();
    entries_ = &entries;
    order_.resize(entries.size());
    std::transform(keyed.begin(), keyed.end(), order_.begin(), [](const Keyed& k) { return k.at; });
    endResetModel();
}

void DeviceListModel::clear()
{
    beginResetModel();
    entries_ = nullptr;
    order_.clear();
    endResetModel();
}

const TDeviceEntry* DeviceListModel::entryAt(int row) const
{
    if (!entries_ || row < 0 || static_cast<std::size_t>(row) >= order_.size())
        return nullptr;
    const auto at = static_cast<std::size_t>(order_[static_cast<std::size_t>(row)]);
    return at < entries_->size() ? &(*entries_)[at] : nullptr;
}

void DeviceListModel::updateEntry(const TDeviceEntry& entry)
{
    const int row = rowOf(entryRefOf(entry));
    if (row < 0)
        return;
    const QModelIndex at = index(row);
    emit dataChanged(at, at);
}

int DeviceListModel::rowOf(const EntryRef& ref) const
{
    for (int row = 0; row < rowCount(); ++row)
        if (const TDeviceEntry* e = entryAt(row); e && sameEntry(entryRefOf(*e), ref))
            return row;
    return -1;
}

EntryRef DeviceListModel::refAt(int row) const
{
    if (static_cast<std::size_t>(row) >= order_.size())
        throw std::out_of_range("DeviceListModel::refAt: no row " + std::to_string(row));
    const TDeviceEntry* e = entryAt(row);
    return e ? entryRefOf(*e) : EntryRef{};
}

int DeviceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const
{
    const TDeviceEntry* e = index.isValid() ? entryAt(index.row()) : nullptr;
    if (!e)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return fieldText(e->unitName);
    case Qt::ToolTipRole:
        return fieldText(e->addressText);
    case Qt::AccessibleTextRole: {
        // A row added by address alone has no name yet: a screen reader says its address instead of nothing.
        const QString name = fieldText(e->unitName);
        return name.isEmpty() ? fieldText(e->addressText) : name;
    }
    case kEntryKeyRole:
        return QByteArray(reinterpret_cast<const char*>(e->unitKey), kEntryKeyLength);
    case kEntryAddressRole:
        return fieldText(e->addressText);
    case kNewMarkRole:
        return e->newMark != 0;
    case kRebootMarkRole:
        return e->rebootMark != 0;
    default:
        return {};
    }
}

DeviceListView::DeviceListView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("ListBox1"));
    setModel(&model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new DeviceRowDelegate(this));
    connect(this, &QListView::clicked, this, [this](const QModelIndex& row) {
        if (row.isValid())
            emit entryClicked(refOf(row));
    });

    // The hint lies on the viewport and lets the mouse through, so a right click still opens noItemPopup.
    emptyHint_ = new QLabel(viewport());
    emptyHint_->setObjectName(QStringLiteral("EmptyListHint"));
    emptyHint_->setTextFormat(Qt::PlainText);
    emptyHint_->setWordWrap(true);
    emptyHint_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    emptyHint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    emptyHint_->setForegroundRole(QPalette::PlaceholderText);
    emptyHint_->hide();
    connect(&model_, &QAbstractItemModel::modelReset, this, &DeviceListView::showHintWhileEmpty);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, &DeviceListView::showHintWhileEmpty);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, &DeviceListView::showHintWhileEmpty);
}

void DeviceListView::setEmptyHint(const QString& text)
{
    // A menu path ("File > Discover") is not broken over two lines; a screen reader gets the words as written.
    emptyHint_->setText(QString(text).replace(QStringLiteral(" > "), QStringLiteral("\u00a0>\u00a0")));
    emptyHint_->setAccessibleName(text);
    showHintWhileEmpty();
}

void DeviceListView::showHintWhileEmpty()
{
    const bool empty = model_.rowCount() == 0 && !emptyHint_->text().isEmpty();
    setAccessibleDescription(empty ? emptyHint_->accessibleName() : QString());
    // A list not shown yet (the window being made, its list still loading) lays out its hint when it shows: a list
    // that is filled by then never lays the words out at all.
    if (!isVisible())
        return;
    emptyHint_->setVisible(empty);
    placeHint();
}

void DeviceListView::placeHint()
{
    // A hidden hint is placed when it shows.
    if (emptyHint_->isHidden())
        return;
    // A margin of about a character on each side; the label wraps to the list's width.
    const int margin = fontMetrics().averageCharWidth();
    const QRect area = viewport()->rect().adjusted(margin, margin, -margin, -margin);
    emptyHint_->setGeometry(area.left(), area.top(), std::max(area.width(), 1),
                            std::min(area.height(), emptyHint_->heightForWidth(std::max(area.width(), 1))));
}

void DeviceListView::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    showHintWhileEmpty();
}

void DeviceListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    placeHint();
}

void DeviceListView::setPopups(QMenu* itemPopup, QMenu* noItemPopup)
{
    itemPopup_ = itemPopup;
    noItemPopup_ = noItemPopup;
}

void DeviceListView::showEntries(const TzBXArray& entries, const std::optional<EntryRef>& select)
{
    const QSignalBlocker quiet(this);
    model_.setEntries(entries);
    selectEntry(select);
}

void DeviceListView::showEntryChanged(const TDeviceEntry& entry)
{
    model_.updateEntry(entry);
}

void DeviceListView::clear()
{
    const QSignalBlocker quiet(this);
    model_.clear();
    selectEntry(std::nullopt);
}

EntryRef DeviceListView::refOf(const QModelIndex& row)
{
    EntryRef ref;
    const QByteArray key = row.data(kEntryKeyRole).toByteArray();
    std::copy_n(key.constData(), std::min<qsizetype>(key.size(), kEntryKeyLength), ref.key.begin());
    ref.address = row.data(kEntryAddressRole).toString();
    return ref;
}

QModelIndex DeviceListView::rowOf(const EntryRef& ref) const
{
    const int row = model_.rowOf(ref);
    return row < 0 ? QModelIndex() : model_.index(row);
}

std::optional<EntryRef> DeviceListView::selectedEntry() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return std::nullopt;
    return refOf(selected.front());
}

void DeviceListView::selectEntry(const std::optional<EntryRef>& ref)
{
    const QSignalBlocker quiet(this);
    const QModelIndex row = ref ? rowOf(*ref) : QModelIndex();
    if (row.isValid()) {
        setCurrentIndex(row);
        scrollTo(row);
    } else {
        clearSelection();
        setCurrentIndex({});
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
    QListView::mousePressEvent(event);
}

void DeviceListView::contextMenuEvent(QContextMenuEvent* event)
{
    QModelIndex row;
    QPoint where = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        row = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    } else if (currentIndex().isValid() && selectionModel()->isSelected(currentIndex())) {
        // The menu key opens the pop-up of the selected row, beside it.
        row = currentIndex();
        where = viewport()->mapToGlobal(visualRect(row).bottomLeft());
    }
    if (row.isValid())
        selectEntry(refOf(row));
    QMenu* menu = row.isValid() ? itemPopup_ : noItemPopup_;
    if (menu)
        menu->popup(where);
    event->accept();
}

void DeviceListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex before = currentIndex();
    const bool wasSelected = before.isValid() && selectionModel()->isSelected(before);
    QListView::keyPressEvent(event);
    const QModelIndex after = currentIndex();
    if (after.isValid() && selectionModel()->isSelected(after) && (after != before || !wasSelected))
        emit entryClicked(refOf(after));
}

} // namespace relvo
