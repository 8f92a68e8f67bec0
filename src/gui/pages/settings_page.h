#pragma once
// SettingsPage: what every setting page is built on. A page is a form over one section of the working record: its
// title label ("File: " and the file name, kept by the window), a loader that fills the controls with their signals
// blocked (so loading never stores, marks or validates), and the edit cycle, which a page gets by binding each
// control to the FieldSpec of the page rules (src/workflow): the control's length and key filter, its change
// (stored into the working record, then edited() for the window to re-mark the page) and its leave check (the
// refusal shown as beep, box and focus back). The window connects every page's edited() to one slot that asks the
// configuration document whether the section differs from the baseline; no page marks anything itself.

#include "workflow/config_document.h"
#include "workflow/page_rules.h"

#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace relvo {

class CEditIPAddr;
class FocusCue;
class KeyPressFilter;
class LeaveWatcher;
class Prompts;

// What a page is given: the prompts it talks to the user through, and the document whose working record it edits.
struct PageContext {
    Prompts& prompts;
    ConfigDocument& document;
};

// The thirteen pages in index order: the tab caption (also the page's accessible name), the objectName of the
// title label, and the page's own objectName. kSections says which section each page edits and which upload box
// stands for it.
struct PageInfo {
    const char* caption;
    const char* titleName;
    const char* pageName;
};
inline constexpr std::array<PageInfo, kPageCount> kPageInfo{{
    {"Device", "DeviceTitle", "DevicePage"},
    {"Outlets", "outletsTitle", "OutletsPage"},
    {"Users", "userTitle", "UsersPage"},
    {"Groups", "groupTitle", "GroupsPage"},
    {"IP Address", "ipAddressTitle", "IpAddressPage"},
    {"Web Server", "webTitle", "WebServerPage"},
    {"Telnet Server", "telnetTitle", "TelnetServerPage"},
    {"SNMP Agent", "snmpTitle", "SnmpAgentPage"},
    {"Email", "emailTitle", "EmailPage"},
    {"Time", "timeTitle", "TimePage"},
    {"Syslog", "syslogTitle", "SyslogPage"},
    {"Timed Events", "timedEventsTitle", "TimedEventsPage"},
    {"AutoPing", "autoPingTitle", "AutoPingPage"},
}};
enum PageIndex : int {
    kDevicePage = 0,
    kOutletsPage,
    kUsersPage,
    kGroupsPage,
    kIpAddressPage,
    kWebServerPage,
    kTelnetServerPage,
    kSnmpAgentPage,
    kEmailPage,
    kTimePage,
    kSyslogPage,
    kTimedEventsPage,
    kAutoPingPage,
};
static_assert(kAutoPingPage + 1 == kPageCount);

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    ~SettingsPage() override;

    int page() const { return page_; }
    int section() const { return sectionOfPage(page_); }
    // The tab caption without a mark ("Device").
    QString caption() const;
    QLabel* titleLabel() const { return title_; }

    // The page's loader (LoadDevicePage, LoadUsersPage, ...): fills the controls from rec while the signals of every
    // bound or guarded control are blocked.
    void load(const TConfigRecord& rec);
    // Whether the user may leave the page now (asked before another page is shown). A page that refuses has told the
    // user why and put the focus where it belongs. By default the bound control holding the focus is left now (a
    // click on a tab takes no focus, so it would be left only after the page has changed): it stores if it stores on
    // leaving, and its leave check runs; a refusal that keeps the focus keeps the page.
    virtual bool mayLeave();
    // The bound field holding the focus stores its text now when it would store it only on being left (an address
    // field), without its leave check: before the window asks whether there are unsaved changes.
    void storePendingEdit();
    // From now on the focus leaving the page stores nothing (the window being taken down: its document and the
    // slots the page reports to may be gone before the controls are).
    void stopWatchingFocus();

signals:
    // The page stored a change into the working record.
    void edited(int page);
    // The page stored a change that leaves it marked whether or not its section still differs from the baseline
    // (MarkRule::Always: the Time page's enable box); comes after edited().
    void markedAnyway(int page);

protected:
    SettingsPage(int page, const PageContext& context, QWidget* parent = nullptr);

    // What load() runs with signals blocked. The default shows every bound control (showBound).
    virtual void loadPage(const TConfigRecord& rec);

    // Under the title: where the page puts its form.
    QVBoxLayout* body() const { return body_; }
    Prompts& prompts() const { return context_.prompts; }
    ConfigDocument& document() const { return context_.document; }
    TConfigRecord& working() const { return context_.document.working(); }
    // After a handler of the page's own stored into the working record (an add, a delete, a dialog's mask).
    void markEdited() { emit edited(page_); }
    // After a handler of the page's own also changed the section of another page (deleting a group moves the users'
    // group bits and the targets of the AutoPing rules and timed events): that page is marked as its section says.
    void markEdited(int otherPage) { emit edited(otherPage); }

    // ---- The edit cycle, bound to the page rules

    // Which element (outlet, user or group slot) a control edits now; -1: none (the control stores and checks
    // nothing). Without one the element is 0.
    using ElementOf = std::function<int()>;
    // Every store follows the FieldSpec: when it happens (storeWhen: at each change, only when the control is left,
    // or also when the focus leaves the page) and what follows it (mark: edited(), nothing, or edited() and
    // markedAnyway()). After a stored change every bound control and its labels are enabled as enabled(rec) says.

    // A line edit: maxLength and key filter from the FieldSpec; each change stores (a refused conversion is shown
    // and stores nothing) and emits edited(); leaving runs the FieldSpec's leave check.
    void bindText(QLineEdit* field, const FieldSpec& spec, ElementOf element = {});
    // An address field: its OnIPChange stores Text, leaving the whole control runs the leave check.
    void bindAddress(CEditIPAddr* field, const FieldSpec& spec, ElementOf element = {});
    // A fixed-choice list: filled with the FieldSpec's items; a chosen position stores its item. A list built from
    // the record (FieldSpec::itemsFn, the target lists) is filled by showBound instead.
    void bindChoice(QComboBox* list, const FieldSpec& spec, ElementOf element = {});
    // A check box: stores "1" or "0", and gets the focus cue unless cue says otherwise.
    enum class Cue { Shown, None };
    void bindFlag(QCheckBox* box, const FieldSpec& spec, ElementOf element = {}, Cue cue = Cue::Shown);
    // Every bound control shows its field of rec for its element now (a list its position, a box its check; a
    // control whose element is -1 is emptied), and is shown with its label exactly when the FieldSpec's shown(rec) says
    // so, enabled with its label exactly when enabled(rec) says so. A line edit never cuts what it shows to its
    // maxLength (a value from a unit may be longer than the field lets the user type).
    void showBound(const TConfigRecord& rec);
    // Shows one bound control again (after a change that also set its field: SSL sets the web port).
    void showBoundControl(QWidget* control, const TConfigRecord& rec);
    // A control that is not bound (a selector, a button) whose signals load() blocks all the same.
    void guardControl(QWidget* control);
    // Runs onLeave when the focus leaves control (or any part of it) for another control of the window; not when
    // the window itself loses the focus or a box pops up. Runs from the event loop, after the move.
    void watchLeave(QWidget* control, std::function<void()> onLeave);
    // Shows a refusal: beep, box, and the focus back in field when it says so. An empty check shows nothing;
    // returns true when there was a refusal.
    bool refuse(const Check& check, QWidget* field);
    // Hides or shows a control together with the labels whose buddy it is.
    void setRowVisible(QWidget* field, bool visible);
    // Enables or greys a control together with the labels whose buddy it is.
    void setRowEnabled(QWidget* field, bool enabled);
    // The focus cue for a check box the page does not bind.
    void addFocusCue(QCheckBox* box);
    KeyPressFilter* keyFilter(KeyFilter filter);

private:
    struct Binding {
        QWidget* control;
        const FieldSpec* spec;
        ElementOf element;
    };
    int elementOf(const Binding& binding) const;
    void storeChange(const Binding& binding, const QString& text);
    void showBinding(const Binding& binding, const TConfigRecord& rec);
    void showEnabling(const TConfigRecord& rec);
    // The focus went from inside the page to outside it: the controls that store then (StoreWhen::ChangingAndPageLeft).
    void focusLeftPage();
    void watchPageLeave();
    // The text a bound line edit or address field holds now.
    static QString controlText(QWidget* control);
    void checkLeave(const Binding& binding, const QString& text);
    Binding bind(QWidget* control, const FieldSpec& spec, ElementOf element);

    int page_;
    PageContext context_;
    QLabel* title_;
    QVBoxLayout* body_;
    std::vector<Binding> bindings_;
    std::vector<QWidget*> guarded_;
    KeyPressFilter* digits_ = nullptr;
    KeyPressFilter* floats_ = nullptr;
    FocusCue* focusCue_ = nullptr;
    LeaveWatcher* leaveWatcher_ = nullptr;
    QMetaObject::Connection pageLeaveWatch_;
};

} // namespace relvo
