// SPDX-License-Identifier: MIT
#include "io/png_file.h"

#include <png.h>
#include <zlib.h>

#include "io/output_file.h"

namespace vx {

namespace {
// libpng's error handler: keeps the message and unwinds to the setjmp.
[[noreturn]] void png_fail(png_structp png, png_const_charp msg)
{
    *static_cast<std::string*>(png_get_error_ptr(png)) = msg;
    png_longjmp(png, 1);
}

// libpng's output: the output file, which reports write errors at commit.
void png_put(png_structp png, png_bytep data, png_size_t size)
{
    static_cast<OutputFile*>(png_get_io_ptr(png))
        ->write({reinterpret_cast<const char*>(data), size});
}

void png_no_flush(png_structp) {}

// What one PNG is made of: its header fields, palette, texts and rows.
struct PngParts {
    std::int32_t width, height;
    int color_type;
    const std::vector<Rgb>* palette; // for PNG_COLOR_TYPE_PALETTE
    const PngTexts& texts;
    const std::uint8_t* rows;
    std::size_t row_bytes;
};

// The libpng calls, between setjmp and its longjmp only plain locals; false
// with `error` set when libpng failed.
bool encode(OutputFile& file, const PngParts& p, std::vector<png_color>& colours,
            std::vector<png_text>& texts, std::string& error)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, png_fail, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory for the PNG encoder";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &file, png_put, png_no_flush);
    // Trails are thin lines on long runs of one colour: run-length deflate
    // of unfiltered rows is about five times faster than the default
    // (filtered, level 6) and smaller for grey pictures (docs/performance.md).
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_strategy(png, Z_RLE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height),
                 8, p.color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!colours.empty())
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    if (!texts.empty())
        png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    png_write_info(png, info);
    for (std::int32_t y = 0; y < p.height; ++y)
        png_write_row(png, p.rows + static_cast<std::size_t>(y) * p.row_bytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void write_parts(const PngParts& p, OutputFile& file)
{
    std::vector<png_color> colours;
    if (p.palette)
        for (const Rgb& c : *p.palette)
            colours.push_back({c.r, c.g, c.b});
    std::vector<png_text> texts(p.texts.size());
    for (std::size_t i = 0; i < p.texts.size(); ++i) {
        texts[i].compression = PNG_TEXT_COMPRESSION_NONE;
        texts[i].key = const_cast<char*>(p.texts[i].first.c_str());
        texts[i].text = const_cast<char*>(p.texts[i].second.c_str());
        texts[i].text_length = p.texts[i].second.size();
    }
    std::string error;
    if (!encode(file, p, colours, texts, error))
        throw FileError(file.name(), error);
    file.commit();
}

} // namespace

void write_png(const Raster& raster, OutputFile& file, const PngTexts& texts,
               const std::vector<Rgb>& palette)
{
    write_parts({raster.width(), raster.height(),
                 palette.empty() ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE,
                 palette.empty() ? nullptr : &palette, texts, raster.pixels(),
                 static_cast<std::size_t>(raster.width())},
                file);
}

void write_rgb_png(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& rgb,
                   OutputFile& file, const PngTexts& texts)
{
    write_parts({width, height, PNG_COLOR_TYPE_RGB, nullptr, texts, rgb.data(),
                 static_cast<std::size_t>(width) * 3},
                file);
}

} // namespace vx
