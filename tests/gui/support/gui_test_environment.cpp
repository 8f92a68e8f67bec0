// Every widget test runs with a recording application-wide Prompts: a widget that was not handed the test's own
// prompts can never open a real (and, offscreen, never-ending) message box, and whatever it shows there fails the
// test that caused it.
#include "gui/support/recording_prompts.h"

#include <gtest/gtest.h>

namespace relvo::test {
namespace {

class StrayPromptsCheck : public ::testing::EmptyTestEventListener {
public:
    explicit StrayPromptsCheck(RecordingPrompts& prompts) : prompts_(prompts) {}

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (const PromptCall& call : prompts_.calls())
            ADD_FAILURE() << "a prompt (" << promptKindName(call.kind) << ") \"" << call.text.toStdString()
                          << "\" went to the application-wide prompts; give the widget the test's own";
        prompts_.clearLog();
    }

private:
    RecordingPrompts& prompts_;
};

class GuiTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setApplicationPrompts(&stray_);
        ::testing::UnitTest::GetInstance()->listeners().Append(new StrayPromptsCheck(stray_));
    }
    void TearDown() override { setApplicationPrompts(nullptr); }

private:
    RecordingPrompts stray_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new GuiTestEnvironment);

} // namespace
} // namespace relvo::test
