// SPDX-License-Identifier: MIT
#include "cli/outputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <unordered_map>

#include <sys/stat.h>
#include <unistd.h>

#include "cli/progress.h"
#include "io/atomic_file.h"
#include "io/fd_writer.h"
#include "io/picture.h"
#include "io/png_file.h"
#include "io/system_file.h"

namespace vx::cli {

// Standard input is read from its descriptor, not through std::cin, and is passed with the name
// that messages use for it.
void read_input(const std::string& file, SystemState& s)
{
    if (file == "-")
        read_system_file(STDIN_FILENO, standard_input, s);
    else
        read_system_file(file, s);
}

namespace {

// What a path names, for telling whether two paths name one file: the
// file's device and inode when it exists, else its absolute path with the
// links of its folders resolved; links to it followed as saving follows
// them, so that a dangling link and the file it would create are one.
struct Identity {
    // Decides which fields count: dev and ino for an existing file, path for a missing one.
    bool exists = false;
    // False for pipes, devices and folders.
    bool regular = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string path;

    bool same_file(const Identity& o) const
    {
        // An existing file and a missing one are never the same, and their filled fields could not
        // be compared.
        if (exists != o.exists)
            return false;
        return exists ? dev == o.dev && ino == o.ino : path == o.path;
    }
    // Only files and paths that would become files can be overwritten.
    bool could_be_lost() const { return regular || !exists; }
    // Equal for the same file, different otherwise.
    std::string key() const
    {
        // The first character keeps the two kinds apart: a digit for an existing file, as in
        // "2049:131", a slash for a missing one. The colon keeps device 1, inode 23 from matching
        // device 12, inode 3.
        return exists ? std::to_string(dev) + ":" + std::to_string(ino) : "/" + path;
    }
};

Identity identity_of(const struct stat& st)
{
    return {true, S_ISREG(st.st_mode), st.st_dev, st.st_ino, {}};
}

Identity identity(const std::string& path)
{
    std::string target = path;
    try {
        // When this throws, target still holds the path as given, and the steps below go on with
        // that.
        target = saved_target(path);
    } catch (const FileError&) {
        // A link loop: opening the output names it.
    }
    struct stat st {};
    // A failed stat() counts as a missing file, whatever the reason.
    if (::stat(target.c_str(), &st) == 0)
        return identity_of(st);
    std::error_code ec;
    // weakly_canonical() resolves the part of the path that exists and keeps the rest. In /tmp,
    // with neither name existing, "x/../a.png" and "a.png" both become "/tmp/a.png". On an error
    // the unresolved target is used.
    const auto full = std::filesystem::weakly_canonical(std::filesystem::absolute(target, ec), ec);
    return {false, false, 0, 0, ec ? target : full.lexically_normal().string()};
}

} // namespace

std::string clashing_paths(const std::string& input, const std::vector<NamedOutput>& outputs)
{
    const NamedOutput* to_stdout = nullptr;
    for (const NamedOutput& o : outputs) {
        if (o.path != "-")
            continue;
        if (to_stdout)
            return "only one output can go to standard output, not both " + to_stdout->option +
                   " and " + o.option;
        to_stdout = &o;
    }

    // Stays empty for the built-in system, which no output can overwrite.
    std::optional<Identity> in;
    struct stat st {};
    // fstat() finds the file behind a redirection, so "run - --png a.ssf < a.ssf" is caught as
    // well.
    if (input == "-" && ::fstat(STDIN_FILENO, &st) == 0)
        in = identity_of(st);
    else if (!input.empty() && input != "-")
        in = identity(input);

    // Points into `outputs`, which does not change during the call.
    std::unordered_map<std::string, const NamedOutput*> seen; // by Identity::key()
    for (const NamedOutput& o : outputs) {
        if (o.path.empty() || o.path == "-")
            continue;
        const Identity id = identity(o.path);
        // Lets /dev/null or a pipe be named any number of times.
        if (!id.could_be_lost())
            continue;
        if (in && in->regular && id.same_file(*in))
            return o.option + " " + o.path + " would overwrite the system file being run";
        // emplace() leaves an entry already there untouched, so `at` leads to the first output
        // with this key and the message can name both options.
        const auto [at, added] = seen.emplace(id.key(), &o);
        if (!added)
            return at->second->option + " and " + o.option + " name the same file, " + o.path;
    }
    return {};
}

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to this source.
const char* const every_range_message =
    "--every must be a whole number from 1 to 18446744073709551615";

std::optional<std::uint64_t> parse_every(const std::string& text)
{
    // The largest value has 20 digits, so longer text is refused at once, even if it is only
    // leading zeros. Signs and spaces fail the digit test.
    if (text.empty() || text.size() > 20 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : text) {
        const auto d = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since unsigned arithmetic would wrap silently. At the last
        // digit of 18446744073709551615, v is 1844674407370955161 and d is 5: the bound is equal
        // to v and it passes. With a last digit of 6 the bound is one lower and the text is
        // refused.
        if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
            return std::nullopt;
        v = v * 10 + d;
    }
    if (v == 0)
        return std::nullopt;
    return v;
}

std::string listed(const std::vector<std::string>& names)
{
    std::string out;
    // The first name gets no separator, even when it is also the last, so a single name comes out
    // bare.
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

namespace {
// Never destroyed: std::cout is flushed at exit, after any static would go.
FdWriter& standard_output_writer()
{
    static FdWriter* const writer = new FdWriter;
    return *writer;
}
} // namespace

void route_standard_output()
{
    // The writer gets its descriptor before std::cout is switched to it, so no text meets a writer
    // without one.
    standard_output_writer().attach(STDOUT_FILENO);
    std::cout.rdbuf(&standard_output_writer());
}

bool finish_standard_output()
{
    // Buffered text may fail only now, so the error is read after the flush.
    std::cout.flush();
    const int err = standard_output_writer().error();
    // bad() also catches a failure for which the writer holds no error number; the message then
    // ends without a reason.
    if (err == 0 && !std::cout.bad())
        return true;
    if (err == EPIPE) // the reader has had enough: the exit code says it
        return false;
    std::cerr << "vexorbia-cli: " << OutputFile::standard_output << ": cannot write";
    if (err != 0)
        std::cerr << ": " << std::strerror(err);
    std::cerr << '\n';
    return false;
}

RunOutputs::RunOutputs(const RunOutputPaths& paths, std::int32_t width, std::int32_t height)
    : paths_(paths), width_(width), height_(height)
{
    // A null pointer means that the output was not asked for, which begin() and write_all() test.
    // If a later open throws, the files already opened are released with the members.
    const auto open = [](const std::string& path) {
        return path.empty() ? nullptr
                            : std::make_unique<OutputFile>(path, NewFileMode::readable,
                                                           InterruptCatcher::stop_flag());
    };
    log_file_ = open(paths.log);
    svg_file_ = open(paths.svg);
    png_file_ = open(paths.png);
    trace_file_ = open(paths.trace);
}

void RunOutputs::begin(const SystemState& s, const TraceBytes* trace_bytes)
{
    // The raster only for the PNG; with nothing to draw, a surface that
    // keeps nothing, on which the run places only the pixels that might
    // fault.
    std::vector<DrawSurface*> surfaces;
    if (png_file_) {
        // The surfaces are owned by members and the fan-out gets plain pointers to them, so they
        // must stay in place while the run draws.
        raster_.emplace(width_, height_);
        raster_->set_body_inks(paths_.colors);
        surfaces.push_back(&*raster_);
    }
    if (paths_.bounds) {
        bounds_ = std::make_unique<BoundsSurface>(width_, height_);
        surfaces.push_back(bounds_.get());
    }
    if (log_file_) {
        log_ = std::make_unique<DrawLog>(width_, height_, log_file_->stream());
        surfaces.push_back(log_.get());
    }
    if (svg_file_) {
        svg_ = std::make_unique<SvgTrails>(width_, height_);
        surfaces.push_back(svg_.get());
    }
    if (surfaces.empty()) {
        none_.emplace(width_, height_);
        surfaces.push_back(&*none_);
    }
    fan_out_ = std::make_unique<SurfaceFanOut>(surfaces);
    trace_bytes_ = trace_bytes;
    // With a trace file, exactly one source is set: trace_, which samples this run, or
    // trace_bytes_. write_all() relies on that.
    if (trace_file_ && !trace_bytes_)
        trace_ = std::make_unique<Trace>(*trace_file_, s, paths_.every, paths_.trace_format,
                                         paths_.trace_copy_limit);
}

bool RunOutputs::write_all(int stops_seen, std::vector<std::string>& not_written)
{
    struct Step {
        const OutputFile* file;
        std::function<void()> write;
    };
    // The order here is the order of writing. The lambdas dereference their files and surfaces
    // unchecked, because the loop skips a step whose file is null before calling it.
    const Step steps[] = {
        {log_file_.get(), [&] { log_file_->commit(); }},
        {trace_file_.get(),
         [&] {
             if (trace_) {
                 trace_->finish();
                 return;
             }
             for (const std::string& piece : *trace_bytes_)
                 trace_file_->write(piece);
             trace_file_->commit();
         }},
        {svg_file_.get(),
         [&] {
             svg_file_->write(svg_->svg(paths_.colors));
             svg_file_->commit();
         }},
        {png_file_.get(),
         [&] {
             write_png(*raster_, *png_file_, paths_.png_texts,
                       paths_.colors ? ink_palette() : std::vector<Rgb>{});
         }},
    };
    bool all = true;
    for (const Step& step : steps) {
        if (!step.file)
            continue;
        // Checked before each output, so one already being written is finished. Skipping does not
        // make the result false; the caller learns of it from not_written.
        if (InterruptCatcher::count() > stops_seen) {
            not_written.push_back(step.file->name());
            continue;
        }
        try {
            step.write();
        } catch (const ReaderGone&) {
            // Counts as a failure but prints nothing, unlike the other file errors.
            all = false;
        } catch (const FileError& e) {
            std::cerr << "vexorbia-cli: " << e.what() << '\n';
            all = false;
        }
    }
    return all;
}

std::optional<TraceBytes> RunOutputs::take_trace_copy()
{
    // Empty as well when this run wrote another run's bytes, since no Trace was made then.
    return trace_ ? trace_->take_copy() : std::nullopt;
}

} // namespace vx::cli
