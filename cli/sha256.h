// SPDX-License-Identifier: MIT
// SHA-256 (FIPS 180-4) of a byte stream, for the sweep's record of the
// system file it ran. Invariant: hex() is the digest of every byte given to
// add() so far.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vx::cli {

class Sha256 {
public:
    Sha256();
    void add(std::string_view bytes);
    // The digest as 64 lower-case hexadecimal digits; add() may go on after.
    std::string hex() const;

private:
    void block(const unsigned char* p);

    std::array<std::uint32_t, 8> h_;
    std::array<unsigned char, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t length_ = 0; // bytes
};

std::string sha256_hex(std::string_view bytes);

} // namespace vx::cli
