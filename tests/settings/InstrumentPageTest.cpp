/*
 * Drives the settings panel's instrument page through its own controls and checks what the widgets
 * show, which callbacks fire and where the parts are laid out. A test fills a Values, builds a
 * SettingsPanel from it, then acts on the page with choose and click, or pushes state in from
 * outside with setMidiInputs and setSoundStatus. Callbacks are hooked up after the panel is built
 * and before the actions, since they are set on the panel itself. Rows are addressed by number: 0
 * is great, 1 is swell and 3 is pedal. The last test leaves the page and checks the panel's tabs.
 */
#include "SettingsTestSupport.h"

#include "look/StudioLookAndFeel.h"
#include "settings/InstrumentPage.h"

using namespace settingstest;

namespace
{
using Page = mv::SettingsPanel::InstrumentPage;
using mv::organ::Division;

// Channel 0 means all channels, and an empty name makes the page show the device id instead;
// DeviceLabels relies on both.
mv::organ::Console::Binding binding (const char* device, const char* name, int channel, Division d)
{
    return { device, name, channel, d };
}

// The ids are captured by value, so the predicate stays valid after the argument is gone. An empty
// list gives a predicate that refuses every identifier, which is not the same as an empty
// Predicate: that one makes every bank count as present.
mv::instruments::Predicate only (std::vector<juce::String> ids)
{
    return [ids] (const mv::instruments::Entry& e)
    { return std::find (ids.begin(), ids.end(), e.identifier) != ids.end(); };
}

// Opens the panel on tab 1, the instrument tab, with an organ stop selected, so the organ section
// and its rows are in use from the start.
mv::SettingsPanel::Values organValues()
{
    mv::SettingsPanel::Values values;
    values.instrumentId = "fonds8";
    values.initialTab = 1;
    return values;
}

// Returns the displayed text, so a missing bank would come back with its "non installé" suffix.
// Comparing it with a bare name therefore also shows that the entry is a playable one.
juce::String selectedInstrument (Page& page) { return page.instrumentList().getText(); }
} // namespace

// A saved instrument that cannot be played must be replaced when the page opens, and that
// replacement must not be reported as if the user had chosen it.
TEST (InstrumentPage, OpensOnAPlayableInstrumentWithoutReporting)
{
    struct Case
    {
        const char* instrumentId;
        mv::instruments::Predicate available;
        const char* expected; // identifier the list opens on
    };
    const Case cases[] = {
        { "concert", only ({ "queue" }), "queue" }, // missing bank: row 4 when playable
        { "concert", only ({}), "piano-synthese" }, // else row 0
        { "concert", {}, "concert" },               // no test: every bank counts as present
        { "nonsense", {}, "queue" },                // unknown id
        { "cornet", only ({}), "cornet" },          // synthesised: always playable
    };
    for (const auto& c : cases)
    {
        mv::SettingsPanel::Values values;
        values.instrumentId = c.instrumentId;
        values.isInstrumentAvailable = c.available;
        mv::SettingsPanel panel (values);
        Reports reports;
        // Installed on a finished panel, so the count covers reports that come after construction,
        // including any that arrive during pump().
        reports.install (panel);
        auto* page = panel.instrumentPage();
        ASSERT_NE (page, nullptr);
        const auto* e = mv::instruments::find (c.expected);
        // Item ids are the family number plus one because a JUCE ComboBox keeps id 0 for "nothing
        // selected".
        EXPECT_EQ (page->categoryList().getSelectedId(), e->family + 1) << c.instrumentId;
        EXPECT_EQ (selectedInstrument (*page), e->name) << c.instrumentId;
        pump();
        EXPECT_EQ (reports.total(), 0) << reports.summary();
    }
}

// With a predicate that refuses everything, the synthesised entries alone stay enabled, and a
// greyed entry says why in its own text.
TEST (InstrumentPage, MissingBanksAreGreyedAndNamed)
{
    mv::SettingsPanel::Values values;
    values.instrumentId = "piano-synthese";
    values.isInstrumentAvailable = only ({});
    mv::SettingsPanel panel (values);
    auto& list = panel.instrumentPage()->instrumentList();
    const auto family = mv::instruments::inFamily (mv::instruments::pianoFamily);
    ASSERT_EQ (list.getNumItems(), (int) family.size());
    for (int i = 0; i < list.getNumItems(); ++i)
    {
        const auto& e = *family[(size_t) i];
        // isItemEnabled takes an item id, counted from 1 here, while getItemText below takes an
        // index from 0: entry 0 is id 1 and index 0.
        EXPECT_EQ (list.isItemEnabled (i + 1), e.synthesised) << e.identifier;
        EXPECT_EQ (list.getItemText (i),
                   e.synthesised ? e.name : e.name + juce::String::fromUTF8 (" (non installé)"));
    }
    EXPECT_TRUE (panel.instrumentPage()->noteLine().getText().endsWith (
        "Les instruments grisés ne sont pas installés sur cet ordinateur."));

    // Everything present: nothing greyed, no note. The reduced bank is said when it is the one chosen.
    mv::SettingsPanel::Values full;
    // No availability predicate is set, so every bank counts as present and the note can speak of
    // the reduced bank alone.
    full.instrumentId = "queue";
    full.reducedBankInstrumentId = "queue";
    mv::SettingsPanel reduced (full);
    EXPECT_TRUE (reduced.instrumentPage()->noteLine().getText().startsWith (
        juce::String::fromUTF8 ("Version allégée")));
    // Item 1 is another piano than "queue", so the note must follow the current selection and
    // empty itself, not stay as it was at opening.
    choose (reduced.instrumentPage()->instrumentList(), 1);
    EXPECT_EQ (reduced.instrumentPage()->noteLine().getText(), "");
}

// Changing the family is itself a choice of instrument: it selects a member of the new family and
// reports it without a second action by the user.
TEST (InstrumentPage, ChoicesReportTheInstrument)
{
    mv::SettingsPanel::Values values;
    values.instrumentId = "queue";
    mv::SettingsPanel panel (values);
    Reports reports;
    reports.install (panel);
    auto& page = *panel.instrumentPage();
    EXPECT_FALSE (page.organSectionVisible());

    choose (page.categoryList(), mv::instruments::organFamily + 1);
    EXPECT_EQ (reports.instrument, "fonds8");
    EXPECT_TRUE (page.organSectionVisible());
    EXPECT_TRUE (page.row (3).learn.isVisible());
    choose (page.instrumentList(), 3);
    EXPECT_EQ (reports.instrument, "plein-jeu");
    // One report for the change of family and one for the change of instrument; a family change
    // that reported twice would give 3.
    EXPECT_EQ (reports.count ("onInstrumentChanged"), 2);

    // The family's first playable member is chosen.
    mv::SettingsPanel::Values missing;
    // The predicate names the sampled bank alone, yet the synthesised one is expected below: it is
    // playable without any bank and is met first, so an installed bank gets no priority over it.
    missing.isInstrumentAvailable = only ({ "electrique-lames" });
    mv::SettingsPanel other (missing);
    Reports more;
    more.install (other);
    choose (other.instrumentPage()->categoryList(), mv::instruments::electricPianoFamily + 1);
    EXPECT_EQ (more.instrument, "electrique-synthese");

    // An organ lesson imposes the sound: lists locked, organ section shown.
    mv::SettingsPanel::Values lesson;
    // The lesson flag is the only value set. The organ section must show because of it, without an
    // organ instrument being named.
    lesson.organLesson = true;
    mv::SettingsPanel locked (lesson);
    EXPECT_FALSE (locked.instrumentPage()->categoryList().isEnabled());
    EXPECT_FALSE (locked.instrumentPage()->instrumentList().isEnabled());
    EXPECT_TRUE (locked.instrumentPage()->organSectionVisible());
    EXPECT_TRUE (
        locked.instrumentPage()->noteLine().getText().startsWith (juce::String::fromUTF8 ("Leçon d'orgue")));
}

// The candidates are the notes 36, 41, 43, 48 and 53. 45 is 2 from 43 and 3 from 48, so item 3 is
// chosen; 42 is 1 from both 41 and 43, and the tie goes to the lower, item 2. Values outside the
// range, such as 0 and 127, land on the first and last items.
TEST (InstrumentPage, SplitOpensOnTheNearestCandidate)
{
    const std::pair<int, int> cases[] = { { 42, 2 }, { 45, 3 }, { 50, 4 }, { 0, 1 }, { 48, 4 }, { 127, 5 } };
    for (const auto& [note, item] : cases)
    {
        auto values = organValues();
        values.pedalSplit = note;
        mv::SettingsPanel panel (values);
        EXPECT_EQ (panel.instrumentPage()->splitList().getSelectedId(), item) << note;
    }
    mv::SettingsPanel panel (organValues());
    auto& split = panel.instrumentPage()->splitList();
    juce::StringArray items;
    for (int i = 0; i < split.getNumItems(); ++i)
        items.add (split.getItemText (i));
    EXPECT_EQ (items.joinIntoString (" "), "Do2 Fa2 Sol2 Do3 Fa3");

    std::vector<std::pair<bool, int>> seen;
    // Each report carries both the on/off state and the note. Choosing item 2 gives on with 41;
    // switching off then gives off with 41 still there, so the chosen note is not lost.
    panel.onPedalSplitChanged = [&] (bool on, int n) { seen.emplace_back (on, n); };
    choose (split, 2);
    click (panel.instrumentPage()->splitToggle());
    EXPECT_EQ (seen, (std::vector<std::pair<bool, int>>{ { true, 41 }, { false, 41 } }));
}

TEST (InstrumentPage, DeviceLabels)
{
    mv::organ::Console console;
    // Two devices are bound to the great, and its label is expected to name the first in the list,
    // "Clavier A", not "Second".
    console.bindings = { binding ("id-a", "Clavier A", 0, Division::great),
                         binding ("id-b", "Clavier B", 10, Division::swell),
                         binding ("id-c", "", 3, Division::positive),
                         binding ("id-d", "Second", 4, Division::great) };
    const std::pair<Division, const char*> cases[] = {
        { Division::great, "Clavier A, tous les canaux" },
        { Division::swell, "Clavier B, canal 10" },
        { Division::positive, "id-c, canal 3" },
        { Division::pedal, "—" },
    };
    for (const auto& [division, text] : cases)
        EXPECT_EQ (Page::deviceLabel (console, division), juce::String::fromUTF8 (text));

    auto values = organValues();
    values.console = console;
    mv::SettingsPanel panel (values);
    auto& page = *panel.instrumentPage();
    // The row must show the same text as the static deviceLabel gives for its division.
    EXPECT_EQ (page.row (1).device.getText(), "Clavier B, canal 10");
    EXPECT_TRUE (page.row (0).clear.isEnabled());
    // No binding has the pedal division, so its row has nothing to clear, while the button that
    // drops the whole console is enabled by the other bindings.
    EXPECT_FALSE (page.row (3).clear.isEnabled());
    EXPECT_TRUE (page.noConsoleButton().isEnabled());
}

// The split and a real pedal keyboard exclude each other: a pedal binding disables the three split
// controls and explains it in the hint line, and removing that binding brings them back.
TEST (InstrumentPage, APedalAssignmentTakesOverTheSplit)
{
    mv::SettingsPanel panel (organValues());
    Reports reports;
    reports.install (panel);
    auto& page = *panel.instrumentPage();
    EXPECT_TRUE (page.splitList().isEnabled());
    EXPECT_EQ (page.hintLine().getText(), "");
    EXPECT_FALSE (page.noConsoleButton().isEnabled());

    mv::organ::Console console;
    console.bindings = { binding ("id-a", "A", 0, Division::great),
                         binding ("id-p", "P", 2, Division::pedal) };
    panel.setMidiInputs (console);
    for (juce::Component* c : std::initializer_list<juce::Component*>{ &page.splitList(), &page.splitToggle(),
                                                                       &page.splitLabel() })
        EXPECT_FALSE (c->isEnabled());
    EXPECT_EQ (
        page.hintLine().getText(),
        juce::String::fromUTF8 ("Une Pédale est déclarée : le bas du clavier ne joue plus le pédalier."));

    click (page.row (3).clear);
    for (juce::Component* c : std::initializer_list<juce::Component*>{ &page.splitList(), &page.splitToggle(),
                                                                       &page.splitLabel() })
        EXPECT_TRUE (c->isEnabled());
    EXPECT_EQ (page.hintLine().getText(), "");
    // Clearing a row removes the bindings of that division and leaves the others: the great's
    // binding is still there.
    EXPECT_EQ (page.console().bindings, std::vector<mv::organ::Console::Binding>{ console.bindings[0] });
    // The one report comes from the click. The console handed in by setMidiInputs is not echoed
    // back, and clearing outside learning cancels nothing.
    EXPECT_EQ (reports.count ("onConsoleChanged"), 1);
    EXPECT_EQ (reports.count ("onCancelLearn"), 0);
}

// Runs short sequences of acts on a fresh panel and counts the reports. Learning ends with a
// cancel when the user or the panel gives it up, and without one when it succeeds or moves to
// another division.
TEST (InstrumentPage, LearnTransitions)
{
    enum Act
    {
        learnGreat,
        learnSwell,
        clearSwell,
        noConsole,
        consoleArrives,
        choosePiano,
        closeDialog
    };
    struct Case
    {
        const char* name;
        std::vector<Act> acts;
        int cancels, learns;
        bool pendingAtEnd; // before a closing dialog, if any
    };
    // Clicking swell twice works as a toggle: the first click reports a learn, the second a
    // cancel, giving 1 and 1. Clicking swell then great gives two learns and no cancel, since the
    // second request replaces the first. Clearing any row while learning cancels, even if another
    // row is waiting.
    const Case cases[] = {
        { "learn", { learnSwell }, 0, 1, true },
        { "same division again", { learnSwell, learnSwell }, 1, 1, false },
        { "another division", { learnSwell, learnGreat }, 0, 2, true },
        { "clear a row", { learnSwell, clearSwell }, 1, 1, false },
        { "clear another row", { learnGreat, clearSwell }, 1, 1, false },
        { "no console", { learnGreat, noConsole }, 1, 1, false },
        { "learned console arrives", { learnSwell, consoleArrives }, 0, 1, false },
        { "organ section hidden", { learnSwell, choosePiano }, 1, 1, false },
        { "dialog closed", { learnSwell, closeDialog }, 1, 1, true },
        { "closed when idle", { learnSwell, consoleArrives, closeDialog }, 0, 1, false },
        { "clear when idle", { clearSwell, noConsole }, 0, 0, false },
    };
    for (const auto& c : cases)
    {
        Reports reports; // outlives the panel, which reports when it goes
        auto values = organValues();
        values.console.bindings = { binding ("id-r", "R", 1, Division::swell) }; // "Effacer" of Récit enabled
        auto panel = std::make_unique<mv::SettingsPanel> (values);
        reports.install (*panel);
        auto& page = *panel->instrumentPage();
        bool pending = false;
        for (const Act act : c.acts)
        {
            switch (act)
            {
                case learnGreat:
                    click (page.row (0).learn);
                    break;
                case learnSwell:
                    click (page.row (1).learn);
                    break;
                case clearSwell:
                    click (page.row (1).clear);
                    break;
                // In "clear when idle" the act before this one has removed the only binding, so
                // the button is disabled by the time it is reached.
                case noConsole:
                    page.noConsoleButton().onClick();
                    break; // greyed while empty: call it directly
                // Stands for a successful learn: the new console ends the wait without a cancel,
                // so closing the dialog afterwards has nothing left to cancel.
                case consoleArrives:
                    panel->setMidiInputs (
                        mv::organ::Console{ { binding ("id", "Kbd", 2, Division::swell) } });
                    break;
                case choosePiano:
                    choose (page.categoryList(), mv::instruments::pianoFamily + 1);
                    break;
                // Destroying the panel while a row is learning must still report the cancel, or
                // the listener would go on waiting for a key.
                case closeDialog:
                    panel.reset();
                    break;
            }
            // After closeDialog the page reference dangles and must not be read. pending keeps its
            // value from the act before, which is why "dialog closed" expects true together with
            // one cancel.
            if (act != closeDialog)
                pending = page.isLearning();
        }
        EXPECT_EQ (reports.count ("onCancelLearn"), c.cancels) << c.name;
        EXPECT_EQ (reports.count ("onLearnDivision"), c.learns) << c.name;
        EXPECT_EQ (pending, c.pendingAtEnd) << c.name;
    }
}

// While a row learns, its button takes over the room of the hidden device label so that the long
// prompt fits.
TEST (InstrumentPage, LearningRowShowsItsPromptAcrossTheRow)
{
    mv::SettingsPanel panel (organValues());
    auto& page = *panel.instrumentPage();
    page.setBounds (0, 0, 460, 700);
    auto& swell = page.row (1);
    EXPECT_EQ (swell.learn.getButtonText(), "Apprendre");
    EXPECT_EQ (swell.learn.getWidth(), 104);
    EXPECT_TRUE (swell.device.isVisible());
    EXPECT_FALSE (swell.clear.isEnabled());

    std::vector<Division> learned;
    panel.onLearnDivision = [&] (Division d) { learned.push_back (d); };
    click (swell.learn);
    EXPECT_EQ (learned, std::vector<Division>{ Division::swell });
    EXPECT_EQ (swell.learn.getButtonText(), juce::String::fromUTF8 ("Appuie sur une touche de ce clavier…"));
    EXPECT_FALSE (swell.device.isVisible());
    // This row has no binding, so its clear button was disabled before; it is enabled during
    // learning because it then serves to cancel.
    EXPECT_TRUE (swell.clear.isEnabled());
    // At this width the name ends at 106 and the clear button starts at 368, so the learn button
    // runs from 106 to 362: 256 pixels in place of 104, with the usual gap of 6 before clear.
    EXPECT_EQ (swell.learn.getX(), swell.name.getRight());
    EXPECT_EQ (swell.learn.getRight(), swell.clear.getX() - 6);
}

// The dialog grows only by what the page cannot show in the room it has (536 pixels below the
// tabs at its usual 640); the warning and the note take only the lines their texts need, so
// the organ section (496) fits, with a one-line warning too, and only a long warning grows it.
TEST (InstrumentPage, DialogHeightFollowsOrganSectionAndWarning)
{
    auto values = organValues();
    mv::SettingsPanel panel (values);
    EXPECT_EQ (panel.instrumentPage()->preferredHeight(), 496);
    EXPECT_EQ (panel.getHeight(), 640);
    panel.setSoundStatus ("Ce piano n'a pas pu être chargé");
    // The one-line warning adds 21 to 496. 517 is still within the 536 available, so the dialog
    // keeps its 640.
    EXPECT_EQ (panel.instrumentPage()->preferredHeight(), 517);
    EXPECT_EQ (panel.getHeight(), 640);
    panel.setSoundStatus (
        "Ce piano n'a pas pu être chargé : le dossier de ses échantillons est introuvable ou "
        "illisible, et le piano de synthèse le remplace jusqu'à ce que tu en choisisses un "
        "autre dans la liste des instruments.");
    // 543 is 7 more than the 536 available, so the dialog grows by just those 7, from 640 to 647.
    EXPECT_EQ (panel.instrumentPage()->preferredHeight(), 543);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 460, 647));
    EXPECT_TRUE (panel.instrumentPage()->warningLine().isVisible());
    EXPECT_EQ (panel.instrumentPage()->getBottom(), panel.instrumentPage()->preferredHeight())
        << "the whole page shows";
    // The long warning is still set here. Leaving the organ family hides the organ section, and
    // that alone frees enough room to return to 640.
    choose (panel.instrumentPage()->categoryList(), mv::instruments::pianoFamily + 1);
    EXPECT_EQ (panel.getHeight(), 640);
    panel.setSoundStatus ({});
    EXPECT_EQ (panel.getHeight(), 640);
    EXPECT_FALSE (panel.instrumentPage()->warningLine().isVisible());
}

// Pins the geometry at a width of 460, where margins of 20 leave 420 for the content. Changing a
// height or gap near the top shifts every rectangle below it.
TEST (InstrumentPage, LaysOutTheOrganSection)
{
    mv::SettingsPanel panel (organValues());
    auto& page = *panel.instrumentPage();
    // The shortest possible warning, so that its line is a single text line, 15 high.
    page.setSoundStatus ("!");
    page.setBounds (0, 0, 460, 700);
    EXPECT_EQ (page.instrumentList().getBounds(), juce::Rectangle<int> (20, 124, 420, 32));
    EXPECT_EQ (page.warningLine().getBounds(), juce::Rectangle<int> (20, 166, 420, 15));
    EXPECT_EQ (page.noteLine().getHeight(), 0);
    EXPECT_EQ (page.splitToggle().getBounds(), juce::Rectangle<int> (20, 223, 420, 28));
    EXPECT_EQ (page.splitList().getBounds(), juce::Rectangle<int> (340, 255, 100, 32));
    EXPECT_EQ (page.splitLabel().getBounds(), juce::Rectangle<int> (20, 255, 312, 32));
    EXPECT_EQ (page.hintLine().getBounds(), juce::Rectangle<int> (20, 301, 420, 30));
    auto& great = page.row (0);
    // The columns add up across the row: name 20 to 106, device 106 to 252, a gap of 6, learn 258
    // to 362, a gap of 6, clear 368 to 440, the right margin.
    EXPECT_EQ (great.name.getBounds(), juce::Rectangle<int> (20, 337, 86, 30));
    EXPECT_EQ (great.clear.getBounds(), juce::Rectangle<int> (368, 337, 72, 30));
    EXPECT_EQ (great.learn.getBounds(), juce::Rectangle<int> (258, 337, 104, 30));
    EXPECT_EQ (great.device.getBounds(), juce::Rectangle<int> (106, 337, 146, 30));
    // Rows are 30 high and 34 apart. The fourth starts at 439 and ends at 469, which puts the
    // button below it at 475 after a gap of 6.
    EXPECT_EQ (page.row (3).name.getY(), 337 + 3 * 34);
    EXPECT_EQ (page.noConsoleButton().getBounds(), juce::Rectangle<int> (20, 475, 160, 28));
}

TEST (InstrumentPage, InstrumentListImage)
{
    // Declared before the panel so that it is destroyed after it: setLookAndFeel does not take
    // ownership.
    mv::StudioLookAndFeel lookAndFeel;
    mv::SettingsPanel::Values values;
    values.instrumentId = "queue";
    mv::SettingsPanel panel (values);
    panel.setLookAndFeel (&lookAndFeel);
    const int n = panel.instrumentPage()->instrumentList().getNumItems();
    auto image = panel.renderInstrumentList();
    // Each item takes 24 pixels, with a border of 4 above and below. The pixel (2, 1) tested next
    // lies in that border, so it shows the plain background.
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 360, n * 24 + 8));
    EXPECT_EQ (image.getPixelAt (2, 1), lookAndFeel.findColour (juce::PopupMenu::backgroundColourId));
    // The selected row (item 4) is highlighted: its colour differs from the plain rows'.
    EXPECT_NE (image.getPixelAt (350, 4 + 3 * 24 + 12), image.getPixelAt (350, 4 + 12));

    panel.instrumentPage()->instrumentList().clear (juce::dontSendNotification);
    // An empty list still gets the height of one row, 24 + 8 = 32, the same as the list with a
    // single item below, so the image is never reduced to its borders.
    EXPECT_EQ (panel.renderInstrumentList().getBounds(), juce::Rectangle<int> (0, 0, 360, 32));
    panel.instrumentPage()->instrumentList().addItem ("x", 1);
    EXPECT_EQ (panel.renderInstrumentList().getBounds(), juce::Rectangle<int> (0, 0, 360, 32));
    panel.setLookAndFeel (nullptr);
}

// Five tabs have the indexes 0 to 4, so 9 is brought back to 4 and -3 to 0. Together the cases
// name every tab, which also pins their order.
TEST (SettingsPanel, TabsInOrderAndInitialTabClamped)
{
    const std::pair<int, const char*> cases[] = {
        { 9, "Partition" }, { -3, "Affichage" }, { 1, "Instrument" }, { 2, "Mon piano" }, { 3, "Accords" }
    };
    for (const auto& [tab, name] : cases)
    {
        mv::SettingsPanel::Values values;
        values.initialTab = tab;
        mv::SettingsPanel panel (values);
        EXPECT_EQ (panel.tabs().getNumTabs(), 5);
        EXPECT_EQ (panel.tabs().getCurrentTabName(), name) << tab;
    }
}
