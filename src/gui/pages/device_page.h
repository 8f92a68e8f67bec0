#pragma once
// DevicePage: the "Device" page, the unit-wide settings (TDeviceSettings): name, cycle and delay time, country code
// (units with a modem), upload enable, console time-out, serial baud rate, and the current alarms of "Main A" and
// "Main B" (units with two inlets) and the voltage alarms, each in its group box. Every control is bound to its
// FieldSpec (kDeviceFields): lengths, key filters, stores and leave checks come from the page rules. The loader only
// shows the record: the baseline stays what was downloaded, opened, saved or created.

#include "gui/pages/settings_page.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;

namespace relvo {

class DevicePage : public SettingsPage {
    Q_OBJECT
public:
    explicit DevicePage(const PageContext& context, QWidget* parent = nullptr);

protected:
    // LoadDevicePage: every field from the record, the "Main B" box and the country code shown as the unit has them.
    void loadPage(const TConfigRecord& rec) override;

private:
    QLineEdit* DeviceName_;
    QLineEdit* CycleTime_;
    QLineEdit* DelayTime_;
    QLineEdit* CountryCode_;
    QCheckBox* UploadEnable_;
    QLineEdit* ConsoleTimeout_;
    QComboBox* SerialBaudRate_;
    QLineEdit* MainAHI_;
    QLineEdit* MainALO_;
    QLineEdit* MainBHI_;
    QLineEdit* MainBLO_;
    QLineEdit* MainAHiV_;
    QLineEdit* MainALoV_;
    QGroupBox* mainBBox_;
};

} // namespace relvo
