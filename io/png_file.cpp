#include "io/png_file.h"

#include <png.h>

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
} // namespace

void write_png(const Raster& raster, OutputFile& file)
{
    const std::string& path = file.name();
    std::string error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, png_fail, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw FileError(path, "out of memory for the PNG encoder");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw FileError(path, error);
    }
    png_set_write_fn(png, &file, png_put, png_no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(raster.width()),
                 static_cast<png_uint_32>(raster.height()), 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::int32_t y = 0; y < raster.height(); ++y)
        png_write_row(png, raster.pixels() + static_cast<std::size_t>(y) * raster.width());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    file.commit();
}

} // namespace vx
