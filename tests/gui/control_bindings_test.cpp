// Every field the page rules know, found in a window with all thirteen pages: each control takes the length and
// keys its rule says, is greyed and hidden as its rule says, and a field of a single section shows what its rule
// shows. A control bound to another field's rule, or to none, fails here whatever page it is on.
#include "gui/support/qt_printers.h"
#include "gui/support/window_fixture.h"
#include "gui/pages/settings_page.h"
#include "gui/widgets/edit_ip_addr.h"
#include "gui/widgets/page_control.h"
#include "model/config_sections.h"
#include "model/factory_defaults.h"
#include "workflow/page_rules.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QSignalBlocker>

#include <set>
#include <string>

namespace relvo::test {
namespace {

// The filter a line edit applies, found by typing into it with its signals blocked (nothing is stored; a greyed
// field is enabled for it): a letter passes no filter, a '.' passes the float filter only.
std::optional<KeyFilter> typedFilter(QLineEdit& field)
{
    const QSignalBlocker quiet(&field);
    const QString before = field.text();
    const int maxLength = field.maxLength();
    const bool enabled = field.isEnabled();
    field.setEnabled(true);
    field.setMaxLength(32767);
    const auto takes = [&field](Qt::Key key, const QString& text) {
        field.clear();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&field, &press);
        return field.text() == text;
    };
    const bool letter = takes(Qt::Key_X, QStringLiteral("x"));
    const bool dot = takes(Qt::Key_Period, QStringLiteral("."));
    const bool digit = takes(Qt::Key_7, QStringLiteral("7"));
    field.setMaxLength(maxLength);
    field.setText(before);
    field.setEnabled(enabled);
    if (letter && dot && digit)
        return KeyFilter::None;
    if (!letter && dot && digit)
        return KeyFilter::Float;
    if (!letter && !dot && digit)
        return KeyFilter::Digits;
    return std::nullopt;
}

const char* filterName(std::optional<KeyFilter> filter)
{
    if (!filter)
        return "(none of the filters)";
    switch (*filter) {
    case KeyFilter::None:
        return "no filter";
    case KeyFilter::Digits:
        return "digits";
    case KeyFilter::Float:
        return "digits and '.'";
    }
    return "?";
}

// The record with every setting that greys others switched the other way: each greyedBy field is set to the first
// of its choices that changes whether the fields it greys are enabled.
TConfigRecord withGreyingSwitched(TConfigRecord rec)
{
    std::set<std::string> done;
    for (const QString& path : fieldPaths()) {
        const FieldSpec& spec = *fieldRule(path)->spec;
        if (spec.greyedBy.empty() || !done.insert(std::string(spec.greyedBy)).second)
            continue;
        const QString by = QString::fromLatin1(spec.greyedBy.data(), static_cast<qsizetype>(spec.greyedBy.size()));
        const FieldSpec& setting = *fieldRule(by)->spec;
        const bool before = spec.enabled(rec);
        QStringList values = setting.choiceTexts();
        if (setting.kind == FieldKind::Flag)
            values = {QStringLiteral("0"), QStringLiteral("1")};
        for (const QString& value : values) {
            TConfigRecord trial = rec;
            if (!setField(trial, by, value) && spec.enabled(trial) != before) {
                rec = trial;
                break;
            }
        }
        EXPECT_NE(spec.enabled(rec), before) << by.toStdString() << " greys nothing";
    }
    return rec;
}

class ControlBindingsTest : public WindowTest {
protected:
    // The page that edits a field's section ("snmp.managers" is on the SNMP Agent page).
    SettingsPage* pageOf(const FieldSpec& spec) const
    {
        const std::string_view key = spec.section.substr(0, spec.section.find('.'));
        const SectionInfo* section = sectionByName(key);
        return section ? window->settingPage(pageOfSection(section->number)) : nullptr;
    }

    // Loads every page from rec and checks every control with a rule against it.
    void checkEveryControl(const TConfigRecord& rec)
    {
        window->document().adopt(rec, QString());
        for (int p = 0; p < kPageCount; ++p)
            window->settingPage(p)->load(window->document().working());
        int checked = 0;
        for (const QString& path : fieldPaths()) {
            SCOPED_TRACE(path.toStdString());
            const FieldRef ref = *fieldRule(path);
            const FieldSpec& spec = *ref.spec;
            if (spec.control.empty())
                continue; // a field no page shows (an outlet's ping address)
            SettingsPage* page = pageOf(spec);
            ASSERT_NE(page, nullptr);
            const QString name = QString::fromLatin1(spec.control.data(), static_cast<qsizetype>(spec.control.size()));
            const QList<QWidget*> found = page->findChildren<QWidget*>(name);
            ASSERT_EQ(found.size(), 1) << "controls named " << name.toStdString() << " on the page";
            QWidget* control = found.front();
            ++checked;

            EXPECT_EQ(control->isEnabled(), spec.enabled(rec)) << name.toStdString();
            EXPECT_EQ(control->isVisibleTo(page), spec.shown(rec)) << name.toStdString();
            switch (spec.kind) {
            case FieldKind::Choice:
                EXPECT_NE(qobject_cast<QComboBox*>(control), nullptr) << name.toStdString();
                break;
            case FieldKind::Flag:
            case FieldKind::Mask:
                EXPECT_NE(qobject_cast<QAbstractButton*>(control), nullptr) << name.toStdString();
                break;
            case FieldKind::Text:
            case FieldKind::Number:
                if (auto* field = qobject_cast<QLineEdit*>(control)) {
                    EXPECT_EQ(field->maxLength(), spec.maxLength > 0 ? spec.maxLength : 32767) << name.toStdString();
                    const std::optional<KeyFilter> filter = typedFilter(*field);
                    EXPECT_EQ(filter, std::optional<KeyFilter>(spec.filter))
                        << name.toStdString() << " takes " << filterName(filter) << ", its rule "
                        << filterName(spec.filter);
                    if (fieldRule(path)->spec->section.find('.') == std::string_view::npos && !path.contains(u'[')) {
                        EXPECT_EQ(field->text(), spec.show(rec, ref.element)) << name.toStdString();
                    }
                } else if (qobject_cast<CEditIPAddr*>(control)) {
                    // Four octets of at most three digits: the dotted address the rule's length allows.
                    EXPECT_EQ(spec.maxLength, kAddressLength) << name.toStdString();
                    EXPECT_EQ(spec.filter, KeyFilter::None) << name.toStdString();
                } else {
                    // The event's date and time pickers take what they show and nothing else.
                    EXPECT_NE(qobject_cast<QDateTimeEdit*>(control), nullptr) << name.toStdString();
                }
                break;
            }
        }
        EXPECT_GT(checked, 0);
    }
};

TEST_F(ControlBindingsTest, EveryControlTakesTheLengthKeysAndStateOfItsRule)
{
    openWindow();
    ASSERT_EQ(window->settingPages()->count(), kPageCount);
    // Two inlets and a modem (Main B, the country code and the PIN shown), then one inlet without, each also with
    // every greying setting switched the other way.
    for (const int model : {7, 0}) {
        SCOPED_TRACE(model);
        const TConfigRecord rec = newConfiguration(model, localClockNow());
        checkEveryControl(rec);
        checkEveryControl(withGreyingSwitched(rec));
    }
}

} // namespace
} // namespace relvo::test
