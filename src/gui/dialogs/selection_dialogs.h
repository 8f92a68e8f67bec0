#pragma once
// The two selection dialogs of the Users and Groups pages: Select Outlets (TOutletsDLG) and Select Groups
// (TSelectGroupDLG). Each has eight check boxes CheckBox1..CheckBox8, "Ok" (Button1) and "Cancel" (Button2), and one
// public byte, selectedMask: bit i stands for CheckBox(i + 1). The caller sets selectedMask and shows the dialog
// modally; showing it checks the boxes from the mask (FormShow), and Ok rebuilds the mask from the boxes
// (Button1Click) before the dialog closes with Accepted. Cancel and Escape close it with Rejected and leave the mask
// as it was given.

#include <QDialog>

#include <array>
#include <cstdint>

class QCheckBox;
class QPushButton;
class QVBoxLayout;

namespace relvo {

class SelectionDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kBoxes = 8;

    // In: the mask the boxes show. Out, after Ok: the boxes checked.
    std::uint8_t selectedMask = 0;

    // CheckBox(1) .. CheckBox(8).
    QCheckBox* CheckBox(int n) const;
    QPushButton* Button1() const { return ok_; }
    QPushButton* Button2() const { return cancel_; }

protected:
    SelectionDialog(const char* objectName, const char* title, QWidget* parent);
    void showEvent(QShowEvent* event) override;
    // The box's caption; an empty one still names the box for screen readers ("Outlet 3").
    void setBoxCaption(int n, const QString& caption, const QString& spokenWhenEmpty);

private:
    void FormShow();
    void Button1Click();

    std::array<QCheckBox*, kBoxes> boxes_{};
    QPushButton* ok_;
    QPushButton* cancel_;
};

// "Select Outlets": a tool window over its owner. The boxes start with the form's captions ("1. Outlet One" ...);
// the pages give them the outlet names before each showing.
class OutletsDialog : public SelectionDialog {
    Q_OBJECT
public:
    explicit OutletsDialog(QWidget* parent = nullptr);
    void setCaptions(const std::array<QString, kBoxes>& names);
};

// "Select Groups": box i shows group slot i's name; a slot without a name has no box. A hidden box keeps the bit
// it was shown with, so Ok never changes the selection of a group the user could not see.
class SelectGroupDialog : public SelectionDialog {
    Q_OBJECT
public:
    explicit SelectGroupDialog(QWidget* parent = nullptr);
    // The group names by slot; an empty name hides its box.
    void setGroups(const std::array<QString, kBoxes>& names);
};

} // namespace relvo
