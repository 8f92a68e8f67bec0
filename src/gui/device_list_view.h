#pragma once
// ListBox1, the device list view: one row per device-list entry showing its unit name, sorted by text, each row
// referring to its entry by EntryRef (never by a position a later change could move). DeviceRowDelegate draws the
// rows in the colours of the entry's marks. A left click, or moving the selection with the keyboard, reports the
// row (entryClicked); the right mouse button selects the row under the pointer without reporting it and opens the
// entry pop-up, or the other pop-up below the rows.

#include "storage/device_list.h"
#include "workflow/device_list_rules.h"

#include <QColor>
#include <QAbstractListModel>
#include <QListView>
#include <QPalette>
#include <QStyledItemDelegate>

#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QMenu;

namespace relvo {

// Row backgrounds, as the window's colour values ($00BBGGRR).
inline constexpr std::uint32_t kColourMaroon = 0x00000080;   // selected, reboot needed
inline constexpr std::uint32_t kColourNewEntry = 0x00FEFEE6; // not selected, new (light cyan)
inline constexpr std::uint32_t kColourRed = 0x000000FF;      // not selected, reboot needed
// The row text starts this far in from the row's left edge.
inline constexpr int kRowTextIndent = 5;
// Rows are this high, or as high as the font needs when it is larger.
inline constexpr int kRowHeight = 13;

struct RowColours {
    QColor background;
    QColor text;
};
// The background of a row by its state and a text colour readable on it: selected and reboot-marked maroon,
// selected the highlight, new light cyan, reboot-marked red, otherwise the list's normal background.
RowColours rowColours(bool selected, bool newMark, bool rebootMark, const QPalette& palette);

// Item data roles of a row.
enum DeviceRowRole {
    kEntryKeyRole = Qt::UserRole + 1, // QByteArray, the 6-byte unit key
    kEntryAddressRole,                // QString, the entry's address text
    kNewMarkRole,                     // bool
    kRebootMarkRole,                  // bool
};

class DeviceRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// How two unit names are ordered in the list: ignoring the case of ASCII letters (negative, zero or positive).
int nameOrder(const char (&a)[sizeof TDeviceEntry::unitName], const char (&b)[sizeof TDeviceEntry::unitName]);

// The rows of the view: the entries it was handed, in the order shown. A row keeps only its entry's position (four
// bytes); its texts and marks are read from the entry when the row is drawn or asked about, so a list of ten
// thousand units costs the view 40 KB beside the entries themselves. The entries are read where they lie: the array
// handed to setEntries must stay alive until the next setEntries or clear, and be handed again after a change that
// adds, removes or moves entries (a change within an entry shows at once; updateEntry redraws its row).
class DeviceListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces the rows with one per entry, sorted by unit name ignoring case (file order among equal names).
    void setEntries(const TzBXArray& entries);
    void setEntries(TzBXArray&&) = delete; // the rows read the array later: a temporary would be gone
    // No rows, and no array read any longer.
    void clear();
    // Redraws the row of an entry whose marks or texts changed, when it has one.
    void updateEntry(const TDeviceEntry& entry);
    // The row of an entry, or -1.
    int rowOf(const EntryRef& ref) const;
    EntryRef refAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    // The entry of a row, or null when the array has lost it (shorter now than when it was handed).
    const TDeviceEntry* entryAt(int row) const;

    const TzBXArray* entries_ = nullptr;
    std::vector<std::int32_t> order_; // entry positions, in the order shown
};

class DeviceListView : public QListView {
    Q_OBJECT
public:
    explicit DeviceListView(QWidget* parent = nullptr);

    // The menus the right mouse button opens over a row and below the rows.
    void setPopups(QMenu* itemPopup, QMenu* noItemPopup);
    // The words shown in place of the rows while there are none (EmptyListHint), also the list's accessible
    // description then, so a screen reader on the empty list says how to fill it.
    void setEmptyHint(const QString& text);

    // Replaces the rows with one per entry, sorted by text ignoring case (file order among equal texts), and
    // selects the row of select again when it is still there. Emits nothing.
    // The view reads the entries where they lie (see DeviceListModel): entries must outlive the rows.
    void showEntries(const TzBXArray& entries, const std::optional<EntryRef>& select = std::nullopt);
    void showEntries(TzBXArray&&, const std::optional<EntryRef>& = std::nullopt) = delete;
    // Shows an entry's changed marks or texts in its row (a click cleared its new mark).
    void showEntryChanged(const TDeviceEntry& entry);
    void clear();
    int count() const { return model_.rowCount(); }
    // The entry of the selected row.
    std::optional<EntryRef> selectedEntry() const;
    // Selects the entry's row (none for nullopt or an entry without a row) without reporting it.
    void selectEntry(const std::optional<EntryRef>& ref);
    // The row of an entry (invalid when it has none), and the entry of a row.
    QModelIndex rowOf(const EntryRef& ref) const;
    static EntryRef refOf(const QModelIndex& row);

signals:
    // A row was clicked with the left button, or the keyboard moved the selection to it.
    void entryClicked(const relvo::EntryRef& ref);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showHintWhileEmpty();
    void placeHint();

    DeviceListModel model_;
    QLabel* emptyHint_ = nullptr;
    QMenu* itemPopup_ = nullptr;
    QMenu* noItemPopup_ = nullptr;
};

} // namespace relvo
