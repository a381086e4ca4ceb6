#pragma once

#include "platform/AppSettings.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace apptest
{
/** A fresh home of the test's own: HOME, XDG_CONFIG_HOME and XDG_DATA_HOME point into a
    random scratch folder, and the settings store starts again from there. Everything is
    restored and deleted at the end. */
class ScratchHome
{
public:
    ScratchHome()
        : root (juce::File::createTempFile ("qp-app"))
    {
        root.createDirectory();
        set ("HOME", root.getChildFile ("home"));
        set ("XDG_CONFIG_HOME", config());
        set ("XDG_DATA_HOME", data());
        home().createDirectory();
        mv::deleteAppSettings();
    }

    ~ScratchHome()
    {
        mv::deleteAppSettings();
        for (const auto& [name, value] : saved)
        {
            if (value)
                ::setenv (name.c_str(), value->c_str(), 1);
            else
                ::unsetenv (name.c_str());
        }
        root.deleteRecursively();
    }

    juce::File home() const { return root.getChildFile ("home"); }
    juce::File config() const { return root.getChildFile ("config"); }
    juce::File data() const { return root.getChildFile ("data"); }
    juce::File documents() const { return root.getChildFile ("documents"); }

    /** Sets a variable to a path or to any text; unset with std::nullopt. */
    void set (const std::string& name, const std::optional<std::string>& value)
    {
        if (saved.count (name) == 0)
        {
            const char* old = std::getenv (name.c_str());
            saved[name] = old != nullptr ? std::optional<std::string> (old) : std::nullopt;
        }
        if (value)
            ::setenv (name.c_str(), value->c_str(), 1);
        else
            ::unsetenv (name.c_str());
    }

    void set (const std::string& name, const juce::File& folder)
    {
        set (name, folder.getFullPathName().toStdString());
    }

    juce::File root;

private:
    std::map<std::string, std::optional<std::string>> saved;
};
} // namespace apptest
