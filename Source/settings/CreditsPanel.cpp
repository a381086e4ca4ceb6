/*
 * Assembles the credits as titled sections and shows them as one styled text above a close button.
 * bulletText() reads a credits file and passes its bytes to bulletsOf(), which returns one bullet
 * per line; such text can then go to standardSections(), which spreads the lines into paragraphs.
 * The constructor flattens the sections it is given into spans, so later changes to them do not
 * reach the panel. Setting the size comes last and makes JUCE call resized().
 */
#include "CreditsPanel.h"

#include "ProductBanner.h"
#include "core/BoundedFileRead.h"

#include "look/MirroredLayout.h"

#include "core/CheckedUtf8.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"

namespace mv
{
namespace
{
/** Every line its own paragraph. */
juce::String paragraphs (const juce::String& text) { return text.trim().replace ("\n", "\n\n"); }

/** What this build links, holder and licence, one line each; written as the libraries state
    them, the same in every language. */
const char* const libraryCredits[] = {
    "JUCE 7.0.5 — © Raw Material Software Limited — GPL-3.0 (modules juce_core, juce_events, "
    "juce_audio_basics and juce_audio_devices: ISC)",
    "HarfBuzz — © the HarfBuzz authors — MIT (“Old MIT”)",
    "GNU FriBidi — © the FriBidi authors — LGPL-2.1-or-later",
    "FreeType — portions © The FreeType Project (www.freetype.org) — FreeType License (FTL)",
    "Poppler — © the Poppler authors, based on Xpdf © Glyph & Cog, LLC — GPL-2.0-or-later",
    "libtiff — © Sam Leffler, © Silicon Graphics, Inc. — libtiff License",
    "libwebp — © Google Inc. — BSD-3-Clause",
    "libheif — © struktur AG — LGPL-3.0-or-later",
    "libjpeg-turbo — © the libjpeg-turbo authors — IJG License and BSD-3-Clause; this software is based in "
    "part on the work of the Independent JPEG Group",
    "libpng — © the PNG Reference Library authors — libpng License",
    "zlib — © Jean-loup Gailly and Mark Adler — Zlib",
    "libcurl — © Daniel Stenberg and the curl contributors — curl License (MIT/X derivative)",
    "FLAC — © Xiph.Org Foundation, © Josh Coalson — BSD-3-Clause",
    "libogg and libvorbis — © Xiph.Org Foundation — BSD-3-Clause",
    "ALSA (libasound) — © the ALSA authors — LGPL-2.1-or-later",
    "libX11, libXi and libxkbcommon — © The Open Group and their authors — MIT/X11",
};
} // namespace

// Texts are translated during the call, so the result holds the language current at that moment.
// Blank score credits drop only their own paragraph, while blank sound credits drop the whole
// "Sons" section.
std::vector<CreditsPanel::Section> CreditsPanel::standardSections (const juce::String& soundCredits,
                                                                   const juce::String& scoreCredits)
{
    std::vector<Section> sections;

    auto scores =
        i18n::translate (
            "Morceaux intégrés (cours et airs traditionnels) : œuvres du domaine public et exercices "
            "écrits par le projet Quenbrel Piano, versés au domaine public (CC0 1.0).")
        + "\n\n"
        + i18n::translate ("Bibliothèque livrée : œuvres du domaine public encodées et exercices écrits "
                           "ou adaptés par le projet Quenbrel Piano, versés au domaine public (CC0 1.0).");
    // The trim test makes text of only spaces or line breaks count as empty, so the licence
    // heading never stands without entries. Two lines "• A" and "• B" come out of paragraphs()
    // with an empty line between them.
    if (scoreCredits.trim().isNotEmpty())
        scores += "\n\n" + i18n::translate ("Partitions sous licence Creative Commons Attribution :") + "\n\n"
                  + paragraphs (scoreCredits);
    sections.push_back ({ i18n::translate ("Partitions"), scores });

    // The model names are passed as arguments, which keeps them out of the text to translate.
    sections.push_back (
        { "Zeus",
          i18n::translateWithArgs (
              "Modèles de lecture de partitions « %1 » et « %2 », publiés par l'équipe de recherche qui les "
              "a "
              "entraînés, sous licence Creative Commons Attribution - Partage dans les mêmes conditions 4.0 "
              "(CC BY-SA 4.0). Ils s'installent à part et ne sont pas modifiés.",
              { "zeus-grandstaff-lmx-1.0-2024-02-12", "zeus-camera-grandstaff-lmx-1.0-2024-02-12" }) });

    if (soundCredits.trim().isNotEmpty())
        sections.push_back ({ i18n::translate ("Sons"), paragraphs (soundCredits) });

    juce::StringArray application;
    application.add (
        i18n::translateWithArgs ("ONNX Runtime %1 — © Microsoft Corporation — licence MIT", { "1.30.0" }));
    // The table holds characters outside ASCII, such as "©" and "—", and JUCE's plain const char*
    // constructor expects ASCII, hence utf8().
    for (const auto* line : libraryCredits)
        application.add (utf8 (line));
    sections.push_back ({ i18n::translate ("Application"), application.joinIntoString ("\n\n") });
    return sections;
}

// A failed read gives an empty string, the same result as a file without bullets. Passed on as
// score credits, it makes standardSections() leave out the attribution paragraph.
juce::String CreditsPanel::bulletText (const juce::File& file)
{
    const auto read = readBoundedFileOrWarn (file, (size_t) maxCreditsBytes);
    if (!read.ok())
        return {};
    return bulletsOf (read.bytes);
}

// The dash must be the first character of the line: "-  Air " becomes "• Air", while an indented "
// - Air" is skipped, like headings and blank lines. The bytes are decoded before the split, so
// substring (2) counts characters, not bytes.
juce::String CreditsPanel::bulletsOf (std::string_view bytes)
{
    juce::StringArray lines, bullets;
    lines.addLines (stringFromUtf8 (bytes));
    for (const auto& line : lines)
        if (line.startsWith ("- "))
            bullets.add (utf8 ("• ") + line.substring (2).trim());
    return bullets.joinIntoString ("\n");
}

CreditsPanel::CreditsPanel (const std::vector<Section>& sections, int width, int height)
{
    const juce::Colour background (banner::backgroundArgb);
    const juce::Colour faint = juce::Colour (banner::faintInkArgb).withAlpha (0.4f);
    const juce::Colour ink (banner::labelArgb);
    text.setIndents (14, 12);
    text.setColours (background.brighter (0.06f), faint);

    const juce::Font titleFont (17.0f, juce::Font::bold), bodyFont (14.5f);
    // Before "::" C++ looks only for namespaces, types and templates, so text:: here means the
    // namespace even though the class has a member called text.
    std::vector<text::StyledText::Span> spans;
    for (size_t i = 0; i < sections.size(); ++i)
    {
        // The separator goes before every section but the first, so the text neither starts nor
        // ends with added blank lines. Two sections give five spans: title, text, separator,
        // title, text. Section texts should not end in line breaks of their own, which would widen
        // the gap.
        if (i > 0)
            spans.push_back ({ "\n\n", bodyFont, ink });
        spans.push_back ({ sections[i].title + "\n", titleFont, ink });
        spans.push_back ({ sections[i].text, bodyFont, ink });
    }
    text.setSpans (std::move (spans));
    addAndMakeVisible (text);

    closeButton.setButtonText (i18n::translate ("Fermer"));
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);

    setSize (width, height);
}

void CreditsPanel::paint (juce::Graphics& g) { banner::paintPanelWithBanner (g, getLocalBounds()); }

void CreditsPanel::resized()
{
    const layout::MirrorWhenDone mirrored (*this);
    auto inner = getLocalBounds().reduced (banner::inset);
    const int innerWidth = inner.getWidth();
    // The top 120 pixels are kept clear for the banner and the bottom 34 go to the button; the
    // text gets the rest less a gap of 10. An inner height of 400 leaves it 236.
    inner.removeFromTop (std::min (inner.getHeight(), 120));
    auto buttons = inner.removeFromBottom (std::min (inner.getHeight(), 34));
    closeButton.setBounds (buttons.removeFromRight (std::min (innerWidth, 110)));
    text.setBounds (inner.withTrimmedBottom (10));
}
} // namespace mv
