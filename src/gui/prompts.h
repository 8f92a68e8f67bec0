#pragma once
// Prompts: the one way the window, its pages and dialogs talk to the user (message boxes, Yes/No questions, the
// beep, file choosers, the busy cursor and the program's own modal dialogs), so tests answer them from a script.

#include <QString>

class QDialog;

namespace relvo {

// The title of every message box unless its caller gives another.
inline constexpr char kProgramTitle[] = "Relvo Setup";

// What a file chooser shows and starts from.
struct FileChoice {
    QString title;         // the chooser's caption; empty leaves the toolkit's own ("Open", "Save As")
    QString folder;        // where it starts
    QString filter;        // e.g. "Relvo configuration (*.zbxcfg)"; empty shows every file
    QString defaultSuffix; // added to a chosen name that has none, e.g. "zbxcfg"
};

// The answer to a question about changes that would be lost ("Save changes to NAME?").
enum class SaveChoice { Save, Discard, Cancel };

class Prompts {
public:
    Prompts() = default;
    Prompts(const Prompts&) = delete;
    Prompts& operator=(const Prompts&) = delete;
    virtual ~Prompts() = default;

    // An error box: error icon, one OK button. An empty title means the program's title.
    void error(const QString& text, const QString& title = {});
    // An information box: information icon, one OK button.
    void information(const QString& text, const QString& title = {});
    // A Yes/No box with the question icon; true when the user answers Yes.
    bool question(const QString& text, const QString& title = {});
    // A Yes/No box with the warning icon; true when the user answers Yes.
    bool warningQuestion(const QString& text, const QString& title = {});
    // A box with the warning icon and two buttons of the caller's words ("Upload anyway", "Cancel"): accept is the
    // default button, reject what Escape and closing the box give; true when the user chose accept.
    bool warningChoice(const QString& text, const QString& accept, const QString& reject, const QString& title = {});
    // A box with the buttons Save, Discard and Cancel (Save the default, Escape Cancel), as desktop editors ask
    // before unsaved changes would be lost.
    SaveChoice saveChanges(const QString& text, const QString& title = {});

    virtual void beep() = 0;

    // The path of an existing file the user picked, or empty when the user cancelled.
    virtual QString openFileName(const FileChoice& choice) = 0;
    // The path the user chose to save to (with the default suffix added when the name had none), or empty when the
    // user cancelled. It does not ask about replacing an existing file: fileToWrite does.
    virtual QString saveFileName(const FileChoice& choice) = 0;
    // saveFileName, then "File already exists. Overwrite ?" when the chosen file exists: the path to write, or empty
    // when the user cancelled either.
    QString fileToWrite(const FileChoice& choice);

    // Shows one of the program's own dialogs modally and returns its result (QDialog::Accepted, Rejected, or the
    // code given to done()).
    virtual int runModal(QDialog& dialog) = 0;

    // The busy (hourglass) cursor nests: it shows from the first beginBusy() until the endBusy() that matches it,
    // so an exchange run inside another one's wait does not restore the cursor early. An endBusy() without a
    // beginBusy() does nothing. BusyCursor below pairs them for a scope.
    void beginBusy();
    void endBusy();
    bool isBusy() const { return busyDepth_ > 0; }

protected:
    // The title is already resolved (never empty).
    virtual void showError(const QString& title, const QString& text) = 0;
    virtual void showInformation(const QString& title, const QString& text) = 0;
    virtual bool askQuestion(const QString& title, const QString& text) = 0;
    virtual bool askWarningQuestion(const QString& title, const QString& text) = 0;
    // By default the Yes/No warning question; prompts that can show buttons of their own words override it.
    virtual bool askWarningChoice(const QString& title, const QString& text, const QString& accept,
                                  const QString& reject);
    virtual SaveChoice askSaveChanges(const QString& title, const QString& text) = 0;
    // Called when the busy cursor is to appear (true) or to go (false); never twice in a row with the same value.
    virtual void showBusyCursor(bool busy) = 0;

private:
    int busyDepth_ = 0;
};

// Shows the busy cursor for as long as it lives, whatever way the scope is left.
class BusyCursor {
public:
    explicit BusyCursor(Prompts& prompts) : prompts_(prompts) { prompts_.beginBusy(); }
    ~BusyCursor() { prompts_.endBusy(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    Prompts& prompts_;
};

// The prompts that widgets used all over the window (such as the address field) fall back to when they were not
// given their own. Until setApplicationPrompts() is called this is a QtPrompts showing real boxes.
Prompts& applicationPrompts();
// Makes prompts (not owned; it must outlive its use) the application-wide prompts; nullptr restores the default.
// Returns the prompts installed before (nullptr for the default).
Prompts* setApplicationPrompts(Prompts* prompts);

} // namespace relvo
