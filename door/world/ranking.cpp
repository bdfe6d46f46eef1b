// Winning and ranking: the dominant player, the win, the experience scores and SCORES.DAT.
#include "door/world/ranking.h"

#include <optional>

#include "common/file_names.h"
#include "common/score_file.h"
#include "common/text.h"

namespace vex {
namespace {

constexpr uint16_t kWinningPlanets = 10;
constexpr uint16_t kDominantCount = 6;
constexpr uint16_t kRankedPorts = 45;

void gain(std::array<uint16_t, kLastShip + 1>& scores, uint16_t owner, uint16_t points) {
    if (owner == kNobody || owner > kLastShip) return;
    scores[owner] = static_cast<uint16_t>(scores[owner] + points);
}

// SCORES.DAT, made anew beside the old one and put in its place whole, so that a BBS showing it
// never sees part of a ranking, and a ranking that cannot be written leaves the old one.
class ScoreFile {
  public:
    explicit ScoreFile(FileSystem& fs) : fs_(fs), handle_(fs.createReplacement(kScoreFile)) {}
    ~ScoreFile() {
        if (handle_) fs_.close(*handle_);
    }
    ScoreFile(const ScoreFile&) = delete;
    ScoreFile& operator=(const ScoreFile&) = delete;

    bool created() const { return handle_.has_value(); }
    // Writes the whole file and puts it in place.
    void commit(const std::string& bytes) {
        long done = bytes.empty()
                        ? 0
                        : fs_.write(*handle_, 0,
                                    std::span(reinterpret_cast<const uint8_t*>(bytes.data()),
                                              bytes.size()));
        if (done != static_cast<long>(bytes.size())) return;
        fs_.commitReplacement(*handle_);
        handle_.reset();
    }

  private:
    FileSystem& fs_;
    std::optional<FileSystem::Handle> handle_;
};

// Reads everything the scores are made of; nullopt when a port or sector cannot be read.
std::optional<Holdings> readHoldings(RecordStore& r) {
    Holdings h;
    std::optional<PlanetRecord> planet;
    for (uint16_t n = 1; n != 0 && (planet = r.readPlanet(n)); ++n)
        h.planetOwners.push_back(planet->owner);
    for (uint16_t n = 1; n <= kRankedPorts; ++n) {
        const std::optional<PortRecord> port = r.readPort(n);
        if (!port) return std::nullopt;
        h.portOwners.push_back(port->owner);
    }
    for (uint16_t n = 1; n <= kSectorCount; ++n) {
        const std::optional<SectorRecord> sector = r.readSector(n);
        if (!sector) return std::nullopt;
        h.sectors.push_back(*sector);
    }
    std::optional<PlayerRecord> player;
    for (uint16_t n = 1; n <= kLastShip && (player = r.readPlayer(n)); ++n)
        h.players.push_back(*player);
    return h;
}

}  // namespace

Dominance findDominant(std::span<const uint16_t> planetOwners) {
    std::array<uint16_t, kLastShip + 1> counts{};
    for (uint16_t owner : planetOwners)
        if (owner != kNobody && owner <= kLastShip) ++counts[owner];
    for (uint16_t p = 1; p <= kLastShip; ++p)
        if (counts[p] >= kDominantCount) return {p, counts[p]};
    return {};
}

std::array<uint16_t, kLastShip + 1> experienceScores(const Holdings& h) {
    std::array<uint16_t, kLastShip + 1> scores{};
    for (std::size_t i = 0; i < h.planetOwners.size(); ++i)
        gain(scores, h.planetOwners[i], i < kWinningPlanets ? 1000 : 50);
    for (uint16_t owner : h.portOwners) gain(scores, owner, 250);
    for (const SectorRecord& s : h.sectors) {
        gain(scores, s.owner, 50);
        if (s.fighters != 0) gain(scores, s.fightersOwner, 2);
        if (s.mines != 0) gain(scores, s.minesOwner, 5);
    }
    for (std::size_t i = 0; i < h.players.size() && i < kLastShip; ++i) {
        const PlayerRecord& p = h.players[i];
        if (p.sector == 0 || p.realName.isEmpty()) continue;
        gain(scores, static_cast<uint16_t>(i + 1),
             static_cast<uint16_t>(p.holds + p.fighters / 4 + p.mines));
    }
    return scores;
}

namespace {

// Counts the owners of planets 1-10 and keeps a dominant player, when there is one, in the world
// state; nothing when a planet cannot be read.
std::optional<Dominance> countDominance(Door& door) {
    RecordStore& r = door.records;
    std::array<uint16_t, kWinningPlanets> owners{};
    for (uint16_t n = 1; n <= kWinningPlanets; ++n) {
        const std::optional<PlanetRecord> planet = r.readPlanet(n);
        if (!planet) return std::nullopt;
        owners[n - 1] = planet->owner;
    }
    const Dominance d = findDominant(owners);
    if (d.player != 0) {
        door.world.dominantPlayer = d.player;
        door.world.winCount = d.count;
    }
    return d;
}

}  // namespace

bool winCheck(Door& door) {
    const std::optional<Dominance> d = countDominance(door);
    if (!d) return false;
    if (d->player == 0) return true;
    const std::optional<PlayerRecord> dominant = door.records.readPlayer(d->player);
    if (!dominant) return false;
    const std::string alias = dominant->alias.text();
    door.print("\r\n");
    door.colour(20);
    if (d->count < kWinningPlanets) {
        door.print(alias + " now has 60% or more of the planets conquered!\r\n");
        return true;
    }
    door.print(alias + " has won the game! Game will be restarted again soon.\r\n");
    door.appendLog(alias, " won the game!");
    FileSystem& fs = door.platform.files();
    if (auto h = fs.create(kWinnerFile)) fs.close(*h);
    return true;
}

uint16_t dominantPlayerNow(Door& door) {
    if (!door.shared) return door.world.dominantPlayer;
    countDominance(door);
    return door.world.dominantPlayer;
}

// The whole list goes to the file whatever becomes of the caller's line; the caller sees it for
// as long as the line holds.
void rankPlayers(Door& door) {
    ScoreFile file(door.platform.files());
    if (!file.created()) return;
    door.colour(18);
    door.print("\r\nRanking players...\r\n");
    door.colour(12);
    RecordStore& r = door.records;
    std::optional<Holdings> holdings = readHoldings(r);
    if (!holdings) {
        file.commit("");
        return;
    }
    const auto scores = experienceScores(*holdings);
    std::string text = scoreFileHeading();
    bool shown = door.print(text);
    for (uint16_t p = 1; p <= kLastShip; ++p) {
        if (scores[p] == 0) continue;
        const std::optional<PlayerRecord> player = r.readPlayer(p);
        if (!player) continue;
        const std::string line = scoreFileLine(scores[p], player->alias);
        text += line;
        shown = shown && door.print(line);
    }
    if (shown) door.term().newLine();
    file.commit(text + "\r\n");
}

}  // namespace vex
