// SPDX-License-Identifier: MIT
#include "cli/progress.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "cli/usage.h"
#include "io/atomic_file.h"

namespace vx::cli {

namespace {
// Atomic because the signal handler writes them while the run reads them.
std::atomic<int> g_count{0};
std::atomic<int> g_first{0};
// Set by the first signal; the run reads it before every body.
std::atomic<bool> g_stop{false};

extern "C" void on_stop_signal(int sig)
{
    // The increment returns the old count, so exactly one signal takes the gentle path. Any later
    // one cleans up, restores the default action and raises itself again, so the process ends by
    // that signal.
    if (g_count.fetch_add(1) == 0) {
        g_first.store(sig);
        g_stop.store(true);
        return;
    }
    remove_temporaries_now();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}
extern "C" void on_stop_signal_uncaught(int sig)
{
    remove_temporaries_now();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}
} // namespace

void remove_temporaries_on_stop()
{
    struct sigaction act {};
    act.sa_handler = on_stop_signal_uncaught;
    sigemptyset(&act.sa_mask);
    // System calls that a signal interrupts are resumed where the system allows it, so reads and
    // writes need not fail for it.
    act.sa_flags = SA_RESTART;
    for (const int sig : {SIGINT, SIGTERM}) {
        struct sigaction before {};
        // The first call only queries the current handling, to leave an ignored signal alone.
        if (::sigaction(sig, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            ::sigaction(sig, &act, nullptr);
    }
}

// Catchers in place now: the outermost starts with no stop asked for, so
// that a process that runs several commands (Python) begins each afresh.
int g_catchers = 0;

InterruptCatcher::InterruptCatcher()
{
    if (g_catchers++ == 0) {
        g_count.store(0);
        g_first.store(0);
        g_stop.store(false);
    }
    struct sigaction act {};
    act.sa_handler = on_stop_signal;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &act, &previous_int_);
    ::sigaction(SIGTERM, &act, &previous_term_);
}

InterruptCatcher::~InterruptCatcher()
{
    // Each catcher restores what it found, so nested ones must end in reverse order of creation.
    --g_catchers;
    ::sigaction(SIGINT, &previous_int_, nullptr);
    ::sigaction(SIGTERM, &previous_term_, nullptr);
}

bool InterruptCatcher::interrupted() { return g_count.load() > 0; }
int InterruptCatcher::count() { return g_count.load(); }
int InterruptCatcher::exit_code()
{
    return g_first.load() == SIGTERM ? Exit::terminated : Exit::interrupted;
}

CliObserver::CliObserver(Trace* trace) : trace_(trace), tty_(isatty(STDERR_FILENO) == 1) {}

// The trace samples before the stop is checked, so the last finished step is recorded too. The
// terminal is considered only every 256 steps, which keeps clock reads rare.
bool CliObserver::keep_going(const RunProgress& p)
{
    reached_ = true;
    if (trace_)
        trace_->after_step(p.steps_done);
    if ((p.steps_done & 255) == 0 && tty_)
        show_progress(p);
    return g_count.load() == 0;
}

const std::atomic<bool>* InterruptCatcher::stop_flag() { return &g_stop; }

const std::atomic<bool>* CliObserver::stop_flag() const { return InterruptCatcher::stop_flag(); }

void CliObserver::show_progress(const RunProgress& p)
{
    const auto now = std::chrono::steady_clock::now();
    // Silent for the first second, then at most ten updates a second.
    if (now - start_ < std::chrono::seconds(1) || now - shown_ < std::chrono::milliseconds(100))
        return;
    shown_ = now;
    const double f = p.fraction();
    const double spent = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "\rrunning: %5.1f%% of the simulated time, %llu steps", 100 * f,
                 static_cast<unsigned long long>(p.steps_done));
    // Assumes a steady pace: 20% done after 10 s gives 10 * 0.8 / 0.2 = 40 s left. At zero
    // progress this would divide by zero, so no estimate is shown.
    if (f > 0)
        std::fprintf(stderr, ", about %.0f s left\033[K", spent * (1 - f) / f);
    std::fflush(stderr);
    dirty_ = true;
}

void CliObserver::clear_line()
{
    if (dirty_)
        std::fputs("\r\033[K", stderr);
    dirty_ = false;
}

} // namespace vx::cli
