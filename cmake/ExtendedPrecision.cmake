# The simulation computes in x87 80-bit extended precision; stop early on a
# target whose long double is anything else.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("
#include <limits>
static_assert(std::numeric_limits<long double>::digits == 64, \"\");
int main() { return 0; }
" VEXORBIA_HAS_X87_LONG_DOUBLE)
if(NOT VEXORBIA_HAS_X87_LONG_DOUBLE)
  message(FATAL_ERROR
    "Vexorbia needs a target whose long double is the x87 80-bit extended "
    "type (64-bit significand), as on x86-64 with GCC or Clang. This target's "
    "long double is different, and the results would not be exact.")
endif()
