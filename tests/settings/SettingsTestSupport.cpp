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

::testing::AssertionResult haveScreen() { return apptest::haveScreen(); }
} // namespace settingstest
