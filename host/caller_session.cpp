// One caller's visit, on whatever link carries it: the login, the waiting line while every
// game node is taken, the game on its node, and the end, each logged with its outcome. It moves
// on only when something has happened to it.
#include "host/caller_session.h"

#include "host/accounts/caller_details.h"

namespace vex::host {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// Counted from the connection, not from the first question, so a slow transport handshake uses
// part of it up: 30 seconds spent there leave 90 for the questions.
constexpr auto kLoginLimit = minutes(2);
// A connection that has shown nothing of a client (not a byte on telnet, the key exchange not
// finished on ssh) holds its place at the login only this long.
constexpr auto kSilentLimit = seconds(10);
constexpr auto kStallLimit = seconds(60);
// Output a caller leaves unread beyond what the relay holds back: the caller is not reading.
constexpr std::size_t kUnsentLimit = 1024 * 1024;
// Runs first from hanging the door up to killing it, then between repeated kills until the relay
// reports the end.
constexpr auto kHangUpGrace = seconds(5);
// How long a caller told goodbye has to read the last words and close; a stopping host waits
// less.
constexpr auto kCloseGrace = seconds(10);
constexpr auto kGoingDownGrace = seconds(3);
// Added to the minutes allowed for a game: with 60 allowed, the session cuts in 65 minutes after
// the start, so the game has time to end by itself.
constexpr auto kPastTime = minutes(5);
// A place in line lasts this long unless the caller presses Enter, and the caller is told a
// minute before it goes.
constexpr auto kPlaceLasts = minutes(15);
constexpr auto kPlaceNotice = minutes(1);

std::string placeText(std::size_t place) {
    if (place == 1) return "You are next.";
    return "You are number " + std::to_string(place) + " in line.";
}

// Why a caller who has logged in cannot play yet: every node is taken (a sentence without its
// full stop).
std::string allTakenText(int nodes) {
    if (nodes == 1) return "Another caller is playing right now";
    return "All " + std::to_string(nodes) + " game nodes are in use right now";
}
// The game's exit code when it turns the caller away: the game is held by a session of the
// other mode, or the caller's ship is in play. The game has told the caller why.
constexpr int kGameBusyCode = 5;

}  // namespace

// The peer, address and transport are copied because the link is dropped or handed on before the
// last log line and status are written. They read link_, which is declared ahead of them and so
// already filled; the parameter has been moved from by then.
CallerSession::CallerSession(HostContext& host, std::unique_ptr<CallerLink> link, std::uint64_t id,
                             bool quiet, SteadyClock::time_point now)
    : host_(host),
      link_(std::move(link)),
      id_(id),
      quiet_(quiet),
      address_(link_->address()),
      peer_(link_->peer()),
      transport_(link_->transport()),
      connected_(now),
      lastKey_(now),
      since_(std::chrono::system_clock::now()),
      timer_(host.loop, [this] { host_.wake(id_); }) {
    link_->onChange([this] { host_.wake(id_); });
}

// finish() leaves link_ null and node_ 0, so after a normal end the slots are released again with
// nothing held. A session destroyed earlier gives back its place and node here.
CallerSession::~CallerSession() {
    if (link_) link_->onChange(nullptr);
    host_.slots.leave(id_);
    host_.slots.release(node_);
}

// Lines of a quiet session are dropped, not kept for later, so a caller who never logs in leaves
// no closing line either.
void CallerSession::log(const std::string& text) {
    if (!quiet_) host_.log.line(peer_, text);
}

void CallerSession::step(SteadyClock::time_point now) {
    // Must come before the stage's handler, which empties the keys.
    if (link_ && !link_->keys().empty()) lastKey_ = now;
    switch (stage_) {
        case Stage::Opening:
            if (link_->gone()) {
                callerGone(link_->goneReason(), now);
            } else if (!link_->heard() && now - connected_ >= kSilentLimit) {
                callerGone("the caller's transport said nothing", now);
            } else if (link_->ready()) {
                link_->open();
                login_.emplace(host_, *link_);
                login_->start(link_->account(), now);
                stage_ = Stage::Login;
                // Run in the same step, since nothing more may happen on the link to wake the
                // session when the keys or the account are already there.
                stepLogin(now);
            } else if (now - connected_ >= kLoginLimit) {
                callerGone("too long at the transport's handshake", now);
            }
            break;
        case Stage::Login:
            stepLogin(now);
            break;
        case Stage::Waiting:
            stepWaiting(now);
            break;
        case Stage::Playing:
            stepPlaying(now);
            break;
        case Stage::Ending:
            stepEnding(now);
            break;
        case Stage::Over:
            break;
    }
    // Set again after the stage has run: startGame() makes a relay without giving it a link, and a
    // session that has left Playing may have no link any more.
    if (relay_) relay_->sendTo(stage_ == Stage::Playing ? link_.get() : nullptr);
    if (auto limit = nextLimit()) {
        timer_.at(*limit);
    } else {
        timer_.cancel();
    }
}

// The earliest moment at which some handler would act without any other event. Each limit here
// needs its matching check in that handler: a limit that has passed and that nobody acts on would
// set the timer in the past again and again.
std::optional<SteadyClock::time_point> CallerSession::nextLimit() const {
    std::optional<SteadyClock::time_point> next;
    auto consider = [&next](SteadyClock::time_point t) {
        if (!next || t < *next) next = t;
    };
    switch (stage_) {
        case Stage::Opening:
        case Stage::Login:
            consider(connected_ + kLoginLimit);
            if (!link_->heard()) consider(connected_ + kSilentLimit);
            if (login_)
                if (auto due = login_->due()) consider(*due);
            break;
        case Stage::Playing:
        case Stage::Ending:
            consider(deadline_);
            break;
        case Stage::Waiting:
            // Two alarms in turn: a caller who joins at 12:00 is due at 12:14 for the notice and,
            // once that is given, at 12:15 for losing the place.
            consider(placeNoticed_ ? placeUntil_ : placeUntil_ - kPlaceNotice);
            break;
        case Stage::Over:
            break;
    }
    if (link_ && link_->unsent() > 0 && stage_ != Stage::Ending)
        consider(link_->lastSent() + kStallLimit);
    return next;
}

// Too much unread output counts at once, whatever its age; a smaller amount, even one byte, counts
// after 60 seconds without sending. Needs a link.
bool CallerSession::stalled(SteadyClock::time_point now) const {
    return link_->unsent() > kUnsentLimit ||
           (link_->unsent() > 0 && now - link_->lastSent() >= kStallLimit);
}

bool CallerSession::takeAnswer(const PasswordChecks::Answer& answer, SteadyClock::time_point now) {
    // Before login_ exists, a password check can only have been asked for by the link's transport.
    // After the login stage no answer is claimed.
    if (stage_ == Stage::Opening) return link_->takeAnswer(answer);
    return stage_ == Stage::Login && login_->takeAnswer(answer, now);
}

// The dialog takes its keys before the limits are looked at, so a last answer that arrives
// together with the time limit still logs the caller in.
void CallerSession::stepLogin(SteadyClock::time_point now) {
    login_->step(now);
    if (link_->gone()) {
        callerGone(link_->goneReason(), now);
    } else if (login_->refused()) {
        close(login_->outcome(), now);
    } else if (login_->done()) {
        loggedIn(now);
    } else if (stalled(now)) {
        callerGone("the caller stopped reading", now);
    } else if (!link_->heard() && now - connected_ >= kSilentLimit) {
        callerGone("the caller said nothing", now);
    } else if (now - connected_ >= kLoginLimit) {
        link_->send("\r\nThat took too long. Goodbye.\r\n");
        close("too long at the login questions", now);
    }
}

void CallerSession::loggedIn(SteadyClock::time_point now) {
    quiet_ = false;
    // The line is joined only when no node could be had. On true the session may already be closed
    // and link_ null, so nothing may follow but the return.
    if (enterGame(now)) return;
    const std::string allTaken = allTakenText(host_.slots.count());
    switch (host_.slots.join(id_, account())) {
        case GameSlots::Join::Full:
            link_->send("\r\n" + allTaken +
                        ", and the line of callers waiting is full.\r\n"
                        "Please try again in a few minutes.\r\n");
            close("the game and its waiting line were full", now);
            return;
        case GameSlots::Join::AccountWaits:
            link_->send("\r\n" + allTaken +
                        ", and your account waits in line on another connection.\r\n"
                        "The game starts there when it is your turn.\r\n");
            close("the account waits in line on another connection", now);
            return;
        case GameSlots::Join::Joined:
            break;
    }
    place_ = host_.slots.place(id_);
    placeUntil_ = now + kPlaceLasts;
    log("waiting in line, place " + std::to_string(place_));
    link_->send("\r\n" + allTaken + ". " + placeText(place_) +
                " The game starts when it is\r\nyour turn; press Q to leave the line.\r\n");
    stage_ = Stage::Waiting;
}

// Needs login_ to be set, which holds from the end of Opening on; status() also waits for done()
// before it asks.
const std::string& CallerSession::account() const {
    return login_->dialog().details().account;
}

bool CallerSession::enterGame(SteadyClock::time_point now) {
    // Asked before a node is claimed, so that none is taken for a ship in play. It is asked again
    // on each step in line, as the ship may have entered play since the caller joined.
    if (host_.options.shared && host_.slots.inPlay(account())) {
        link_->send(kShipInPlay);
        close("the caller's ship is in play on another node", now);
        return true;
    }
    int node = host_.slots.claim(id_, account());
    if (node == 0) return false;
    startGame(node, now);
    return true;
}

void CallerSession::stepWaiting(SteadyClock::time_point now) {
    std::string& keys = link_->keys();
    // Both keys are looked for anywhere in what has come, and the rest is thrown away. Leaving
    // wins over Enter: "x", Enter, "q" in one round leaves the line.
    bool leaving = keys.find_first_of("qQ") != std::string::npos;
    bool enter = keys.find('\r') != std::string::npos;
    keys.clear();
    if (link_->gone()) {
        callerGone(link_->goneReason(), now);
    } else if (leaving) {
        link_->send("\r\nGoodbye.\r\n");
        close("left the waiting line", now);
    } else if (enterGame(now)) {
        // playing now, or sent away
    } else if (stalled(now)) {
        callerGone("the caller stopped reading", now);
    } else if (now >= placeUntil_) {
        link_->send(
            "\r\nYour place in line has gone, since Enter did not come. Please try again "
            "later.\r\n");
        close("the place in line ran out", now);
    } else {
        keepPlace(enter, now);
        // Said only when the number changes: going from 3 to 2 sends "You are number 2 in line."
        if (std::size_t place = host_.slots.place(id_); place != place_) {
            place_ = place;
            link_->send(placeText(place_) + "\r\n");
        }
    }
}

// Enter restarts the full 15 minutes from now, so pressing it at 12:05 moves the notice to 12:19
// and the end to 12:20. It is answered only after a notice. An Enter that comes once the place has
// run out is too late, since stepWaiting() checks that first.
void CallerSession::keepPlace(bool enter, SteadyClock::time_point now) {
    if (enter) {
        placeUntil_ = now + kPlaceLasts;
        if (placeNoticed_) link_->send("You keep your place in line.\r\n");
        placeNoticed_ = false;
    } else if (!placeNoticed_ && now >= placeUntil_ - kPlaceNotice) {
        placeNoticed_ = true;
        link_->send("\r\nYour place in line goes in a minute; press Enter to keep it.\r\n");
    }
}

void CallerSession::startGame(int node, SteadyClock::time_point now) {
    // Set before the door is tried, so that on a failed start close() gives the node back through
    // finish().
    node_ = node;
    const CallerDetails& who = login_->dialog().details();
    log("caller " + who.account + (who.colour ? ", colour" : ", no colour"));
    auto door = std::make_unique<DoorProcess>(
        host_.options.door, host_.options.gameDirectory, host_.nodes.node(node),
        dropFileFor(who, host_.options.minutes), doorOptions(host_.options));
    if (!door->started()) {
        log("the game could not be started: " + door->error());
        link_->send("\r\nSorry, the game cannot be started right now.\r\n");
        close("the game could not be started", now);
        return;
    }
    log("game started, process " + std::to_string(door->pid()));
    relay_ = std::make_unique<DoorRelay>(host_.loop, std::move(door), [this] { host_.wake(id_); });
    // Read while stage_ still tells where the caller came from: keys typed past the login go to
    // the game, but a caller from the waiting line starts with none.
    relay_->keys(stage_ == Stage::Login ? login_->rest() : "");
    stage_ = Stage::Playing;
    deadline_ = now + minutes(host_.options.minutes) + kPastTime;
}

void CallerSession::stepPlaying(SteadyClock::time_point now) {
    std::string& keys = link_->keys();
    relay_->keys(keys);
    keys.clear();
    relay_->sendTo(link_.get());
    // The game's end is looked at before the link, so when both end in one round the outcome
    // logged is the game's.
    if (relay_->ended()) {
        close(relay_->door().exitCode() == kGameBusyCode ? "the game turned the caller away"
                                                         : "the game ended",
              now);
    } else if (link_->gone()) {
        callerGone(link_->goneReason(), now);
    } else if (stalled(now)) {
        callerGone("the caller stopped reading", now);
    } else if (now >= deadline_) {
        callerGone("the game ran past the caller's time", now);
    }
}

// relay_ is set in this stage, since callerGone() enters it only with a door still running. A door
// hung up at 0 seconds is killed at 5 and, if its end has not shown, again at 10.
void CallerSession::stepEnding(SteadyClock::time_point now) {
    if (relay_->ended()) {
        finish();
    } else if (now >= deadline_) {
        relay_->door().kill();
        deadline_ = now + kHangUpGrace;
    }
}

// For use when no game is running, because finish() drops the relay at once. The farewells own the
// link from here, and link_ is null afterwards. The first outcome recorded is kept.
void CallerSession::close(const std::string& why, SteadyClock::time_point now) {
    if (outcome_.empty()) outcome_ = why;
    link_->finish();
    if (relay_) relay_->sendTo(nullptr);
    host_.farewells.add(std::move(link_), now + kCloseGrace);
    finish();
}

void CallerSession::callerGone(const std::string& why, SteadyClock::time_point now) {
    if (outcome_.empty()) outcome_ = why;
    // The relay holds a plain pointer to the link, so it must let go before the link is destroyed.
    if (relay_) relay_->sendTo(nullptr);
    if (link_) link_->onChange(nullptr);
    link_.reset();
    if (!relay_ || relay_->ended()) {
        finish();
        return;
    }
    relay_->door().hangUp();
    deadline_ = now + kHangUpGrace;
    stage_ = Stage::Ending;
}

void CallerSession::stop(const std::string& why, std::string_view goodbye,
                         SteadyClock::time_point now) {
    if (stage_ == Stage::Ending || stage_ == Stage::Over) return;
    // A link still at its transport's handshake has no line to the caller yet to say it on.
    if (stage_ != Stage::Opening && !link_->gone()) {
        // Cut off first, so that no game output follows the goodbye. callerGone() then finds link_
        // null and deals with the door alone.
        if (relay_) relay_->sendTo(nullptr);
        link_->onChange(nullptr);
        link_->send(goodbye);
        link_->finish();
        host_.farewells.add(std::move(link_), now + kGoingDownGrace);
    }
    callerGone(why, now);
}

// The stage stays as it is, and neither the door's end nor its node is dealt with here.
void CallerSession::cutOff() {
    if (relay_) relay_->door().kill();
}

CallerStatus CallerSession::status(SteadyClock::time_point now) const {
    CallerStatus s;
    s.peer = peer_;
    s.transport = transport_;
    s.since = since_;
    s.idle = std::chrono::duration_cast<seconds>(now - lastKey_);
    switch (stage_) {
        case Stage::Opening:
        case Stage::Login:
            s.stage = CallerStatus::Stage::Login;
            break;
        case Stage::Waiting:
            s.stage = CallerStatus::Stage::Waiting;
            s.place = place_;
            break;
        case Stage::Playing:
            s.stage = CallerStatus::Stage::Playing;
            s.node = node_;
            break;
        case Stage::Ending:
        case Stage::Over:
            s.stage = CallerStatus::Stage::Leaving;
            break;
    }
    // A finished login names the account as stored; until then the name the transport gives, if
    // any, is shown. The link may be gone by now, hence the test.
    if (login_ && login_->done()) {
        s.account = account();
    } else if (link_ && link_->account()) {
        s.account = *link_->account();
    }
    return s;
}

void CallerSession::finish() {
    std::string text = "closed: " + (outcome_.empty() ? std::string("done") : outcome_);
    // The exit code has to be read before the relay, which owns the door, is dropped.
    if (relay_ && relay_->door().ended())
        text += ", game exit code " + std::to_string(relay_->door().exitCode());
    log(text);
    relay_.reset();
    // Worked out before the slots are given up, which would erase the answer. The line is told
    // last, when the node is free to claim; a caller who held neither place nor node does not
    // disturb it.
    bool moved = host_.slots.place(id_) != 0 || node_ != 0;
    host_.slots.leave(id_);
    host_.slots.release(node_);
    node_ = 0;
    stage_ = Stage::Over;
    if (moved) host_.lineMoved();
}

}  // namespace vex::host
