// Callers who take their time, as real ones do: at every question of a command they think 1 to 5
// seconds, at the command prompt half a second to 2, and then answer.
#pragma once

#include <chrono>
#include <vector>

#include "bench/shared_nodes.h"

namespace vex::bench {

struct ThinkingFigures {
    bool played = false;  // every node came in, played and left
    // Key to screen of each answer, in milliseconds: from its last key to the whole of the next
    // question or prompt; sorted.
    std::vector<double> atPrompt;
    std::vector<double> atQuestion;
    ProbeReport worst;  // the longest wait and hold of all nodes
    long long releases = 0;
    int unplaced = 0;   // waits the players did not know, answered with Enter
    int destroyed = 0;  // ships destroyed on the way, whose sessions ended
};

// Plays the game on `nodes` nodes at once for `length`, with the journal or without it.
ThinkingFigures playThinking(int nodes, std::chrono::seconds length, unsigned seed,
                             bool journal = true);

}  // namespace vex::bench
