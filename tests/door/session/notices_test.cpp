// The session's side of the notice board: what is sent and to whom, what a captain is shown of
// what comes, and the pace of a sender.
#include "door/session/notices.h"

#include <gtest/gtest.h>

#include "tests/support/fake_platform.h"

namespace vex {
namespace {

constexpr uint16_t kSelf = 7;

struct Board {
    test::TempDir dir;
    PosixFileSystem fs{dir.path()};
    Notices notices{fs};
    NoticeBoard other{fs};  // another node's
    test::ScriptedLocks locks;

    Board() {
        notices.start();
        other.open();
        locks.shipsElsewhere = {8};
    }
    std::vector<std::string> posted() {
        std::vector<std::string> out;
        for (const Notice& n : other.since(0, other.newest().value_or(0))) out.push_back(n.text);
        return out;
    }
};

TEST(Notices, OnlyCaptainsPlayingOnAnotherNodeAreSentTheirNotices) {
    Board b;
    b.notices.tell(Addressee::Player, 8, NoticeKind::Harm, kSelf, "to 8, playing");
    b.notices.tell(Addressee::Player, 9, NoticeKind::Harm, kSelf, "to 9, away");
    b.notices.tell(Addressee::Player, kSelf, NoticeKind::Harm, kSelf, "to myself");
    b.notices.tell(Addressee::Sector, 20, NoticeKind::Sighting, kSelf, "to sector 20");
    b.notices.tell(Addressee::Everyone, 0, NoticeKind::Victory, kSelf, "to all");
    EXPECT_TRUE(b.posted().empty());  // nothing before the work is done
    b.notices.publish(b.locks, kSelf);
    EXPECT_EQ(b.posted(), (std::vector<std::string>{"to 8, playing", "to sector 20", "to all"}));
    // ... and none of them is news to the session that sent them.
    EXPECT_TRUE(b.notices.arrived(kSelf, 20).empty());
}

TEST(Notices, ACaptainIsShownWhatIsForHimHisSectorOrEveryoneFromOthers) {
    Board b;
    const struct {
        Addressee to;
        uint16_t number, from;
        const char* text;
    } posts[] = {
        {Addressee::Player, kSelf, 8, "for me"},
        {Addressee::Player, 9, 8, "for 9"},
        {Addressee::Sector, 20, 8, "in my sector"},
        {Addressee::Sector, 21, 8, "next door"},
        {Addressee::Everyone, 0, 8, "for everyone"},
        {Addressee::Sector, 20, kSelf, "my own move"},
        {Addressee::Everyone, 0, kSelf, "my own word"},
    };
    for (const auto& p : posts) {
        Notice n{0, NoticeKind::Talk, p.to, p.number, p.from, p.text};
        ASSERT_TRUE(b.other.post(n));
    }
    std::vector<std::string> shown;
    for (const Notice& n : b.notices.arrived(kSelf, 20)) shown.push_back(n.text);
    EXPECT_EQ(shown, (std::vector<std::string>{"for me", "in my sector", "for everyone"}));
    EXPECT_TRUE(b.notices.arrived(kSelf, 20).empty());
    // Before a ship is known (the new player's dialog) only what is for everyone is shown.
    Notice n{0, NoticeKind::Victory, Addressee::Everyone, 0, 8, "won"};
    b.other.post(n);
    Notice m{0, NoticeKind::Harm, Addressee::Sector, 0, 8, "sector 0"};
    b.other.post(m);
    ASSERT_EQ(b.notices.arrived(0, 0).size(), 1u);
}

TEST(Notices, ABoardMadeAnewIsReadFromItsBeginning) {
    Board b;
    for (int i = 0; i < 5; ++i) {
        Notice n{0, NoticeKind::Talk, Addressee::Everyone, 0, 8, "old"};
        b.other.post(n);
    }
    EXPECT_EQ(b.notices.arrived(kSelf, 20).size(), 5u);
    b.dir.write(kNoticeFile, "");  // the sysop empties it
    NoticeBoard made(b.fs);
    ASSERT_TRUE(made.open());
    Notice n{0, NoticeKind::Talk, Addressee::Everyone, 0, 8, "new"};
    made.post(n);
    const std::vector<Notice> got = b.notices.arrived(kSelf, 20);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, "new");
}

TEST(Notices, ASenderIsHeldToHisPace) {
    Pace pace(4, 60);
    struct Step {
        uint32_t at;
        bool allowed;
    };
    // Four lines at once, then none until the first is a minute old.
    const Step steps[] = {{0, true},   {1, true},  {1, true},   {2, true}, {3, false},
                          {59, false}, {60, true}, {60, false}, {61, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        EXPECT_EQ(pace.allows(s.at), s.allowed);
        if (s.allowed) pace.note(s.at);
    }
}

}  // namespace
}  // namespace vex
