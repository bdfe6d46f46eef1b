// How a new universe takes the place of the game's four record files all at once: after a kill or
// a power cut the game is the old universe whole or the new one whole, never part of each.
//
// zarninit writes the new record files beside the old ones under their new names (newFileName)
// and puts each on the disk. Then replaceRecordFiles syncs the directory (the new names last),
// makes the marker kReplacementMarker and syncs the directory again: from here on the new universe
// is the game's. The rest is finishReplacement, which zarninit goes on with and which whoever
// next has the game to itself does again when it finds the marker (a session before it opens the
// record files, zarninit before it writes anything): the old universe's journal removed, each new
// file still under its new name renamed over the old one, the log removed, the directory synced,
// and the marker removed last. Each step can be done again, so a finish cut short anywhere is
// finished by the next one. A new file without the marker is what a run stopped before it was
// whole left behind: it is never put in place, the game leaves it alone, and the next zarninit
// writes it anew.
#pragma once

#include <string>
#include <string_view>

namespace vex {

// The name a new record file has until it takes its place ("SECTORS.DAT.NEW").
std::string newFileName(std::string_view name);

// What the marker says to a sysop who looks into it.
inline constexpr char kReplacementMarkerText[] =
    "zarninit is putting a new universe in place of the game here (ZARN.DAT.NEW and the other\n"
    "files named .NEW). Leave this file and those: the next session of the game, or the next\n"
    "zarninit, finishes the job before it reads anything.\n";

// The changes of names in the game directory that finishing a replacement is made of, each false
// when the system refuses it.
class NameChanges {
  public:
    virtual ~NameChanges() = default;
    // Whether a regular file (or a link to one) of that name is there.
    virtual bool exists(const std::string& name) = 0;
    // Gives the file `from` the name `to` in one step, in place of the file of that name.
    virtual bool rename(const std::string& from, const std::string& to) = 0;
    // True once no file of that name is left, whether or not there was one.
    virtual bool remove(const std::string& name) = 0;
    // Waits until the names as they are now would outlast a power cut.
    virtual bool syncDirectory() = 0;
};

// The changes that beginning one takes as well.
class ReplacementChanges : public NameChanges {
  public:
    // Makes the marker, with kReplacementMarkerText in it (its name is what counts).
    virtual bool makeMarker() = 0;
};

// Puts the new record files, whole under their new names, in place of the old ones (see above).
// False at the first step that fails: before the marker is made that leaves the old game as it
// was, after it the next one to have the game finishes.
bool replaceRecordFiles(ReplacementChanges& changes);

// Finishes a replacement that the marker says is under way (see above); true, changing nothing,
// when there is none. False at the first step that fails, the marker left for the next try.
bool finishReplacement(NameChanges& changes);

// Whether the game directory dir ("" for the current one) holds the marker.
bool replacementUnderWay(const std::string& dir);
// The path of the file that will be the record file `name` of dir once a replacement under way
// is finished: its new file while the marker is there and it has not been renamed yet, otherwise
// the file itself.
std::string settledFile(const std::string& dir, std::string_view name);

}  // namespace vex
