#pragma once

#include <juce_core/juce_core.h>

/** The user's language as the desktop announces it.

    The framework gives nothing usable on Linux, so this reads the variables that gettext
    reads: LANGUAGE for the preferred display languages, then LC_ALL, LC_MESSAGES and LANG for
    the locale. Codes come back as written ("pt_BR"), without encoding or modifier. */
namespace mv::i18n::systemLocale
{
/** The first language of LANGUAGE, or an empty text. */
juce::String displayLanguage();

/** The language of the locale (LC_ALL, LC_MESSAGES, LANG in that order), or an empty text
    when none is set or it is the plain "C"/"POSIX" locale. */
juce::String userLanguage();
} // namespace mv::i18n::systemLocale
