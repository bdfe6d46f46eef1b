#include "host/web/web_connections.h"

#include <gtest/gtest.h>

namespace vex::host {
namespace {

using Clock = WebConnections::Clock;
using std::chrono::seconds;

TEST(WebConnections, AddressesAreCappedAndTheLastPlacesAreKeptForNewOnes) {
    WebConnections counts;
    Clock::time_point now{};
    WebConnections::Id id = 0;
    auto admit = [&](const std::string& address, bool limited = true) {
        return counts.admit(++id, address, limited, now).admitted;
    };
    for (std::size_t i = 0; i < WebConnections::kPerAddress; ++i)
        EXPECT_TRUE(admit("203.0.113.1")) << i;
    EXPECT_FALSE(admit("203.0.113.1"));
    // Addresses that hold places already fill all but the kept ones...
    const std::size_t open = WebConnections::kConnections - WebConnections::kKeptForNewAddresses;
    for (int a = 2; counts.open() < open; ++a)
        for (int i = 0; i < 2 && counts.open() < open; ++i)
            ASSERT_TRUE(admit("203.0.113." + std::to_string(a)));
    EXPECT_FALSE(admit("203.0.113.2"));
    // ...which go to addresses that hold none, one each, up to the cap.
    for (std::size_t i = 0; i < WebConnections::kKeptForNewAddresses; ++i)
        EXPECT_TRUE(admit("198.51.100." + std::to_string(i))) << i;
    EXPECT_FALSE(admit("192.0.2.1"));
    EXPECT_FALSE(admit("127.0.0.1", false));  // a proxy too, at the cap
    // One that goes makes room for one; a place never counted frees none.
    counts.remove(1);
    counts.remove(9999);
    EXPECT_TRUE(admit("192.0.2.1"));
    EXPECT_FALSE(admit("192.0.2.2"));
}

TEST(WebConnections, AtTheCapTheKeepAliveConnectionIdleLongestMakesRoom) {
    WebConnections counts;
    Clock::time_point start{};
    // The cap filled, eight each from six addresses and one each from sixteen, every
    // connection answered once, the first ones longest ago; connection 3 is answering a
    // request now, 4 carries a WebSocket, 5 never sent one.
    WebConnections::Id id = 0;
    for (int a = 0; a < 22; ++a)
        for (std::size_t i = 0; i < (a < 6 ? WebConnections::kPerAddress : 1); ++i) {
            ++id;
            ASSERT_TRUE(counts.admit(id, "127.0.9." + std::to_string(a), true, start).admitted);
            if (id == 5) continue;
            counts.answering(id);
            if (id == 3) continue;
            if (id == 4) {
                counts.upgraded(id);
                continue;
            }
            counts.waiting(id, start + seconds(id));
        }
    ASSERT_EQ(counts.open(), WebConnections::kConnections);
    struct Case {
        const char* address;
        bool admitted;
        std::optional<WebConnections::Id> closes;
    };
    const Case cases[] = {
        {"192.0.2.1", true, 1},              // a new address: the connection idle longest goes
        {"192.0.2.1", true, 2},              // its second: the next one
        {"127.0.9.0", true, 6},              // not 3, 4 or 5
        {"127.0.9.1", false, std::nullopt},  // an address at its own cap
    };
    for (const Case& c : cases) {
        auto admission = counts.admit(++id, c.address, true, start + seconds(100));
        EXPECT_EQ(admission.admitted, c.admitted) << c.address;
        EXPECT_EQ(admission.closes, c.closes) << c.address;
        EXPECT_EQ(counts.open(), WebConnections::kConnections);
    }
    // A connection answered again waits since then; with none waiting, nobody makes room.
    counts.answering(7);
    counts.waiting(7, start + seconds(200));
    EXPECT_EQ(counts.admit(++id, "192.0.2.2", true, start).closes, 8u);
    for (WebConnections::Id each = 1; each <= id; ++each) counts.answering(each);
    auto admission = counts.admit(++id, "192.0.2.3", true, start);
    EXPECT_FALSE(admission.admitted);
    EXPECT_EQ(admission.closes, std::nullopt);
}

}  // namespace
}  // namespace vex::host
