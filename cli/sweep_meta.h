// SPDX-License-Identifier: MIT
// The sidecar OUT.meta.json that names what a sweep's CSV holds: the
// program and its version, the SHA-256 of the system file's bytes, every
// --set, the drawing area, the grid (--vary texts, points) and the points
// the file has rows for. Invariant: two files of one sweep have sidecars
// that differ in their rows (and shard) only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/sweep_grid.h"

namespace vx::cli {

struct SweepMeta {
    std::string version;       // the program's
    std::string system;        // the file as named, "standard input" or "built-in": for people
    std::string system_sha256; // of the bytes read (of what `new` writes for the built-in one)
    std::vector<std::string> sets;
    std::string size;              // WxH
    std::vector<std::string> vary; // the --vary texts
    std::uint64_t points = 0;      // of the grid
    std::string shard;             // K/N as typed, empty without --shard
    PointRange rows;               // the points the file holds a row for
};

// The bytes of the system file as the reader takes them (up to the end or
// an 1A byte), in bounded memory, "-" for standard input; what the
// SHA-256 of a sidecar or a report is taken of. Throws SystemFileError.
std::string system_bytes(const std::string& file);

// The sidecar's path beside an output.
std::string sidecar_path(const std::string& out);

std::string meta_json(const SweepMeta& m);

// The sidecar of a trace (or any CSV a run writes): program, version,
// system (name, sha256), set, size and the command line, in the sweep
// sidecar's form.
struct RunMeta {
    std::string version, system, system_sha256;
    std::vector<std::string> sets;
    std::string size;
    std::vector<std::string> arguments;
};
std::string run_meta_json(const RunMeta& m);

// Reads a sidecar's text; throws FileError naming `name` and the field
// that is missing or wrong.
SweepMeta parse_meta(std::string_view text, const std::string& name);

// Reads the sidecar at path (at most 1 MiB); throws FileError.
SweepMeta read_meta(const std::string& path);

// The first field in which b is of another sweep than a (all but shard and
// rows), as "the set" or "the system's sha256"; nothing when they agree.
// The built-in system and a file are two systems whatever their sha256.
std::optional<std::string> differing_field(const SweepMeta& a, const SweepMeta& b);

} // namespace vx::cli
