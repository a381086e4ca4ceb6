/*
 * Turns parsed preset, manuals and cc statements into organ events, whose kind is 0, 1 and 2 in
 * that order. Each reader checks the number of arguments, then takes them from left to right: the
 * position if there is one, the track, then the content. It fails at the first argument that does
 * not fit, so later ones go unreported. Positions are resolved against the metre list passed in.
 * No state is kept between calls.
 */
#include "OrganStatements.h"

#include "i18n/Translation.h"

namespace mv
{
void checkLuamTrack (const LuamStatement& statement, const LuamValue& value, const std::string& trackName)
{
    if (!value.isText() || value.text != trackName)
        failAt (statement.line,
                i18n::translateWithArgs ("%1 : piste « %2 » inconnue (piste déclarée : %3)",
                                         { luamText (statement.name),
                                           value.isText() ? luamText (value.text) : juce::String ("?"),
                                           luamText (trackName) }));
}

LuamPlacedOrganEvent parseManuals (const LuamValue& value)
{
    // The braces must hold keyed entries and nothing else: { } fails, and so does { "recit" }. The
    // line reported is that of the table, which can lie below the start of the statement.
    if (!value.isTable() || value.keys().empty() || !value.items().empty())
        failAt (value.line, i18n::translate ("manuals : table { right = …, left = …, pedal = … } attendue"));

    LuamPlacedOrganEvent event;
    event.kind = 1;

    const auto& keys = value.keys();
    for (size_t i = 0; i < keys.size(); ++i)
    {
        const auto& key = keys[i];
        // Points at the field to fill. A key written twice passes, and the later value replaces
        // the earlier one; a manual that is not named keeps the event's initial value.
        juce::String* manual = key == "right"   ? &event.right
                               : key == "left"  ? &event.left
                               : key == "pedal" ? &event.pedal
                                                : nullptr;
        if (manual == nullptr)
            failAt (value.line,
                    i18n::translateWithArgs ("manuals : clé « %1 » inconnue (right, left ou pedal)",
                                             { luamText (key) }));
        *manual = parseLuamName (value.keyedValues()[i], "manuals");
    }

    return event;
}

LuamPlacedOrganEvent readCcStatement (const LuamStatement& statement, const MetreList& metres,
                                      const std::string& trackName)
{
    // Two or three arguments get past this check so that the next one can spell out the form cc
    // expects.
    const auto& values = expectLuamArguments (statement, 2, 4);
    if (values.size() != 4)
        failAt (statement.line, i18n::translate ("cc : (position, piste, contrôleur, valeur) attendu"));

    LuamPlacedOrganEvent event;
    event.kind = 2;
    event.tick = parseLuamPosition (values[0], metres, "cc");
    checkLuamTrack (statement, values[1], trackName);

    const auto& controller = values[2];
    // The controller goes by its name or by the number 11; the text "11" is refused.
    if (!((controller.isText() && controller.text == "expression")
          || (controller.isNumber() && controller.number == 11.0)))
        unsupportedLuamFeature (
            statement.line,
            i18n::translate ("messages MIDI et réglages de son : cc (seul le contrôleur expression est lu)"));

    const auto& value = values[3];
    // Written as a negated range so that a NaN, for which both comparisons are false, fails too.
    if (!value.isNumber() || !(value.number >= 0.0 && value.number <= 127.0))
        failAt (statement.line, i18n::translate ("cc : valeur de 0 à 127 attendue"));

    // Scales 0 to 127 onto 0 to 1: 127 gives 1.0 and 96 gives about 0.756.
    event.expression = (float) (value.number / 127.0);
    return event;
}

LuamPlacedOrganEvent readPresetStatement (const LuamStatement& statement, const MetreList& metres,
                                          const std::string& trackName)
{
    const auto& values = expectLuamArguments (statement, 2, 4);
    // Three arguments are ambiguous, and the last one decides: with a table at the end they are
    // track, name and options, otherwise position, track and name. So ("3:1", "Orgue", { … })
    // takes "3:1" as the track.
    const bool hasPosition = values.size() == 4 || (values.size() == 3 && !values[2].isTable());

    LuamPlacedOrganEvent event;
    event.kind = 0;
    size_t next = 0;
    if (hasPosition)
        event.tick = parseLuamPosition (values[next++], metres, "preset");

    checkLuamTrack (statement, values[next++], trackName);
    if (next >= values.size())
        failAt (statement.line, i18n::translateWithArgs ("%1 : arguments invalides", { "preset" }));

    event.preset = parseLuamName (values[next++], "preset");

    // What is left here is the options argument. An empty table is refused rather than read as "no
    // options".
    if (next < values.size())
    {
        const auto& options = values[next];
        if (!options.isTable() || options.keys().empty() || !options.items().empty())
            failAt (statement.line, i18n::translate ("preset : options { manual = \"nom\" } attendues"));

        const auto& keys = options.keys();
        for (size_t i = 0; i < keys.size(); ++i)
        {
            if (keys[i] != "manual")
                failAt (statement.line,
                        i18n::translateWithArgs ("preset : option « %1 » inconnue (manual seulement)",
                                                 { luamText (keys[i]) }));
            event.manual = parseLuamName (options.keyedValues()[i], "preset : manual");
        }
    }

    return event;
}

LuamPlacedOrganEvent readManualsStatement (const LuamStatement& statement, const MetreList& metres,
                                           const std::string& trackName)
{
    const auto& values = expectLuamArguments (statement, 2, 4);
    if (values.size() == 4)
        failAt (
            statement.line,
            i18n::translate ("manuals : ([position,] piste, { right = …, left = …, pedal = … }) attendu"));

    int64_t tick = 0;
    size_t next = 0;
    if (values.size() == 3)
        tick = parseLuamPosition (values[next++], metres, "manuals");

    checkLuamTrack (statement, values[next++], trackName);
    // The event comes back at tick 0, so the tick read above has to be set after this call.
    auto event = parseManuals (values[next]);
    event.tick = tick;
    return event;
}
} // namespace mv
