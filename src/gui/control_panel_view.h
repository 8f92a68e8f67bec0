#pragma once
// theControlPanel: the Control view of the main window. Its inner panel theControls (hidden until the first
// accepted reply) holds the outlet rows (state panels status0..status7 and check boxes outletCB0..outletCB7, placed
// at the tops the panel model gives, so shown outlets are packed upward), the delay and cycle fields, the Query,
// On, Off and Cycle buttons, the meters and the energy Reset. The view mirrors a ControlPanel model; the window
// owns what the buttons do.

#include "protocol/status_reply.h"
#include "workflow/control_panel.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace relvo {

// The left edges of the outlet rows' state panels and check boxes, and the state panel's size.
inline constexpr int kStatePanelLeft = 8;
inline constexpr int kStatePanelWidth = 75;
inline constexpr int kStatePanelHeight = 22;
inline constexpr int kCheckBoxLeft = kStatePanelLeft + kStatePanelWidth + 10;

class ControlPanelView : public QWidget {
    Q_OBJECT
public:
    explicit ControlPanelView(QWidget* parent = nullptr);

    // Shows the model: theControls' visibility, the readings, and each outlet's row, caption, colour and name.
    void showModel(const ControlPanel& model);
    // Hides theControls (a list click, Add, Clear List); the next reply shows them again.
    void hideControls();
    // Unticks the eight outlet check boxes.
    void untickOutlets();
    std::array<bool, kOutletCount> tickedOutlets() const;
    // Query, On, Off and Cycle are disabled while a connection to a unit is up.
    void setExchangeButtonsEnabled(bool enabled);

    QWidget* theControls() const { return theControls_; }
    QLabel* statusPanel(int outlet) const { return status_[static_cast<std::size_t>(outlet)]; }
    QCheckBox* outletBox(int outlet) const { return outletCB_[static_cast<std::size_t>(outlet)]; }
    QLineEdit* controlDelay() const { return controlDelay_; }
    QLineEdit* ControlCycle() const { return ControlCycle_; }
    QPushButton* queryButton() const { return Button4_; }
    QPushButton* onButton() const { return Button1_; }
    QPushButton* offButton() const { return Button2_; }
    QPushButton* cycleButton() const { return Button3_; }
    QPushButton* resetButton() const { return Button8_; }
    // Opens the meter history window (the window owns what it does).
    QPushButton* historyButton() const { return HistoryButton_; }

private:
    QWidget* buildOutletRows();
    QWidget* buildSwitching();
    QWidget* buildMeters();

    QWidget* theControls_ = nullptr;
    std::array<QLabel*, kOutletCount> status_{};
    std::array<QCheckBox*, kOutletCount> outletCB_{};
    QLineEdit* controlDelay_ = nullptr;
    QLineEdit* ControlCycle_ = nullptr;
    QPushButton* Button4_ = nullptr;
    QPushButton* Button1_ = nullptr;
    QPushButton* Button2_ = nullptr;
    QPushButton* Button3_ = nullptr;
    QPushButton* Button8_ = nullptr;
    QPushButton* HistoryButton_ = nullptr;
    QFrame* CurrentStatus1_ = nullptr;
    QFrame* CurrentStatus2_ = nullptr;
    QLabel* measuredCurrent1_ = nullptr;
    QLabel* MeasuredCurrent2_ = nullptr;
    QLabel* CurrentText1_ = nullptr;
    QLabel* CurrentText2_ = nullptr;
    QLabel* MesauredVoltage_ = nullptr;
    QLabel* measuredPower_ = nullptr;
    QLabel* energyUsage_ = nullptr;
    QLabel* since_ = nullptr;
};

// A check box caption shows an outlet name as it is: '&' would otherwise be read as a mnemonic.
QString plainCaption(const QString& text);

} // namespace relvo
