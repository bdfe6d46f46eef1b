// Putting a new universe in place of the old one, step by step over a directory of names: a
// failure or a cut at any step leaves the old universe whole, or the new one, whole once the next
// one to have the game finishes.
#include "common/universe_replacement.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "common/file_names.h"

namespace vex {
namespace {

using Files = std::map<std::string, std::string>;

// A directory of names with what each file holds, and the names as the last sync left them. The
// n-th change or sync fails (or the power goes there: nothing more is done).
class Directory : public ReplacementChanges {
  public:
    explicit Directory(Files files) : now(files), synced(std::move(files)) {}

    Files now;
    Files synced;
    int failAt = 0;  // 0: none
    bool cutThere = false;
    int steps = 0;

    bool exists(const std::string& name) override { return now.contains(name); }
    bool rename(const std::string& from, const std::string& to) override {
        if (!step()) return false;
        auto it = now.find(from);
        if (it == now.end()) return false;
        now[to] = it->second;
        now.erase(from);
        return true;
    }
    bool remove(const std::string& name) override {
        if (!step()) return false;
        now.erase(name);
        return true;
    }
    bool syncDirectory() override {
        if (!step()) return false;
        synced = now;
        return true;
    }
    bool makeMarker() override {
        if (!step()) return false;
        now[kReplacementMarker] = kReplacementMarkerText;
        return true;
    }

    // Runs the work with the power going at step n: false when it was cut.
    template <typename Work>
    bool cutAt(int n, Work work) {
        failAt = n;
        cutThere = true;
        try {
            work(*this);
        } catch (const Cut&) {
            failAt = 0;
            return false;
        }
        failAt = 0;
        return true;
    }

  private:
    struct Cut {};
    bool step() {
        if (++steps != failAt) return true;
        if (cutThere) throw Cut{};
        return false;
    }
};

const Files kOld = {{kPlayerFile, "old players"}, {kSectorFile, "old sectors"},
                    {kPlanetFile, "old planets"}, {kPortFile, "old ports"},
                    {kLogFile, "old log"},        {kJournalFile, "old journal"},
                    {kScoreFile, "scores"}};

Files withNewFiles(Files files) {
    for (const char* name : {kPlayerFile, kSectorFile, kPlanetFile, kPortFile})
        files[newFileName(name)] = std::string("new ") + name;
    return files;
}

// The game as zarninit leaves it when all went well.
const Files kNew = {{kPlayerFile, "new ZARN.DAT"},
                    {kSectorFile, "new SECTORS.DAT"},
                    {kPlanetFile, "new PLANETS.DAT"},
                    {kPortFile, "new PORTS.DAT"},
                    {kScoreFile, "scores"}};

TEST(UniverseReplacement, PutsTheNewFilesInPlaceAndLeavesNothingBehind) {
    Directory dir(withNewFiles(kOld));
    ASSERT_TRUE(replaceRecordFiles(dir));
    EXPECT_EQ(dir.now, kNew);
    EXPECT_EQ(dir.synced, kNew);
    // Finishing again finds nothing to do and changes nothing.
    const int steps = dir.steps;
    EXPECT_TRUE(finishReplacement(dir));
    EXPECT_EQ(dir.steps, steps);
}

// The record files and the files beside them that a replacement changes.
Files game(const Files& files) {
    Files g;
    for (const char* name : {kPlayerFile, kSectorFile, kPlanetFile, kPortFile, kLogFile,
                             kJournalFile, kScoreFile, kReplacementMarker})
        if (auto it = files.find(name); it != files.end()) g.insert(*it);
    return g;
}

enum class Stop { Fails, PowerGoesAllLost, PowerGoesAllKept };

TEST(UniverseReplacement, StoppedAtAnyStepIsTheOldGameOrFinishedNextTime) {
    const int total = [] {
        Directory dir(withNewFiles(kOld));
        replaceRecordFiles(dir);
        return dir.steps;
    }();
    for (Stop stop : {Stop::Fails, Stop::PowerGoesAllLost, Stop::PowerGoesAllKept}) {
        for (int n = 1; n <= total; ++n) {
            SCOPED_TRACE("stopped at step " + std::to_string(n) + " of " + std::to_string(total) +
                         (stop == Stop::Fails ? ", failed" : ", power gone"));
            Directory dir(withNewFiles(kOld));
            if (stop == Stop::Fails) {
                dir.failAt = n;
                EXPECT_FALSE(replaceRecordFiles(dir));
                dir.failAt = 0;
            } else {
                EXPECT_FALSE(dir.cutAt(n, [](Directory& d) { replaceRecordFiles(d); }));
                if (stop == Stop::PowerGoesAllLost) dir.now = dir.synced;
            }
            const bool underWay = dir.exists(kReplacementMarker);
            if (!underWay) {
                // Nothing of the game changed (the new files are left for zarninit to throw
                // away), or only the last sync was missing.
                EXPECT_TRUE(game(dir.now) == game(kOld) || (n == total && dir.now == kNew));
                continue;
            }
            // The next session, or the next zarninit, finishes it.
            EXPECT_TRUE(finishReplacement(dir));
            EXPECT_EQ(dir.now, kNew);
            EXPECT_EQ(dir.synced, kNew);
        }
    }
}

TEST(UniverseReplacement, AFinishStoppedAtAnyStepIsFinishedByTheNext) {
    // Under way: the marker on the disk beside the new files, some of them renamed already.
    Files underWay = withNewFiles(kOld);
    underWay[kReplacementMarker] = kReplacementMarkerText;
    Files partly = underWay;
    partly[kPlayerFile] = partly[newFileName(kPlayerFile)];
    partly.erase(newFileName(kPlayerFile));
    partly.erase(kJournalFile);
    for (const Files& start : {underWay, partly}) {
        const int total = [&] {
            Directory dir(start);
            finishReplacement(dir);
            return dir.steps;
        }();
        for (Stop stop : {Stop::Fails, Stop::PowerGoesAllLost, Stop::PowerGoesAllKept}) {
            for (int n = 1; n <= total; ++n) {
                SCOPED_TRACE("stopped at step " + std::to_string(n));
                Directory dir(start);
                if (stop == Stop::Fails) {
                    dir.failAt = n;
                    EXPECT_FALSE(finishReplacement(dir));
                    dir.failAt = 0;
                } else {
                    EXPECT_FALSE(dir.cutAt(n, [](Directory& d) { finishReplacement(d); }));
                    if (stop == Stop::PowerGoesAllLost) dir.now = dir.synced;
                }
                // The marker goes last: while anything is left to do, it is there to say so.
                EXPECT_TRUE(dir.now == kNew || dir.exists(kReplacementMarker));
                EXPECT_TRUE(finishReplacement(dir));
                EXPECT_EQ(dir.now, kNew);
            }
        }
    }
}

TEST(UniverseReplacement, NewFilesWithoutTheMarkerAreNeverPutInPlace) {
    // What a zarninit stopped while it wrote them left behind, whole or not.
    Files leftOver = kOld;
    leftOver[newFileName(kSectorFile)] = "half a sec";
    for (const Files& start : {leftOver, withNewFiles(kOld)}) {
        Directory dir(start);
        EXPECT_TRUE(finishReplacement(dir));
        EXPECT_EQ(dir.now, start);
        EXPECT_EQ(dir.steps, 0);
    }
}

}  // namespace
}  // namespace vex
