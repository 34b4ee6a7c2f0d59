// SPDX-License-Identifier: MIT
// The sweep's rows as CSV text, the check that a row is one a sweep of a
// grid writes, and the merge of parts written by sweeps (--index, --shard)
// into the file the whole sweep writes. Invariant: the merge hands on only
// rows that pass row_fault, each grid point once, in index order, from
// parts whose sidecars name one sweep; it holds no more than a line of each
// part in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/sweep_grid.h"
#include "cli/sweep_meta.h"

namespace vx::cli {

// The longest line a part may have.
inline constexpr std::size_t max_line_bytes = 65536;

std::string join(const std::vector<std::string>& fields, const char* separator);
// The fields joined by commas, and the line end.
std::string csv_line(const std::vector<std::string>& fields);
std::vector<std::string> split_csv(std::string_view line);

// What keeps `fields` from being a row that a sweep of the grid writes
// (columns is header(g)): "field N (NAME): REASON", or the field count;
// empty when nothing does. The index field is a point of the grid without
// leading zeros, the varied keys' values are that point's, the summary's
// fields are as summary_fields writes them.
std::string row_fault(const std::vector<std::string>& fields,
                      const std::vector<std::string>& columns, const Grid& g);

// Each row of the result, in index order: its index, fields and line
// (without its line end).
using RowSink =
    std::function<void(std::uint64_t, const std::vector<std::string>&, const std::string&)>;

// --merge PART...: "-" is standard input, which may hold several parts one
// after the other (a repeated header line starts the next); every other
// part has its sidecar beside it. A part that is no regular file (a pipe) is
// read once, its copy kept for the second pass.
class Merge {
public:
    // Reads and compares the sidecars; `vary` is the grid of --vary, when
    // given. Throws FileError naming the part or sidecar and what differs.
    Merge(const std::vector<std::string>& parts, const std::optional<Grid>& vary);
    ~Merge();
    Merge(const Merge&) = delete;
    Merge& operator=(const Merge&) = delete;

    const Grid& grid() const { return grid_; }
    // The sidecar of the result: that of the whole sweep.
    const SweepMeta& meta() const { return meta_; }

    // Reads every part and checks every line, then hands the rows to sink
    // in index order. Stops, returning false, once stop() says so. Throws
    // FileError "PART: line N: ..." (with the field) for a line no sweep of
    // the grid writes, an index twice, a missing one.
    bool run(const RowSink& sink, const std::function<bool()>& stop);

private:
    std::string shard_of(std::uint64_t k) const;

    std::vector<std::string> parts_;
    Grid grid_;
    SweepMeta meta_;
    std::vector<std::optional<SweepMeta>> metas_; // none for standard input
    // The bytes of standard input, and of any part that is no regular file
    // (a pipe reads once), for the second pass; unlinked temporary files.
    std::vector<std::FILE*> spools_;
};

} // namespace vx::cli
