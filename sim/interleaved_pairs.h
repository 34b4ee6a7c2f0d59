// SPDX-License-Identifier: MIT
// Runs of two-body systems stepped side by side on one thread, one system a
// lane: each step's pieces of x87 code go lane after lane, so that the
// processor overlaps the systems' chains, which one system alone leaves
// latency-bound. For the sweep, which makes many such runs and draws none.
// Invariant: a lane's state is always that of a whole number of steps of
// the checked formulas, with the same bits; a step that would need the
// careful way (a value non-finite, a body faster than light, a pixel that
// could fault) is flagged, and the caller then runs that system the
// ordinary way (run_simulation) instead: a flagged lane is of no further use.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/body.h"

namespace vx {

class InterleavedPairs {
public:
    // The most lanes stepped at once (capacity() of them): eight where the
    // processor has AVX-512, whose guarded step takes all eight in 8-lane
    // operations and makes a lane's step the x87 way only where a guard
    // flags it; five elsewhere, lane after lane in x87 code (on the machine
    // measured, a step of a lane took 100 ns alone, 42 to 51 with three
    // lanes, 38 to 45 with four to six).
    static constexpr int width = 8;
    int capacity() const;
    // Whether this build and processor have them (the x87 build); where
    // not, start() takes no system.
    static bool available();
    // Whether lanes made from now on take the guarded step where the
    // processor has it (by default they do); use_guarded(false) keeps them
    // to x87 code, so that both ways can be tested on one machine.
    static bool guarded_available();
    static void use_guarded(bool on);

    InterleavedPairs();
    ~InterleavedPairs();
    InterleavedPairs(const InterleavedPairs&) = delete;
    InterleavedPairs& operator=(const InterleavedPairs&) = delete;

    // Sets lane `lane` to s's input (pos0, vel0), for the run that
    // run_simulation makes of s on a drawing area of w x h pixels; false
    // when that run is not one these lanes make exactly (not two active
    // bodies, a time step below 1 s, a total time beyond 2^62 s, a view
    // whose set-up or first pixels would fault, ...), and the lane is
    // left as it was.
    bool start(int lane, const SystemState& s, std::int32_t w, std::int32_t h);

    // What a step of the lanes came to: bit i of `flagged` set, lane i's
    // step must be taken the careful way;
    // of `ended`, lane i made its step, the last of its run.
    struct Steps {
        std::uint32_t flagged = 0, ended = 0;
    };
    // One step of lanes 0 .. count - 1, and their runs' clocks, counted as
    // run_simulation counts them.
    Steps step(int count);

    // Body b's (0 or 1) position in lane `lane` after its last step.
    const Vec3& position(int lane, int b) const { return at_[lane][b]; }

    // Lane `lane`'s bodies as they stand into s's records (pos, vel, acc),
    // as run_simulation leaves them.
    void finish(int lane, SystemState& s) const;

    // Lane `from` now stands in lane `to` (whose run is over).
    void move(int from, int to);

    // The steps the guards flagged and the x87 code made instead, so far.
    std::uint64_t redone() const { return redone_; }

private:
    Steps guarded_step(int count);

    struct Lanes;
    std::unique_ptr<Lanes> lanes_;
    bool guarded_; // the lanes take the guarded step
    std::uint64_t redone_ = 0;
    Vec3 at_[width][2];
};

} // namespace vx
