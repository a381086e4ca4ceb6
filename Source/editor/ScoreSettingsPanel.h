#pragma once

/** The form in which the learner sets the header of a score: title, composer, key signature,
    time signature, tempo and the footer printed on every page. The editor screen shows it in a
    modal dialog window, for a new score ("Nouvelle partition", confirmed by "Créer") or for the
    current one ("Réglages de la partition", confirmed by "OK"), and turns what comes back into
    a new document or an undoable settings change. Nothing reaches the document before the
    confirming button; the clefs are fixed and only stated.

    Reading the form is a plain function of its texts (readSettings below), so that every rule
    of it can be checked without widgets.

    Message thread only. */

#include "SongSettings.h"
#include "look/TypedChoiceBox.h"
#include "text/ScriptTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace mv::editor
{
/** The entry of the key list for k sharps (negative: flats), -7 to 7: "%1 majeur / %2 mineur"
    (translated) with the major and minor keys named in the current note naming, preceded for
    k other than 0 by |k|, a space, "♯" or "♭" and " · ". */
juce::String keyChoiceText (int fifths);

/** "n/d" of the time signature a new song gets from these settings. */
juce::String metreText (const SongSettings& settings);

struct Metre
{
    int numerator = 0;
    int denominator = 0;
};

/** "n/d", spaces allowed around both numbers: numerator 1 to 32, denominator 1, 2, 4, 8, 16 or
    32, each at most two digits; anything else (a second slash, a missing number) gives none. */
std::optional<Metre> parseTimeSignature (const juce::String& text);

/** The texts the form holds, as readSettings takes them. */
struct ScoreForm
{
    juce::String title;
    juce::String composer;
    int keyId = 0; ///< the key list's selected item, 1 to 15 for -7 to 7; 0 for none
    juce::String metre;
    juce::String tempo;
};

/** The settings the form describes, starting from the ones it was opened with: a blank title
    keeps the former one, a blank composer is taken, a composer left as the form showed the
    former one ("Traditionnel" in the UI language) keeps its stored word, line breaks become
    spaces, an unreadable
    metre or tempo keeps the former value, the tempo is kept within 20..400. */
SongSettings readSettings (const SongSettings& initial, const ScoreForm& form);

/** The text with its line breaks turned into spaces, trimmed. */
juce::String oneLine (const juce::String& text);

class ScoreSettingsPanel : public juce::Component
{
public:
    static constexpr int panelWidth = 660, panelHeight = 470;

    /** The form filled from the settings and footer; sized 660 x 470. */
    ScoreSettingsPanel (const SongSettings& settings, bool isNew, const juce::String& footerText);

    std::function<void (const SongSettings&, const juce::String& footer)> onDone; ///< after confirming
    std::function<void()> onCancel;                                               ///< after "Annuler"
    const SongSettings initial;

    juce::Label heading;
    juce::Label titleLabel, composerLabel, keyLabel, metreLabel, tempoLabel, clefsLabel, footerLabel;
    text::ScriptTextEditor titleField, composerField;
    juce::ComboBox keyList;
    TypedChoiceBox metreList;
    text::ScriptTextEditor tempoField;
    juce::Label clefsText;
    text::ScriptTextEditor footerField;
    juce::TextButton confirmButton, cancelButton;

    ScoreForm form() const;
    SongSettings readSettings() const { return editor::readSettings (initial, form()); }
    juce::String readFooter() const { return oneLine (footerField.getText()); }

    /** Ends the modal state of the nearest enclosing dialog window with that result. */
    void closeDialog (int result);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void confirm();
    void cancel();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScoreSettingsPanel)
};
} // namespace mv::editor
