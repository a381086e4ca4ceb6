#pragma once

// The shipped library, read once per test program, and a component made at a given size: the
// dialogs that tests build in every language.

#include "library/Library.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace apptest
{
inline mv::Library& shippedLibrary()
{
    static mv::Library library;
    static const bool loaded = []
    {
        juce::String error;
        return mv::Library::load (juce::File (QP_SOURCE_DIR).getChildFile ("Resources/Bibliotheque"), library,
                                  error);
    }();
    juce::ignoreUnused (loaded);
    return library;
}

inline std::unique_ptr<juce::Component> sized (std::unique_ptr<juce::Component> c, int w, int h)
{
    c->setSize (w, h);
    return c;
}
} // namespace apptest
