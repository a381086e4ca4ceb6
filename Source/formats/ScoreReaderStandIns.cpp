// Stand-in for the MuseScore reader, so that the song library's file opener builds and fails
// cleanly on those files until the reader replaces this file.

#include "ScoreReaderStandIns.h"

#include "i18n/Translation.h"

namespace mv::score
{
namespace
{
bool refuse (const juce::File& file, juce::String& error)
{
    error = i18n::translateWithArgs ("Impossible de lire %1", { file.getFileName() });
    return false;
}
} // namespace

bool readMuseScoreFile (const juce::File& file, Song&, juce::String& error) { return refuse (file, error); }
} // namespace mv::score
