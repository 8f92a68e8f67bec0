/*
 * Implements the Prompts front ends over the subclass hooks. Each box call turns an empty title
 * into kProgramTitle and passes the text on. fileToWrite adds the overwrite question after
 * saveFileName. beginBusy and endBusy count nesting, so the cursor hook is called only at the
 * outermost calls. A file-wide pointer chooses what applicationPrompts returns, with one static
 * QtPrompts as the fallback.
 */
#include "gui/prompts.h"

#include "gui/qt_prompts.h"
#include "gui/window_texts.h"

#include <QFileInfo>

#include <utility>

namespace relvo {

namespace {

QString titleOr(const QString& title)
{
    return title.isEmpty() ? QString::fromLatin1(kProgramTitle) : title;
}

Prompts* installedPrompts = nullptr;

} // namespace

void Prompts::error(const QString& text, const QString& title)
{
    showError(titleOr(title), text);
}

void Prompts::information(const QString& text, const QString& title)
{
    showInformation(titleOr(title), text);
}

bool Prompts::question(const QString& text, const QString& title)
{
    return askQuestion(titleOr(title), text);
}

bool Prompts::warningQuestion(const QString& text, const QString& title)
{
    return askWarningQuestion(titleOr(title), text);
}

bool Prompts::warningChoice(const QString& text, const QString& accept, const QString& reject, const QString& title)
{
    return askWarningChoice(titleOr(title), text, accept, reject);
}

// This default drops the two button words and asks the plain Yes/No warning question.
bool Prompts::askWarningChoice(const QString& title, const QString& text, const QString&, const QString&)
{
    return askWarningQuestion(title, text);
}

SaveChoice Prompts::saveChanges(const QString& text, const QString& title)
{
    return askSaveChanges(titleOr(title), text);
}

QString Prompts::fileToWrite(const FileChoice& choice)
{
    const QString path = saveFileName(choice);
    // An empty path (the chooser was cancelled) returns empty without asking. For an existing file
    // the overwrite question is asked, and No also returns empty.
    if (path.isEmpty() || (QFileInfo::exists(path) && !warningQuestion(QString::fromLatin1(ui::kOverwriteQuestion))))
        return {};
    return path;
}

void Prompts::beginBusy()
{
    // Example: begin, begin, end, end shows the cursor at the first call and hides it only at the
    // last one.
    if (busyDepth_++ == 0)
        showBusyCursor(true);
}

void Prompts::endBusy()
{
    // An unmatched endBusy leaves the count at 0, so it can never go negative.
    if (busyDepth_ == 0)
        return;
    if (--busyDepth_ == 0)
        showBusyCursor(false);
}

Prompts& applicationPrompts()
{
    if (installedPrompts)
        return *installedPrompts;
    // The fallback is made on first use, and only when no prompts are installed at that moment; it
    // then lives until exit.
    static QtPrompts fallback;
    return fallback;
}

Prompts* setApplicationPrompts(Prompts* prompts)
{
    // The previous pointer is returned, so a caller can put it back afterwards.
    return std::exchange(installedPrompts, prompts);
}

} // namespace relvo
