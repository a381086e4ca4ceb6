#include "MorivaneApp.h"

#include "MainWindow.h"

#include "i18n/Languages.h"
#include "i18n/NoteNames.h"
#include "i18n/ProductName.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "import/OmrWorkers.h"

#include <clocale>

namespace mv
{

const juce::String MorivaneApp::getApplicationName() { return utf8 (productName); }

const juce::String MorivaneApp::getApplicationVersion() { return JUCE_APPLICATION_VERSION_STRING; }

void MorivaneApp::initialise (const juce::String& commandLine)
{
    // Case folding of accented letters needs a UTF-8 character type; numbers stay in "C".
    std::setlocale (LC_CTYPE, "C.UTF-8");

    juce::StringArray words;
    words.addTokens (commandLine, true);
    words.trim();
    for (auto& word : words)
        word = word.unquoted();

    auto language = optionValue (words, "--lang", {});
    if (i18n::normaliseLanguageCode (language).isEmpty())
        language = i18n::systemLanguage();
    if (!i18n::setLanguage (language))
        i18n::setLanguage ("en");

    i18n::setNoteLetters (words.contains ("--letters"));
    windowLook = std::make_unique<StudioLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (windowLook.get());

    // Pictures are rendered off screen: no display is needed.
    if (const int index = words.indexOf ("--snapshot"); index >= 0)
    {
        const auto image = index + 1 < words.size() ? words[index + 1] : juce::String();
        setApplicationReturnValue (takeSnapshot (words, image) ? 0 : 1);
        quit();
        return;
    }

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        juce::Logger::writeToLog (utf8 ("Aucun écran disponible : la fenêtre ne peut pas s'ouvrir."));
        setApplicationReturnValue (1);
        quit();
        return;
    }

    mainWindow = std::make_unique<MainWindow>();
}

void MorivaneApp::shutdown()
{
    // Recognition workers post into windows and read with the cached models: stop and join
    // them, and release the models, while everything they may touch still exists.
    shutdownOmrWorkers();
    mainWindow.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
} // namespace mv
