// SPDX-License-Identifier: MIT
#include "io/fd_writer.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace vx {

namespace {
// Gathers small writes in the put area and passes them on when room runs out or a flush is asked
// for. write(), overflow() and sync() all end in write_now(), the one place that calls the system
// and records an error.
constexpr std::size_t buffer_size = 65536;
}

FdWriter::FdWriter() { drop(); }

void FdWriter::make_buffer()
{
    if (!buf_.empty())
        return;
    buf_.resize(buffer_size);
    // Resizing moved the storage, so the put area must be set again.
    drop();
}

void FdWriter::write(std::string_view bytes)
{
    xsputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void FdWriter::write_now(const char* data, std::size_t size)
{
    while (size > 0 && error_ == 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            // An interrupted call wrote nothing and is simply repeated.
            if (errno != EINTR)
                error_ = errno;
            continue;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

bool FdWriter::flush_out()
{
    write_now(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    drop();
    return error_ == 0;
}

FdWriter::int_type FdWriter::overflow(int_type c)
{
    if (!flush_out())
        return traits_type::eof();
    make_buffer();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize FdWriter::xsputn(const char* s, std::streamsize n)
{
    if (n > epptr() - pptr()) {
        if (!flush_out())
            return 0;
        // The flush above keeps the order, so a block of 65536 bytes or more can bypass the
        // buffer.
        if (n >= static_cast<std::streamsize>(buffer_size)) {
            write_now(s, static_cast<std::size_t>(n));
            return error_ == 0 ? n : 0;
        }
        make_buffer();
    }
    std::memcpy(pptr(), s, static_cast<std::size_t>(n));
    pbump(static_cast<int>(n));
    return n;
}

int FdWriter::sync() { return flush_out() ? 0 : -1; }

} // namespace vx
