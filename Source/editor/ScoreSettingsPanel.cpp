/*
 * Shows a song's header settings as editable fields and turns the edited texts back into a
 * SongSettings value. The constructor fills the widgets from the settings it is given and keeps
 * those in initial; form() gathers the raw field contents, and readSettings lays each usable one
 * over initial. Confirming hands the settings and the footer to onDone, cancelling calls onCancel,
 * and both first end the dialog's modal state. The panel holds no song, so applying the result is
 * left to whoever set the callbacks.
 */
#include "ScoreSettingsPanel.h"

#include "i18n/ComposerNames.h"
#include "i18n/NoteNames.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "look/MirroredLayout.h"
#include "look/Theme.h"

#include <cmath>

namespace mv::editor
{
namespace
{
// Semitones above C for each letter, indexed from 0 for C to 6 for B.
constexpr int naturalPitchClass[7] = { 0, 2, 4, 5, 7, 9, 11 }; // C D E F G A B

/** The key's tonic named in the current naming, with "♯" or "♭" in place of the naming
    service's "#" and "b" (German keeps its own "B" for B flat). */
juce::String keyName (int letter, int pitchClass)
{
    // Letters arrive as unbounded counts and % keeps the sign of a negative number, hence the
    // added 7. For two flats the major letter is -8, which gives -1 and then 6, the letter B.
    letter = ((letter % 7) + 7) % 7;
    const int natural = naturalPitchClass[letter];
    // The distance from the natural is folded into -5 to 6, so that a flat is not taken for many
    // sharps. B flat has class 10 against 11 for B: the remainder is 11, which becomes -1.
    int alteration = ((pitchClass - natural) % 12 + 12) % 12;
    if (alteration > 6)
        alteration -= 12;

    // C flat is thus asked for as pitch 59 with alteration -1, which keeps it distinct from a
    // plain B, pitch 71 with 0.
    const int pitch = 60 + natural + alteration;
    auto name = i18n::spelledNoteName (pitch, alteration);
    if (alteration == 0)
        return name;
    const juce::String sign = alteration > 0 ? "#" : "b";
    const auto symbol = utf8 (alteration > 0 ? "♯" : "♭");
    // The comparison is case-sensitive, so a German "B" is not mistaken for a name ending in the
    // flat sign "b".
    if (name.endsWith (sign))
        return name.dropLastCharacters (1) + symbol;
    return name;
}

bool onlyDigits (const juce::String& text) { return text.isNotEmpty() && text.containsOnly ("0123456789"); }

// The index is not checked: it must be from 0 to metrePresetCount - 1, and that count has to
// change together with the table.
juce::String metrePreset (int index)
{
    static const char* const presets[] = { "2/4", "3/4", "4/4", "5/4", "6/4", "2/2",
                                           "3/2", "3/8", "6/8", "9/8", "12/8" };
    return presets[index];
}
constexpr int metrePresetCount = 11;
} // namespace

juce::String keyChoiceText (int fifths)
{
    fifths = juce::jlimit (-7, 7, fifths);
    // A fifth up is four letters and seven semitones; the relative minor a third below.
    const int majorLetter = 4 * fifths, majorClass = ((7 * fifths) % 12 + 12) % 12;
    // One sharp gives letter 4 and class 7, which is G major; its minor has letter 2 and class 16,
    // which keyName reduces to an unaltered E.
    const auto major = keyName (majorLetter, majorClass);
    const auto minor = keyName (majorLetter - 2, majorClass + 9);
    auto text = i18n::translateWithArgs ("%1 majeur / %2 mineur", { major, minor });
    if (fifths == 0)
        return text;
    return juce::String (std::abs (fifths)) + " " + utf8 (fifths > 0 ? "♯" : "♭") + utf8 (" · ") + text;
}

juce::String metreText (const SongSettings& settings)
{
    Song song;
    // A scratch song computes the numbers, so settings that store no time signature show whatever
    // Song itself reports for them.
    settings.applyTo (song);
    return juce::String (song.timeSignatureNumerator()) + "/"
           + juce::String (song.timeSignatureDenominator());
}

std::optional<Metre> parseTimeSignature (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (!trimmed.containsChar ('/'))
        return std::nullopt;
    // Only the first slash splits the text: "3/4/4" leaves "4/4" as the lower part, which fails
    // the digit test, as do signs and empty parts. The two-digit limit also keeps getIntValue far
    // from overflow.
    const auto top = trimmed.upToFirstOccurrenceOf ("/", false, false).trim();
    const auto bottom = trimmed.fromFirstOccurrenceOf ("/", false, false).trim();
    if (!onlyDigits (top) || !onlyDigits (bottom) || top.length() > 2 || bottom.length() > 2)
        return std::nullopt;
    const int numerator = top.getIntValue(), denominator = bottom.getIntValue();
    const bool allowedBottom = denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8
                               || denominator == 16 || denominator == 32;
    if (numerator < 1 || numerator > 32 || !allowedBottom)
        return std::nullopt;
    return Metre{ numerator, denominator };
}

juce::String oneLine (const juce::String& text)
{
    // The pair "\r\n" goes first so that it becomes one space; the second call then maps each
    // remaining "\r" or "\n" to a space of its own.
    return text.replace ("\r\n", " ").replaceCharacters ("\r\n", "  ").trim();
}

SongSettings readSettings (const SongSettings& initial, const ScoreForm& form)
{
    auto settings = initial;
    if (const auto title = form.title.trim(); title.isNotEmpty())
        settings.title = title;
    settings.composer = i18n::writtenComposer (oneLine (form.composer), initial.composer);
    // Ids 1 to 15 stand for -7 to 7, with 8 for no sharps or flats. An id of 0 keeps the former
    // key.
    if (form.keyId >= 1 && form.keyId <= 15)
        settings.keyFifths = form.keyId - 8;
    if (const auto metre = parseTimeSignature (form.metre))
        settings = settings.withTimeSignature (metre->numerator, metre->denominator);
    // Nine digits fit in an int, so the number can be read before it is clamped: "12" gives 20 and
    // "1200" gives 400. An empty text or one with any other character passes neither test and
    // keeps the former tempo.
    if (const auto tempo = form.tempo.trim(); onlyDigits (tempo) && tempo.length() <= 9)
        settings.tempo = juce::jlimit (20, 400, tempo.getIntValue());
    else if (onlyDigits (tempo))
        settings.tempo = 400.0; // more digits than an int holds: far above the highest tempo
    return settings;
}

//==============================================================================
ScoreSettingsPanel::ScoreSettingsPanel (const SongSettings& settings, bool isNew,
                                        const juce::String& footerText)
    : initial (settings)
{
    const auto label = [this] (juce::Label& l, const juce::String& text, juce::Colour colour)
    {
        l.setText (text, juce::dontSendNotification);
        l.setColour (juce::Label::textColourId, colour);
        l.setFont (juce::Font (15.0f));
        l.setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (l);
    };
    label (heading,
           isNew ? i18n::translate ("Nouvelle partition") : i18n::translate ("Réglages de la partition"),
           theme::ink);
    // Must follow label(), which sets the 15-point font on whatever it is given.
    heading.setFont (juce::Font (20.0f, juce::Font::bold));
    label (titleLabel, i18n::translate ("Titre"), theme::ink);
    label (composerLabel, i18n::translate ("Compositeur"), theme::ink);
    label (keyLabel, i18n::translate ("Armure"), theme::ink);
    label (metreLabel, i18n::translate ("Chiffrage"), theme::ink);
    label (tempoLabel, i18n::translate ("Tempo") + utf8 (" (♩ =)"), theme::ink);
    label (clefsLabel, i18n::translate ("Clés"), theme::ink);
    label (clefsText, i18n::translate ("Main droite : clé de sol. Main gauche et pédalier : clé de fa."),
           theme::mutedInk);
    label (footerLabel, i18n::translate ("Pied de page"), theme::ink);

    const auto field = [this] (juce::TextEditor& editor, const juce::String& text)
    {
        // Light fields on the light panel, whatever the look and feel.
        editor.setColour (juce::TextEditor::backgroundColourId, theme::paper);
        editor.setColour (juce::TextEditor::textColourId, theme::ink);
        editor.setColour (juce::TextEditor::outlineColourId, theme::outline);
        editor.setColour (juce::TextEditor::focusedOutlineColourId, theme::accent);
        editor.setColour (juce::TextEditor::highlightColourId, theme::accent.withAlpha (0.25f));
        editor.setColour (juce::CaretComponent::caretColourId, theme::ink);
        // A TextEditor applies its font and text colour to text added afterwards, so both are set
        // before setText.
        editor.setFont (juce::Font (15.0f));
        editor.setIndents (6, 6);
        editor.setText (text, false);
        addAndMakeVisible (editor);
    };
    field (titleField, settings.title);
    field (composerField, i18n::shownComposer (settings.composer));
    composerField.setHint (i18n::translate ("Compositeur ou auteur d'origine"), theme::mutedInk);
    field (tempoField, juce::String ((int) std::nearbyint (settings.tempo)));
    // This limits typing to four digits; the range 20 to 400 is only enforced when readSettings
    // reads the text.
    tempoField.setInputRestrictions (4, "0123456789");
    field (footerField, footerText);

    // A ComboBox reserves id 0 for "nothing selected", so the ids are shifted by 8 to start at 1.
    // readSettings subtracts the same 8.
    for (int k = -7; k <= 7; ++k)
        keyList.addItem (keyChoiceText (k), k + 8);
    // Clamping guarantees that an item matches: a stored key of 9 selects id 15, the entry for
    // seven sharps.
    keyList.setSelectedId (juce::jlimit (-7, 7, (int) settings.keyFifths) + 8, juce::dontSendNotification);
    addAndMakeVisible (keyList);

    for (int i = 0; i < metrePresetCount; ++i)
        metreList.addItem (metrePreset (i), i + 1);
    // The metre is set and read back as text rather than by item id, so one outside the presets,
    // such as 7/8, needs no entry of its own.
    metreList.setText (metreText (settings), juce::dontSendNotification);
    addAndMakeVisible (metreList);

    confirmButton.setButtonText (isNew ? i18n::translate ("Créer") : i18n::translate ("OK"));
    cancelButton.setButtonText (i18n::translate ("Annuler"));
    confirmButton.onClick = [this] { confirm(); };
    cancelButton.onClick = [this] { cancel(); };
    addAndMakeVisible (confirmButton);
    addAndMakeVisible (cancelButton);

    // Changing the size calls resized(), which gives the children their first bounds.
    setSize (panelWidth, panelHeight);
}

ScoreForm ScoreSettingsPanel::form() const
{
    // The values follow the declaration order of ScoreForm; exchanging two of the strings would
    // still compile.
    return { titleField.getText(), composerField.getText(), keyList.getSelectedId(), metreList.getText(),
             tempoField.getText() };
}

void ScoreSettingsPanel::closeDialog (int result)
{
    // A panel shown outside a dialog window has nothing to close, and its callbacks still run.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (result);
}

void ScoreSettingsPanel::confirm()
{
    // Everything needed later is copied into locals here, because after closeDialog no member may
    // be touched, not even onDone.
    const auto settings = readSettings();
    const auto footer = readFooter();
    // The dialog may delete this panel once its modal state ends.
    const auto done = onDone;
    closeDialog (1);
    if (done)
        done (settings, footer);
}

// Follows the same order as confirm(): the callback is copied before the dialog closes. The modal
// result is 0 here and 1 after confirming.
void ScoreSettingsPanel::cancel()
{
    const auto cancelled = onCancel;
    closeDialog (0);
    if (cancelled)
        cancelled();
}

void ScoreSettingsPanel::paint (juce::Graphics& g) { g.fillAll (theme::panelBackground); }

void ScoreSettingsPanel::resized()
{
    // Being a named local, this lives until the end of resized(), past the last setBounds; an
    // unnamed temporary would be destroyed at once.
    const layout::MirrorWhenDone mirrored (*this);
    auto area = getLocalBounds().reduced (20, 16);
    // Each call cuts a strip and the gap below it off the top of area, so the order of the calls
    // is the order on screen. At 470 high the area has 438, the rows take 332, and 106 remain for
    // the buttons.
    const auto row = [&area] (int height, int spaceAfter)
    {
        auto r = area.removeFromTop (height);
        area.removeFromTop (spaceAfter);
        return r;
    };
    const auto pair = [] (juce::Rectangle<int> r, juce::Component& left, juce::Component& right)
    {
        left.setBounds (r.removeFromLeft (150));
        right.setBounds (r);
    };

    heading.setBounds (row (32, 8));
    pair (row (30, 8), titleLabel, titleField);
    pair (row (30, 8), composerLabel, composerField);
    pair (row (30, 8), keyLabel, keyList);
    pair (row (30, 8), metreLabel, metreList);
    auto tempoRow = row (30, 8);
    tempoLabel.setBounds (tempoRow.removeFromLeft (150));
    // The tempo field is kept short, but never wider than what a narrow row leaves beside the
    // label.
    tempoField.setBounds (tempoRow.withWidth (std::min (90, tempoRow.getWidth())));
    pair (row (40, 8), clefsLabel, clefsText);
    pair (row (30, 24), footerLabel, footerField);

    // Buttons are placed from the right edge inwards: at full width cancel spans 520 to 640 and
    // confirm 390 to 510.
    auto buttons = area.removeFromBottom (34);
    cancelButton.setBounds (buttons.removeFromRight (std::min (120, buttons.getWidth())));
    buttons.removeFromRight (10);
    confirmButton.setBounds (buttons.removeFromRight (std::min (120, buttons.getWidth())));
}
} // namespace mv::editor
