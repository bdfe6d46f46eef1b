// zarninit: makes a new universe in the current directory.
#include <iostream>

#include "common/game_lock.h"

int main() {
    if (!vex::claimGameDirectory(std::cerr)) return 1;
    return 1;
}
