// Ports on the loopback address, for programs that must be told one to listen on.
#pragma once

namespace vex::test {

// A port on 127.0.0.1 that nothing listens on just now.
int freeLoopbackPort();

}  // namespace vex::test
