#pragma once

#include <array>
#include <string_view>

/** The synthesiser's sound is one record of 110 numbers, in the order of the parameter table
    below. Choice and whole parameters are stored as doubles too; the synthesiser turns them into
    integers where it reads them.

    The table, the choice lists and every function here are constant data or pure: callable from
    any thread, the audio thread included (nothing allocates). */
namespace vesk::sarnel
{
inline constexpr int parameterCount = 110;

/** One value per parameter, indexed by `Param`. */
using Preset = std::array<double, parameterCount>;

enum class ParamKind
{
    continuous,
    whole,
    choice
};

struct ParamInfo
{
    std::string_view id;
    std::string_view name;
    std::string_view group;
    ParamKind kind;
    double minimum;
    double maximum;
    double defaultValue;
    std::string_view unit;
    std::string_view choices; // entries separated by '|', empty for other kinds
};

/** The 110 rows, in index order. */
const std::array<ParamInfo, parameterCount>& parameterTable();

/** The row of an identifier such as "filter.cutoff"; -1 when no row has it. */
int indexOfParameter (std::string_view id);

/** Entry `index` of a choice list ("Off|On" with 1 gives "On"); empty when out of range. */
std::string_view choiceName (std::string_view choices, int index);

/** Every parameter at its default. */
Preset defaultPreset();

/** Indices into a Preset. Osc B repeats Osc A's fourteen rows at `oscB`; the eight modulation
    slots repeat three rows each from `mod1Source`. */
namespace param
{
enum : int
{
    oscA = 0,
    oscB = 14,
    // offsets inside an oscillator's block
    oscOn = 0,
    oscTable,
    oscPosition,
    oscWarpMode,
    oscWarpAmount,
    oscOctave,
    oscSemitone,
    oscFine,
    oscLevel,
    oscPan,
    oscUnison,
    oscDetune,
    oscWidth,
    oscPhaseRandom,
    oscBlockSize,

    subLevel = 28,
    subShape,
    subOctave,
    noiseLevel,
    noiseColour,
    filterOn,
    filterMode,
    filterCutoff,
    filterResonance,
    filterDrive,
    filterKeyTrack,
    filterEnvAmount,
    env1Attack,
    env1Decay,
    env1Sustain,
    env1Release,
    env2Attack,
    env2Decay,
    env2Sustain,
    env2Release,
    lfo1Shape,
    lfo1Rate,
    lfo1Sync,
    lfo1Mode,
    lfo2Shape,
    lfo2Rate,
    lfo2Sync,
    lfo2Mode,
    voiceMode,
    voicePolyphony,
    voiceGlide,
    voiceBendRange,
    voiceVelocity,
    macro1,
    macro2,
    macro3,
    macro4,
    mod1Source,
    mod1Destination,
    mod1Amount,
    distOn = 89,
    distType,
    distDrive,
    distMix,
    chorusOn,
    chorusRate,
    chorusDepth,
    chorusMix,
    delayOn,
    delayTime,
    delaySync,
    delayFeedback,
    delayPingPong,
    delayTone,
    delayMix,
    reverbOn,
    reverbSize,
    reverbDecay,
    reverbDamping,
    reverbMix,
    masterVolume
};

inline constexpr int modSlotCount = 8;
inline constexpr int env2Offset = env2Attack - env1Attack;
inline constexpr int lfo2Offset = lfo2Shape - lfo1Shape;

/** Osc A with `oscA`, Osc B with `oscB`. */
constexpr int osc (int block, int offset) { return block + offset; }
/** Slot 0..7. */
constexpr int modSource (int slot) { return mod1Source + 3 * slot; }
constexpr int modDestination (int slot) { return mod1Destination + 3 * slot; }
constexpr int modAmount (int slot) { return mod1Amount + 3 * slot; }
} // namespace param

static_assert (param::masterVolume == parameterCount - 1);
static_assert (param::modAmount (param::modSlotCount - 1) == param::distOn - 1);

// The choice lists as numbers, in list order.
enum class Table
{
    basic,
    formant,
    vocal,
    fm,
    fold,
    sync,
    organ,
    crush
};

enum class WarpMode
{
    off,
    bend,
    sync,
    squeeze,
    fm,
    ring
};

enum class FilterMode
{
    lowPass12,
    lowPass24,
    bandPass,
    highPass12,
    highPass24,
    notch,
    peak
};

enum class LfoShape
{
    sine,
    triangle,
    sawUp,
    sawDown,
    square,
    sampleAndHold,
    smooth
};

enum class LfoMode
{
    retrigger,
    free
};

enum class VoiceMode
{
    poly,
    mono,
    legato
};

enum class ModSource
{
    none,
    env1,
    env2,
    lfo1,
    lfo2,
    velocity,
    note,
    modWheel,
    aftertouch,
    macro1,
    macro2,
    macro3,
    macro4,
    random,
    pitchBend,
    count
};

enum class ModDestination
{
    none,
    aPosition,
    aPitch,
    aWarp,
    aLevel,
    aDetune,
    aPan,
    bPosition,
    bPitch,
    bWarp,
    bLevel,
    bDetune,
    bPan,
    subLevel,
    noiseLevel,
    cutoff,
    resonance,
    filterDrive,
    pan,
    amp,
    lfo1Rate,
    lfo2Rate,
    count
};

enum class DistortionType
{
    soft,
    hard,
    fold,
    tube
};

/** LFO "Sync" entries 1..13 ("4 bars" to "1/8 D"): beats per cycle. Entry 0 ("Off") is 0. */
double lfoSyncBeats (int entry);

/** Delay "Sync" entries 1..12 ("1/32" to "1 bar"): beats of delay. Entry 0 ("Off") is 0. */
double delaySyncBeats (int entry);
} // namespace vesk::sarnel
