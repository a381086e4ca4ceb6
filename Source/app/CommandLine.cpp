/*
 * Turns the parameter text into words, then answers start-up questions from that list. The
 * choosing functions hold no state and reach settings and translations through the function
 * objects passed in, so the order in which those are called is decided here.
 */
#include "CommandLine.h"

#include "i18n/Utf8.h"

namespace mv::commandline
{
juce::StringArray splitWords (const juce::String& text)
{
    juce::StringArray words;
    juce::String word;
    bool inQuotes = false, started = false;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (!inQuotes && (c == ' ' || c == '\t' || c == '\r' || c == '\n'))
        {
            if (started)
                words.add (word);
            word.clear();
            started = false;
            continue;
        }
        // The quote toggles the state and still joins the word: --song "My tune" gives two words,
        // the second with its quotes and blank. An unclosed quote runs to the end of the text.
        if (c == '"')
            inQuotes = !inQuotes;
        word += juce::String::charToString (c);
        started = true;
    }
    if (started)
        words.add (word);
    return words;
}

juce::String unquote (const juce::String& word)
{
    const auto isQuote = [] (juce::juce_wchar c) { return c == '"' || c == '\''; };
    auto value = word;
    if (value.isNotEmpty() && isQuote (value[0]))
        value = value.substring (1);
    // Tested again because a lone quote is already gone by now. The two ends need not match: "fr'
    // becomes fr.
    if (value.isNotEmpty() && isQuote (value.getLastCharacter()))
        value = value.dropLastCharacters (1);
    return value;
}

juce::String valueAfter (const juce::StringArray& words, const char* option)
{
    const int index = words.indexOf (option);
    // Covers both an absent option (index -1) and one that ends the line.
    if (index < 0 || index + 1 >= words.size())
        return {};
    return unquote (words[index + 1]);
}

juce::String chooseLanguage (const juce::StringArray& words, const juce::String& storedCode,
                             const juce::String& systemCode,
                             const std::function<bool (const juce::String&)>& tryLanguage)
{
    // An empty code names no language: the service refuses it like an unknown one.
    for (const auto& code : { valueAfter (words, "--lang"), storedCode })
        if (code.isNotEmpty() && tryLanguage (code))
            return code;
    tryLanguage (systemCode);
    return systemCode;
}

bool chooseNoteLetters (const juce::StringArray& words, const std::function<bool()>& readStored)
{
    if (words.contains ("--letters"))
        return true;
    // Evaluated left to right: the snapshot test shields the settings, and an empty readStored
    // counts as off instead of being called, which would throw.
    return !words.contains ("--snapshot") && readStored && readStored();
}

juce::StringArray migrationLogLines (const MigrationReport& report)
{
    juce::StringArray lines;
    for (const auto& item : report.moved)
        lines.add (utf8 ("Données reprises : ") + item);
    return lines;
}
} // namespace mv::commandline
