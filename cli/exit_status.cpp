// SPDX-License-Identifier: MIT
#include "cli/exit_status.h"

#include "cli/progress.h"
#include "cli/usage.h"

namespace vx::cli {

namespace {
// Needed because the codes' own numbers do not follow the order of precedence: 130 ranks below 3.
int rank(int code)
{
    switch (code) {
        case ok:
            return 0;
        case run_failed:
            return 1;
        case interrupted:
        case terminated:
            return 2;
        case file_error:
            return 3;
        default:
            return 4; // a usage error: nothing ran
    }
}
} // namespace

int combined_exit(std::initializer_list<int> codes)
{
    int worst = ok;
    // Strictly greater, so of two codes of equal rank the first stays: {130, 143} gives 130. {1,
    // 130, 3} has ranks 1, 2, 3 and gives 3.
    for (const int c : codes)
        if (rank(c) > rank(worst))
            worst = c;
    return worst;
}

int stop_status() { return InterruptCatcher::interrupted() ? InterruptCatcher::exit_code() : ok; }

} // namespace vx::cli
