#include "cli/usage.h"

#include <iostream>

namespace vx::cli {

std::string usage_text(const std::string& message)
{
    return "vexorbia-cli: " + message + "\nRun with --help for more information.\n";
}

int usage_error(const std::string& message)
{
    std::cerr << usage_text(message);
    return usage;
}

} // namespace vx::cli
