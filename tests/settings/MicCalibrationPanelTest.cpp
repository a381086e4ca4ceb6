/*
 * Drives the microphone calibration panel through its four steps and checks its French texts, its
 * enabled controls and the pixels it paints. Sound reaches the panel in two ways: Readings hands
 * finished level and pitch values straight to analyseReading, while a FakeMicrophone plays blocks
 * of samples that a direct call to timerCallback makes the panel read. In both ways the test
 * supplies the clock, at 20 ms a step, so no test waits for real time. Steps follow one another in
 * a fixed order, so a test about a later step first plays the room noise and then the end keys.
 */
#include "settings/MicCalibrationPanel.h"
#include "practice/microphone/FakeAudioDevice.h"
#include "practice/microphone/TestSignals.h"

#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "look/Theme.h"
#include "views/KeyColours.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using namespace mv;
using mic::Calibrator;
using mic::MicCalibrationPanel;

namespace
{
// The panels under test are built with this palette, and expected key colours are computed from
// it, so a change of the default palette does not break the tests.
const keycolours::Palette& palette() { return keycolours::defaultPalette(); }

// A missing child, or one that is not a label, gives a text that names the id, so the comparison
// fails with a readable message instead of a crash. The helpers below dereference what they find,
// so there an unknown id is fatal.
juce::String textOf (MicCalibrationPanel& panel, const char* id)
{
    auto* label = dynamic_cast<juce::Label*> (panel.findChildWithID (id));
    return label != nullptr ? label->getText() : juce::String ("<no label " + juce::String (id) + ">");
}

bool enabled (MicCalibrationPanel& panel, const char* id) { return panel.findChildWithID (id)->isEnabled(); }

juce::ComboBox& keyboardSize (MicCalibrationPanel& panel)
{
    return *dynamic_cast<juce::ComboBox*> (panel.findChildWithID ("keyboardSize"));
}

// Calls the handler directly, so it runs before this returns and without a message loop. It also
// runs when the button is disabled; tests that care about that check enabled() themselves.
void click (MicCalibrationPanel& panel, const char* id)
{
    dynamic_cast<juce::Button*> (panel.findChildWithID (id))->onClick();
}

// Held in one place because one test expects this text while no microphone is present and then
// expects it to be gone once one is found.
const juce::String noMicrophone =
    utf8 ("Aucun micro trouvé. Branche un micro (ou autorise l'accès au micro), puis rouvre cette fenêtre.");

/** Readings as the panel's timer would make them, 50 a second. */
struct Readings
{
    // A reference, so the panel must be declared before its Readings and outlive it.
    MicCalibrationPanel& panel;
    // Time stamp of the next reading in seconds. It runs on across room() and note(), and a test
    // may set it to jump forward.
    double time = 0.0;

    void feed (float level, float hz = 0.0f, float clarity = 0.0f)
    {
        // The order is time, level in dB, pitch in Hz, clarity. The defaults of zero pitch and
        // clarity stand for sound without a recognisable note.
        panel.analyseReading ({ time, level, hz, clarity });
        time += 0.02;
    }

    /** 2.5 s of the room at one level. */
    void room (float level)
    {
        // The first reading is at 0 s and the 127th at 126 × 0.02 = 2.52 s, just past the 2.5 s
        // the noise step lasts, so the step is over when this returns.
        for (int i = 0; i < 127; ++i)
            feed (level);
    }

    /** A key played for 0.56 s, then released; only the first `clear` readings after the note
        delay are clear enough to count. */
    void note (int key, double cents = 0.0, int clear = 100)
    {
        const auto hz = (float) mictest::equalTempered (key, cents);
        const double start = time;

        // 29 readings span 28 × 0.02 = 0.56 s from first to last.
        for (int i = 0; i < 29; ++i)
        {
            // The time is a running sum of 0.02, so a reading due exactly at the delay can fall a
            // hair short of it; the small tolerance still counts it.
            const bool counted = time - start >= Calibrator::noteDelay - 1e-9;
            // The && stops early, so readings before the delay do not use up `clear`. With clear =
            // 2, the first two readings after the delay get 0.95 and the rest 0.5, which is loud
            // but too unclear to count.
            feed (-20.0f, hz, counted && clear-- > 0 ? 0.95f : 0.5f);
        }

        // The drop to -90 dB is the release: it ends the note, so that the next call is heard as a
        // new one.
        feed (-90.0f);
    }

    // Picks the entry with this number of keys as a user would in the list. A number that is not
    // among the presets changes nothing and reports nothing.
    void preset (int keys)
    {
        const auto& presets = mic::keyboardPresets();

        // Item ids are the index plus one because a JUCE combo box keeps id 0 for "nothing
        // selected". The synchronous notification makes the panel react before this returns.
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i].keys == keys)
                keyboardSize (panel).setSelectedId ((int) i + 1, juce::sendNotificationSync);
    }
};

class MicCalibrationPanelTest : public ::testing::Test
{
protected:
    // The expected texts are French. A fatal failure here makes googletest skip the test body, so
    // a missing language is not reported as many wrong texts.
    void SetUp() override { ASSERT_TRUE (i18n::setLanguage ("fr")); }
    void TearDown() override { i18n::setLanguage ("fr"); }
};

// Compares red, green and blue each within the tolerance, which absorbs rounding when colours are
// blended. Alpha is ignored. The channels are bytes promoted to int, so the differences can be
// negative before abs.
bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance
           && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

::testing::AssertionResult colourAt (const juce::Image& image, juce::Point<float> p, juce::Colour expected)
{
    // Floor maps a position to the pixel that contains it: x = 12.9 reads column 12.
    const auto actual = image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
    if (near (actual, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "at " << p.x << "," << p.y << " found " << actual.toDisplayString (false) << " instead of "
           << expected.toDisplayString (false);
}

// Paints the panel into an image without a window. The panel needs a size first, which is why the
// tests that look at pixels call setSize before this.
juce::Image snapshot (MicCalibrationPanel& panel)
{
    return panel.createComponentSnapshot (panel.getLocalBounds());
}

/** A point on a key below the black keys and above its name and dot. */
juce::Point<float> onKey (MicCalibrationPanel& panel, int key)
{
    const auto box = MicCalibrationPanel::keyBounds (panel.keyboardBounds().toFloat(), key);
    return keycolours::isBlackKey (key) ? box.getCentre()
                                        : juce::Point<float> (box.getCentreX(), box.getBottom() - 36.0f);
}
} // namespace

//==================================================================================================
TEST_F (MicCalibrationPanelTest, StepTextFollowsTheStepAndTheStatus)
{
    // One scenario: `play` brings a fresh panel to some state, and the other fields are what the
    // panel must then show. The flags are the enabled states of the save button, the skip button
    // and the keyboard size list.
    struct Case
    {
        const char* name;
        std::function<void (Readings&)> play;
        const char* instruction;
        const char* feedback;
        bool save, skip, sizes;
    };

    const char* lowestStep =
        "Étape 2 sur 4 : joue la touche la plus grave de ton piano (tout à gauche). En couleur : "
        "la plus grave des claviers courants.";
    const char* highestStep = "Étape 3 sur 4 : joue la touche la plus aiguë de ton piano (tout à droite).";
    // Key numbers are MIDI notes and the octave in a name is key / 12 - 1: 90 / 12 gives 7 and
    // leaves 6, so key 90 is Fa#6, and key 21 is La0. Between 21 and 108 lie the seven La 33, 45,
    // 57, 69, 81, 93 and 105, hence "sur 7".
    const Case cases[] = {
        { "fresh", [] (Readings&) {},
          "Étape 1 sur 4 : silence. Ne joue rien pendant quelques secondes, j'écoute le bruit de la pièce.",
          "", false, true, false },
        { "noisy room", [] (Readings& r) { r.room (-25.0f); }, lowestStep,
          "La pièce est bruyante : approche le micro du piano ou baisse le bruit, puis recommence si les "
          "notes ne "
          "sont pas reconnues.",
          false, true, true },
        { "not an end key",
          [] (Readings& r)
          {
              // A quiet room, so the feedback checked below comes from the note and not from the
              // noise warning.
              r.room (-70.0f);
              r.note (90);
          },
          lowestStep,
          "J'ai entendu Fa#6 : ce n'est pas une touche du bout du clavier. Rejoue-la, ou choisis la taille "
          "de ton "
          "clavier dans la liste.",
          false, true, true },
        { "two clear readings",
          [] (Readings& r)
          {
              r.room (-70.0f);
              // Two clear readings are too few for the panel to accept the key, so it stays on the
              // same step although key 36 is a possible lowest key.
              r.note (36, 0.0, 2);
          },
          lowestStep, "Je n'ai pas bien entendu. Rejoue la touche un peu plus fort.", false, true, true },
        { "lowest key heard sharp",
          [] (Readings& r)
          {
              r.room (-70.0f);
              r.note (21, 4.6);
          },
          highestStep, "Entendu : La0 (+5 cents).", false, true, true },
        { "highest key heard a little flat",
          [] (Readings& r)
          {
              r.room (-70.0f);
              r.note (21);
              // -0.4 rounds to zero and must be shown without a minus sign.
              r.note (108, -0.4);
          },
          "Étape 4 sur 4 : joue la touche en couleur, une fois, puis lâche-la (la 1 sur 7).",
          "Entendu : Do8 (0 cents).", false, true, true },
        { "reference key heard",
          [] (Readings& r)
          {
              r.room (-70.0f);
              r.note (21);
              r.note (108);
              r.note (33, -2.2);
          },
          "Étape 4 sur 4 : joue la touche en couleur, une fois, puis lâche-la (la 2 sur 7).",
          "Entendu : La1 (-2 cents).", false, true, true },
        { "another key than the coloured one",
          [] (Readings& r)
          {
              r.room (-70.0f);
              r.note (21);
              r.note (108);
              // 47 lies inside the range but is not the coloured key, 33, so the count stays at 1
              // of 7.
              r.note (47);
          },
          "Étape 4 sur 4 : joue la touche en couleur, une fois, puis lâche-la (la 1 sur 7).",
          "J'ai entendu Si2 : ce n'est pas la touche en couleur.", false, true, true },
        { "done",
          [] (Readings& r)
          {
              r.room (-70.0f);
              r.note (36);
              r.preset (49);
              // The 49 keys from 36 end at 36 + 48 = 84 and hold four La: 45, 57, 69 and 81. Four
              // skips therefore finish the step, and with no reference key measured the La stays
              // at 440.0 Hz.
              for (int i = 0; i < 4; ++i)
                  click (r.panel, "skip");
          },
          "Calibration terminée. Clavier de 49 touches (Do2 à Do6), la de référence 440.0 Hz.",
          "Joue chaque touche, une à une, de la plus grave à la plus aiguë : plus j'en entends, mieux je "
          "connais ton piano.",
          true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new panel for each case, since the calibration state would otherwise carry over. The
        // final false keeps it from opening a microphone; the readings come from the test.
        MicCalibrationPanel panel (palette(), nullptr, false);
        Readings readings{ panel };
        c.play (readings);

        EXPECT_EQ (textOf (panel, "instruction"), utf8 (c.instruction));
        EXPECT_EQ (textOf (panel, "feedback"), utf8 (c.feedback));
        EXPECT_EQ (enabled (panel, "save"), c.save);
        EXPECT_EQ (enabled (panel, "skip"), c.skip);
        EXPECT_EQ (enabled (panel, "keyboardSize"), c.sizes);
    }
}

TEST_F (MicCalibrationPanelTest, StoredCalibrationIsDescribedOnlyWhenCalibrated)
{
    // Expected both for a line that holds values but no finished calibration and for a line that
    // is cut short.
    const auto none =
        utf8 ("Pas encore de calibration : l'appli suppose un piano de 88 touches accordé au la 440 Hz.");
    // In the first line the range 36 to 96 gives 96 - 36 + 1 = 61 keys, and 441.27 is shown with
    // one decimal as 441.3.
    const struct
    {
        const char* stored;
        juce::String line;
    } cases[] = {
        { "v1 -62.5 -50.5 36 96 441.27 1 36:3.2 45:5.1",
          utf8 ("Calibration enregistrée : Clavier de 61 touches (Do2 à Do7), la de référence 441.3 Hz.") },
        { "v1 -70 -50 21 108 440 0", none },
        { "v1 -70 -50 21", none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        mic::Result stored;
        const bool readable = mic::parseCalibration (c.stored, stored);
        // An unreadable line is passed as a null pointer, which means no stored calibration.
        // `stored` is declared before the panel and so outlives it.
        MicCalibrationPanel panel (palette(), readable ? &stored : nullptr, false);
        EXPECT_EQ (textOf (panel, "stored"), c.line);
        // A new calibration always starts from the defaults.
        EXPECT_EQ (panel.calibrator().result(), mic::Result());
    }
}

TEST_F (MicCalibrationPanelTest, CentsAreRoundedHalfToEvenWithASign)
{
    // Ties go to the even neighbour: 2.5 gives 2 but 3.5 gives 4. Both 0.5 and -0.5 give plain "0
    // cents", with no sign for zero.
    const std::pair<float, const char*> cases[] = {
        { 4.6f, "+5 cents" },  { -0.4f, "0 cents" },  { 2.5f, "+2 cents" }, { 3.5f, "+4 cents" },
        { -2.5f, "-2 cents" }, { -1.6f, "-2 cents" }, { 0.5f, "0 cents" },  { -0.5f, "0 cents" },
    };

    for (const auto& [cents, text] : cases)
        EXPECT_EQ (MicCalibrationPanel::centsText (cents), text) << cents;
}

TEST_F (MicCalibrationPanelTest, APresetDuringTheHighestKeyGoesToItsAsAndRestartForgetsIt)
{
    MicCalibrationPanel panel (palette(), nullptr, false);
    Readings r{ panel };
    r.room (-70.0f);
    r.note (36);
    ASSERT_EQ (panel.calibrator().getStep(), Calibrator::highestKey);

    // The lowest key is already measured as 36, so choosing 49 keys settles the other end at 84
    // and the highest key need not be played.
    r.preset (49);
    EXPECT_EQ (panel.calibrator().getStep(), Calibrator::referenceKeys);
    EXPECT_EQ (panel.calibrator().getReferenceKeys(), (std::vector<int>{ 45, 57, 69, 81 }));
    EXPECT_EQ (panel.calibrator().targetKeys(), std::vector<int>{ 45 });
    EXPECT_EQ (keyboardSize (panel).getText(), "49 touches");

    click (panel, "restart");
    // Id 0 is the empty selection, so the list falls back to the placeholder text checked below,
    // and it is disabled again because the noise step comes first.
    EXPECT_EQ (keyboardSize (panel).getSelectedId(), 0);
    EXPECT_EQ (keyboardSize (panel).getText(), "");
    EXPECT_EQ (keyboardSize (panel).getTextWhenNothingSelected(), utf8 ("taille mesurée"));
    EXPECT_EQ (panel.calibrator().getStep(), Calibrator::roomNoise);
    EXPECT_TRUE (textOf (panel, "instruction").startsWith (utf8 ("Étape 1 sur 4 : silence.")));
    EXPECT_FALSE (enabled (panel, "keyboardSize"));
}

//==================================================================================================
TEST_F (MicCalibrationPanelTest, LevelMeterShowsTheLevelTheThresholdAndTheNoiseProgress)
{
    MicCalibrationPanel panel (palette(), nullptr, false);
    panel.setSize (920, 600);
    const auto meter = panel.meterBounds().toFloat();
    ASSERT_FALSE (meter.isEmpty());
    const float middle = meter.getCentreY();
    // Turns a fraction of the meter's width into a point. The meter runs from -80 dB at the left
    // to 0 dB at the right, so a level sits at (dB + 80) / 80.
    auto at = [&] (float fraction, float y)
    { return juce::Point<float> (meter.getX() + fraction * meter.getWidth(), y); };
    Readings r{ panel };

    EXPECT_TRUE (colourAt (snapshot (panel), { 5.0f, 5.0f }, theme::darkBackground));

    // Step 0, halfway through the noise: the progress line under the meter, no threshold mark.
    r.feed (-100.0f);
    // Jumps to 1.25 s after the first reading, half of the 2.5 s noise step. The progress line
    // then ends at 0.5 of the width, between the two points looked at, 0.25 and 0.75.
    r.time = 1.25;
    r.feed (-100.0f);
    auto image = snapshot (panel);
    EXPECT_TRUE (colourAt (image, at (0.02f, middle), theme::ink)); // -80 dB and below: empty
    EXPECT_TRUE (colourAt (image, at (0.97f, middle), theme::ink));
    // The line is drawn at 60% opacity, so the pixel to expect is the accent blended over the
    // background.
    const auto progress = theme::darkBackground.overlaidWith (theme::accent.withAlpha (0.6f));
    EXPECT_TRUE (colourAt (image, at (0.25f, meter.getBottom() + 3.0f), progress));
    EXPECT_TRUE (colourAt (image, at (0.75f, meter.getBottom() + 3.0f), theme::darkBackground));
    // -50 dB falls at 30 / 80 = 0.375. Nothing may be drawn there yet, since the threshold is only
    // known once the noise has been measured.
    const float defaultMark = (-50.0f + 80.0f) / 80.0f;
    EXPECT_TRUE (colourAt (image, at (defaultMark, meter.getY() - 2.0f), theme::darkBackground));

    // Quiet but measured: a muted bar up to the level.
    r.feed (-60.0f);
    image = snapshot (panel);
    EXPECT_TRUE (colourAt (image, at (0.2f, middle), theme::mutedOnDark));
    EXPECT_TRUE (colourAt (image, at (0.3f, middle), theme::ink));

    // Step 1: the threshold (noise -70 + 12 = -58 dB) is marked; loud sound fills the bar in green.
    r.room (-70.0f);
    ASSERT_EQ (panel.calibrator().getStep(), Calibrator::lowestKey);
    r.feed (0.0f);
    image = snapshot (panel);
    EXPECT_TRUE (colourAt (image, at (0.97f, middle), theme::success)); // 0 dB and above: full
    // The mark lies at 22 / 80 = 0.275 of the width. It sticks out above and below the meter,
    // where the bar cannot hide it, and is thin enough to be gone 3 pixels to the right.
    const float mark = meter.getX() + (-58.0f + 80.0f) / 80.0f * meter.getWidth();
    EXPECT_TRUE (colourAt (image, { mark - 0.5f, meter.getY() - 2.0f }, theme::warning));
    EXPECT_TRUE (colourAt (image, { mark - 0.5f, meter.getBottom() + 2.0f }, theme::warning));
    EXPECT_TRUE (colourAt (image, { mark + 3.0f, meter.getY() - 2.0f }, theme::darkBackground));
    EXPECT_TRUE (colourAt (image, at (0.25f, meter.getBottom() + 3.0f), theme::darkBackground));

    // One dB under the threshold of -58 dB, so the bar is muted again. The next reading, above 0
    // dB, must stop at a full bar.
    r.feed (-59.0f);
    EXPECT_TRUE (colourAt (snapshot (panel), at (0.2f, middle), theme::mutedOnDark));
    r.feed (12.0f);
    EXPECT_TRUE (colourAt (snapshot (panel), at (0.99f, middle), theme::success));
}

TEST_F (MicCalibrationPanelTest, KeyboardShowsTargetsRangeMeasuredAndHeardKeys)
{
    MicCalibrationPanel panel (palette(), nullptr, false);
    panel.setSize (920, 600);
    Readings r{ panel };
    r.room (-70.0f);

    // Step 1: the lowest keys of the common keyboards in the palette's colours.
    auto image = snapshot (panel);
    // The lowest keys offered as targets in this step. Keys 38 and 37, checked next, are an
    // ordinary white and black key.
    for (int key : { 21, 28, 36, 48 })
        EXPECT_TRUE (colourAt (image, onKey (panel, key), keycolours::colourForNote (palette(), key, 0)))
            << key;
    EXPECT_TRUE (colourAt (image, onKey (panel, 38), theme::paper));
    EXPECT_TRUE (colourAt (image, onKey (panel, 37), theme::ink));
    // Nothing is dimmed before the range is known.
    EXPECT_TRUE (colourAt (image, onKey (panel, 100), theme::paper));

    // A clear loud C2: outlined while it sounds (ink on a white key).
    r.feed (-20.0f, (float) mictest::equalTempered (36), 0.95f);
    EXPECT_EQ (panel.heardKey(), 36);
    auto c2 = MicCalibrationPanel::keyBounds (panel.keyboardBounds().toFloat(), 36);
    image = snapshot (panel);
    EXPECT_TRUE (colourAt (image, { c2.getX() + 2.0f, c2.getBottom() - 36.0f }, theme::ink));
    EXPECT_TRUE (colourAt (image, { c2.getRight() - 2.0f, c2.getBottom() - 36.0f }, theme::ink));
    // On a black key the ink outline would not be visible, so a light one is expected.
    r.feed (-20.0f, (float) mictest::equalTempered (37), 0.95f);
    const auto cSharp = MicCalibrationPanel::keyBounds (panel.keyboardBounds().toFloat(), 37);
    EXPECT_TRUE (
        colourAt (snapshot (panel), { cSharp.getX() + 2.0f, cSharp.getCentreY() }, theme::textOnDark));
    // Falling silent clears the heard key, and -1 stands for none.
    r.feed (-90.0f);
    EXPECT_EQ (panel.heardKey(), -1);

    // C2 taken as the lowest key, then the 49-key range: keys outside are dimmed, C2 has its dot.
    r.note (36);
    r.preset (49);
    ASSERT_EQ (panel.calibrator().getStep(), Calibrator::referenceKeys);
    image = snapshot (panel);
    const auto dimWhite = theme::paper.interpolatedWith (theme::mutedInk, 0.6f);
    const auto dimBlack = theme::ink.interpolatedWith (theme::mutedInk, 0.6f);
    // The range is now 36 to 84, so 35, 34 and 86 lie outside it on both sides, while 40 lies
    // inside and 45 is the first reference key.
    EXPECT_TRUE (colourAt (image, onKey (panel, 35), dimWhite));
    EXPECT_TRUE (colourAt (image, onKey (panel, 34), dimBlack));
    EXPECT_TRUE (colourAt (image, onKey (panel, 86), dimWhite));
    EXPECT_TRUE (colourAt (image, onKey (panel, 40), theme::paper));
    EXPECT_TRUE (colourAt (image, onKey (panel, 45), keycolours::colourForNote (palette(), 45, 0)));

    // The same size and position as the panel's dot: at most 10 pixels wide, less on narrow keys,
    // centred 1.2 diameters above the bottom of the key. The pixel check depends on these numbers
    // matching the drawing.
    const float d = std::min (10.0f, 0.55f * c2.getWidth());
    const juce::Point<float> dot (c2.getCentreX(), c2.getBottom() - 1.2f * d);
    EXPECT_TRUE (colourAt (image, dot, theme::success));
    const auto d2 = MicCalibrationPanel::keyBounds (panel.keyboardBounds().toFloat(), 38);
    // Key 38 is in range but was not measured, so the same height shows bare key.
    EXPECT_TRUE (colourAt (image, { d2.getCentreX(), dot.y }, theme::paper));

    // Done: still dimmed outside the range.
    for (int i = 0; i < 4; ++i)
        click (panel, "skip");
    ASSERT_EQ (panel.calibrator().getStep(), Calibrator::done);
    EXPECT_TRUE (colourAt (snapshot (panel), onKey (panel, 35), dimWhite));
    // Key 45 was skipped and is no longer a target, so it is plain white again.
    EXPECT_TRUE (colourAt (snapshot (panel), onKey (panel, 45), theme::paper));
}

//==================================================================================================
TEST_F (MicCalibrationPanelTest, AFakeMicrophoneMovesTheCalibrationAndOutlinesTheHeardKey)
{
    // Shared between the test and the device type given to the panel, so the test can go on
    // playing sound into the device the panel has opened.
    auto fake = std::make_shared<mictest::FakeMicrophone>();
    MicCalibrationPanel panel (palette(), nullptr, true, mictest::fakeDeviceType (fake));
    panel.setSize (920, 600);
    ASSERT_TRUE (panel.isListening());
    EXPECT_TRUE (panel.isTimerRunning()) << "the sound of an open microphone is looked at";
    EXPECT_EQ (dynamic_cast<juce::ComboBox*> (panel.findChildWithID ("microphones"))->getText(),
               "Test microphone");
    EXPECT_EQ (textOf (panel, "feedback"), "");

    const int tick = 960; // 20 ms at 48 kHz
    // Plays one block and lets the panel read it before the next, as in real use. The last block
    // may be shorter than 960 samples. An ASSERT in a lambda leaves only the lambda, so the test
    // itself goes on after a failure here.
    auto listen = [&] (const std::vector<float>& sound)
    {
        for (size_t i = 0; i < sound.size(); i += tick)
        {
            ASSERT_TRUE (fake->play (
                { sound.begin() + (long) i, sound.begin() + (long) std::min (sound.size(), i + tick) }));
            panel.timerCallback();
        }
    };

    // 124800 samples are 2.6 s, a little over the 2.5 s noise step. Digital silence would put the
    // threshold far too low, so it is held at its lower limit.
    listen (std::vector<float> (48000 * 26 / 10, 0.0f));
    ASSERT_EQ (panel.calibrator().getStep(), Calibrator::lowestKey);
    EXPECT_EQ (panel.calibrator().result().thresholdDb, Calibrator::lowestThresholdDb);

    // 0.7 s of tone with no silence after it: the key is accepted while it still sounds, which is
    // why it is still reported as heard and outlined below.
    const auto tone = mictest::harmonicTone (48000.0, mictest::equalTempered (21), 48000 * 7 / 10);
    listen (tone);
    EXPECT_EQ (panel.calibrator().getStep(), Calibrator::highestKey);
    EXPECT_EQ (panel.calibrator().result().lowestKey, 21);
    EXPECT_EQ (panel.heardKey(), 21);
    // Only the start is compared, because the cents come from real pitch detection on the tone.
    EXPECT_TRUE (textOf (panel, "feedback").startsWith ("Entendu : La0 ("));

    const auto a0 = MicCalibrationPanel::keyBounds (panel.keyboardBounds().toFloat(), 21);
    EXPECT_TRUE (colourAt (snapshot (panel), { a0.getX() + 2.0f, a0.getBottom() - 36.0f }, theme::ink));
}

TEST_F (MicCalibrationPanelTest, WithoutAMicrophoneItSaysSoAndNothingIsMeasured)
{
    auto fake = std::make_shared<mictest::FakeMicrophone>();
    fake->present = false;
    MicCalibrationPanel panel (palette(), nullptr, true, mictest::fakeDeviceType (fake));
    panel.setSize (920, 600);
    EXPECT_FALSE (panel.isListening());
    EXPECT_EQ (textOf (panel, "feedback"), noMicrophone);
    // A slow timer while there is nothing to read; it goes back to 20 ms once a microphone is
    // open.
    EXPECT_EQ (panel.getTimerInterval(), 2000)
        << "with nothing to hear, the window only looks for a microphone";

    panel.timerCallback();
    EXPECT_EQ (panel.calibrator().getStep(), Calibrator::roomNoise);

    // Only what applies: no step to do, no empty list of microphones, nothing to press but
    // "Fermer", no meter and no keyboard.
    EXPECT_EQ (textOf (panel, "instruction"), "");
    const auto* list = panel.findChildWithID ("microphones");
    ASSERT_NE (list, nullptr);
    EXPECT_FALSE (list->isVisible());
    for (const char* id : { "restart", "skip", "save", "keyboardSize" })
        EXPECT_FALSE (panel.findChildWithID (id)->isEnabled()) << id;
    EXPECT_TRUE (panel.findChildWithID ("close")->isEnabled());
    const auto image = snapshot (panel);
    const auto meter = panel.meterBounds().getCentre().toFloat();
    EXPECT_TRUE (colourAt (image, meter, theme::darkBackground)) << "no level meter";
    const auto a0 = MicCalibrationPanel::keyBounds (panel.keyboardBounds().toFloat(), 21);
    EXPECT_TRUE (colourAt (image, a0.getCentre(), theme::darkBackground)) << "no keyboard";

    // A microphone plugged in is found within two seconds, and the calibration can start.
    fake->present = true;
    // The limit makes the test fail at the check below, instead of looping for ever, if the
    // microphone is not found.
    for (int tick = 0; tick < 100 && !panel.isListening(); ++tick)
        panel.timerCallback();
    EXPECT_TRUE (panel.isListening());
    EXPECT_EQ (panel.getTimerInterval(), 20);
    EXPECT_TRUE (list->isVisible());
    EXPECT_TRUE (panel.findChildWithID ("skip")->isEnabled());
    EXPECT_TRUE (panel.findChildWithID ("restart")->isEnabled());
    EXPECT_TRUE (textOf (panel, "instruction").startsWith (utf8 ("Étape 1 sur 4")));
    EXPECT_NE (textOf (panel, "feedback"), noMicrophone);
}

namespace
{
/** A rendered piano (tests/practice/microphone/fixtures), as the fake microphone plays it. */
std::vector<float> renderedPiano (const char* name)
{
    const auto file =
        juce::File (QP_SOURCE_DIR).getChildFile ("tests/practice/microphone/fixtures").getChildFile (name);
    juce::WavAudioFormat wav;
    // The reader owns the stream, and the true argument has it deleted as well when no reader can
    // be made, so nothing leaks on failure.
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::FileInputStream (file), true));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, false);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

/** The room, then A2 (the lowest key), A3 (the highest: no A between them, so the calibration
    is done), and E4 and E5 played after it, each key then a silence as a learner plays them;
    the piano at gain (the calibration file peaks near -25 dBFS). */
void calibrateWithRenderedPiano (MicCalibrationPanel& panel, mictest::FakeMicrophone& fake, float gain)
{
    const int tick = 960; // 20 ms at 48 kHz, as the timer reads it
    auto listen = [&] (const std::vector<float>& sound)
    {
        for (size_t i = 0; i < sound.size(); i += tick)
        {
            ASSERT_TRUE (fake.play (
                { sound.begin() + (long) i, sound.begin() + (long) std::min (sound.size(), i + tick) }));
            panel.timerCallback();
        }
    };

    auto piano = renderedPiano ("calibration.wav");
    ASSERT_FALSE (piano.empty());
    // A gain of 0.1 is 20 dB down.
    for (auto& sample : piano)
        sample *= gain;

    listen (std::vector<float> (48000 * 26 / 10, 0.0f));
    ASSERT_EQ (panel.calibrator().getStep(), Calibrator::lowestKey);
    EXPECT_TRUE (panel.keySpectra().empty());
    // Each key is struck every 0.45 s from 0.2 s.
    for (int note = 0; note < 4; ++note)
    {
        // Cuts out one key at a time: the third starts at (0.2 + 0.9) × 48000 = sample 52800. 0.42
        // s ends 0.03 s before the next strike, and the half second of silence lets the note end.
        // The file must last at least 1.97 s, or the last slice runs past its end.
        const auto from = piano.begin() + (long) ((0.2 + 0.45 * note) * 48000);
        listen ({ from, from + (long) (0.42 * 48000) });
        listen (std::vector<float> (48000 / 2, 0.0f));
    }
}

// Keeps the order in which the panel holds the spectra, so the comparisons check the order as well
// as the keys.
std::vector<int> learntKeys (const MicCalibrationPanel& panel)
{
    std::vector<int> keys;
    for (const auto& spectrum : panel.keySpectra())
        keys.push_back (spectrum.key);
    return keys;
}

TEST_F (MicCalibrationPanelTest, ARenderedPianoAsTheMicrophoneLeavesTheSpectraOfItsKeys)
{
    auto fake = std::make_shared<mictest::FakeMicrophone>();
    MicCalibrationPanel panel (palette(), nullptr, true, mictest::fakeDeviceType (fake));
    panel.setSize (920, 600);
    ASSERT_TRUE (panel.isListening());
    calibrateWithRenderedPiano (panel, *fake, 1.0f);

    EXPECT_EQ (panel.calibrator().getStep(), Calibrator::done);
    EXPECT_TRUE (textOf (panel, "feedback").endsWith (utf8 ("mieux je connais ton piano.")));
    // The last two keys were played after the calibration was done, so learning does not stop with
    // it.
    EXPECT_EQ (learntKeys (panel), (std::vector<int>{ 45, 57, 64, 76 }));

    for (const auto& spectrum : panel.keySpectra())
    {
        EXPECT_LT (std::abs (spectrum.cents), 30.0f) << spectrum.key;
        // The partials are relative to the strongest one, which is exactly 1.
        EXPECT_EQ (*std::max_element (spectrum.partials.begin(), spectrum.partials.end()), 1.0f);
    }

    // A learnt key without a tuning entry carries a ring: green, with the key's own colour
    // inside (E4 lies beyond the measured range here, so it is dimmed).
    const auto e4 = MicCalibrationPanel::keyBounds (panel.keyboardBounds().toFloat(), 64);
    const float d = std::min (10.0f, 0.55f * e4.getWidth());
    const auto image = snapshot (panel);
    // Looks just inside the left edge of the ring, which has the same size and place as the dot of
    // a measured key.
    EXPECT_TRUE (
        colourAt (image, { e4.getCentreX() - d / 2.0f + 0.8f, e4.getBottom() - 1.2f * d }, theme::success));
    // The middle is compared with another pixel of the same key, 70 pixels below its top, so the
    // dimmed colour need not be worked out here.
    EXPECT_TRUE (colourAt (image, { e4.getCentreX(), e4.getBottom() - 1.2f * d },
                           image.getPixelAt ((int) e4.getCentreX(), (int) e4.getY() + 70)));

    click (panel, "restart");
    EXPECT_TRUE (panel.keySpectra().empty());
}

TEST_F (MicCalibrationPanelTest, AMicrophoneSet20DbDownIsCalibratedAndLearnsTheSameKeys)
{
    auto fake = std::make_shared<mictest::FakeMicrophone>();
    MicCalibrationPanel panel (palette(), nullptr, true, mictest::fakeDeviceType (fake));
    ASSERT_TRUE (panel.isListening());
    // With a tenth of the amplitude the expected keys are the same as at full level, so learning
    // must not depend on absolute loudness.
    calibrateWithRenderedPiano (panel, *fake, 0.1f);

    EXPECT_EQ (panel.calibrator().getStep(), Calibrator::done);
    EXPECT_EQ (learntKeys (panel), (std::vector<int>{ 45, 57, 64, 76 }));
}

TEST_F (MicCalibrationPanelTest, AKeyWhosePitchReadsAnOctaveOffIsLearntUnderItsOwnKey)
{
    auto fake = std::make_shared<mictest::FakeMicrophone>();
    MicCalibrationPanel panel (palette(), nullptr, true, mictest::fakeDeviceType (fake));
    ASSERT_TRUE (panel.isListening());

    const auto listen = [&] (const std::vector<float>& sound)
    {
        for (size_t i = 0; i < sound.size(); i += 960)
        {
            ASSERT_TRUE (fake->play (
                { sound.begin() + (long) i, sound.begin() + (long) std::min (sound.size(), i + 960) }));
            panel.timerCallback();
        }
    };

    // D7 then D#7 in a reverberant room: over D7's echo the pitch of D#7 reads D#6, whose
    // every other partial the sound lacks. Kept as D#6 it would mislead the detector there; its
    // spectrum names D#7, an octave above the pitch read, and it is kept as D#7.
    const auto piano = renderedPiano ("treble.wav");
    ASSERT_FALSE (piano.empty());
    listen (std::vector<float> (48000 * 26 / 10, 0.0f));
    // Played in one piece, not cut into keys with silences, because the echo of the first key has
    // to sound under the second.
    listen (piano);
    listen (std::vector<float> (48000 / 2, 0.0f));

    // The octave error would give 87, which is 99 - 12.
    EXPECT_EQ (learntKeys (panel), (std::vector<int>{ 98, 99 }));
}
} // namespace
