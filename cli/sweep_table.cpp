#include "cli/sweep_table.h"

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "cli/outputs.h"
#include "cli/summary.h"
#include "io/file_error.h"

namespace vx::cli {

std::string join(const std::vector<std::string>& fields, const char* separator)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i ? separator : "") + fields[i];
    return line;
}

std::string csv_line(const std::vector<std::string>& fields) { return join(fields, ",") + '\n'; }

std::vector<std::string> split_csv(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, ',');)
        fields.push_back(f);
    if (!line.empty() && line.back() == ',')
        fields.emplace_back();
    return fields;
}

void write_table(const SweepTable& t, OutputFile& out)
{
    out.write(csv_line(t.columns));
    for (const auto& row : t.rows)
        out.write(csv_line(row));
    out.commit();
}

// The varied keys are the columns between the index and the summary's.
std::size_t varied_columns(const std::vector<std::string>& columns)
{
    return columns.size() - 1 - summary_columns().size();
}

SweepTable merge_parts(const std::vector<std::string>& parts, const std::optional<Grid>& grid)
{
    SweepTable t;
    std::map<std::uint64_t, std::pair<std::vector<std::string>, std::string>> rows;
    const std::string first = parts.front() == "-" ? standard_input : parts.front();
    for (const std::string& path : parts) {
        const std::string part = path == "-" ? standard_input : path;
        std::ifstream file;
        if (path != "-") {
            file.open(path);
            if (!file)
                throw FileError(part, "cannot open");
        }
        std::istream& in = path == "-" ? std::cin : file;
        std::string line;
        if (!std::getline(in, line))
            throw FileError(part, "empty: no header line");
        const std::vector<std::string> columns = split_csv(line);
        if (columns.size() < 1 + summary_columns().size() || columns[0] != "index")
            throw FileError(part, "no sweep result: the header starts \"" + line.substr(0, 40) +
                                      "\"");
        if (t.columns.empty())
            t.columns = columns;
        else if (columns != t.columns)
            throw FileError(part, "its columns differ from those of " + first);
        const std::string header = line;
        for (int number = 2; std::getline(in, line); ++number) {
            if (line == header)
                continue;
            std::vector<std::string> row = split_csv(line);
            const std::string& index = row.empty() ? line : row[0];
            if (row.size() != columns.size() || index.empty() ||
                index.find_first_not_of("0123456789") != std::string::npos || index.size() > 19)
                throw FileError(part, "line " + std::to_string(number) + ": no row of " +
                                          std::to_string(columns.size()) + " fields");
            const std::uint64_t k = std::stoull(index);
            const auto [it, fresh] = rows.try_emplace(k, std::move(row), part);
            if (!fresh)
                throw FileError(part, "index " + index + " is in " + it->second.second + " too");
        }
    }
    const std::uint64_t expected =
        grid ? grid->points : rows.empty() ? 0 : rows.rbegin()->first + 1;
    for (std::uint64_t k = 0; k < expected; ++k)
        if (!rows.count(k))
            throw FileError("--merge", "the parts have no row for index " + std::to_string(k) +
                                           " of " + std::to_string(expected));
    if (grid && !rows.empty() && rows.rbegin()->first >= grid->points)
        throw FileError(rows.rbegin()->second.second,
                        "index " + std::to_string(rows.rbegin()->first) + " is off the grid of " +
                            std::to_string(grid->points) + " points");
    t.varied = varied_columns(t.columns);
    for (auto& [k, row] : rows)
        t.rows.push_back(std::move(row.first));
    return t;
}

} // namespace vx::cli
