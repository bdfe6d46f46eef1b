#include "host/telnet/telnet_codec.h"

#include <gtest/gtest.h>

namespace vex::host {
namespace {

const std::string IAC = "\xff";
const char WILL = '\xfb', WONT = '\xfc', DO = '\xfd', DONT = '\xfe', SB = '\xfa', SE = '\xf0';

TEST(TelnetCodec, NegotiatesServerEchoAndNoGoAhead) {
    TelnetCodec link;
    link.negotiate();
    EXPECT_EQ(link.outgoing(), IAC + WILL + '\x01' + IAC + WILL + '\x03' + IAC + DO + '\x03');
    link.outgoing().clear();
    // The client agrees, and offers options the host does not take.
    link.receive(IAC + DO + '\x01' + IAC + DO + '\x03' + IAC + WILL + '\x03' + IAC + WILL + '\x1f' +
                 IAC + DO + '\x18');
    EXPECT_EQ(link.outgoing(), IAC + DONT + '\x1f' + IAC + WONT + '\x18');
    EXPECT_EQ(link.data(), "");
}

TEST(TelnetCodec, DecodesAndEncodesByteFF) {
    TelnetCodec link;
    link.receive("a" + IAC + IAC + "b" + IAC + '\xf4' + "c");  // IAC IP is dropped
    EXPECT_EQ(link.data(),
              "a\xff"
              "bc");
    link.send("x\xffy\r\n");
    EXPECT_EQ(link.outgoing(), "x\xff\xffy\r\n");
}

TEST(TelnetCodec, EndlessSubnegotiationStaysBoundedAndDataFollows) {
    TelnetCodec link;
    link.receive(IAC + SB + '\x18');
    for (int i = 0; i < 200; ++i) link.receive(std::string(4096, 'z'));
    link.receive(IAC + SE + "ok");
    EXPECT_FALSE(link.failed());
    // The oversized subnegotiation is given up; whatever the library hands on as data is at
    // most what was sent, and the data after it arrives.
    EXPECT_LT(link.data().size(), 200u * 4096u);
    EXPECT_EQ(link.data().substr(link.data().size() - 2), "ok");
}

TEST(TelnetCodec, ACompressedStreamIsRefused) {
    // IAC SB COMPRESS2 IAC SE, then what would inflate to keys: nothing of it is decoded.
    const std::string deflated = "\x78\x9c\x4b\x4c\x04\x01\x00\x07\xfb\x02\x47";  // "aaaaaa"
    TelnetCodec link;
    link.receive("ok" + IAC + SB + '\x56' + IAC + SE + deflated);
    EXPECT_TRUE(link.failed());
    EXPECT_EQ(link.failure(), "the client turned on compression, which the host does not offer");
    EXPECT_EQ(link.data(), "ok");
    link.receive("more");
    EXPECT_EQ(link.data(), "ok");
}

}  // namespace
}  // namespace vex::host
