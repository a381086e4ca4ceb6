/*
 * Supplies complete registration records by number. Each preset starts from the record's own
 * defaults with only its stops drawn, then overrides the few settings that set it apart, so a
 * change to a default in the struct reaches every preset that does not override it.
 */
#include "sound/organ/Registrations.h"

#include <initializer_list>
#include <utility>

namespace mv::organ
{
namespace
{
// Stops not listed stay at 0, so they are off. The stop number is used as an index unchecked and
// must be below stopCount; a stop listed twice keeps its last level.
Registration withStops (std::initializer_list<std::pair<int, double>> levels) noexcept
{
    Registration r;
    for (const auto& [stop, level] : levels)
        r.stopLevels[(std::size_t) stop] = level;
    return r;
}
} // namespace

Registration defaultRegistration() noexcept { return withStops ({ { 1, 0.8 }, { 2, 0.7 } }); }

Registration applyRegistration (int number) noexcept
{
    switch (number)
    {
        case 1: // flutes
        {
            auto r = withStops ({ { 1, 0.8 }, { 4, 0.6 } });
            r.brightness = 0.45;
            r.windNoise = 0.35;
            r.chiff = 0.55;
            return r;
        }
        case 2: // plein-jeu
        {
            auto r = withStops ({ { 1, 0.7 }, { 2, 0.9 }, { 5, 0.8 }, { 7, 0.7 }, { 9, 0.7 } });
            r.brightness = 0.65;
            r.reverbMix = 0.35;
            r.reverbSize = 0.75;
            return r;
        }
        case 3: // grand-jeu
        {
            auto r = withStops ({ { 1, 0.8 }, { 5, 0.7 }, { 6, 0.5 }, { 8, 0.4 }, { 10, 0.9 }, { 11, 0.5 } });
            r.brightness = 0.7;
            r.reverbMix = 0.35;
            r.reverbSize = 0.75;
            return r;
        }
        case 4: // cornet
        {
            auto r = withStops ({ { 1, 0.8 }, { 4, 0.7 }, { 6, 0.6 }, { 7, 0.5 }, { 8, 0.5 } });
            r.chiff = 0.55;
            return r;
        }
        case 5: // cromorne
        {
            // The tremulant depth is 0 by default, so a new rate alone would change nothing; both
            // are set here.
            auto r = withStops ({ { 1, 0.6 }, { 11, 0.9 } });
            r.tremulantRate = 5.2;
            r.tremulantDepth = 0.35;
            return r;
        }
        case 6: // celeste
        {
            // Detune counts in units of 3 cents: 0.9 stands for a spread of 2.7 cents, against 0.6
            // by default.
            auto r = withStops ({ { 1, 0.3 }, { 3, 0.9 } });
            r.chiff = 0.25;
            r.tremulantDepth = 0.15;
            r.detune = 0.9;
            r.reverbMix = 0.4;
            return r;
        }
        case 7: // pedale16
            return withStops ({ { 0, 1.0 }, { 1, 0.6 }, { 2, 0.5 } });
        case 8: // barbarie
        {
            auto r = withStops ({ { 1, 0.8 }, { 3, 0.7 }, { 4, 0.55 }, { 10, 0.45 } });
            r.brightness = 0.7;
            r.windNoise = 0.5;
            r.chiff = 0.5;
            r.windInstability = 0.6;
            r.tremulantRate = 6.2;
            r.tremulantDepth = 0.45;
            r.stereoSpread = 0.4;
            r.reverbMix = 0.12;
            r.reverbSize = 0.2;
            r.reverbDamping = 0.6;
            return r;
        }
        case 10: // cathedrale
        {
            // Size 1.0 is the largest that Reverb allocates its lines for: 1.25 * 1.0 + 0.45 gives
            // the full stretch of 1.7.
            auto r = withStops ({ { 0, 0.6 }, { 2, 0.8 }, { 5, 0.6 } });
            r.reverbMix = 0.45;
            r.reverbSize = 1.0;
            r.reverbDamping = 0.35;
            return r;
        }
        default: // 0 (fonds8), 9 (named by no row) and anything out of range
            return defaultRegistration();
    }
}
} // namespace mv::organ
