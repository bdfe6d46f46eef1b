// The ranking as a web page: the game's SCORES.DAT read line by line into a table, each
// alias escaped, so that players can see it without logging in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vex::host {

// text for an HTML page: the five characters that mean markup as entities, and any byte
// outside printable ASCII (a game's alias holds none) as the replacement character.
std::string htmlEscaped(std::string_view text);

// The page for the ranking file's bytes; nullopt when the game has written none yet.
std::string scoresPage(const std::optional<std::string>& scoresFile);

}  // namespace vex::host
