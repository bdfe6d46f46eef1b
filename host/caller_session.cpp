// One caller's visit, on whatever link carries it: the login questions, the game on its node,
// and the end, each logged with its outcome.
#include "host/caller_session.h"

#include "host/caller_details.h"

namespace vex::host {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

constexpr auto kLoginIdle = seconds(120);
constexpr auto kLoginLimit = minutes(5);
constexpr auto kStallLimit = seconds(60);
constexpr auto kHangUpGrace = seconds(5);
constexpr auto kPastTime = minutes(5);

}  // namespace

CallerSession::CallerSession(HostContext& host, std::unique_ptr<CallerLink> link, int node)
    : host_(host), link_(std::move(link)), peer_(link_->peer()), node_(node) {
    connected_ = lastInput_ = SteadyClock::now();
    link_->open();
    link_->send(login_.start());
}

CallerSession::~CallerSession() {
    host_.slots.release(node_);
}

void CallerSession::watch(PollSet& poll) {
    if (link_) link_->watch(poll);
    if (relay_) relay_->watch(poll, stage_ == Stage::Playing ? link_.get() : nullptr);
}

void CallerSession::step(SteadyClock::time_point now) {
    switch (stage_) {
        case Stage::Login:
            stepLogin(now);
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
}

bool CallerSession::stalled(SteadyClock::time_point now) const {
    return link_->unsent() > 0 && now - link_->lastSent() > kStallLimit;
}

void CallerSession::stepLogin(SteadyClock::time_point now) {
    std::string& keys = link_->keys();
    if (!keys.empty()) {
        lastInput_ = now;
        link_->send(login_.feed(keys));
        keys.clear();
    }
    if (link_->gone()) {
        callerGone(link_->goneReason(), now);
    } else if (login_.refused()) {
        close("the names given were not usable");
    } else if (login_.done()) {
        startDoor(now);
    } else if (stalled(now)) {
        callerGone("the caller stopped reading", now);
    } else if (now - lastInput_ > kLoginIdle) {
        link_->send("\r\nNo key for two minutes. Goodbye.\r\n");
        close("idle at the login questions");
    } else if (now - connected_ > kLoginLimit) {
        link_->send("\r\nThat took too long. Goodbye.\r\n");
        close("too long at the login questions");
    }
}

void CallerSession::startDoor(SteadyClock::time_point now) {
    const CallerDetails& who = login_.details();
    host_.log.line(peer_, "caller " + trimmed(who.firstName) + " " + trimmed(who.lastName) +
                              (who.colour ? ", colour" : ", no colour"));
    auto door = std::make_unique<DoorProcess>(host_.options.door, host_.options.gameDirectory,
                                              dropFileFor(who, host_.options.minutes));
    if (!door->started()) {
        host_.log.line(peer_, "the game could not be started: " + door->error());
        link_->send("\r\nSorry, the game cannot be started right now.\r\n");
        close("the game could not be started");
        return;
    }
    host_.log.line(peer_, "game started, process " + std::to_string(door->pid()));
    relay_ = std::make_unique<DoorRelay>(std::move(door));
    relay_->keys(login_.rest());
    stage_ = Stage::Playing;
    deadline_ = now + minutes(host_.options.minutes) + kPastTime;
}

void CallerSession::stepPlaying(SteadyClock::time_point now) {
    std::string& keys = link_->keys();
    relay_->keys(keys);
    keys.clear();
    if (relay_->ended(link_.get())) {
        close("the game ended");
    } else if (link_->gone()) {
        callerGone(link_->goneReason(), now);
    } else if (stalled(now)) {
        callerGone("the caller stopped reading", now);
    } else if (now > deadline_) {
        callerGone("the game ran past the caller's time", now);
    }
}

void CallerSession::stepEnding(SteadyClock::time_point now) {
    if (relay_->ended(nullptr)) {
        finish();
    } else if (now > deadline_) {
        relay_->door().kill();
        deadline_ = now + kHangUpGrace;
    }
}

void CallerSession::close(const std::string& why) {
    if (outcome_.empty()) outcome_ = why;
    link_->finish();
    host_.farewell(std::move(link_));
    finish();
}

void CallerSession::callerGone(const std::string& why, SteadyClock::time_point now) {
    if (outcome_.empty()) outcome_ = why;
    link_.reset();
    if (!relay_ || relay_->ended(nullptr)) {
        finish();
        return;
    }
    relay_->door().hangUp();
    deadline_ = now + kHangUpGrace;
    stage_ = Stage::Ending;
}

void CallerSession::stop(const std::string& why) {
    if (stage_ == Stage::Login || stage_ == Stage::Playing) callerGone(why, SteadyClock::now());
}

void CallerSession::finish() {
    std::string text = "closed: " + (outcome_.empty() ? std::string("done") : outcome_);
    if (relay_ && relay_->door().ended())
        text += ", game exit code " + std::to_string(relay_->door().exitCode());
    host_.log.line(peer_, text);
    relay_.reset();
    host_.slots.release(node_);
    node_ = 0;
    stage_ = Stage::Over;
}

}  // namespace vex::host
