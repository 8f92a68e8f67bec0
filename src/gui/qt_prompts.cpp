/*
 * Implements the Prompts interface with real Qt dialogs. Message boxes go through one local helper
 * that forces plain text and returns the clicked standard button. File choosers, modal dialogs,
 * the beep and the wait cursor call Qt directly. Every box and chooser is parented by
 * parentWidget(), so all prompts share one placement rule.
 */
#include "gui/qt_prompts.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace relvo {

namespace {

QMessageBox::StandardButton showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // The text comes from the program or from a file name: never let it be read as markup.
    box.setTextFormat(Qt::PlainText);
    // With NoButton, QMessageBox picks its own default button among those given.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // exec() returns the clicked standard button as an int, so the cast gets back the enum the
    // callers compare against.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

QWidget* QtPrompts::parentWidget() const
{
    // The QPointer turns null once the given widget is destroyed, which drops this back to the
    // active window; if no window is active either, the dialog opens without a parent.
    return parent_ ? parent_.data() : QApplication::activeWindow();
}

void QtPrompts::showError(const QString& title, const QString& text)
{
    showBox(parentWidget(), QMessageBox::Critical, title, text, QMessageBox::Ok);
}

void QtPrompts::showInformation(const QString& title, const QString& text)
{
    showBox(parentWidget(), QMessageBox::Information, title, text, QMessageBox::Ok);
}

bool QtPrompts::askQuestion(const QString& title, const QString& text)
{
    // Any result other than Yes (No, or Escape on this Yes/No box) reads as false.
    return showBox(parentWidget(), QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

bool QtPrompts::askWarningQuestion(const QString& title, const QString& text)
{
    return showBox(parentWidget(), QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

bool QtPrompts::askWarningChoice(const QString& title, const QString& text, const QString& accept,
                                 const QString& reject)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parentWidget());
    box.setTextFormat(Qt::PlainText);
    QPushButton* yes = box.addButton(accept, QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(reject, QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    // Escape and the close box press the reject button, so they return false just as a click on it
    // does.
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

SaveChoice QtPrompts::askSaveChanges(const QString& title, const QString& text)
{
    // Escape and the close box answer Cancel, which QMessageBox gives the Cancel button.
    switch (showBox(parentWidget(), QMessageBox::Warning, title, text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save)) {
    case QMessageBox::Save:
        return SaveChoice::Save;
    case QMessageBox::Discard:
        return SaveChoice::Discard;
    // Cancel and any other result land here, so only an explicit Save or Discard goes on.
    default:
        return SaveChoice::Cancel;
    }
}

void QtPrompts::beep()
{
    QApplication::beep();
}

QString QtPrompts::chooseFile(const FileChoice& choice, bool save)
{
    QFileDialog dialog(parentWidget(), choice.title, choice.folder, choice.filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Opening accepts only a file that exists; saving also accepts a new name.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(choice.defaultSuffix);
    // Whether to replace an existing file is the caller's question, asked in the program's own words.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

QString QtPrompts::openFileName(const FileChoice& choice)
{
    return chooseFile(choice, false);
}

QString QtPrompts::saveFileName(const FileChoice& choice)
{
    return chooseFile(choice, true);
}

int QtPrompts::runModal(QDialog& dialog)
{
    return dialog.exec();
}

void QtPrompts::showBusyCursor(bool busy)
{
    // Qt stacks override cursors, so each true call needs exactly one matching false call to
    // restore the cursor.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace relvo
