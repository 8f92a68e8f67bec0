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

// Adds a failure beside every skip, so the case ends failed (GoogleTest counts a case with a failure as failed,
// never as skipped) and its reason is printed.
class SkipFailsInCi : public ::testing::EmptyTestEventListener {
public:
    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (result.skipped())
            ADD_FAILURE() << "skipped on a CI machine (CI=" << std::getenv("CI")
                          << "), where every case must run: " << (result.file_name() ? result.file_name() : "?") << ":"
                          << result.line_number() << ": " << result.message();
    }
};

// Installs the rule when running in CI; call after InitGoogleTest.
inline void failSkipsInCi()
{
    if (runningInCi())
        ::testing::UnitTest::GetInstance()->listeners().Append(new SkipFailsInCi);
}

} // namespace relvo::test
