// What the command-line run observes while it runs: Ctrl-C, progress on a
// terminal once the run has taken a second, and the trace's samples.
#pragma once

#include <atomic>
#include <chrono>
#include <csignal>

#include "cli/trace.h"
#include "sim/run.h"

namespace vx::cli {

// Catches SIGINT while it lives; the previous handling comes back after.
class InterruptCatcher {
public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

    // Whether Ctrl-C came since the program started.
    static bool interrupted();

private:
    void (*previous_)(int);
};

// Stops the run after Ctrl-C; the trace rides along, since it samples after
// steps too.
class CliObserver : public RunObserver {
public:
    explicit CliObserver(Trace* trace);
    ~CliObserver() override { clear_line(); }

    bool keep_going(const RunProgress& p) override;
    // Ctrl-C takes effect before the next body, even inside a long step.
    const std::atomic<bool>* stop_flag() const override;
    // Removes the progress line from the terminal.
    void clear_line();

private:
    void show_progress(const RunProgress& p);

    Trace* trace_;
    bool tty_;
    bool dirty_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shown_{};
};

} // namespace vx::cli
