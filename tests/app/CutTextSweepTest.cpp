// Every text of a widget drawn at a fixed width, in all 46 languages, at the program's smallest
// sizes: the score editor in the smallest window, the library browser at its narrowest, the
// import review, the score settings and each settings page. A text the look and feel would cut
// with "…" (after squeezing or wrapping as far as it allows) fails. Texts are measured, not
// painted, so that the whole sweep stays quick.

#include "ScratchHome.h"
#include "ShippedLibraryFixture.h"

#include "editor/ScoreEditor.h"
#include "editor/ScoreSettingsPanel.h"
#include "i18n/Translation.h"
#include "library/Library.h"
#include "library/LibraryBrowser.h"
#include "look/StudioLookAndFeel.h"
#include "recognition/review/ImportReview.h"
#include "settings/SettingsPanel.h"
#include "settings/TourSnapshot.h"
#include "song/BuiltInSongs.h"
#include "text/ScriptText.h"

#include <gtest/gtest.h>

namespace
{
struct SweptScreen
{
    const char* name;
    std::function<std::unique_ptr<juce::Component>()> make;
};

using apptest::shippedLibrary;
using apptest::sized;

std::unique_ptr<juce::Component> sweptSettingsPage (int tab)
{
    mv::SettingsPanel::Values values;
    values.initialTab = tab;
    return std::make_unique<mv::SettingsPanel> (values);
}

const std::vector<SweptScreen>& sweptScreens()
{
    static const std::vector<SweptScreen> all{
        { "score editor",
          []
          {
              auto editor = std::make_unique<mv::editor::ScoreEditor>();
              editor->askRecovery = nullptr;
              // Untitled: a piece's own title may be of any length, the editor's word for
              // none must fit.
              auto song = mv::builtInSongs().at (0);
              song.title = {};
              editor->edit (song, {});
              // The smallest window less the keyboard panel under the editor.
              return sized (std::move (editor), 900, 420);
          } },
        { "library browser at its narrowest",
          [] { return sized (std::make_unique<mv::LibraryBrowser> (shippedLibrary(), nullptr), 620, 400); } },
        { "import review",
          [] {
              return std::make_unique<mv::ImportReview> (mv::tutorial::sampleImportResult(), nullptr,
                                                         nullptr);
          } },
        { "score settings",
          [] {
              return std::make_unique<mv::editor::ScoreSettingsPanel> (mv::editor::SongSettings{}, false, "");
          } },
        { "settings, display page", [] { return sweptSettingsPage (0); } },
        { "settings, instrument page", [] { return sweptSettingsPage (1); } },
        { "settings, piano page", [] { return sweptSettingsPage (2); } },
        { "settings, chords page", [] { return sweptSettingsPage (3); } },
        { "settings, score page", [] { return sweptSettingsPage (4); } },
    };
    return all;
}

/** Each text of a showing widget that would be cut, as "where: text". */
void findCutTexts (mv::StudioLookAndFeel& lookAndFeel, juce::Component& c, const juce::String& where,
                   juce::StringArray& cut)
{
    if (!c.isVisible() || c.getBounds().isEmpty())
        return;
    // A field's text scrolls; a viewport's content is seen by scrolling.
    if (dynamic_cast<juce::TextEditor*> (&c) != nullptr)
        return;
    if (const auto place = lookAndFeel.textPlaceOf (c);
        place && place->text.trim().isNotEmpty()
        && !mv::text::fitsUncut (place->font, place->text, place->area, place->maxLines,
                                 place->minimumHorizontalScale))
        cut.add (where + ": \"" + place->text + "\" in " + juce::String (place->area.getWidth()) + " px");
    for (auto* child : c.getChildren())
        findCutTexts (lookAndFeel, *child, where, cut);
}
} // namespace

TEST (CutTextSweep, NoFixedWidthTextIsCutInAnyLanguage)
{
    apptest::ScratchHome home;
    mv::StudioLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    juce::StringArray cut;
    for (const auto& language : mv::i18n::uiLanguages())
    {
        ASSERT_TRUE (mv::i18n::setLanguage (language.code));
        for (const auto& screen : sweptScreens())
        {
            auto c = screen.make();
            // Shown as in its window: a hidden widget's text is skipped.
            c->setVisible (true);
            findCutTexts (lookAndFeel, *c, language.code + ", " + screen.name, cut);
        }
    }
    mv::i18n::setLanguage ("fr");
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    EXPECT_TRUE (cut.isEmpty()) << cut.size() << " cut texts:\n" << cut.joinIntoString ("\n");
}
