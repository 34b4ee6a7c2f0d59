// SPDX-License-Identifier: MIT
// What the command-line run observes while it runs: Ctrl-C, progress on a
// terminal once the run has taken a second, and the trace's samples.
#pragma once

#include <atomic>
#include <chrono>
#include <csignal>

#include <signal.h>

#include "cli/trace.h"
#include "sim/run.h"

namespace vx::cli {

// Catches SIGINT (Ctrl-C) and SIGTERM (what `timeout` and batch schedulers
// send) while it lives; the previous handling comes back after. The first
// signal only asks to stop: the run stops and what was drawn is written. A
// second one ends the program at once, removing its temporary files, as
// the signal itself would have.
class InterruptCatcher {
public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

    // Whether a stop was asked for since the outermost catcher was made.
    static bool interrupted();
    // How many stops were asked for: a new one shows as a larger count.
    static int count();
    // Exit::interrupted (130) after SIGINT, Exit::terminated (143) after SIGTERM.
    static int exit_code();
    // Set by the first stop: what the run reads before every body, and
    // the passes over every pair of bodies before each body's pairs.
    static const std::atomic<bool>* stop_flag();

private:
    struct sigaction previous_int_ {};
    struct sigaction previous_term_ {};
};

// Until an InterruptCatcher is in place, and again after it, SIGINT and
// SIGTERM end the program as they would, but first remove the temporary
// files of whatever is being written. A signal the program was started
// ignoring stays ignored. Called once, at the start.
void remove_temporaries_on_stop();

// Stops the run after Ctrl-C; the trace rides along, since it samples after
// steps too.
class CliObserver : public RunObserver {
public:
    explicit CliObserver(Trace* trace);
    ~CliObserver() override { clear_line(); }

    bool keep_going(const RunProgress& p) override;
    void step_cut_short(const RunProgress&, std::int32_t) override { reached_ = true; }
    // Ctrl-C takes effect before the next body, even inside a long step.
    const std::atomic<bool>* stop_flag() const override;
    // Whether the run got to its steps: a step ended or a fault cut one short.
    bool reached_steps() const { return reached_; }
    // Removes the progress line from the terminal.
    void clear_line();

private:
    void show_progress(const RunProgress& p);

    Trace* trace_;
    bool tty_;
    bool dirty_ = false;
    bool reached_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shown_{};
};

} // namespace vx::cli
