// The ranking as a web page: the players of the game's SCORES.DAT as a table, each alias
// escaped, in the page's frame, so that players can see it without logging in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vex::host {

// text for an HTML page: the five characters that mean markup as entities, and any byte
// outside printable ASCII (a game's alias holds none) as the replacement character.
std::string htmlEscaped(std::string_view text);

// The frame (the page's scores.html) with the ranking in place of its mark: the table of the
// ranking file's players, or a line saying that nobody is ranked (nullopt: the game has written
// no ranking yet).
std::string scoresPage(std::string_view frame, const std::optional<std::string>& scoresFile);

}  // namespace vex::host
