#include "cli/progress.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace vx::cli {

namespace {
std::atomic<bool> g_interrupted{false};
extern "C" void on_sigint(int) { g_interrupted = true; }
} // namespace

InterruptCatcher::InterruptCatcher() : previous_(std::signal(SIGINT, on_sigint)) {}
InterruptCatcher::~InterruptCatcher() { std::signal(SIGINT, previous_); }
bool InterruptCatcher::interrupted() { return g_interrupted; }

CliObserver::CliObserver(Trace* trace) : trace_(trace), tty_(isatty(STDERR_FILENO) == 1) {}

bool CliObserver::keep_going(const RunProgress& p)
{
    if (trace_)
        trace_->after_step(p.steps_done);
    if ((p.steps_done & 255) == 0 && tty_)
        show_progress(p);
    return !g_interrupted;
}

const std::atomic<bool>* CliObserver::stop_flag() const { return &g_interrupted; }

void CliObserver::show_progress(const RunProgress& p)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - shown_ < std::chrono::milliseconds(100))
        return;
    shown_ = now;
    const double f = p.fraction();
    const double spent = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "\rrunning: %5.1f%% of the simulated time, %llu steps", 100 * f,
                 static_cast<unsigned long long>(p.steps_done));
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
