// The names of the game's files in the game directory, exactly as the programs write them.
#pragma once

namespace vex {

inline constexpr char kPlayerFile[] = "ZARN.DAT";
inline constexpr char kSectorFile[] = "SECTORS.DAT";
inline constexpr char kPlanetFile[] = "PLANETS.DAT";
inline constexpr char kPortFile[] = "PORTS.DAT";
inline constexpr char kLogFile[] = "ZARN.LOG";
inline constexpr char kScoreFile[] = "SCORES.DAT";
inline constexpr char kWinnerFile[] = "WINNER.FLG";
inline constexpr char kDropFile[] = "DORINFO1.DEF";
// The game's lock file (which byte means what: common/game_lock.h); the programs never delete it.
inline constexpr char kLockFile[] = "ZARN.LCK";
// The game's journal: what the record files held before the command in progress (layout:
// common/journal_format.h). zarninit deletes it with the old universe.
inline constexpr char kJournalFile[] = "ZARN.JNL";
// There while a new universe that zarninit has written whole is being put in place of the old
// one; whoever next has the game finishes that (common/universe_replacement.h).
inline constexpr char kReplacementMarker[] = "ZARNINIT.RUN";

}  // namespace vex
