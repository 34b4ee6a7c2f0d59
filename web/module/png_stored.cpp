// SPDX-License-Identifier: MIT
// The PNG writer of io/png_file.h for the page, where libpng and zlib are
// not at hand: the same chunks as the program's other writer (IHDR, PLTE
// for colours, the tEXt chunks, IDAT, IEND) and the same pixels, their rows
// unfiltered in stored (uncompressed) deflate blocks, which the page
// deflates again as libpng does (web/site/js/png.js).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "io/png_file.h"

namespace vx {

namespace {

std::array<std::uint32_t, 256> crc_table()
{
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}

std::uint32_t crc32(const std::string& bytes)
{
    static const std::array<std::uint32_t, 256> table = crc_table();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes)
        c = table[(c ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// Length, type and data, then the CRC of type and data.
void chunk(std::string& out, const char* type, const std::string& data)
{
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = type + data;
    out += typed;
    put32(out, crc32(typed));
}

// A zlib stream of stored blocks: no compression, the Adler-32 at the end.
std::string stored_zlib(const std::string& raw)
{
    std::string out{'\x78', '\x01'};
    std::uint32_t a = 1, b = 0;
    for (const char ch : raw) {
        a = (a + static_cast<std::uint8_t>(ch)) % 65521;
        b = (b + a) % 65521;
    }
    std::size_t at = 0;
    do {
        const std::size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        const bool last = at + n == raw.size();
        out.push_back(last ? '\x01' : '\x00');
        out.push_back(static_cast<char>(n & 0xFF));
        out.push_back(static_cast<char>(n >> 8));
        out.push_back(static_cast<char>(~n & 0xFF));
        out.push_back(static_cast<char>((~n >> 8) & 0xFF));
        out.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    put32(out, (b << 16) | a);
    return out;
}

void write_parts(std::int32_t width, std::int32_t height, int colour_type,
                 const std::vector<Rgb>* palette, const PngTexts& texts, const std::uint8_t* rows,
                 std::size_t row_bytes, OutputFile& file)
{
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header += {'\x08', static_cast<char>(colour_type), '\0', '\0', '\0'};
    chunk(png, "IHDR", header);
    if (palette) {
        std::string colours;
        for (const Rgb& c : *palette)
            colours += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
        chunk(png, "PLTE", colours);
    }
    for (const auto& [key, text] : texts)
        chunk(png, "tEXt", key + '\0' + text);
    std::string raw;
    raw.reserve((row_bytes + 1) * static_cast<std::size_t>(height > 0 ? height : 0));
    for (std::int32_t y = 0; y < height; ++y) {
        raw.push_back('\0');
        raw.append(reinterpret_cast<const char*>(rows) + static_cast<std::size_t>(y) * row_bytes,
                   row_bytes);
    }
    chunk(png, "IDAT", stored_zlib(raw));
    chunk(png, "IEND", {});
    file.write(png);
    file.commit();
}

} // namespace

void write_png(const Raster& raster, OutputFile& file, const PngTexts& texts,
               const std::vector<Rgb>& palette)
{
    write_parts(raster.width(), raster.height(), palette.empty() ? 0 : 3,
                palette.empty() ? nullptr : &palette, texts, raster.pixels(),
                static_cast<std::size_t>(raster.width()), file);
}

void write_rgb_png(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& rgb,
                   OutputFile& file, const PngTexts& texts)
{
    write_parts(width, height, 2, nullptr, texts, rgb.data(), static_cast<std::size_t>(width) * 3,
                file);
}

} // namespace vx
