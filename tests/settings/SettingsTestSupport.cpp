#include "SettingsTestSupport.h"

#include "app/PrivateXServer.h"

namespace settingstest
{
namespace
{
// The framework connects to the X server once, when something first asks for the desktop,
// and keeps that connection: the private server must be up before any test runs. Only
// tests whose name starts with "OnScreen" need it.
struct ScreenForCallOutTests : ::testing::Environment
{
    void SetUp() override
    {
        const auto* unit = ::testing::UnitTest::GetInstance();
        for (int i = 0; i < unit->total_test_suite_count(); ++i)
            for (int j = 0; j < unit->GetTestSuite (i)->total_test_count(); ++j)
                if (const auto* test = unit->GetTestSuite (i)->GetTestInfo (j);
                    test->should_run() && juce::String (test->name()).startsWith ("OnScreen"))
                {
                    juce::String error;
                    apptest::privateDisplay (error);
                    return;
                }
    }
};

[[maybe_unused]] auto* const screenEnvironment =
    ::testing::AddGlobalTestEnvironment (new ScreenForCallOutTests);
} // namespace

::testing::AssertionResult haveScreen()
{
    juce::String error;
    const auto display = apptest::privateDisplay (error);
    if (display.isEmpty())
        return ::testing::AssertionFailure() << error;
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return ::testing::AssertionFailure() << "no screen on " << display;
    return ::testing::AssertionSuccess();
}
} // namespace settingstest
