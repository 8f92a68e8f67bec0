/*
 * Checks that guarded wraps a lambda or a member function for a Qt connection so an exception
 * thrown in it is caught, turned into text by exceptionText and shown once per call through the
 * Prompts as an error titled "Relvo Setup", a connection error with a beep first. One table of
 * throw cases drives both the clicked-button check and the direct exceptionText check, so both
 * must agree on every text. Further checks cover timer slots, signal arguments, runGuarded's
 * result and a Prompts whose error display throws.
 */
#include "gui/guarded.h"

#include "components/ipedit/ip_addr_utils.h"
#include "gui/app_exception_handler.h"
#include "gui/support/qt_printers.h"
#include "gui/support/recording_prompts.h"
#include "storage/storage_error.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace relvo::test {
namespace {

// One failure: a trace label, a function that throws, the text to show and whether a beep precedes
// it.
struct ThrowCase {
    const char* what;
    std::function<void()> raise;
    QString shown;
    bool beep;
};

std::vector<ThrowCase> throwCases()
{
    // Texts pass through as thrown, non-ASCII decoded as UTF-8; the assertion's text names where
    // it was raised, and an empty what() or a thrown int gives kUnexpectedErrorText. Only the
    // unreachable unit beeps.
    return {
        {"a storage error",
         [] { throw StorageError("/tmp/zBXList.zbxData: cannot read record 7: the file holds 7 records"); },
         "/tmp/zBXList.zbxData: cannot read record 7: the file holds 7 records", false},
        {"an address error", [] { ValidateIPString("10.0.0.01"); },
         "Leading zero not allowed. IPAddressString[10.0.0.01]", false},
        {"an address assertion", [] { ValidateIPString("1.2.3"); },
         "Must include exactly 3 dots! [1.2.3] (Components\\ipEdit\\UIPAddrUtils, line 85)", false},
        {"an unreachable unit", [] { throw UnitConnectionError("192.168.17.4"); }, "Could not connect to 192.168.17.4",
         true},
        {"a standard exception", [] { throw std::invalid_argument("'12a' is not a valid integer value"); },
         "'12a' is not a valid integer value", false},
        {"a text outside ASCII", [] { throw std::runtime_error("Gerät nicht gefunden"); },
         QString::fromUtf8("Gerät nicht gefunden"), false},
        {"an exception without text", [] { throw std::runtime_error(""); }, kUnexpectedErrorText, false},
        {"something that is no exception", [] { throw 42; }, kUnexpectedErrorText, false},
    };
}

TEST(Guarded, AnExceptionFromAClickedHandlerIsShownOnceAndGoesNoFurther)
{
    for (const ThrowCase& c : throwCases()) {
        RecordingPrompts prompts;
        QPushButton button("&Login");
        bool finished = false;
        QObject::connect(&button, &QPushButton::clicked, &button, guarded(prompts, [&] {
            c.raise();
            finished = true;
        }));
        // Two clicks show the slot stays connected and handles each failure anew: 2 errors, and
        // with a beep 4 calls, the first of them the beep.
        button.click();
        button.click();
        EXPECT_FALSE(finished) << c.what;
        const std::vector<PromptCall> errors = prompts.calls(PromptKind::Error);
        ASSERT_EQ(errors.size(), 2u) << c.what; // once per click
        EXPECT_EQ(errors[0].text, c.shown) << c.what;
        EXPECT_EQ(errors[0].title, "Relvo Setup") << c.what;
        EXPECT_EQ(prompts.count(PromptKind::Beep), c.beep ? 2 : 0) << c.what;
        if (c.beep) {
            EXPECT_EQ(prompts.calls()[0].kind, PromptKind::Beep) << "the beep comes before the box";
        }
        EXPECT_EQ(prompts.calls().size(), c.beep ? 4u : 2u) << c.what;
    }
}

TEST(Guarded, AnExceptionFromATimerHandlerDoesNotStopTheEventLoop)
{
    RecordingPrompts prompts;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &timer,
                     guarded(prompts, [] { throw StorageError("the list file is gone"); }));
    bool later = false;
    // The throwing timer fires at once; the later single shot can set later only if the event loop
    // went on after the exception.
    timer.start(0);
    QTimer::singleShot(5, [&] { later = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return later; }, 5000));
    EXPECT_EQ(prompts.texts(PromptKind::Error), QStringList{"the list file is gone"});
}

TEST(Guarded, TheHandlerGetsTheSignalArgumentsItTakes)
{
    RecordingPrompts prompts;
    QSpinBox spin;
    spin.setRange(0, 99);
    std::vector<int> seen;
    int plain = 0;
    // One handler takes the signal's int, the other nothing; plain still reaching 3 shows the
    // throw at 13 stopped only its own handler.
    QObject::connect(&spin, &QSpinBox::valueChanged, &spin, guarded(prompts, [&](int value) {
        seen.push_back(value);
        if (value == 13)
            throw std::out_of_range("13 is not allowed");
    }));
    QObject::connect(&spin, &QSpinBox::valueChanged, &spin, guarded(prompts, [&] { ++plain; }));
    spin.setValue(7);
    spin.setValue(13);
    spin.setValue(21);
    EXPECT_EQ(seen, (std::vector<int>{7, 13, 21}));
    EXPECT_EQ(plain, 3);
    EXPECT_EQ(prompts.texts(PromptKind::Error), QStringList{"13 is not allowed"});
}

class Window : public QObject {
public:
    int clicks = 0;
    void loginBtnClick()
    {
        ++clicks;
        throw UnitConnectionError("10.1.2.3");
    }
    void CycleTimeExit(bool checked)
    {
        if (checked)
            throw std::runtime_error("Value must be between 1 and 99");
    }
};

TEST(Guarded, WrapsMemberFunctions)
{
    RecordingPrompts prompts;
    Window window;
    QPushButton login("&Login");
    QPushButton cycle("Cycle");
    cycle.setCheckable(true);
    // The member form takes the object and the member pointer; clicked's checked argument reaches
    // CycleTimeExit, true on the first click of the checkable button, false on the second. Only
    // the connection error beeps.
    QObject::connect(&login, &QPushButton::clicked, &window, guarded(prompts, &window, &Window::loginBtnClick));
    QObject::connect(&cycle, &QPushButton::clicked, &window, guarded(prompts, &window, &Window::CycleTimeExit));
    login.click();
    cycle.click(); // checked: throws
    cycle.click(); // unchecked: fine
    EXPECT_EQ(window.clicks, 1);
    EXPECT_EQ(prompts.texts(PromptKind::Error),
              (QStringList{"Could not connect to 10.1.2.3", "Value must be between 1 and 99"}));
    EXPECT_EQ(prompts.count(PromptKind::Beep), 1);
}

TEST(Guarded, AHandlerThatEndsNormallyShowsNothing)
{
    RecordingPrompts prompts;
    int runs = 0;
    // Trailing arguments go to the callable: runs is 1, then 1 + 4 = 5; the result is false only
    // for the call that threw.
    EXPECT_TRUE(runGuarded(prompts, [&] { ++runs; }));
    EXPECT_TRUE(runGuarded(
        prompts, [&](int n) { runs += n; }, 4));
    EXPECT_FALSE(runGuarded(prompts, [] { throw std::runtime_error("no"); }));
    EXPECT_EQ(runs, 5);
    EXPECT_EQ(prompts.texts(PromptKind::Error), QStringList{"no"});
}

TEST(AppExceptionHandler, ATextForEveryKindOfFailure)
{
    for (const ThrowCase& c : throwCases()) {
        // exceptionText reads an exception_ptr, so each case is caught and held as one; a null
        // pointer gives kUnexpectedErrorText.
        std::exception_ptr error;
        try {
            c.raise();
        } catch (...) {
            error = std::current_exception();
        }
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(exceptionText(error), c.shown) << c.what;
    }
    EXPECT_EQ(exceptionText(nullptr), kUnexpectedErrorText);
}

TEST(AppExceptionHandler, AFailureWhileShowingGoesNoFurther)
{
    // The display itself throws; neither the handler nor runGuarded may let that out, and
    // runGuarded still returns false.
    class BrokenPrompts : public RecordingPrompts {
    protected:
        void showError(const QString&, const QString&) override { throw std::runtime_error("no display"); }
    };
    BrokenPrompts prompts;
    EXPECT_NO_THROW(AppExceptionHandler(prompts, std::make_exception_ptr(std::runtime_error("first"))));
    EXPECT_FALSE(runGuarded(prompts, [] { throw std::runtime_error("second"); }));
}

TEST(UnitConnectionError, NamesTheHost)
{
    const UnitConnectionError error("relvo-3.example");
    EXPECT_STREQ(error.what(), "Could not connect to relvo-3.example");
    EXPECT_EQ(error.host(), "relvo-3.example");
}

} // namespace
} // namespace relvo::test
