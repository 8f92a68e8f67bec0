#pragma once
// RecordingPrompts: the Prompts of widget tests. Logs every call in order (kind, title, text) and answers from a
// script: the next Yes/No answers, the next chosen file names, the next modal dialogs' handlers. A question,
// chooser or modal dialog without a scripted answer fails the test at once (and answers No / cancel / Rejected),
// and script entries left unused when it is destroyed fail it too, so nothing hangs and nothing is guessed.

#include "gui/prompts.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace relvo::test {

enum class PromptKind {
    Error,
    Information,
    Question,
    WarningQuestion,
    WarningChoice,
    SaveQuestion,
    Beep,
    OpenFile,
    SaveFile,
    BusyOn,
    BusyOff,
    Modal
};

const char* promptKindName(PromptKind kind);

struct PromptCall {
    PromptKind kind;
    QString title;         // box title; chooser caption; dialog window title
    QString text;          // box text; chooser start folder; dialog objectName
    FileChoice choice{};   // OpenFile / SaveFile only
    QStringList buttons{}; // WarningChoice: its accept and reject captions
};

class RecordingPrompts : public Prompts {
public:
    using ModalHandler = std::function<int(QDialog&)>;

    RecordingPrompts() = default;
    ~RecordingPrompts() override;

    // Script. Each answer is used once, in the order given.
    void answerNext(bool yes);                // the next question(), warningQuestion() or warningChoice() (true:
                                              // its accept button)
    void answerNextSave(SaveChoice choice);   // the next saveChanges()
    void chooseNextFile(const QString& path); // the next openFileName() or saveFileName(); empty: cancel
    void onNextModal(ModalHandler handler);   // the next runModal(): fills or presses the dialog's controls
                                              // and returns its result
    bool scriptUsedUp() const { return answers_.empty() && saveAnswers_.empty() && files_.empty() && modals_.empty(); }

    // Log.
    const std::vector<PromptCall>& calls() const { return calls_; }
    std::vector<PromptCall> calls(PromptKind kind) const;
    QStringList texts(PromptKind kind) const;
    int count(PromptKind kind) const;
    void clearLog() { calls_.clear(); }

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
    bool nextAnswer(PromptKind kind, const QString& title, const QString& text);
    QString nextFile(PromptKind kind, const FileChoice& choice);

    std::vector<PromptCall> calls_;
    std::deque<bool> answers_;
    std::deque<SaveChoice> saveAnswers_;
    std::deque<QString> files_;
    std::deque<ModalHandler> modals_;
};

// Makes prompts the application-wide prompts for a scope, and puts the previous ones back.
class ScopedApplicationPrompts {
public:
    explicit ScopedApplicationPrompts(Prompts& prompts);
    ~ScopedApplicationPrompts();
    ScopedApplicationPrompts(const ScopedApplicationPrompts&) = delete;
    ScopedApplicationPrompts& operator=(const ScopedApplicationPrompts&) = delete;

private:
    Prompts* previous_;
};

} // namespace relvo::test
