// zarnchek's run: the report of the warps on the console and, when asked, the universe's map.
#include "check/check_program.h"

#include <cstring>
#include <optional>

#include "check/game_files.h"
#include "check/map_drawing.h"
#include "check/picture_file.h"
#include "common/file_names.h"
#include "common/game_lock.h"
#include "common/universe_replacement.h"

namespace vex {
namespace {

// Moves the cursor to the top left corner, then erases the screen.
constexpr char kClearScreen[] = "\x1b[H\x1b[2J";

void warn(std::ostream& err, const std::string& message) {
    err << "zarnchek: " << message << "\n";
}

// The clearing is flushed before the warning is written: when both streams show on one terminal, a
// later clearing would wipe the warning away.
void report(std::ostream& to, const LoadedSectors& loaded, std::ostream& err, bool clearScreen) {
    if (clearScreen) to << kClearScreen << std::flush;
    if (loaded.missing > 0) warn(err, shortFileWarning(kSectorFile, loaded.missing));
    to << warpReport(loaded.sectors) << std::flush;
}

// The four files, read while no session changes them; nullopt once err says why not.
std::optional<GameRecords> readUnderLock(std::ostream& err) {
    // Held until this function returns, so all the files are read under one lock, while the layout
    // and drawing that follow do not keep players waiting.
    GameReadLock lock(".", [&err] {
        warn(err, "waiting for the captain at work in the shared game to let the files go...");
        err << std::flush;
    });
    switch (lock.result()) {
        case LockResult::Taken:
            break;
        case LockResult::Held:
            warn(err, std::string("a caller or zarninit has the game to itself right now (") +
                          kLockFile + " is locked); try again when it has ended");
            return std::nullopt;
        case LockResult::Failed:
            warn(err, std::string("cannot lock ") + kLockFile + ": " + std::strerror(lock.error()));
            return std::nullopt;
    }
    return readGameRecords(".");
}

int reportAndMap(const CheckOptions& options, std::ostream& out, std::ostream& err,
                 bool clearScreen) {
    const std::optional<GameRecords> records = readUnderLock(err);
    if (!records) return 1;
    const bool toOut = options.map == "-";
    // With "--map -" the picture has standard output to itself: the list moves to err, and no
    // clearing sequence is sent, as it would spoil the SVG.
    report(toOut ? err : out, records->sectors, err, clearScreen && !toOut);
    const UniverseMap map = universeMap(*records);
    for (const std::string& warning : map.warnings) warn(err, warning);
    // The whole picture is made before any of it is written, so a MapError leaves no half-written
    // one; the list has been printed by then.
    const std::string svg = mapSvg(map);
    if (toOut) {
        out << svg << std::flush;
    } else {
        writePicture(options.map, svg);
    }
    // Both streams count, since either may have carried the list.
    return out && err ? 0 : 1;
}

}  // namespace

int runCheck(const CheckOptions& options, std::ostream& out, std::ostream& err, bool clearScreen) {
    try {
        if (!options.map.empty()) return reportAndMap(options, out, err, clearScreen);
        // The list alone needs just the sector file and takes no GameReadLock, so it never prints
        // the waiting message.
        const LoadedSectors loaded = loadSectors(settledFile("", kSectorFile), kSectorFile);
        report(out, loaded, err, clearScreen);
        return out ? 0 : 1;
    } catch (const GameFileError& e) {
        warn(err, e.what());
    } catch (const MapError& e) {
        warn(err, e.what());
    } catch (const PictureError& e) {
        warn(err, e.what());
    }
    // Reached only after one of the failures caught above has been reported.
    return 1;
}

}  // namespace vex
