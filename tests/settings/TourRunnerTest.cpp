// The runner's transitions over a small tour whose targets are switched on and off.

#include "settings/TourRunner.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace mv::tutorial;
using Outcome = Runner::Outcome;

namespace
{
// Drives a runner without any window. The targets are single letters, and `missing` decides which
// of them exist.
struct Fixture
{
    // One step waits for a note and one for playback, between two plain ones, so that both a
    // matching and a wrong event can be tried.
    Tour tour{ "tx",
               "",
               "",
               Host::mainScreen,
               { { "a", "A", "", Wait::next },
                 { "b", "B", "", Wait::note },
                 { "c", "C", "", Wait::playback },
                 { "d", "D", "", Wait::next } } };
    std::set<std::string> missing;
    Runner runner;
    int changes = 0;

    Fixture()
    {
        // Captures `this`, as the predicate in `start` does, so a fixture must not be copied or
        // moved.
        runner.onChanged = [this] { ++changes; };
    }

    void start (const char* absent = "")
    {
        // Each letter of `absent` is one target: "abcd" leaves no step at all.
        for (const char* p = absent; *p != 0; ++p)
            missing.insert (std::string (1, *p));
        // Looks into `missing` at each call, so a test can make a target vanish in the middle of a
        // tour.
        runner.start (&tour, [this] (const Step& s) { return missing.count (s.target) == 0; });
    }

    /** "B 2/3" for the current step and counter, or the outcome's name. */
    std::string where() const
    {
        // There is a current step only while a tour runs. Otherwise the state is reported, and
        // "running" here would mean a tour without a step.
        if (const auto* step = runner.currentStep())
            return std::string (step->title) + " " + std::to_string (runner.stepNumber()) + "/"
                   + std::to_string (runner.stepCount());
        switch (runner.getState())
        {
            case Outcome::idle:
                return "idle";
            case Outcome::running:
                return "running";
            case Outcome::finished:
                return "finished";
            case Outcome::skipped:
                return "skipped";
        }
        return "?";
    }
};

TEST (TourRunner, Transitions)
{
    struct Case
    {
        const char* absent;
        const char* actions; // n next, p previous, s skip, 0/1/7 notify, u skipUnavailable
        const char* expected;
    };
    // With "b" absent, "np" goes from A straight to C and back to A, shown as 1/3. "n0" leaves B,
    // which waits for a note, while "n1" and "n7" do not. Actions after an end change nothing.
    const Case cases[] = {
        { "", "", "A 1/4" },     { "abcd", "", "finished" }, { "a", "", "B 1/3" },
        { "", "nnn", "D 4/4" },  { "", "nnnn", "finished" }, { "", "nnnnp", "finished" },
        { "", "p", "A 1/4" },    { "b", "np", "A 1/3" },     { "", "nns", "skipped" },
        { "", "sn", "skipped" }, { "", "0", "A 1/4" },       { "", "n0", "C 3/4" },
        { "", "n1", "B 2/4" },   { "", "nn0", "C 3/4" },     { "", "nn1", "D 4/4" },
        { "", "n7", "B 2/4" },   { "", "u", "A 1/4" },
    };
    for (const auto& c : cases)
    {
        Fixture f;
        f.start (c.absent);
        for (const char* a = c.actions; *a != 0; ++a)
        {
            switch (*a)
            {
                case 'n':
                    f.runner.next();
                    break;
                case 'p':
                    f.runner.previous();
                    break;
                case 's':
                    f.runner.skip();
                    break;
                case 'u':
                    f.runner.skipUnavailable();
                    break;
                default:
                    // Turns the digit into the event number, so '7' stands for an event that no
                    // step waits for.
                    f.runner.notify (*a - '0');
                    break;
            }
        }
        EXPECT_EQ (f.where(), c.expected) << "absent " << c.absent << ", actions " << c.actions;
    }
}

TEST (TourRunner, FollowsTheLiveWindow)
{
    Fixture f;
    f.start();
    EXPECT_EQ (f.changes, 1);
    EXPECT_FALSE (f.runner.hasPrevious());
    f.runner.previous();
    EXPECT_EQ (f.changes, 1); // nothing before the first step

    f.runner.next();
    EXPECT_TRUE (f.runner.hasPrevious());
    // The shown step's target vanishes: it still counts while current, and is left at once.
    f.missing.insert ("b");
    // The current step stays in the count although its target is gone, hence 1/4. Once it is left,
    // only A, C and D count, and C is 2/3.
    EXPECT_EQ (f.where(), "B 1/4");
    f.runner.skipUnavailable();
    EXPECT_EQ (f.where(), "C 2/3");
    f.missing.insert ("d");
    // With D gone nothing follows C, so it becomes the last step without any move.
    EXPECT_TRUE (f.runner.isLast());
    f.missing.insert ("c");
    f.runner.skipUnavailable();
    EXPECT_EQ (f.where(), "finished");
    EXPECT_EQ (f.runner.getIndex(), -1);
    // The searches still answer after the end. Only A is left: looking forward from 0 finds it at
    // once, and going back from 3 passes the missing C and B.
    EXPECT_EQ (f.runner.nextStep (0), 0);
    EXPECT_EQ (f.runner.previousStep (3), 0);
    EXPECT_FALSE (f.runner.isStepAvailable (4));

    // Without a predicate only steps without a target are available; without a tour nothing.
    Runner bare;
    bare.start (nullptr, {});
    EXPECT_EQ (bare.getState(), Outcome::finished);
    EXPECT_EQ (bare.stepCount(), 0);
    EXPECT_EQ (bare.nextStep (0), -1);
    Tour mixed{
        "m", "", "", Host::mainScreen, { { "x", "X", "", Wait::next }, { "", "Y", "", Wait::next } }
    };
    // Without a predicate X counts as unavailable because it names a target, so the tour opens on
    // Y, its only step.
    bare.start (&mixed, {});
    ASSERT_NE (bare.currentStep(), nullptr);
    EXPECT_STREQ (bare.currentStep()->title, "Y");
    EXPECT_TRUE (bare.isLast());
}
} // namespace
