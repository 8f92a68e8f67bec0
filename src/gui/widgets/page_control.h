#pragma once
// PageControl: pages under several rows of tabs, as many rows as the captions need at the control's width, so that
// every caption (with its "* " mark) shows at once without scrolling. The rows read in page order, left to right
// and top to bottom, and act as one tab bar: one tab is current across all rows. Moving to another page asks a
// guard first, which may refuse (the page stays); only the user's moves ask it and emit pageChanged.

#include <QString>
#include <QTabBar>
#include <QWidget>

#include <functional>
#include <vector>

class QStackedWidget;
class QVBoxLayout;

namespace relvo {

// One row of tabs. It never changes its current tab by itself: a click, a key or an assistive tool asks the page
// control, which sets the row. A row that does not hold the current page draws no tab as selected.
class TabRow : public QTabBar {
    Q_OBJECT
public:
    explicit TabRow(QWidget* parent = nullptr);
    void setActive(bool active);
    bool isActive() const { return active_; }
    // The page a tab stands for.
    int pageAt(int tab) const;
    // The width the tab needs for its caption.
    int tabWidth(int tab) const { return tabSizeHint(tab).width(); }

signals:
    void pageRequested(int page);

protected:
    void initStyleOption(QStyleOptionTab* option, int tabIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool active_ = false;
};

class PageControl : public QWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);

    // Adds a page at the end, with its tab caption; returns its index.
    int addPage(QWidget* page, const QString& caption);
    int count() const { return static_cast<int>(captions_.size()); }
    QWidget* widget(int index) const;
    int currentIndex() const { return current_; }
    // Shows the page without asking the guard and without pageChanged (the program's own moves).
    void setCurrentIndex(int index);
    QString tabText(int index) const;
    void setTabText(int index, const QString& text);
    // What assistive tools call the tab of a page (the caption without its mark, and whether it is edited).
    void setTabAccessibleName(int index, const QString& name);

    // Asked before the user moves from one page to another; false keeps the current page.
    void setChangeGuard(std::function<bool(int from, int to)> guard) { guard_ = std::move(guard); }
    // The user's move to another page: the guard asked, and the page shown.
    void requestPage(int page);

    // The rows as they stand (for layout checks and screenshots).
    const std::vector<TabRow*>& rows() const { return rows_; }

signals:
    void pageChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Splits the captions into the fewest rows that fit width, as evenly as possible, and rebuilds the rows when
    // the split changed.
    void layoutRows(int width);
    void rebuildRows(const std::vector<int>& rowStarts);
    void syncRows();
    int rowOf(int page) const;
    int tabOf(int page) const;

    std::vector<QString> captions_;
    std::vector<QString> accessibleNames_;
    std::vector<int> rowStarts_; // the first page of each row
    std::vector<TabRow*> rows_;
    QVBoxLayout* rowLayout_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    std::function<bool(int, int)> guard_;
    int current_ = -1;
    int laidOutWidth_ = -1;
    bool syncing_ = false;
};

} // namespace relvo
