// How the host comes to its end: stops, drains, a second stop and the grace, in every order.
#include "host/stop_policy.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <vector>

namespace vex::host {
namespace {

using namespace std::chrono_literals;
using Mode = StopPolicy::Mode;

TEST(StopPolicy, SignalsMeanStopDrainOrAFreshLog) {
    EXPECT_EQ(meaningOf(SIGTERM), SignalMeaning::Stop);
    EXPECT_EQ(meaningOf(SIGINT), SignalMeaning::Stop);
    EXPECT_EQ(meaningOf(SIGUSR1), SignalMeaning::Drain);
    EXPECT_EQ(meaningOf(SIGHUP), SignalMeaning::ReopenLog);
    // A signal with no part in ending the host or renewing its log must map to None.
    EXPECT_EQ(meaningOf(SIGCHLD), SignalMeaning::None);
}

TEST(StopPolicy, EachStepDoesWhatIsLeftToDoAndNoMore) {
    // Fields not named here keep their defaults, so each constant asks for just the steps it
    // names, and {} in the table means nothing is left to do.
    const StopAction close{.closeListeners = true};
    const StopAction closeAndGoodbye{.closeListeners = true, .sayGoodbye = true};
    const StopAction goodbye{.sayGoodbye = true};
    const StopAction endNow{.endNow = true};
    struct Step {
        char what;  // s: stop, d: drain
        StopAction action;
        Mode mode;
    };
    // What a stop asks for depends on what came before. From Serving it closes the listeners and
    // says goodbye; after a drain the listeners are closed already, so goodbye alone remains. A
    // drain after a stop changes nothing, so the mode doesn't fall back to Draining.
    const std::vector<std::vector<Step>> cases = {
        {{'s', closeAndGoodbye, Mode::Stopping},
         {'s', endNow, Mode::Ended},
         {'s', {}, Mode::Ended}},
        {{'d', close, Mode::Draining},
         {'d', {}, Mode::Draining},
         {'s', goodbye, Mode::Stopping},
         {'d', {}, Mode::Stopping},
         {'s', endNow, Mode::Ended}},
        {{'s', closeAndGoodbye, Mode::Stopping}, {'d', {}, Mode::Stopping}},
        {{'s', closeAndGoodbye, Mode::Stopping},
         {'s', endNow, Mode::Ended},
         {'d', {}, Mode::Ended}},
    };
    // One moment serves for all stops, so Ended is reached by the second stop and not by the 10 s
    // running out.
    const auto now = SteadyClock::now();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        StopPolicy policy(10s);
        EXPECT_EQ(policy.mode(), Mode::Serving);
        for (const Step& step : cases[i]) {
            SCOPED_TRACE(std::to_string(i) + " " + step.what);
            // The action is checked before the mode because this call is what moves the policy on.
            // A drain takes no time, having no grace to count.
            EXPECT_EQ(step.what == 's' ? policy.stop(now) : policy.drain(), step.action);
            EXPECT_EQ(policy.mode(), step.mode);
        }
    }
}

TEST(StopPolicy, TheHostEndsWhenNobodyIsLeftOrTheGraceIsOver) {
    // Nothing sleeps here: over is given made-up moments counted from t, and as its second
    // argument whether nobody is left.
    const auto t = SteadyClock::now();
    StopPolicy serving(10s);
    EXPECT_FALSE(serving.over(t + 1h, true));  // nobody on is no reason to end

    StopPolicy draining(10s);
    draining.drain();
    EXPECT_FALSE(draining.over(t + 1h, false));  // no grace: the callers play on
    EXPECT_TRUE(draining.over(t, true));

    StopPolicy stopping(10s);
    stopping.stop(t);
    // With 10 s of grace from t, 9 s is too early unless everyone has left, and exactly 10 s is
    // enough: the limit itself counts as over.
    EXPECT_FALSE(stopping.over(t + 9s, false));
    EXPECT_TRUE(stopping.over(t + 9s, true));
    EXPECT_TRUE(stopping.over(t + 10s, false));

    // A drain first: the grace counts from the stop.
    StopPolicy drainedThenStopped(10s);
    drainedThenStopped.drain();
    drainedThenStopped.stop(t + 1h);
    EXPECT_FALSE(drainedThenStopped.over(t + 1h + 9s, false));
    EXPECT_TRUE(drainedThenStopped.over(t + 1h + 10s, false));

    // The second stop ends the host at the same moment t, with the whole grace still ahead and
    // callers still on.
    StopPolicy atOnce(10s);
    atOnce.stop(t);
    atOnce.stop(t);
    EXPECT_TRUE(atOnce.over(t, false));

    // A grace of zero is over at the moment of the stop, which follows from the limit being
    // included.
    StopPolicy noGrace(0s);
    noGrace.stop(t);
    EXPECT_TRUE(noGrace.over(t, false));
}

}  // namespace
}  // namespace vex::host
