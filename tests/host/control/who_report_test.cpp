// What `zarnhost who` shows, byte for byte.
#include "host/control/who_report.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>

namespace vex::host {
namespace {

using namespace std::chrono_literals;

// Hours appear only from 3600 s on: 3599 s is still "59:59". With hours the minutes take two
// digits, so 3723 s, which is 3600 + 2 * 60 + 3, gives "1:02:03".
TEST(WhoReport, IdleTimesInMinutesAndHours) {
    const struct {
        std::chrono::seconds idle;
        const char* text;
    } cases[] = {{0s, "0:00"}, {7s, "0:07"}, {750s, "12:30"}, {3599s, "59:59"}, {3723s, "1:02:03"}};
    for (const auto& c : cases) EXPECT_EQ(idleText(c.idle), c.text);
}

// The times in the report are local, so the zone is set to UTC first; otherwise the expected text
// would hold only on machines in that zone.
TEST(WhoReport, OneLinePerCallerWhateverTheStage) {
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    // 2026-03-05 20:14:07 UTC.
    const auto at = std::chrono::system_clock::from_time_t(1772741647);
    // The two numbers after the stage are the place in line and the node. Bob has place 2 and no
    // node; Cy still has node 3 while leaving.
    const std::vector<CallerStatus> callers = {
        {"203.0.113.9:50412", "telnet", "Ann Smith", CallerStatus::Stage::Playing, 0, 1, at, 3s},
        {"198.51.100.7:4242", "ssh", "", CallerStatus::Stage::Login, 0, 0, at + 60s, 10s},
        {"192.0.2.1:80", "web", "Bob Jones", CallerStatus::Stage::Waiting, 2, 0, at + 70s, 3725s},
        {"192.0.2.2:81", "telnet", "Cy Young", CallerStatus::Stage::Leaving, 0, 3, at, 0s},
    };
    // Only the playing caller's node is shown: Cy gets "-" despite his 3. An empty name reads
    // "(not logged in)".
    EXPECT_EQ(whoReport("/var/lib/vexmoor/game", "serving", callers),
              "zarnhost on /var/lib/vexmoor/game, serving: 4 callers\n"
              "Node  Transport  Since                Idle     Caller\n"
              "1     telnet     2026-03-05 20:14:07  0:03     Ann Smith (203.0.113.9:50412)\n"
              "-     ssh        2026-03-05 20:15:07  0:10     (not logged in), at the login "
              "(198.51.100.7:4242)\n"
              "-     web        2026-03-05 20:15:17  1:02:05  Bob Jones, waiting in line, place 2 "
              "(192.0.2.1:80)\n"
              "-     telnet     2026-03-05 20:14:07  0:00     Cy Young, leaving (192.0.2.2:81)\n");
    // One caller is counted in the singular.
    EXPECT_EQ(whoReport("/g", "draining", {callers[0]}),
              "zarnhost on /g, draining: 1 caller\n"
              "Node  Transport  Since                Idle     Caller\n"
              "1     telnet     2026-03-05 20:14:07  0:03     Ann Smith (203.0.113.9:50412)\n");
    // With nobody connected the column headings are left out too.
    EXPECT_EQ(whoReport("/g", "stopping", {}), "zarnhost on /g, stopping: 0 callers\n");
}

}  // namespace
}  // namespace vex::host
