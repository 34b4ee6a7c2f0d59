#include "cli/usage.h"

#include <iostream>

namespace vx::cli {

int usage_error(const std::string& message)
{
    std::cerr << "vexorbia-cli: " << message << '\n'
              << "Usage: vexorbia-cli run [FILE] [--size WxH] [--log PATH] [--state] "
                 "[--png PATH] [--svg PATH] [--trace PATH.csv [--every K]] [--energy]\n"
                 "                        [--view OX,OY,OZ[,XS,YS]]...\n"
                 "       vexorbia-cli show FILE\n"
                 "       vexorbia-cli new PATH\n"
                 "       vexorbia-cli --help\n";
    return usage;
}

} // namespace vx::cli
