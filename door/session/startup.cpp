// Start-up of the game program: drop file, data files, line, tick hook, banner and time check.
#include "door/session/startup.h"

#include <array>

#include "common/date_word.h"
#include "common/file_names.h"
#include "door/data/directory_changes.h"
#include "door/session/drop_file.h"
#include "door/session/drop_file_locator.h"

namespace vex {
namespace {

std::optional<DropFile> readDropFile(FileSystem& fs, const std::string& argument) {
    auto path = locateDropFile(fs, argument);
    if (!path) return std::nullopt;
    auto h = fs.open(*path, false);
    if (!h) return std::nullopt;
    std::array<uint8_t, 1023> buf{};
    long n = fs.read(*h, 0, buf);
    fs.close(*h);
    if (n < 0) return std::nullopt;
    return DropFile(
        std::string_view(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(n)),
        dropFormatOf(*path));
}

}  // namespace

std::string bannerText() {
    return "\r\n\r\n" + std::string(36, ' ') + "VEXMOOR" + "\r\n" + std::string(38, ' ') + "v1.2" +
           "\r\n\r\n";
}

bool openDataFiles(Door& door) {
    FileSystem& fs = door.platform.files();
    // A new universe that zarninit was stopped while putting in place is the game's: it takes
    // its place before any record file is opened (and the old one's journal goes with it).
    if (!finishReplacement(fs)) return false;
    const std::array<std::pair<const char*, RecordFile>, 4> files = {{
        {kPlayerFile, RecordFile::Player},
        {kSectorFile, RecordFile::Sector},
        {kPlanetFile, RecordFile::Planet},
        {kPortFile, RecordFile::Port},
    }};
    for (const auto& [name, which] : files) {
        auto h = openOrCreate(fs, name);
        if (!h) return false;
        door.records.attach(which, *h);
        door.journal.attach(which, *h);
    }
    auto log = fs.openToAppend(kLogFile);
    if (!log) return false;
    door.log.attach(*log);
    return door.recoverFiles();
}

void startDoor(Door& door, const DoorOptions& options) {
    DoorSession& s = door.session;
    // 1. The date of the run, kept for its whole length.
    ClockReading now = door.platform.clock().now();
    s.today = dateWord(now.month, now.day);
    door.log.setToday(s.today);
    // 2. The drop file.
    auto read = readDropFile(door.platform.files(), options.dropFile);
    if (!read) door.endSession(exitcode::kStartup);
    const DropFile& drop = *read;
    // The game directory's lock, before any data file is touched; a caller who finds it held
    // is told so after the banner.
    GameLocks& locks = door.platform.gameLocks();
    const LockResult locked = options.shared ? locks.joinShared() : locks.holdGame();
    if (locked == LockResult::Failed) door.endSession(exitcode::kStartup);
    const bool inGame = locked == LockResult::Taken;
    door.shared = options.shared;
    if (!options.journal) door.withoutJournal();
    // 3. The data files; in the shared game once the files are taken, at the end of start-up.
    if (inGame && !door.shared && !openDataFiles(door)) door.endSession(exitcode::kStartup);
    // 4. The line; a drop file without all its lines is malformed.
    auto port = drop.comPort();
    if (!drop.complete() || !port) door.endSession(exitcode::kStartup);
    s.comPort = *port;
    // 5. The driver answers when the line (or, in local mode, the console) is there.
    if (!door.platform.callerLine().initialise()) door.endSession(exitcode::kStartup);
    // 6. The tick hook; minutes count from here.
    if (!door.installTicks()) door.endSession(exitcode::kStartup);
    door.startTerminal();
    // 7. The graphics mode.
    auto ansi = drop.ansi();
    if (!ansi) door.endSession(exitcode::kStartup);
    s.ansi = *ansi;
    // 8. The banner.
    door.colour(14);
    door.print(bannerText());
    if (!inGame) {
        door.colour(12);
        door.print(kGameBusyText);
        door.endSession(exitcode::kGameBusy);
    }
    // 9. The time check.
    s.minutesLeft.store(drop.minutes());
    if (s.minutesLeft.load() < 3) {
        door.colour(30);
        door.print("You are out of time and cannot play now!");
        door.endSession(exitcode::kOutOfTime);
    }
    // 10. The caller.
    s.callerName = drop.callerName();
    // In the shared game the files are this session's from here to the first command prompt:
    // the world's steps of the day and the login work on them.
    if (door.shared) {
        door.takeFiles(exitcode::kLogin, door.waitNotice);
        if (!openDataFiles(door)) door.endSession(exitcode::kStartup);
        door.talk = options.talk;
        door.notices.start();
    }
}

DoorOptions doorOptions(std::span<const std::string_view> arguments) {
    DoorOptions options;
    bool dropFileNamed = false;
    for (std::string_view a : arguments) {
        if (a == "--shared") {
            options.shared = true;
        } else if (a == "--no-talk") {
            options.talk = false;
        } else if (a == "--help" || a == "-h") {
            options.help = true;
        } else if (!dropFileNamed) {
            options.dropFile = std::string(a);
            dropFileNamed = true;
        }
    }
    return options;
}

int runDoor(Platform& platform, const DoorOptions& options, const DoorHooks& hooks) {
    Door door(platform);
    try {
        startDoor(door, options);
        if (hooks.prepareWorld) hooks.prepareWorld(door);
        if (hooks.play) hooks.play(door);
        door.endSession(exitcode::kNormal);
    } catch (const SessionEnd& end) {
        return end.code;
    }
}

}  // namespace vex
