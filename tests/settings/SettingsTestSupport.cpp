#include "SettingsTestSupport.h"

#include "app/PrivateXServer.h"

namespace settingstest
{
namespace
{
// The framework connects to the X server once, when something first asks for the desktop,
// and keeps that connection: the private server must be up before any test runs. Only
// tests whose name starts with "OnScreen" need it.
[[maybe_unused]] const bool screenEnvironment = apptest::startDisplayBeforeTests();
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
