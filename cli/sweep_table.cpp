// SPDX-License-Identifier: MIT
#include "cli/sweep_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "cli/outputs.h"
#include "cli/summary.h"
#include "io/file_error.h"

namespace vx::cli {

namespace {

// Turns the rows of a sweep into CSV and back, and merges several part files into one sequence of
// rows. The Merge constructor reads the sidecars and settles on one grid; run then reads the parts
// twice. The first pass checks every line and notes each run of consecutive rows, the runs must
// then cover the grid exactly once, and the second pass hands the rows to the sink in index order.
// So the sink gets nothing until all parts have been checked. Input that is no regular file is
// copied to a temporary file for the second pass.
std::string error_text(int err) { return std::strerror(err); }

// Digits without a leading zero ("0" itself is one), at most `digits` of them.
bool plain_count(std::string_view t, std::size_t digits)
{
    // "0" passes, "007" does not. The limit on the length also lets a caller convert the text
    // without a range error.
    return whole_number(t) && t.size() <= digits && (t[0] != '0' || t.size() == 1);
}

// A real as real_text writes it: the shortest text that reads back.
bool plain_real(const std::string& t)
{
    if (t == "nan" || t == "-nan" || t == "inf" || t == "-inf")
        return true;
    return is_real_text(t);
}

bool fault_code(const std::string& t)
{
    static const char* const codes[] = {"none",          "overflow", "division_by_zero", "invalid",
                                        "out_of_memory", "refused",  "stopped"};
    // t is a std::string, so find compares the texts and not the pointers.
    return std::find(std::begin(codes), std::end(codes), t) != std::end(codes);
}

// What summary column c (in summary_columns' order) may hold.
bool summary_field(std::size_t c, const std::string& t)
{
    // The numbers follow the order of summary_columns, so a column added or moved there needs its
    // case here; one without a case is checked as a real.
    switch (c) {
        case 0:
            return plain_count(t, 20); // steps
        case 2:
        case 3:
        case 4:
            return plain_count(t, 10); // active, switched_off, escaping
        case 5:
            return fault_code(t);
        default:
            return plain_real(t); // time_s and the drifts
    }
}

std::string quoted(const std::string& t)
{
    // Cut to 40 bytes so that a damaged line cannot flood the error message.
    return "\"" + (t.size() > 40 ? t.substr(0, 40) + "..." : t) + "\"";
}

// Lines of a descriptor read in bounded memory; each byte read may also go
// to a spool file.
class LineReader {
public:
    // Uses the descriptor and the spool without closing them. first_line is the number of the line
    // before the first one read, so that messages can be right when reading starts in the middle.
    LineReader(int fd, std::string name, int first_line = 0, std::FILE* spool = nullptr)
        : fd_(fd), name_(std::move(name)), number_(first_line), spool_(spool)
    {}

    // The next line without its line end; false at the end of the file.
    bool next(std::string& line)
    {
        line.clear();
        start_ = offset_;
        ++number_;
        for (;;) {
            // The buffer is refilled only when used up. At the end of the file an empty line means
            // a clean end, while bytes without a line end mean that the last row was cut off.
            if (pos_ == len_ && !fill()) {
                if (line.empty())
                    return false;
                throw FileError(name_, where() + "cut short: no line end");
            }
            const char* begin = buf_ + pos_;
            const char* end = static_cast<const char*>(std::memchr(begin, '\n', len_ - pos_));
            // Takes the bytes up to the line end, or the rest of the buffer when the line goes on
            // in the next block. With "ab", a line end and "cd" in the buffer, take is 2 and pos_
            // moves on by 3.
            const std::size_t take = (end ? end : buf_ + len_) - begin;
            // Tested before the append, so a file without line ends cannot fill the memory.
            if (line.size() + take > max_line_bytes)
                throw FileError(name_, where() + "longer than " + std::to_string(max_line_bytes) +
                                           " bytes: no line of a sweep");
            line.append(begin, take);
            pos_ += take + (end ? 1 : 0);
            offset_ += take + (end ? 1 : 0);
            if (end)
                return true;
        }
    }

    int number() const { return number_; }
    // Where the line last read starts.
    off_t start() const { return start_; }
    std::string where() const { return "line " + std::to_string(number_) + ": "; }

private:
    bool fill()
    {
        for (;;) {
            const ssize_t n = ::read(fd_, buf_, sizeof buf_);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw FileError(name_, "cannot read: " + error_text(errno));
            // Copies the whole block as read, so offsets in the spool equal the offsets counted
            // here.
            if (spool_ && n > 0 &&
                std::fwrite(buf_, 1, static_cast<std::size_t>(n), spool_) !=
                    static_cast<std::size_t>(n))
                throw FileError(name_, "cannot keep a copy for the merge: " + error_text(errno));
            pos_ = 0;
            len_ = static_cast<std::size_t>(n);
            return n > 0;
        }
    }

    int fd_;
    std::string name_;
    int number_;
    std::FILE* spool_;
    char buf_[65536];
    std::size_t pos_ = 0, len_ = 0;
    off_t offset_ = 0, start_ = 0;
};

// Closes the descriptor at the end of its scope unless it belongs to someone else, as standard
// input and the spools do.
struct Fd {
    int fd = -1;
    bool own = true;
    ~Fd()
    {
        if (fd >= 0 && own)
            ::close(fd);
    }
};

// The run of consecutive rows that a header starts in a part.
struct Segment {
    // An index into the parts, which also selects the spool and the sidecar.
    std::size_t part;
    std::uint64_t first = 0, count = 0;
    off_t offset = 0; // of the first row
    int line = 0;     // its number
};

} // namespace

std::string join(const std::vector<std::string>& fields, const char* separator)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i ? separator : "") + fields[i];
    return line;
}

std::string csv_line(const std::vector<std::string>& fields) { return join(fields, ",") + '\n'; }

// Plain splitting at commas, without quoting. There is at least one field: an empty line gives one
// empty field, and "a,,b" gives three.
std::vector<std::string> split_csv(std::string_view line)
{
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
        const std::size_t comma = line.find(',', start);
        // After the last comma, comma is npos and the length huge; substr cuts it to what is left
        // of the line.
        fields.emplace_back(line.substr(start, comma - start));
        if (comma == std::string_view::npos)
            return fields;
        start = comma + 1;
    }
}

// Returns the first fault as text for a message, or an empty string for a good row. A row holds
// the point's index, one value for each axis, the summary columns and then reals only.
std::string row_fault(const std::vector<std::string>& fields,
                      const std::vector<std::string>& columns, const Grid& g)
{
    // Comes first, because all the checks below index fields by the position of the column.
    if (fields.size() != columns.size())
        return std::to_string(fields.size()) + " fields where the header has " +
               std::to_string(columns.size());
    const auto field = [&](std::size_t c) {
        return "field " + std::to_string(c + 1) + " (" + columns[c] + "): " + quoted(fields[c]);
    };
    // At most nine digits are let through, so stoull neither throws nor overflows here, nor where
    // the callers convert the index again.
    if (!plain_count(fields[0], 9) || std::stoull(fields[0]) >= g.points)
        return field(0) + " is no point of the grid of " + std::to_string(g.points) + " (0 to " +
               std::to_string(g.points - 1) + ", without leading zeros)";
    const std::uint64_t k = std::stoull(fields[0]);
    for (std::size_t a = 0; a < g.axes.size(); ++a)
        if (fields[1 + a] != g.value(a, k))
            return field(1 + a) + " where point " + fields[0] + " of the grid has " +
                   quoted(g.value(a, k));
    for (std::size_t c = 0; c < summary_columns().size(); ++c)
        if (!summary_field(c, fields[1 + g.axes.size() + c]))
            return field(1 + g.axes.size() + c) + " is not as a sweep writes it";
    for (std::size_t c = 1 + g.axes.size() + summary_columns().size(); c < fields.size(); ++c)
        if (!plain_real(fields[c]))
            return field(c) + " is not as a sweep writes it";
    return "";
}

// metas_ gets one entry for each part, empty for standard input, so the same index serves both.
// The first sidecar sets the sweep, and each later one is compared with it.
Merge::Merge(const std::vector<std::string>& parts, const std::optional<Grid>& vary) : parts_(parts)
{
    std::string first_sidecar;
    for (const std::string& part : parts) {
        if (part == "-") {
            metas_.emplace_back();
            continue;
        }
        const std::string sidecar = sidecar_path(part);
        metas_.push_back(read_meta(sidecar));
        if (first_sidecar.empty()) {
            first_sidecar = sidecar;
            meta_ = *metas_.back();
        } else if (const auto d = differing_field(meta_, *metas_.back())) {
            throw FileError(sidecar,
                            "of another sweep than " + first_sidecar + ": " + *d + " differs");
        }
    }
    if (first_sidecar.empty())
        throw FileError("--merge",
                        "no part has its sidecar (PART.meta.json) to say which sweep "
                        "its rows are of; standard input can only join parts that do");
    try {
        grid_ = make_grid(meta_.vary);
    } catch (const OverrideError& e) {
        throw FileError(first_sidecar, std::string("field grid: ") + e.what());
    }
    // The points are counted again from the vary texts, so a sidecar that contradicts itself is
    // rejected before any row is read.
    if (grid_.points != meta_.points)
        throw FileError(first_sidecar, "field grid: points is not that of its vary");
    if (vary && !(*vary == grid_))
        throw FileError(first_sidecar, "its grid is not that of the --vary options given");
    // From here on meta_ describes the merged output: the full grid and no shard.
    meta_.shard.clear();
    meta_.rows = {0, grid_.points};
}

// " (shard K/N)" for the point, when the parts are shards of N.
std::string Merge::shard_of(std::uint64_t k) const
{
    for (const std::optional<SweepMeta>& m : metas_) {
        if (!m || m->shard.empty())
            continue;
        // The result is not needed; the call only tests the text before N is taken from it.
        try {
            parse_shard(m->shard, grid_.points);
        } catch (const OverrideError&) {
            continue; // a sidecar's own affair: its rows are checked
        }
        const std::uint64_t n = std::stoull(m->shard.substr(m->shard.find('/') + 1));
        // A first estimate, put right by the two loops because shard s starts at s * points / n
        // rounded down. With 10 points and 3 shards the starts are 0, 3 and 6; for k = 3 the
        // estimate is 9 / 10 = 0, and the first loop moves it to 1.
        std::uint64_t shard = k * n / grid_.points;
        while (shard + 1 < n && (shard + 1) * grid_.points / n <= k)
            ++shard;
        while (shard > 0 && shard * grid_.points / n > k)
            --shard;
        return " (shard " + std::to_string(shard) + "/" + std::to_string(n) + ")";
    }
    return "";
}

Merge::~Merge()
{
    // Files from tmpfile vanish when closed. They are kept until here because the second pass
    // still reads them.
    for (std::FILE* f : spools_)
        if (f)
            std::fclose(f);
}

// Returns false when stop asks for an end, which may come after some rows have reached the sink;
// true means that every point was delivered. Faults in the parts are thrown as FileError.
bool Merge::run(const RowSink& sink, const std::function<bool()>& stop)
{
    const std::vector<std::string> columns = header(grid_);
    const std::string header_line = join(columns, ",");
    const auto name_of = [&](std::size_t i) {
        return parts_[i] == "-" ? std::string(standard_input) : parts_[i];
    };
    const auto open_part = [&](std::size_t i, Fd& fd) {
        // A spool exists only after the first pass has read the part, so the second pass gets the
        // copy instead of the drained input.
        if (spools_[i]) {
            fd = {fileno(spools_[i]), false};
            return;
        }
        if (parts_[i] == "-") {
            fd = {STDIN_FILENO, false};
            return;
        }
        // Assigned directly and not through a braced Fd as above: with own left true, that
        // temporary would close the descriptor at the end of the statement.
        fd.fd = ::open(parts_[i].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd.fd < 0)
            throw FileError(parts_[i], "cannot open: " + error_text(errno));
    };

    // First pass: every line checked, the runs of rows noted.
    spools_.assign(parts_.size(), nullptr);
    std::vector<Segment> segments;
    std::string line;
    std::uint64_t lines = 0;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const std::string name = name_of(i);
        Fd fd;
        open_part(i, fd);
        struct stat st {};
        // A pipe cannot be read twice, so such a part gets a spool that the reader fills as it
        // goes.
        if (::fstat(fd.fd, &st) == 0 && !S_ISREG(st.st_mode) && !(spools_[i] = std::tmpfile()))
            throw FileError(name, "cannot keep a copy for the merge: " + error_text(errno));
        // Where reading starts: standard input may have been read from before.
        const off_t base = spools_[i] ? 0 : std::max<off_t>(0, ::lseek(fd.fd, 0, SEEK_CUR));
        LineReader in(fd.fd, name, 0, spools_[i]);
        if (!in.next(line))
            throw FileError(name, "empty: no header line");
        if (line != header_line) {
            const std::vector<std::string> h = split_csv(line);
            std::size_t c = 0;
            // Finds the first column that differs. When the shorter header agrees as far as it
            // goes, the message gives the two counts instead.
            while (c < h.size() && c < columns.size() && h[c] == columns[c])
                ++c;
            throw FileError(name, "line 1: not the header of this sweep: " +
                                      (c < h.size() && c < columns.size()
                                           ? "field " + std::to_string(c + 1) + " is " +
                                                 quoted(h[c]) + ", not " + quoted(columns[c])
                                           : std::to_string(h.size()) + " fields, not " +
                                                 std::to_string(columns.size())));
        }
        const std::size_t first_segment = segments.size();
        bool open = false; // a segment takes rows
        // The first turn handles the header line already read. A continue goes on to the
        // condition, which reads the next line.
        do {
            if (line == header_line) {
                // A header may come again further down, as in joined files. It ends the run, so
                // the next row may start at any index.
                open = false;
                continue;
            }
            const std::vector<std::string> fields = split_csv(line);
            if (const std::string fault = row_fault(fields, columns, grid_); !fault.empty())
                throw FileError(name, in.where() + fault);
            const std::uint64_t k = std::stoull(fields[0]);
            if (!open) {
                // base makes the offset one of the file and not of this reading, as the second
                // pass seeks with it.
                segments.push_back({i, k, 0, base + in.start(), in.number()});
                open = true;
            } else if (k != segments.back().first + segments.back().count) {
                throw FileError(name,
                                in.where() + "index " + fields[0] + " where " +
                                    std::to_string(segments.back().first + segments.back().count) +
                                    " follows; a sweep writes its rows in index order");
            }
            ++segments.back().count;
            // stop is asked once every 4096 rows; the count runs on through both passes.
            if ((++lines & 4095) == 0 && stop())
                return false;
        } while (in.next(line));
        if (metas_[i]) {
            const PointRange want = metas_[i]->rows;
            // A part with a sidecar must hold one run at most, and exactly the range named. A part
            // without rows counts as an empty range at the start, which matches only if the
            // sidecar's range is empty too.
            const bool one = segments.size() - first_segment <= 1;
            const PointRange got = segments.size() == first_segment
                                       ? PointRange{want.first, want.first}
                                       : PointRange{segments.back().first,
                                                    segments.back().first + segments.back().count};
            if (!one || !(got == want))
                throw FileError(name, "its rows are not the points " + std::to_string(want.first) +
                                          " to " + std::to_string(want.last) +
                                          " (end excluded) that its sidecar names");
        }
        // The second pass reads the descriptor and not the stream, so bytes left in the stream's
        // buffer would be missing.
        if (spools_[i] && std::fflush(spools_[i]) != 0)
            throw FileError(name, "cannot keep a copy for the merge: " + error_text(errno));
    }

    // Each point once.
    std::stable_sort(segments.begin(), segments.end(),
                     [](const Segment& a, const Segment& b) { return a.first < b.first; });
    // The lowest index not yet covered. After runs 0 to 9 and 10 to 19 it is 20: a run from 15 is
    // then a duplicate, and one from 25 leaves a gap that is reported as index 20.
    std::uint64_t next = 0;
    const Segment* previous = nullptr;
    for (const Segment& s : segments) {
        // previous is set here, because next is above zero only after a run has been taken.
        if (s.first < next)
            throw FileError(name_of(s.part), "index " + std::to_string(s.first) + " is in " +
                                                 name_of(previous->part) + " too");
        if (s.first > next)
            break;
        next = s.first + s.count;
        previous = &s;
    }
    if (next < grid_.points)
        throw FileError("--merge", "the parts have no row for index " + std::to_string(next) +
                                       " of " + std::to_string(grid_.points) + shard_of(next));

    // Second pass: the rows in index order, checked again as they go.
    for (const Segment& s : segments) {
        const std::string name = name_of(s.part);
        Fd fd;
        open_part(s.part, fd);
        if (::lseek(fd.fd, s.offset, SEEK_SET) != s.offset)
            throw FileError(name, "cannot read again: " + error_text(errno));
        // The reader counts up before it reads, so one less gives the first row its own number.
        LineReader in(fd.fd, name, s.line - 1);
        for (std::uint64_t k = s.first; k < s.first + s.count; ++k) {
            if (!in.next(line))
                throw FileError(name, "changed while the merge read it");
            const std::vector<std::string> fields = split_csv(line);
            // The files may have been written to since the first pass, so each row must be valid
            // again and have the index expected at its place.
            if (!row_fault(fields, columns, grid_).empty() || fields[0] != std::to_string(k))
                throw FileError(name, in.where() + "changed while the merge read it");
            // line is overwritten by the next read, so a sink that keeps the text has to copy it.
            sink(k, fields, line);
            if ((++lines & 4095) == 0 && stop())
                return false;
        }
    }
    return true;
}

} // namespace vx::cli
