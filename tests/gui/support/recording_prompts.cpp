/*
 * Records every prompt call in calls_ in the order made, and answers questions, save questions,
 * file choosers and modal dialogs from the front of a separate FIFO queue for each, filled by
 * answerNext, answerNextSave, chooseNextFile and onNextModal. When a queue is empty the call adds
 * a gtest failure and returns the refusing answer (No, Cancel, an empty path, Rejected), so the
 * widget carries on instead of waiting. The destructor fails the test for each queue that still
 * holds entries. The queries filter the log by kind and keep its order.
 */
#include "gui/support/recording_prompts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace relvo::test {

// The trailing "?" is reached only for a value matching none of the enumerators, such as an
// integer cast to PromptKind.
const char* promptKindName(PromptKind kind)
{
    switch (kind) {
    case PromptKind::Error:
        return "error";
    case PromptKind::Information:
        return "information";
    case PromptKind::Question:
        return "question";
    case PromptKind::WarningQuestion:
        return "warning question";
    case PromptKind::WarningChoice:
        return "warning choice";
    case PromptKind::SaveQuestion:
        return "save question";
    case PromptKind::Beep:
        return "beep";
    case PromptKind::OpenFile:
        return "open-file chooser";
    case PromptKind::SaveFile:
        return "save-file chooser";
    case PromptKind::BusyOn:
        return "busy cursor on";
    case PromptKind::BusyOff:
        return "busy cursor off";
    case PromptKind::Modal:
        return "modal dialog";
    }
    return "?";
}

// One failure per queue that still holds entries, giving how many were left unused.
RecordingPrompts::~RecordingPrompts()
{
    if (!answers_.empty())
        ADD_FAILURE() << answers_.size() << " scripted Yes/No answer(s) never asked for";
    if (!saveAnswers_.empty())
        ADD_FAILURE() << saveAnswers_.size() << " scripted Save/Discard/Cancel answer(s) never asked for";
    if (!files_.empty())
        ADD_FAILURE() << files_.size() << " scripted file name(s) never asked for, the first "
                      << files_.front().toStdString();
    if (!modals_.empty())
        ADD_FAILURE() << modals_.size() << " scripted modal dialog handler(s) never used";
}

void RecordingPrompts::answerNext(bool yes)
{
    answers_.push_back(yes);
}

void RecordingPrompts::answerNextSave(SaveChoice choice)
{
    saveAnswers_.push_back(choice);
}

void RecordingPrompts::chooseNextFile(const QString& path)
{
    files_.push_back(path);
}

void RecordingPrompts::onNextModal(ModalHandler handler)
{
    modals_.push_back(std::move(handler));
}

std::vector<PromptCall> RecordingPrompts::calls(PromptKind kind) const
{
    // Copies the matching entries, in the order they were logged.
    std::vector<PromptCall> out;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
                 [kind](const PromptCall& c) { return c.kind == kind; });
    return out;
}

QStringList RecordingPrompts::texts(PromptKind kind) const
{
    QStringList out;
    for (const PromptCall& c : calls_)
        if (c.kind == kind)
            out << c.text;
    return out;
}

int RecordingPrompts::count(PromptKind kind) const
{
    return static_cast<int>(
        std::count_if(calls_.begin(), calls_.end(), [kind](const PromptCall& c) { return c.kind == kind; }));
}

void RecordingPrompts::showError(const QString& title, const QString& text)
{
    calls_.push_back({PromptKind::Error, title, text});
}

void RecordingPrompts::showInformation(const QString& title, const QString& text)
{
    calls_.push_back({PromptKind::Information, title, text});
}

// The call is logged before the script is checked, so an unscripted question still shows in the
// log. Questions, warning questions and warning choices share the answers_ queue, taking answers
// in the order they are asked.
bool RecordingPrompts::nextAnswer(PromptKind kind, const QString& title, const QString& text)
{
    calls_.push_back({kind, title, text});
    if (answers_.empty()) {
        ADD_FAILURE() << "unscripted " << promptKindName(kind) << " \"" << text.toStdString()
                      << "\": script it with answerNext(); answering No";
        return false;
    }
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes;
}

bool RecordingPrompts::askQuestion(const QString& title, const QString& text)
{
    return nextAnswer(PromptKind::Question, title, text);
}

bool RecordingPrompts::askWarningQuestion(const QString& title, const QString& text)
{
    return nextAnswer(PromptKind::WarningQuestion, title, text);
}

bool RecordingPrompts::askWarningChoice(const QString& title, const QString& text, const QString& accept,
                                        const QString& reject)
{
    // nextAnswer has just appended this call's record, so back() is the entry that gets the button
    // captions.
    const bool yes = nextAnswer(PromptKind::WarningChoice, title, text);
    calls_.back().buttons = {accept, reject};
    return yes;
}

SaveChoice RecordingPrompts::askSaveChanges(const QString& title, const QString& text)
{
    // Save questions have their own queue, so scripted Yes/No answers are never taken for them;
    // with no script the answer is Cancel.
    calls_.push_back({PromptKind::SaveQuestion, title, text});
    if (saveAnswers_.empty()) {
        ADD_FAILURE() << "unscripted save question \"" << text.toStdString()
                      << "\": script it with answerNextSave(); answering Cancel";
        return SaveChoice::Cancel;
    }
    const SaveChoice choice = saveAnswers_.front();
    saveAnswers_.pop_front();
    return choice;
}

void RecordingPrompts::beep()
{
    calls_.push_back({PromptKind::Beep, {}, {}});
}

QString RecordingPrompts::nextFile(PromptKind kind, const FileChoice& choice)
{
    // The chooser's caption goes in title and its start folder in text, with the whole FileChoice
    // kept too; an empty returned path stands for a cancelled chooser.
    calls_.push_back({kind, choice.title, choice.folder, choice});
    if (files_.empty()) {
        ADD_FAILURE() << "unscripted " << promptKindName(kind) << " \"" << choice.title.toStdString()
                      << "\": script it with chooseNextFile(); cancelling";
        return {};
    }
    QString path = files_.front();
    files_.pop_front();
    return path;
}

QString RecordingPrompts::openFileName(const FileChoice& choice)
{
    return nextFile(PromptKind::OpenFile, choice);
}

QString RecordingPrompts::saveFileName(const FileChoice& choice)
{
    return nextFile(PromptKind::SaveFile, choice);
}

int RecordingPrompts::runModal(QDialog& dialog)
{
    // A dialog is logged by window title and objectName, the name the failure message also uses.
    calls_.push_back({PromptKind::Modal, dialog.windowTitle(), dialog.objectName()});
    if (modals_.empty()) {
        ADD_FAILURE() << "unscripted modal dialog \"" << dialog.objectName().toStdString()
                      << "\": script it with onNextModal(); rejecting it";
        return QDialog::Rejected;
    }
    // The handler leaves the queue before it runs, so a modal dialog opened from inside it takes
    // the next scripted handler.
    ModalHandler handler = std::move(modals_.front());
    modals_.pop_front();
    return handler(dialog);
}

void RecordingPrompts::showBusyCursor(bool busy)
{
    calls_.push_back({busy ? PromptKind::BusyOn : PromptKind::BusyOff, {}, {}});
}

// Keeps what setApplicationPrompts returns and hands it back on destruction, so nested scopes
// unwind in reverse order.
ScopedApplicationPrompts::ScopedApplicationPrompts(Prompts& prompts) : previous_(setApplicationPrompts(&prompts)) {}

ScopedApplicationPrompts::~ScopedApplicationPrompts()
{
    setApplicationPrompts(previous_);
}

} // namespace relvo::test
