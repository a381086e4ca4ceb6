// The score settings panel: reading the form (a plain function of its texts) as a table, the key
// list's texts, what the form starts with, where its rows sit, its buttons, and the panel in a
// real dialog window on a private X server.

#include "editor/ScoreSettingsPanel.h"

#include "app/PrivateXServer.h"
#include "i18n/NoteNames.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "look/Theme.h"
#include "views/ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace mv::editor;

namespace
{
// The starting point for most tests here: one flat, 3/4 and 96. The metre differs from the 4/4 of
// a default SongSettings, so a row that expects 3/4 shows that the old metre was kept and not
// replaced by the default.
SongSettings threeFour()
{
    SongSettings settings;
    settings.title = "Menuet";
    settings.composer = "Anonyme";
    settings.tempo = 96.0;
    settings.keyFifths = -1;
    return settings.withTimeSignature (3, 4);
}

// Puts the language in French and note names in syllables before each test. Both are program-wide
// state. TearDown resets only the note letters, so a test that changes the language has to set it
// back itself.
struct French : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (i18n::setLanguage ("fr"));
        i18n::setNoteLetters (false);
    }
    void TearDown() override { i18n::setNoteLetters (false); }
};
} // namespace

//==============================================================================
TEST (ScoreSettingsForm, ReadsTheFormAsATable)
{
    const auto initial = threeFour();
    struct Case
    {
        const char* what;
        ScoreForm form;
        juce::String title, composer;
        // The expected key is a count of fifths, negative for flats, while the form holds the id
        // of a list entry.
        int key, numerator, denominator;
        double tempo;
    };
    // The form that matches threeFour(). A key's list id is its fifths plus 8, so that -7 to 7
    // become 1 to 15 and 0 stays free for "nothing selected": one flat is -1 + 8 = 7.
    const ScoreForm same{ "Menuet", "Anonyme", 7, "3/4", "96" };
    // Copies the matching form and changes the copy, so each row differs from the initial settings
    // in one field and the other expected values must come through untouched.
    const auto with = [&same] (auto change)
    {
        auto form = same;
        change (form);
        return form;
    };
    // Unusable input falls back to the initial settings: a blank title, no selected key, a metre
    // that cannot be read or is out of range, a tempo that is empty or not digits. A cleared
    // composer is different, since empty is a valid value there. A tempo made of digits is clamped
    // to 20 to 400 instead of refused, so 5 gives 20 and 999 gives 400; the fourteen-digit one,
    // too big for a 32-bit int, must also end at 400.
    const Case cases[] = {
        { "unchanged", same, "Menuet", "Anonyme", -1, 3, 4, 96 },
        { "blank title keeps the old one", with ([] (ScoreForm& f) { f.title = "  "; }), "Menuet", "Anonyme",
          -1, 3, 4, 96 },
        { "title trimmed", with ([] (ScoreForm& f) { f.title = " Gigue "; }), "Gigue", "Anonyme", -1, 3, 4,
          96 },
        { "cleared composer stays empty", with ([] (ScoreForm& f) { f.composer = ""; }), "Menuet", "", -1, 3,
          4, 96 },
        { "composer on one line", with ([] (ScoreForm& f) { f.composer = "J. S.\nBach "; }), "Menuet",
          "J. S. Bach", -1, 3, 4, 96 },
        { "key from the list", with ([] (ScoreForm& f) { f.keyId = 15; }), "Menuet", "Anonyme", 7, 3, 4, 96 },
        { "no key selected", with ([] (ScoreForm& f) { f.keyId = 0; }), "Menuet", "Anonyme", -1, 3, 4, 96 },
        { "7/8", with ([] (ScoreForm& f) { f.metre = "7/8"; }), "Menuet", "Anonyme", -1, 7, 8, 96 },
        { "spaces around", with ([] (ScoreForm& f) { f.metre = " 6 / 8 "; }), "Menuet", "Anonyme", -1, 6, 8,
          96 },
        { "3/3", with ([] (ScoreForm& f) { f.metre = "3/3"; }), "Menuet", "Anonyme", -1, 3, 4, 96 },
        { "0/4", with ([] (ScoreForm& f) { f.metre = "0/4"; }), "Menuet", "Anonyme", -1, 3, 4, 96 },
        { "33/4", with ([] (ScoreForm& f) { f.metre = "33/4"; }), "Menuet", "Anonyme", -1, 3, 4, 96 },
        { "4/64", with ([] (ScoreForm& f) { f.metre = "4/64"; }), "Menuet", "Anonyme", -1, 3, 4, 96 },
        { "second slash", with ([] (ScoreForm& f) { f.metre = "4/4/4"; }), "Menuet", "Anonyme", -1, 3, 4,
          96 },
        { "no denominator", with ([] (ScoreForm& f) { f.metre = "4/"; }), "Menuet", "Anonyme", -1, 3, 4, 96 },
        { "no slash", with ([] (ScoreForm& f) { f.metre = "44"; }), "Menuet", "Anonyme", -1, 3, 4, 96 },
        { "tempo 5", with ([] (ScoreForm& f) { f.tempo = "5"; }), "Menuet", "Anonyme", -1, 3, 4, 20 },
        { "tempo 999", with ([] (ScoreForm& f) { f.tempo = "999"; }), "Menuet", "Anonyme", -1, 3, 4, 400 },
        { "tempo 120", with ([] (ScoreForm& f) { f.tempo = " 120 "; }), "Menuet", "Anonyme", -1, 3, 4, 120 },
        { "empty tempo kept", with ([] (ScoreForm& f) { f.tempo = ""; }), "Menuet", "Anonyme", -1, 3, 4, 96 },
        { "tempo not digits", with ([] (ScoreForm& f) { f.tempo = "9x"; }), "Menuet", "Anonyme", -1, 3, 4,
          96 },
        { "tempo of many digits", with ([] (ScoreForm& f) { f.tempo = "99999999999999"; }), "Menuet",
          "Anonyme", -1, 3, 4, 400 },
    };
    for (const auto& c : cases)
    {
        const auto read = readSettings (initial, c.form);
        EXPECT_EQ (read.title, c.title) << c.what;
        EXPECT_EQ (read.composer, c.composer) << c.what;
        EXPECT_EQ (read.keyFifths, c.key) << c.what;
        EXPECT_EQ (read.metreNumerator, c.numerator) << c.what;
        EXPECT_EQ (read.metreDenominator, c.denominator) << c.what;
        // Exact comparison of doubles is fine here, because the expected tempos are whole numbers,
        // which a double holds exactly.
        EXPECT_EQ (read.tempo, c.tempo) << c.what;
    }

    // A metre read from the form sets the bar as a new song would.
    const auto sevenEight = readSettings (initial, with ([] (ScoreForm& f) { f.metre = "7/8"; }));
    // Compares the whole settings, so whatever else withTimeSignature sets along with the two
    // metre numbers must agree too.
    EXPECT_EQ (sevenEight, initial.withTimeSignature (7, 8));
    EXPECT_EQ (metreText (sevenEight), "7/8");
    EXPECT_EQ (metreText (SongSettings{}), "4/4");
}

TEST (ScoreSettingsForm, FooterOnOneLine)
{
    EXPECT_EQ (oneLine (" Fait main\nen 2026 "), "Fait main en 2026");
    // A Windows line end is two characters but must give one space, not two.
    EXPECT_EQ (oneLine ("a\r\nb"), "a b");
}

TEST_F (French, KeyChoicesWithSyllablesAndLetters)
{
    struct Case
    {
        bool letters;
        int fifths;
        const char* text;
    };
    // The text starts with the count of sharps or flats, which is left out for zero, then names
    // the major key and its relative minor. The cases take both ends of the range, -7 and 7, where
    // the tonic itself carries a sign.
    for (const auto& c :
         { Case{ false, -7, "7 ♭ · Do♭ majeur / La♭ mineur" }, Case{ false, 0, "Do majeur / La mineur" },
           Case{ false, 7, "7 ♯ · Do♯ majeur / La♯ mineur" },
           Case{ false, 3, "3 ♯ · La majeur / Fa♯ mineur" },
           Case{ false, -2, "2 ♭ · Si♭ majeur / Sol mineur" },
           Case{ true, -7, "7 ♭ · C♭ majeur / A♭ mineur" }, Case{ true, 0, "C majeur / A mineur" },
           Case{ true, 7, "7 ♯ · C♯ majeur / A♯ mineur" }, Case{ true, -6, "6 ♭ · G♭ majeur / E♭ mineur" } })
    {
        // The last cases leave the letters switched on; TearDown switches them off again for the
        // tests that follow.
        i18n::setNoteLetters (c.letters);
        EXPECT_EQ (keyChoiceText (c.fifths), utf8 (c.text)) << c.fifths << (c.letters ? " letters" : "");
    }
}

TEST_F (French, FormStartsFromTheSettings)
{
    auto settings = threeFour();
    settings.tempo = 90.5; // halves to even
    settings.keyFifths = 9;
    // The second argument selects the wording: true gives the heading and button for a new score,
    // false those for changing an existing one. The third is the footer text.
    ScoreSettingsPanel panel (settings, true, "Pied");
    // Nothing has sized the panel from outside, so these are the dimensions its constructor sets.
    // A dialog that takes it as content relies on them.
    EXPECT_EQ (panel.getWidth(), 660);
    EXPECT_EQ (panel.getHeight(), 470);
    EXPECT_EQ (panel.heading.getText(), "Nouvelle partition");
    EXPECT_EQ (panel.confirmButton.getButtonText(), utf8 ("Créer"));
    EXPECT_EQ (panel.titleField.getText(), "Menuet");
    EXPECT_EQ (panel.tempoField.getText(), "90");
    EXPECT_EQ (panel.keyList.getSelectedId(), 15) << "the key is clamped to 7 sharps";
    EXPECT_EQ (panel.keyList.getNumItems(), 15);
    EXPECT_EQ (panel.metreList.getText(), "3/4");
    EXPECT_EQ (panel.metreList.getNumItems(), 11);
    EXPECT_EQ (panel.footerField.getText(), "Pied");
    EXPECT_EQ (panel.composerField.getTextToShowWhenEmpty(), "Compositeur ou auteur d'origine");

    // The partner of 90.5 above: rounding halves up would give 91 and 92, cutting the fraction 90
    // and 91. Only halves to even gives 90 and 92.
    settings.tempo = 91.5;
    ScoreSettingsPanel again (settings, false, {});
    EXPECT_EQ (again.tempoField.getText(), "92");
    EXPECT_EQ (again.heading.getText(), utf8 ("Réglages de la partition"));
    EXPECT_EQ (again.confirmButton.getButtonText(), "OK");

    // The tempo field takes four digits and nothing else.
    again.tempoField.setText ({});
    // Inserted text goes through the field's input filter as typing does. The letter is dropped
    // before the length is cut: 12a345 becomes 12345, then 1234. Cutting first would leave 123.
    // The field was emptied beforehand so that the old digits don't use up the limit.
    again.tempoField.insertTextAtCaret ("12a345");
    EXPECT_EQ (again.tempoField.getText(), "1234");
}

TEST_F (French, RowsSitWhereTheLayoutPutsThem)
{
    ScoreSettingsPanel panel (threeFour(), false, "Pied");
    struct Case
    {
        // A reference, since components can't be copied; the table must not outlive the panel.
        juce::Component& component;
        juce::Rectangle<int> bounds;
    };
    // The sums behind the numbers, for a panel 660 wide with margins of 20: labels take 150, so
    // fields start at 170 and end at 640. Rows are 30 high with gaps of 8, hence steps of 38 from
    // 56. The clefs' text is 40 high, which puts the footer at 246 + 40 + 8 = 294. The buttons end
    // at 640 with 10 between them.
    const Case cases[] = {
        { panel.heading, { 20, 16, 620, 32 } },         { panel.titleLabel, { 20, 56, 150, 30 } },
        { panel.titleField, { 170, 56, 470, 30 } },     { panel.composerField, { 170, 94, 470, 30 } },
        { panel.keyList, { 170, 132, 470, 30 } },       { panel.metreList, { 170, 170, 470, 30 } },
        { panel.tempoLabel, { 20, 208, 150, 30 } },     { panel.tempoField, { 170, 208, 90, 30 } },
        { panel.clefsText, { 170, 246, 470, 40 } },     { panel.footerField, { 170, 294, 470, 30 } },
        { panel.confirmButton, { 390, 420, 120, 34 } }, { panel.cancelButton, { 520, 420, 120, 34 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.component.getBounds(), c.bounds) << c.component.getName() << " at " << c.bounds.getY();

    const auto image = viewtest::snapshotAndKeep (panel);
    // Both points lie clear of any row: the first in the top left margin, the second between the
    // footer field, which ends at 324, and the buttons, which start at 420.
    EXPECT_COLOUR_NEAR (image.getPixelAt (10, 10), theme::panelBackground);
    EXPECT_COLOUR_NEAR (image.getPixelAt (300, 380), theme::panelBackground);
    // Label texts in ink, the clefs' text in muted ink.
    const auto darkest = [&image] (juce::Rectangle<int> box)
    {
        juce::Colour result = juce::Colours::white;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                if (image.getPixelAt (x, y).getPerceivedBrightness() < result.getPerceivedBrightness())
                    result = image.getPixelAt (x, y);
        return result;
    };
    EXPECT_COLOUR_NEAR (darkest (panel.titleLabel.getBounds()), theme::ink);
    EXPECT_COLOUR_NEAR (darkest (panel.clefsText.getBounds()), theme::mutedInk);

    // Too small for the form: every row is cut, nothing fails.
    panel.setSize (100, 60);
    // setSize lays the children out before it returns, so the new bounds can be read at once.
    EXPECT_LE (panel.cancelButton.getBottom(), 60);
    EXPECT_GE (panel.footerField.getHeight(), 0);
}

TEST_F (French, CancelCallsOnlyOnCancel)
{
    ScoreSettingsPanel panel (threeFour(), false, "Pied");
    int done = 0, cancelled = 0;
    panel.onDone = [&] (const SongSettings&, const juce::String&) { ++done; };
    panel.onCancel = [&] { ++cancelled; };
    // Calls the handler directly, so it has run by the next line; no message loop or window is
    // needed.
    panel.cancelButton.onClick();
    EXPECT_EQ (cancelled, 1);
    EXPECT_EQ (done, 0);

    SongSettings handed;
    juce::String footer;
    // Replaces the counting callback to keep what is handed over. The title and footer set below
    // reach it through the confirm button, the footer joined into one line on the way.
    panel.onDone = [&] (const SongSettings& s, const juce::String& f)
    {
        handed = s;
        footer = f;
        ++done;
    };
    panel.titleField.setText ("Gigue");
    panel.footerField.setText ("Ligne\nsuivante");
    panel.confirmButton.onClick();
    EXPECT_EQ (done, 1);
    EXPECT_EQ (cancelled, 1);
    EXPECT_EQ (handed.title, "Gigue");
    EXPECT_EQ (footer, "Ligne suivante");
}

//==============================================================================
namespace
{
// The framework connects to the X server once, when something first asks for the desktop: the
// private server must be up before any test of this executable runs, but only when a test that
// needs it ("OnScreen...") is going to run.
[[maybe_unused]] const bool screenEnvironment = apptest::startDisplayBeforeTests();

// Finds the first dialog among the program's top-level windows, or nullptr when there is none, so
// it serves both to get the dialog just launched and to see that it has gone. The caller does not
// own the result.
juce::DialogWindow* openDialog()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            return dialog;
    return nullptr;
}

// Lets the message loop run for a while. Window events, timers and asynchronous callbacks are
// delivered only while it runs, so the tests call this wherever they wait for a window to change.
void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }
} // namespace

TEST_F (French, OnScreenConfirmingClosesTheDialogFirst)
{
    juce::String error;
    const auto display = apptest::privateDisplay (error);
    ASSERT_TRUE (display.isNotEmpty()) << error;
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr);

    for (const bool confirming : { true, false })
    {
        // A plain new, because setOwned below hands the panel to the dialog, which deletes it. The
        // pointer must not be used once the dialog has been left to close.
        auto* panel = new ScoreSettingsPanel (threeFour(), false, "Pied");
        int calls = 0;
        // Starts as true so that a callback that never runs fails the check as well.
        bool stillModal = true;
        // Looks at the modal state inside the callback, because after the click has returned the
        // order of closing and calling can no longer be told. Both buttons share this record;
        // which callback belongs to which button is checked in CancelCallsOnlyOnCancel.
        const auto record = [&]
        {
            ++calls;
            stillModal = juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
        };
        panel->onDone = [&] (const SongSettings&, const juce::String&) { record(); };
        panel->onCancel = record;

        juce::DialogWindow::LaunchOptions options;
        options.content.setOwned (panel);
        options.dialogTitle = "Test";
        options.useNativeTitleBar = true;
        options.launchAsync();
        pump (50);
        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        ASSERT_TRUE (dialog->isCurrentlyModal());

        (confirming ? panel->confirmButton : panel->cancelButton).onClick();
        EXPECT_EQ (calls, 1);
        EXPECT_FALSE (stillModal) << "the dialog's modal state ended before the callback";
        // The window is removed by later messages, so wait up to 100 times 10 ms and stop as soon
        // as it has gone. A dialog left over from the first pass would be found by openDialog in
        // the second.
        for (int i = 0; i < 100 && openDialog() != nullptr; ++i)
            pump (10);
        EXPECT_EQ (openDialog(), nullptr) << "the dialog went away";
    }
}

TEST_F (French, OnScreenAPressOnTheTimeSignatureShowsItsListAndTypingStaysPossible)
{
    juce::String error;
    const auto display = apptest::privateDisplay (error);
    ASSERT_TRUE (display.isNotEmpty()) << error;

    ScoreSettingsPanel panel (threeFour(), false, {});
    // Makes the panel a window of its own, without a dialog, since keyboard focus and the popup
    // list need a real window. It is taken off the desktop again at the end.
    panel.addToDesktop (0);
    panel.setVisible (true);
    // A real press lands in a window that has the keyboard focus; a list shown while no window
    // of the program has it closes itself at once. On a busy machine the focus comes late.
    panel.toFront (true);
    for (int i = 0; i < 1000 && !juce::Process::isForegroundProcess(); ++i)
        pump (10);
    ASSERT_TRUE (juce::Process::isForegroundProcess()) << "the panel's window has the focus";
    auto& box = panel.metreList;
    auto* text = box.textLabel();
    ASSERT_NE (text, nullptr);
    EXPECT_FALSE (text->isEditable()) << "a press on the text would select it for typing";

    // A press on the text, where "3/4" is written.
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> at (10.0f, 10.0f);
    const auto now = juce::Time::getCurrentTime();
    // A hand-made single press that names the label as the component pressed, as a press on the
    // written text would; the box is then given it directly.
    const juce::MouseEvent press (source, at, {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f,
                                  0.0f, text, text, now, at, now, 1, false);
    // The popup list is a top-level window of its own, so a growing count shows that it has come
    // up.
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    box.mouseDown (press);
    // The list's window comes up through the message loop: wait for it rather than for a set time,
    // which a busy machine can outlast.
    for (int i = 0; i < 500 && juce::Desktop::getInstance().getNumComponents() <= windowsBefore; ++i)
        pump (10);
    EXPECT_TRUE (box.isPopupActive()) << "the list of metres is shown";

    // Closed without a choice: the box is left as it was, and typing opens its text.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // The menu closes through the message loop too, so the box may still count as active just
    // after the dismissal.
    for (int i = 0; i < 500 && box.isPopupActive(); ++i)
        pump (10);
    EXPECT_FALSE (box.isPopupActive());
    EXPECT_EQ (text->getCurrentTextEditor(), nullptr);
    EXPECT_EQ (panel.form().metre, "3/4");
    // The key typed on the closed box opens the editor and replaces the old text: 7 followed by
    // the inserted /8 must read 7/8, with nothing left of 3/4.
    EXPECT_TRUE (box.keyPressed (juce::KeyPress ('7', {}, '7')));
    auto* editor = text->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->insertTextAtCaret ("/8");
    // false keeps what was typed; true would discard it and leave 3/4.
    text->hideEditor (false);
    EXPECT_EQ (panel.form().metre, "7/8");

    // A choice from the list becomes the text.
    box.listClosed (9);
    EXPECT_EQ (panel.form().metre, "6/8");
    EXPECT_EQ (text->getCurrentTextEditor(), nullptr);
    panel.removeFromDesktop();
}

TEST_F (French, TraditionalAndAnonymousComposersShowInTheLanguageAndAreKept)
{
    ASSERT_TRUE (i18n::setLanguage ("ar"));
    auto settings = threeFour();
    settings.composer = "Traditionnel";
    {
        ScoreSettingsPanel panel (settings, false, {});
        EXPECT_EQ (panel.composerField.getText(), i18n::translate ("Traditionnel"));
        // Makes sure the language really has its own word; without a translation the check above
        // would pass with the untranslated text.
        EXPECT_NE (panel.composerField.getText(), "Traditionnel");
        // Confirmed unchanged, the stored word stays the one the song files write.
        EXPECT_EQ (readSettings (settings, panel.form()).composer, "Traditionnel");
        panel.composerField.setText ("Carolan", false);
        EXPECT_EQ (readSettings (settings, panel.form()).composer, "Carolan");
    }
    settings.composer = "Anonyme";
    ScoreSettingsPanel panel (settings, false, {});
    EXPECT_EQ (panel.composerField.getText(), i18n::translate ("Anonyme"));
    EXPECT_EQ (readSettings (settings, panel.form()).composer, "Anonyme");
    // Set back by hand, since TearDown leaves the language alone and tests without the fixture
    // would otherwise run in Arabic.
    ASSERT_TRUE (i18n::setLanguage ("fr"));
}
