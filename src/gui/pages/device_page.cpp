/*
 * Builds the Device page: thirteen controls in one form. The four current-alarm fields of Main A
 * and Main B sit in titled boxes on one row, and the two voltage fields sit in one box on another
 * row. Each control is bound to its kDeviceFields entry without an element selector. Loading shows
 * the record through the bindings, then shows or hides the Main B box according to mainBShown for
 * that record.
 */
#include "gui/pages/device_page.h"

#include "gui/form_helpers.h"
#include "gui/pages/page_forms.h"
#include "workflow/device_page_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace relvo {

namespace {

// Some labels serve twice: kUploadEnableLabel also names the check box, and the alarm labels also
// begin the boxes' accessible names.
constexpr char kNameLabel[] = "Name:";
constexpr char kCycleTimeLabel[] = "Cycle Time:";
constexpr char kDelayTimeLabel[] = "Delay Time:";
constexpr char kCountryCodeLabel[] = "Country Code:";
constexpr char kUploadEnableLabel[] = "Upload Enable:";
constexpr char kConsoleTimeoutLabel[] = "Console Timeout:";
constexpr char kBaudRateLabel[] = "Baud Rate:";
constexpr char kCurrentAlarmLabel[] = "Current Alarm:";
constexpr char kVoltageAlarmLabel[] = "Voltage Alarm:";
constexpr char kMainABox[] = "Main A";
constexpr char kMainBBox[] = "Main B";
constexpr char kHighLabel[] = "High";
constexpr char kLowLabel[] = "Low";

// Room for the longest value each field takes: a 20-character name, "3600", "115200", "20.0", "150".
constexpr int kNameChars = 20;
constexpr int kNumberChars = 5;
constexpr int kAlarmChars = 6;
constexpr int kBaudRateChars = 7;

// A titled box holding a High and a Low field, their labels left of them. Two boxes share a title: a screen reader
// hears the row's label too ("Current Alarm, Main A").
QGroupBox* makeAlarmBox(const char* rowLabel, const char* title, QLineEdit* high, QLineEdit* low, QWidget* parent)
{
    auto* box = new QGroupBox(QString::fromLatin1(title), parent);
    // QString::remove drops every colon, not only a trailing one; with the title "Main B" the name
    // becomes "Current Alarm, Main B".
    box->setAccessibleName(QString::fromLatin1(rowLabel).remove(u':') + QStringLiteral(", ") + box->title());
    QFormLayout* form = makeForm();
    // The fields were made with the page as parent; they move to the box so they live and are
    // destroyed with it.
    high->setParent(box);
    low->setParent(box);
    addLabelledRow(form, kHighLabel, high);
    addLabelledRow(form, kLowLabel, low);
    box->setLayout(form);
    return box;
}

} // namespace

DevicePage::DevicePage(const PageContext& context, QWidget* parent) : SettingsPage(kDevicePage, context, parent)
{
    DeviceName_ = makePageField("DeviceName", kNameChars, this);
    CycleTime_ = makePageField("CycleTime", kNumberChars, this);
    DelayTime_ = makePageField("DelayTime", kNumberChars, this);
    CountryCode_ = makePageField("CountryCode", kNumberChars, this);
    // Given the row label so the check box, which has no visible text, still gets an accessible
    // name.
    UploadEnable_ = makePageFlag("UploadEnable", kUploadEnableLabel, this);
    ConsoleTimeout_ = makePageField("ConsoleTimeout", kNumberChars, this);
    SerialBaudRate_ = makePageList("SerialBaudRate", kBaudRateChars, this);
    MainAHI_ = makePageField("MainAHI", kAlarmChars, this);
    MainALO_ = makePageField("MainALO", kAlarmChars, this);
    MainBHI_ = makePageField("MainBHI", kAlarmChars, this);
    MainBLO_ = makePageField("MainBLO", kAlarmChars, this);
    MainAHiV_ = makePageField("MainAHiV", kAlarmChars, this);
    MainALoV_ = makePageField("MainALoV", kAlarmChars, this);

    QFormLayout* form = makeForm();
    addLabelledRow(form, kNameLabel, DeviceName_);
    addLabelledRow(form, kCycleTimeLabel, CycleTime_);
    addLabelledRow(form, kDelayTimeLabel, DelayTime_);
    addLabelledRow(form, kCountryCodeLabel, CountryCode_);
    addLabelledRow(form, kUploadEnableLabel, UploadEnable_);
    addLabelledRow(form, kConsoleTimeoutLabel, ConsoleTimeout_);
    addLabelledRow(form, kBaudRateLabel, SerialBaudRate_);

    auto* currents = new QHBoxLayout;
    currents->addWidget(makeAlarmBox(kCurrentAlarmLabel, kMainABox, MainAHI_, MainALO_, this));
    // Kept in a member because loadPage hides or shows this one box.
    mainBBox_ = makeAlarmBox(kCurrentAlarmLabel, kMainBBox, MainBHI_, MainBLO_, this);
    mainBBox_->setObjectName(QStringLiteral("MainBBox"));
    currents->addWidget(mainBBox_);
    // The stretch keeps the boxes at their own width on the left, so hiding Main B leaves Main A
    // where it was.
    currents->addStretch(1);
    // The row's field is a layout rather than a widget, so the label is added here with addRow
    // directly.
    form->addRow(new QLabel(QString::fromLatin1(kCurrentAlarmLabel), this), currents);
    auto* voltages = new QHBoxLayout;
    voltages->addWidget(makeAlarmBox(kVoltageAlarmLabel, kMainABox, MainAHiV_, MainALoV_, this));
    voltages->addStretch(1);
    form->addRow(new QLabel(QString::fromLatin1(kVoltageAlarmLabel), this), voltages);
    body()->addLayout(form);

    // No ElementOf is passed: each binding edits one setting of the record, not one element chosen
    // by a selector as on the Outlets or AutoPing pages.
    bindText(DeviceName_, kDeviceFields.deviceName);
    bindText(CycleTime_, kDeviceFields.cycleTime);
    bindText(DelayTime_, kDeviceFields.delayTime);
    bindText(CountryCode_, kDeviceFields.countryCode);
    bindFlag(UploadEnable_, kDeviceFields.uploadEnable);
    bindText(ConsoleTimeout_, kDeviceFields.consoleTimeout);
    bindChoice(SerialBaudRate_, kDeviceFields.serialBaudRate);
    bindText(MainAHI_, kDeviceFields.mainAHighAlarm);
    bindText(MainALO_, kDeviceFields.mainALowAlarm);
    bindText(MainBHI_, kDeviceFields.mainBHighAlarm);
    bindText(MainBLO_, kDeviceFields.mainBLowAlarm);
    bindText(MainAHiV_, kDeviceFields.voltageHighAlarm);
    bindText(MainALoV_, kDeviceFields.voltageLowAlarm);
}

void DevicePage::loadPage(const TConfigRecord& rec)
{
    showBound(rec);
    // Visibility is set after the fields are filled, from the loaded record rather than the
    // working one.
    mainBBox_->setVisible(mainBShown(rec));
}

} // namespace relvo
