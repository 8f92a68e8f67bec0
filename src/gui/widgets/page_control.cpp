#include "gui/widgets/page_control.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace relvo {

namespace {

// A mark takes this much room before a caption; rows are planned with it, so marking never moves a tab.
const QString kMarkRoom = QStringLiteral("* ");

// The fewest rows of consecutive widths that each fit width, as even as they can be: the first item of each row.
std::vector<int> splitIntoRows(const std::vector<int>& widths, int width)
{
    using Size = std::size_t;
    const Size n = widths.size();
    std::vector<long> prefix(n + 1, 0);
    for (Size i = 0; i < n; ++i)
        prefix[i + 1] = prefix[i] + widths[i];
    for (Size rows = 1; rows <= n; ++rows) {
        // best[k][j]: the narrowest widest row when the first j items fill k rows; cut[k][j]: where row k starts.
        std::vector<std::vector<long>> best(rows + 1, std::vector<long>(n + 1, LONG_MAX));
        std::vector<std::vector<Size>> cut(rows + 1, std::vector<Size>(n + 1, 0));
        best[0][0] = 0;
        for (Size k = 1; k <= rows; ++k)
            for (Size j = k; j <= n; ++j)
                for (Size i = k - 1; i < j; ++i) {
                    if (best[k - 1][i] == LONG_MAX)
                        continue;
                    const long widest = std::max(best[k - 1][i], prefix[j] - prefix[i]);
                    if (widest < best[k][j]) {
                        best[k][j] = widest;
                        cut[k][j] = i;
                    }
                }
        if (best[rows][n] <= width || rows == n) {
            std::vector<int> starts(rows);
            Size j = n;
            for (Size k = rows; k >= 1; --k) {
                j = cut[k][j];
                starts[k - 1] = static_cast<int>(j);
            }
            return starts;
        }
    }
    return {0};
}

} // namespace

// ---- TabRow

TabRow::TabRow(QWidget* parent) : QTabBar(parent)
{
    setDrawBase(false);
    setExpanding(true);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideNone);
    setFocusPolicy(Qt::TabFocus);
}

void TabRow::setActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    update();
}

int TabRow::pageAt(int tab) const
{
    return tabData(tab).toInt();
}

void TabRow::initStyleOption(QStyleOptionTab* option, int tabIndex) const
{
    QTabBar::initStyleOption(option, tabIndex);
    if (!active_) {
        // The current tab of a row that does not hold the current page is drawn like the others.
        option->state &= ~QStyle::State_Selected;
        option->selectedPosition = QStyleOptionTab::NotAdjacent;
    }
}

void TabRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int tab = tabAt(event->position().toPoint());
    if (tab >= 0)
        emit pageRequested(pageAt(tab));
    event->accept();
}

void TabRow::keyPressEvent(QKeyEvent* event)
{
    // Arrows move through all pages, across rows; the page control knows which is current.
    const int current = currentIndex() >= 0 && active_ ? pageAt(currentIndex()) : -1;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        emit pageRequested(current < 0 ? 0 : current - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        emit pageRequested(current < 0 ? 0 : current + 1);
        break;
    case Qt::Key_Home:
        emit pageRequested(0);
        break;
    case Qt::Key_End:
        emit pageRequested(INT_MAX);
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void TabRow::wheelEvent(QWheelEvent* event)
{
    // The wheel scrolls what is under it; it does not leaf through the pages.
    event->ignore();
}

// ---- PageControl

PageControl::PageControl(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The rows live in a box of their own made before the pages, so assistive tools meet the tabs first.
    auto* rowArea = new QWidget(this);
    rowArea->setObjectName(QStringLiteral("tabRows"));
    rowLayout_ = new QVBoxLayout(rowArea);
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    rowLayout_->setSpacing(0);
    layout->addWidget(rowArea);
    stack_ = new QStackedWidget(this);
    stack_->setObjectName(QStringLiteral("pages"));
    stack_->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(stack_, 1);

    // The keys a tab widget answers to: Ctrl+Tab and Ctrl+Page Down forward, with Shift or Page Up backward.
    const std::pair<QKeySequence, int> keys[] = {{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                                                 {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
                                                 {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
                                                 {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}};
    for (const auto& [sequence, step] : keys) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] {
            if (count() > 0)
                requestPage((current_ + step + count()) % count());
        });
    }
}

int PageControl::addPage(QWidget* page, const QString& caption)
{
    captions_.push_back(caption);
    accessibleNames_.push_back(caption);
    stack_->addWidget(page);
    if (current_ < 0)
        current_ = 0;
    laidOutWidth_ = -1;
    layoutRows(width());
    return count() - 1;
}

QWidget* PageControl::widget(int index) const
{
    return stack_->widget(index);
}

void PageControl::setCurrentIndex(int index)
{
    if (index < 0 || index >= count())
        return;
    current_ = index;
    syncRows();
}

QString PageControl::tabText(int index) const
{
    return index >= 0 && index < count() ? captions_[static_cast<std::size_t>(index)] : QString();
}

void PageControl::setTabText(int index, const QString& text)
{
    if (index < 0 || index >= count())
        return;
    captions_[static_cast<std::size_t>(index)] = text;
    const int row = rowOf(index);
    if (row >= 0)
        rows_[static_cast<std::size_t>(row)]->setTabText(tabOf(index), text);
}

void PageControl::setTabAccessibleName(int index, const QString& name)
{
    if (index < 0 || index >= count())
        return;
    accessibleNames_[static_cast<std::size_t>(index)] = name;
    const int row = rowOf(index);
    if (row >= 0)
        rows_[static_cast<std::size_t>(row)]->setAccessibleTabName(tabOf(index), name);
}

void PageControl::requestPage(int page)
{
    if (count() == 0)
        return;
    page = std::clamp(page, 0, count() - 1);
    const bool rowHadFocus = std::any_of(rows_.begin(), rows_.end(), [](const TabRow* r) { return r->hasFocus(); });
    if (page != current_ && (!guard_ || guard_(current_, page))) {
        current_ = page;
        syncRows();
        if (rowHadFocus)
            rows_[static_cast<std::size_t>(rowOf(page))]->setFocus(Qt::TabFocusReason);
        emit pageChanged(page);
        return;
    }
    syncRows(); // a refused move leaves every row as it was
}

void PageControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutRows(event->size().width());
}

void PageControl::layoutRows(int width)
{
    if (width == laidOutWidth_ && !rows_.empty())
        return;
    laidOutWidth_ = width;
    TabRow probe;
    probe.setFont(font());
    std::vector<int> widths;
    for (const QString& caption : captions_)
        widths.push_back(probe.tabWidth(probe.addTab(kMarkRoom + caption)));
    const std::vector<int> starts = splitIntoRows(widths, width);
    if (starts != rowStarts_ || rows_.empty())
        rebuildRows(starts);
}

void PageControl::rebuildRows(const std::vector<int>& rowStarts)
{
    const bool hadFocus = std::any_of(rows_.begin(), rows_.end(), [](const TabRow* r) { return r->hasFocus(); });
    // Rebuilt from addPage and resizeEvent only, never from a row's own signal: the old rows can go at once.
    for (TabRow* row : rows_) {
        rowLayout_->removeWidget(row);
        delete row;
    }
    rows_.clear();
    rowStarts_ = rowStarts;
    for (std::size_t r = 0; r < rowStarts_.size(); ++r) {
        auto* row = new TabRow(rowLayout_->parentWidget());
        row->setObjectName(QStringLiteral("tabRow%1").arg(r + 1));
        const int end = r + 1 < rowStarts_.size() ? rowStarts_[r + 1] : count();
        for (int page = rowStarts_[r]; page < end; ++page) {
            const int tab = row->addTab(captions_[static_cast<std::size_t>(page)]);
            row->setTabData(tab, page);
            row->setAccessibleTabName(tab, accessibleNames_[static_cast<std::size_t>(page)]);
        }
        connect(row, &TabRow::pageRequested, this, &PageControl::requestPage);
        // An assistive tool's "press" sets a row's current tab directly: it is the user's move all the same.
        connect(row, &QTabBar::currentChanged, this, [this, row](int tab) {
            if (!syncing_ && tab >= 0)
                requestPage(row->pageAt(tab));
        });
        rowLayout_->addWidget(row);
        rows_.push_back(row);
    }
    syncRows();
    // The rows take their places now, not at the next layout pass: the caller may be inside a resize.
    rowLayout_->activate();
    layout()->activate();
    if (hadFocus && current_ >= 0)
        rows_[static_cast<std::size_t>(rowOf(current_))]->setFocus(Qt::OtherFocusReason);
}

void PageControl::syncRows()
{
    syncing_ = true;
    const int activeRow = current_ >= 0 ? rowOf(current_) : -1;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        TabRow* row = rows_[r];
        const bool active = static_cast<int>(r) == activeRow;
        if (active)
            row->setCurrentIndex(tabOf(current_));
        row->setActive(active);
    }
    if (current_ >= 0)
        stack_->setCurrentIndex(current_);
    syncing_ = false;
}

int PageControl::rowOf(int page) const
{
    if (rows_.empty() || page < 0 || page >= count())
        return -1;
    const auto after = std::upper_bound(rowStarts_.begin(), rowStarts_.end(), page);
    return static_cast<int>(after - rowStarts_.begin()) - 1;
}

int PageControl::tabOf(int page) const
{
    const int row = rowOf(page);
    return row < 0 ? -1 : page - rowStarts_[static_cast<std::size_t>(row)];
}

} // namespace relvo
