// SPDX-License-Identifier: MIT
// Runs vexorbia-cli (the path in VEXORBIA_CLI) through the shell and gives
// back its exit code and standard output; standard error is left alone.
#pragma once

#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace vx {

struct CliOutput {
    int status = -1;
    std::string out;
};

inline CliOutput run_cli(const std::string& args)
{
    const std::string command = std::string(VEXORBIA_CLI) + " " + args;
    CliOutput r;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return r;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        r.out.append(buf, n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace vx
