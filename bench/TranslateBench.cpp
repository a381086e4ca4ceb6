// Lookup cost of the translation service: it is called for every text drawn.
#include "i18n/Translation.h"

#include <benchmark/benchmark.h>

namespace
{
void useGerman()
{
    // The static initialiser runs once per process, so every benchmark here can call this first
    // and the JSON is parsed and installed only on the first call.
    static const bool ready = mv::i18n::setCatalogues ("de", juce::JSON::parse (R"({ "Lecture": "Wiedergabe",
                                "%1 notes": { "one": "%1 Note", "other": "%1 Noten" } })"),
                                                       juce::JSON::parse (R"({ "Pause": "Pause" })"));
    juce::ignoreUnused (ready);
}

void translatePresentKey (benchmark::State& state)
{
    useGerman();
    for (auto _ : state)
        benchmark::DoNotOptimize (mv::i18n::translate ("Lecture"));
}
BENCHMARK (translatePresentKey);

// The key is in neither installed catalogue, so this times a lookup that finds no entry.
void translateAbsentKey (benchmark::State& state)
{
    useGerman();
    for (auto _ : state)
        benchmark::DoNotOptimize (mv::i18n::translate ("Un texte que personne n'a traduit"));
}
BENCHMARK (translateAbsentKey);

void translatePluralForm (benchmark::State& state)
{
    useGerman();
    int count = 0;
    // The count runs 1, 2, 3, 4, 5, 6, 0 and round again, so one call in seven asks for a count of
    // 1.
    for (auto _ : state)
        benchmark::DoNotOptimize (mv::i18n::translatePlural (++count % 7, "%1 note", "%1 notes"));
}
BENCHMARK (translatePluralForm);
} // namespace
