#include "host/web/web_bridge.h"

#include <gtest/gtest.h>

namespace vex::host {
namespace {

TEST(WebBridge, ConnectionsAreCountedPerAddressAndInAll) {
    WebBridge bridge;
    for (std::size_t i = 0; i < WebBridge::kPerAddress; ++i)
        EXPECT_TRUE(bridge.count("203.0.113.1", true)) << i;
    EXPECT_FALSE(bridge.count("203.0.113.1", true));
    // A proxy's address is not limited on its own, only in all.
    std::size_t open = WebBridge::kPerAddress;
    while (open < WebBridge::kConnections) {
        ASSERT_TRUE(bridge.count("127.0.0.1", false)) << open;
        ++open;
    }
    EXPECT_FALSE(bridge.count("127.0.0.1", false));
    EXPECT_FALSE(bridge.count("203.0.113.2", true));
    // A refused one was not counted: one closing makes room for one.
    bridge.uncount("203.0.113.1");
    EXPECT_TRUE(bridge.count("203.0.113.2", true));
    EXPECT_FALSE(bridge.count("203.0.113.3", true));
    bridge.uncount("192.0.2.99");  // never counted
    EXPECT_FALSE(bridge.count("203.0.113.3", true));
}

TEST(WebBridge, AChannelCarriesKeysAndScreenUntilItCloses) {
    auto bridge = std::make_shared<WebBridge>();
    WebChannel channel(bridge);
    // Keys beyond the limit are dropped, not queued.
    channel.received(std::string(WebChannel::kKeysLimit - 2, 'k'));
    channel.received("abcd");
    std::string keys;
    channel.takeKeys(keys);
    EXPECT_EQ(keys, std::string(WebChannel::kKeysLimit - 2, 'k') + "ab");
    channel.takeKeys(keys);
    EXPECT_EQ(keys.size(), WebChannel::kKeysLimit);

    // The screen goes out in pieces of the web thread's choosing, then the channel finishes.
    channel.send("Hello, ");
    channel.send("caller");
    EXPECT_EQ(channel.unsent(), 13u);
    EXPECT_TRUE(channel.waiting());
    EXPECT_EQ(channel.takeScreen(5), "Hello");
    EXPECT_EQ(channel.takeScreen(100), ", caller");
    EXPECT_FALSE(channel.waiting());
    channel.finish();
    channel.send("too late");
    channel.received("too late");
    EXPECT_EQ(channel.unsent(), 0u);
    EXPECT_TRUE(channel.finishing() && channel.waiting());
    EXPECT_FALSE(channel.gone());
    channel.closed("the caller hung up");
    channel.closed("something else");
    EXPECT_TRUE(channel.gone());
    EXPECT_EQ(channel.goneReason(), "the caller hung up");
    keys.clear();
    channel.takeKeys(keys);
    EXPECT_EQ(keys, "");

    // Dropped: what waited is not sent.
    WebChannel dropped(bridge);
    dropped.send("never read");
    dropped.drop();
    EXPECT_TRUE(dropped.dropped() && dropped.waiting());
    EXPECT_EQ(dropped.takeScreen(100), "");
}

}  // namespace
}  // namespace vex::host
