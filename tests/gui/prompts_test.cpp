/*
 * Tests the prompt interface in two forms. RecordingPrompts logs each call as a PromptCall and
 * hands out queued Yes/No answers, file paths and modal handlers in order. It fails the test on a
 * prompt nobody scripted or on script left unused. QtPrompts shows real Qt boxes and choosers, and
 * these tests drive them through whenModalShows, which polls for the active modal widget and acts
 * on it. whenModalShows must be armed before the blocking prompt call, because its timer only
 * fires inside that call's event loop. The nesting busy cursor, its BusyCursor scope and the
 * replaceable application-wide prompts are covered as well.
 */
#include "gui/prompts.h"

#include "gui/qt_prompts.h"
#include "gui/support/qt_printers.h"
#include "gui/support/recording_prompts.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace relvo::test {
namespace {

// One row of the table-driven title test: show calls the Prompts method for kind, passing the
// title it is given.
struct BoxCase {
    PromptKind kind;
    bool asks; // a Yes/No box, which needs a scripted answer
    std::function<void(Prompts&, const QString& title)> show;
};

TEST(Prompts, EveryBoxCarriesTheProgramTitleUnlessGivenAnother)
{
    // Each kind is shown twice: once with an empty title, which must fall back to "Relvo Setup",
    // and once with an explicit title, which must be kept.
    const std::vector<BoxCase> cases = {
        {PromptKind::Error, false, [](Prompts& p, const QString& t) { p.error("text", t); }},
        {PromptKind::Information, false, [](Prompts& p, const QString& t) { p.information("text", t); }},
        {PromptKind::Question, true, [](Prompts& p, const QString& t) { p.question("text", t); }},
        {PromptKind::WarningQuestion, true, [](Prompts& p, const QString& t) { p.warningQuestion("text", t); }},
    };
    for (const BoxCase& c : cases) {
        RecordingPrompts prompts;
        // Two answers, one for each show call below; with fewer the second call would fail as
        // unscripted, and with more the leftover would fail as never asked for.
        if (c.asks) {
            prompts.answerNext(true);
            prompts.answerNext(true);
        }
        c.show(prompts, {});
        c.show(prompts, "Incompatible File");
        // calls(kind) keeps only the logged calls of that kind, so each case's two calls are found
        // whatever else was logged.
        const std::vector<PromptCall> calls = prompts.calls(c.kind);
        ASSERT_EQ(calls.size(), 2u) << promptKindName(c.kind);
        EXPECT_EQ(calls[0].title, "Relvo Setup") << promptKindName(c.kind);
        EXPECT_EQ(calls[0].text, "text");
        EXPECT_EQ(calls[1].title, "Incompatible File") << promptKindName(c.kind);
    }
}

TEST(Prompts, TheBusyCursorNests)
{
    RecordingPrompts prompts;
    EXPECT_FALSE(prompts.isBusy());
    prompts.beginBusy();
    prompts.beginBusy();
    EXPECT_TRUE(prompts.isBusy());
    prompts.endBusy();
    EXPECT_TRUE(prompts.isBusy());
    prompts.endBusy();
    EXPECT_FALSE(prompts.isBusy());
    // The depth does not go below zero, so after this surplus end the next beginBusy at once makes
    // the prompts busy again.
    prompts.endBusy(); // one too many: ignored
    EXPECT_FALSE(prompts.isBusy());
    prompts.beginBusy();
    EXPECT_TRUE(prompts.isBusy());
    prompts.endBusy();

    std::vector<PromptKind> kinds;
    for (const PromptCall& c : prompts.calls())
        kinds.push_back(c.kind);
    // Only the change from idle to busy and back is logged, so two nested begins and two ends
    // produce a single BusyOn and BusyOff pair.
    EXPECT_EQ(kinds, (std::vector<PromptKind>{PromptKind::BusyOn, PromptKind::BusyOff, PromptKind::BusyOn,
                                              PromptKind::BusyOff}));
}

TEST(Prompts, ABusyCursorScopeEndsAlsoWhenLeftByAnException)
{
    RecordingPrompts prompts;
    try {
        // Both scopes are destroyed while the exception unwinds, inner first; the nested pair
        // still logs only one BusyOn and one BusyOff.
        BusyCursor outer(prompts);
        BusyCursor inner(prompts);
        throw std::runtime_error("socket error");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(prompts.isBusy());
    EXPECT_EQ(prompts.count(PromptKind::BusyOn), 1);
    EXPECT_EQ(prompts.count(PromptKind::BusyOff), 1);
}

TEST(Prompts, TheApplicationWidePromptsCanBeReplacedAndPutBack)
{
    RecordingPrompts mine;
    Prompts* const before = &applicationPrompts();
    {
        // ScopedApplicationPrompts installs mine for the block's lifetime and puts the previous
        // prompts back when the block ends, as the check after it shows.
        ScopedApplicationPrompts scope(mine);
        EXPECT_EQ(&applicationPrompts(), &mine);
        applicationPrompts().error("through the application");
    }
    EXPECT_EQ(&applicationPrompts(), before);
    EXPECT_EQ(mine.texts(PromptKind::Error), QStringList{"through the application"});

    // Without any installed, real boxes are shown.
    Prompts* const installed = setApplicationPrompts(nullptr);
    // With nothing installed, applicationPrompts falls back to a QtPrompts; only its type is
    // checked, so no box is shown.
    EXPECT_NE(dynamic_cast<QtPrompts*>(&applicationPrompts()), nullptr);
    setApplicationPrompts(installed);
}

TEST(RecordingPrompts, AnswersFromTheScriptInOrder)
{
    RecordingPrompts prompts;
    // Answers and file paths form separate queues: answerNext feeds question and warningQuestion,
    // and chooseNextFile feeds both the save and open choosers, each in the order queued.
    prompts.answerNext(true);
    prompts.answerNext(false);
    prompts.chooseNextFile("/tmp/a.zbxcfg");
    prompts.chooseNextFile("");
    EXPECT_TRUE(prompts.question("Delete the entry?"));
    EXPECT_FALSE(prompts.warningQuestion("Overwrite?"));
    const FileChoice choice{"Save configuration", "/home/admin", "Relvo configuration (*.zbxcfg)", "zbxcfg"};
    EXPECT_EQ(prompts.saveFileName(choice), "/tmp/a.zbxcfg");
    // The empty path queued second is returned as it is, as if the chooser were cancelled.
    EXPECT_EQ(prompts.openFileName({}), "");
    EXPECT_TRUE(prompts.scriptUsedUp());

    ASSERT_EQ(prompts.calls().size(), 4u);
    EXPECT_EQ(prompts.calls()[0].kind, PromptKind::Question);
    EXPECT_EQ(prompts.calls()[0].text, "Delete the entry?");
    EXPECT_EQ(prompts.calls()[1].kind, PromptKind::WarningQuestion);
    EXPECT_EQ(prompts.calls()[2].kind, PromptKind::SaveFile);
    EXPECT_EQ(prompts.calls()[2].title, "Save configuration");
    // For a chooser, the log keeps its caption as the title, its start folder as the text and the
    // whole FileChoice.
    EXPECT_EQ(prompts.calls()[2].text, "/home/admin");
    EXPECT_EQ(prompts.calls()[2].choice.defaultSuffix, "zbxcfg");
    EXPECT_EQ(prompts.calls()[3].kind, PromptKind::OpenFile);
}

TEST(RecordingPrompts, AModalHandlerFillsAndPressesTheDialog)
{
    RecordingPrompts prompts;
    QDialog dialog;
    dialog.setObjectName("AddDialog");
    dialog.setWindowTitle("Add Relvo");
    auto* name = new QLineEdit(&dialog);
    name->setObjectName("deviceName");
    auto* ok = new QPushButton("OK", &dialog);
    ok->setObjectName("okButton");
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);

    // The queued handler runs in place of an event loop, and its return value becomes runModal's
    // result; the OK click fires accept, so d.result() is Accepted.
    prompts.onNextModal([](QDialog& d) {
        d.findChild<QLineEdit*>("deviceName")->setText("Rack 4");
        d.findChild<QPushButton*>("okButton")->click();
        return d.result();
    });
    EXPECT_EQ(prompts.runModal(dialog), QDialog::Accepted);
    EXPECT_EQ(name->text(), "Rack 4");
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_EQ(prompts.calls()[0].kind, PromptKind::Modal);
    // A modal call is logged with the dialog's window title as the title and its object name as
    // the text.
    EXPECT_EQ(prompts.calls()[0].title, "Add Relvo");
    EXPECT_EQ(prompts.calls()[0].text, "AddDialog");
}

TEST(RecordingPrompts, AnUnscriptedQuestionFailsTheTestAndAnswersNo)
{
    // EXPECT_NONFATAL_FAILURE needs exactly one nonfatal failure containing the given text; its
    // statement may not use the test's local variables, so each block builds its own
    // RecordingPrompts.
    EXPECT_NONFATAL_FAILURE(
        {
            RecordingPrompts prompts;
            EXPECT_FALSE(prompts.question("Clear the list?"));
        },
        "unscripted question \"Clear the list?\"");
    EXPECT_NONFATAL_FAILURE(
        {
            RecordingPrompts prompts;
            EXPECT_FALSE(prompts.warningQuestion("Convert it?"));
        },
        "unscripted warning question");
}

TEST(RecordingPrompts, AnUnscriptedChooserOrDialogFailsTheTestAndCancels)
{
    // An unscripted chooser returns an empty path and an unscripted dialog returns Rejected; the
    // message quotes the caption or object name when there is one.
    EXPECT_NONFATAL_FAILURE(
        {
            RecordingPrompts prompts;
            EXPECT_EQ(prompts.openFileName({"Open configuration", {}, {}, {}}), "");
        },
        "unscripted open-file chooser \"Open configuration\"");
    EXPECT_NONFATAL_FAILURE(
        {
            RecordingPrompts prompts;
            EXPECT_EQ(prompts.saveFileName({}), "");
        },
        "unscripted save-file chooser");
    EXPECT_NONFATAL_FAILURE(
        {
            RecordingPrompts prompts;
            QDialog dialog;
            dialog.setObjectName("downloadDialog");
            EXPECT_EQ(prompts.runModal(dialog), QDialog::Rejected);
        },
        "unscripted modal dialog \"downloadDialog\"");
}

TEST(RecordingPrompts, ScriptLeftUnusedFailsTheTest)
{
    // No prompt is called inside these blocks, so the failure comes from the RecordingPrompts
    // being destroyed with its script still holding entries.
    EXPECT_NONFATAL_FAILURE(
        {
            RecordingPrompts prompts;
            prompts.answerNext(true);
        },
        "1 scripted Yes/No answer(s) never asked for");
    EXPECT_NONFATAL_FAILURE(
        {
            RecordingPrompts prompts;
            prompts.chooseNextFile("/tmp/x.zbxcfg");
        },
        "never asked for, the first /tmp/x.zbxcfg");
    EXPECT_NONFATAL_FAILURE(
        {
            RecordingPrompts prompts;
            prompts.onNextModal([](QDialog&) { return 0; });
        },
        "1 scripted modal dialog handler(s) never used");
}

// Calls act on the next modal box or dialog once it shows; the real QtPrompts below wait on them. A dialog that
// act leaves open fails the test and is closed, and so does a wait with no dialog found within the bound (any
// dialog that shows nevertheless is closed then), so the test cannot hang.
void whenModalShows(std::function<void(QWidget*)> act, int boundMs = 10000)
{
    // The timer and clock live on the heap because this function returns before the prompt opens;
    // done frees both.
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    // done runs inside the timer's own timeout slot, so the timer is freed with deleteLater rather
    // than delete.
    const auto done = [timer, clock] {
        timer->stop();
        timer->deleteLater();
        delete clock;
    };
    // The timer itself is the connection's context object, so the connection ends when the timer
    // is deleted.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, act, boundMs, done] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            // Until the bound passes, an empty tick does nothing and polling goes on every 10 ms.
            if (clock->elapsed() < boundMs)
                return;
            ADD_FAILURE() << "no modal dialog showed within " << boundMs << " ms";
            done();
            // Every visible dialog is rejected, so a prompt call that is already blocking returns
            // instead of waiting.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                    dialog->done(QDialog::Rejected);
            return;
        }
        // Polling stops before act runs, so a tick during act, for example from events its click
        // processes, cannot act a second time or free the clock twice.
        done();
        act(modal);
        // act is expected to close the dialog; a dialog still visible is reported and rejected so
        // the blocking call can return.
        if (modal->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(QDialog::Rejected);
        }
    });
    // The first tick happens only once an event loop runs, which for these tests is the loop
    // inside the modal prompt call.
    timer->start(10);
}

struct RealBoxCase {
    PromptKind kind;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    // press is the button the test clicks, and result is the value the prompt call must return
    // after that click.
    QMessageBox::StandardButton press;
    bool result;
};

TEST(QtPrompts, ShowsMessageBoxesWithTheirIconButtonsAndTitle)
{
    // Both question kinds appear twice, once for each button, so Yes is checked to give true and
    // No to give false.
    const std::vector<RealBoxCase> cases = {
        {PromptKind::Error, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, false},
        {PromptKind::Information, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, false},
        {PromptKind::Question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, true},
        {PromptKind::Question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, false},
        {PromptKind::WarningQuestion, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, true},
        {PromptKind::WarningQuestion, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, false},
    };
    for (const RealBoxCase& c : cases) {
        QtPrompts prompts;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QString title;
        QString text;
        Qt::TextFormat format = Qt::AutoText;
        // The lambda captures locals by reference; they stay alive because the prompt call below
        // returns only after the box closes. An ASSERT inside it returns only from the lambda,
        // which leaves the box open for whenModalShows to reject.
        whenModalShows([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            icon = box->icon();
            buttons = box->standardButtons();
            title = box->windowTitle();
            text = box->text();
            format = box->textFormat();
            QAbstractButton* press = box->button(c.press);
            ASSERT_NE(press, nullptr) << "the box has no such button: another box than this case's";
            press->click();
        });
        bool answer = false;
        // The text contains tags, so a box that rendered it as rich text would be caught by the
        // format check.
        const QString shown = "<b>10.0.0.7</b> answered";
        switch (c.kind) {
        case PromptKind::Error:
            prompts.error(shown);
            break;
        case PromptKind::Information:
            prompts.information(shown);
            break;
        case PromptKind::Question:
            answer = prompts.question(shown);
            break;
        // default covers the WarningQuestion rows, the only kind left in the table.
        default:
            answer = prompts.warningQuestion(shown);
            break;
        }
        EXPECT_EQ(icon, c.icon) << promptKindName(c.kind);
        EXPECT_EQ(buttons, c.buttons) << promptKindName(c.kind);
        EXPECT_EQ(title, "Relvo Setup");
        EXPECT_EQ(text, shown);
        EXPECT_EQ(format, Qt::PlainText) << "a text is never read as markup";
        EXPECT_EQ(answer, c.result) << promptKindName(c.kind);
    }
}

TEST(QtPrompts, FileChoosersStartWhereToldAndReturnThePathOrNothing)
{
    // The temporary directory is removed with its contents when the test ends.
    QTemporaryDir dir;
    // The empty file gives the open chooser a real file to pick.
    const QString existing = dir.filePath("rack4.zbxcfg");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const FileChoice choice{"Save configuration", dir.path(), "Relvo configuration (*.zbxcfg)", "zbxcfg"};
    QtPrompts prompts;

    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QString title;
    QString folder;
    QStringList filters;
    QString suffix;
    // finish is captured by value because the lambda stays stored in the timer after inspectAnd
    // returns, and a reference to the parameter would dangle; the other captured locals outlive
    // every prompt call.
    auto inspectAnd = [&](std::function<void(QFileDialog*)> finish) {
        whenModalShows([&, finish](QWidget* modal) {
            auto* chooser = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(chooser, nullptr);
            mode = chooser->acceptMode();
            title = chooser->windowTitle();
            folder = chooser->directory().absolutePath();
            filters = chooser->nameFilters();
            suffix = chooser->defaultSuffix();
            finish(chooser);
        });
    };

    // The user types a name into the chooser and presses its accept button.
    const auto typeAndAccept = [](QFileDialog* d, const QString& name) {
        // The name field of Qt's widget-based file dialog is found by its object name; the
        // assertion fails if the chooser has no such field.
        auto* nameField = d->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(nameField, nullptr);
        nameField->setText(name);
        static_cast<QDialog*>(d)->accept(); // QFileDialog's own accept() is protected
    };

    inspectAnd([&](QFileDialog* d) { typeAndAccept(d, "newrack"); });
    // The chooser appends the default suffix to the typed name, so "newrack" comes back as
    // newrack.zbxcfg inside the temporary directory.
    EXPECT_EQ(prompts.saveFileName(choice), dir.filePath("newrack.zbxcfg"));
    EXPECT_EQ(mode, QFileDialog::AcceptSave);
    EXPECT_EQ(title, "Save configuration");
    // The shown folder is compared as an absolute path on both sides, so the two spellings of the
    // same path match.
    EXPECT_EQ(folder, QDir(dir.path()).absolutePath());
    EXPECT_EQ(filters, QStringList{"Relvo configuration (*.zbxcfg)"});
    EXPECT_EQ(suffix, "zbxcfg");

    inspectAnd([&](QFileDialog* d) { typeAndAccept(d, "rack4.zbxcfg"); });
    EXPECT_EQ(prompts.openFileName({"Open configuration", dir.path(), "Relvo configuration (*.zbxcfg)", {}}), existing);
    EXPECT_EQ(mode, QFileDialog::AcceptOpen);
    EXPECT_EQ(title, "Open configuration");

    // Rejecting either chooser makes the prompt return an empty string.
    inspectAnd([](QFileDialog* d) { d->reject(); });
    EXPECT_EQ(prompts.openFileName(choice), "");
    inspectAnd([](QFileDialog* d) { d->reject(); });
    EXPECT_EQ(prompts.saveFileName(choice), "");
}

TEST(QtPrompts, RunsADialogModallyAndReturnsItsResult)
{
    QtPrompts prompts;
    QDialog dialog;
    whenModalShows([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
    // runModal returns the dialog's result code, so a custom code such as 7 passed to done comes
    // back unchanged. The same dialog is reused and is hidden afterwards.
    EXPECT_EQ(prompts.runModal(dialog), QDialog::Accepted);
    whenModalShows([](QWidget* modal) { static_cast<QDialog*>(modal)->done(7); });
    EXPECT_EQ(prompts.runModal(dialog), 7);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(QtPrompts, TheBusyCursorIsTheWaitCursorOverTheWholeApplication)
{
    QtPrompts prompts;
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        BusyCursor busy(prompts);
        BusyCursor nested(prompts);
        // Two nested scopes are open here; once both end, no override cursor may remain.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace relvo::test
