// SPDX-License-Identifier: MIT
// A buffered std::streambuf over a file descriptor that never throws: the
// first failed write is remembered (its errno), and every byte after it is
// dropped, so a full disk or a closed pipe costs nothing more than its
// report. The buffer is made at the first write, so a writer opened long
// before it writes holds no memory for it. Invariant: error() is 0 exactly
// while every byte so far was written.
#pragma once

#include <ostream>
#include <streambuf>
#include <string_view>
#include <vector>

namespace vx {

class FdWriter : public std::streambuf {
public:
    FdWriter();
    // Writes go to fd from now on; the descriptor stays the caller's.
    void attach(int fd) { fd_ = fd; }

    void write(std::string_view bytes);
    // Hands the buffered bytes to the descriptor; false after any failure.
    bool flush_out();
    // Drops the buffered bytes unwritten.
    void drop() { setp(buf_.data(), buf_.data() + buf_.size()); }
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void write_now(const char* data, std::size_t size);
    void make_buffer();

    int fd_ = -1;
    int error_ = 0;
    std::vector<char> buf_;
};

} // namespace vx
