#pragma once
// QtPrompts: Prompts shown with the real toolkit: QMessageBox, QFileDialog, QApplication::beep, the override cursor
// and QDialog::exec.

#include "gui/prompts.h"

#include <QPointer>
#include <QWidget>

namespace relvo {

class QtPrompts : public Prompts {
public:
    // Boxes and choosers are centred on parent; without one (or once it is gone) on the active window.
    explicit QtPrompts(QWidget* parent = nullptr) : parent_(parent) {}
    void setParentWidget(QWidget* parent) { parent_ = parent; }

    void beep() override;
    QString openFileName(const FileChoice& choice) override;
    QString saveFileName(const FileChoice& choice) override;
    int runModal(QDialog& dialog) override;

protected:
    void showError(const QString& title, const QString& text) override;
    void showInformation(const QString& title, const QString& text) override;
    bool askQuestion(const QString& title, const QString& text) override;
    bool askWarningQuestion(const QString& title, const QString& text) override;
    bool askWarningChoice(const QString& title, const QString& text, const QString& accept,
                          const QString& reject) override;
    SaveChoice askSaveChanges(const QString& title, const QString& text) override;
    void showBusyCursor(bool busy) override;

private:
    QWidget* parentWidget() const;
    QString chooseFile(const FileChoice& choice, bool save);

    QPointer<QWidget> parent_;
};

} // namespace relvo
