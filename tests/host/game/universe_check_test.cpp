// Whether a game directory holds a universe: one that zarninit was stopped while putting in
// place counts, new files without the marker do not.
#include "host/game/universe_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/file_names.h"
#include "common/universe_replacement.h"
#include "tests/support/door_fixture.h"

namespace vex::host {
namespace {

TEST(UniverseCheck, AUniverseBeingPutInPlaceIsOne) {
    constexpr const char* kRecordFiles[] = {kPlayerFile, kSectorFile, kPlanetFile, kPortFile};
    const struct {
        const char* what;
        bool marker;
        std::optional<std::string> problem;
    } cases[] = {
        {"under way", true, std::nullopt},
        {"new files left over", false, "ZARN.DAT is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::TempDir made;
        test::Universe::basic().save(made);
        for (const char* name : kRecordFiles) dir.write(newFileName(name), made.read(name));
        // The sector file already in place.
        std::filesystem::rename(dir.file(newFileName(kSectorFile)), dir.file(kSectorFile));
        if (c.marker) dir.write(kReplacementMarker, "");
        EXPECT_EQ(universeProblem(dir.path()), c.problem);
    }
}

}  // namespace
}  // namespace vex::host
