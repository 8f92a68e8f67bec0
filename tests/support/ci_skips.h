#pragma once
// On a CI machine (CI=true in the environment) a case that skips itself fails instead: there a skip means that a
// check did not run, and a green run must not hide it. On a developer's machine a skip stays a visible skip.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace relvo::test {

// True when the CI variable says "true" or "1" (in any case), as CI services set it.
inline bool runningInCi()
{
    const char* value = std::getenv("CI");
    if (!value)
        return false;
    std::string text(value);
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text == "true" || text == "1";
}

// Adds a failure to every case that ended skipped, so that it ends failed (GoogleTest counts a case with a failure
// as failed, never as skipped) with the skip's reason printed. It works at the end of the case, as GoogleTest's
// own leak-checker sample does: a failure added while a result is being reported would wait for itself.
class SkipFailsInCi : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const ::testing::TestResult& result = *info.result();
        if (!result.Skipped())
            return;
        std::string reasons;
        for (int i = 0; i < result.total_part_count(); ++i)
            if (const ::testing::TestPartResult& part = result.GetTestPartResult(i); part.skipped())
                reasons += std::string(part.file_name() ? part.file_name() : "?") + ":" +
                           std::to_string(part.line_number()) + ": " + part.message() + "\n";
        ADD_FAILURE() << "skipped on a CI machine (CI=" << std::getenv("CI") << "), where every case must run:\n"
                      << reasons;
    }
};

// Installs the rule when running in CI; call after InitGoogleTest.
inline void failSkipsInCi()
{
    if (runningInCi())
        ::testing::UnitTest::GetInstance()->listeners().Append(new SkipFailsInCi);
}

} // namespace relvo::test
