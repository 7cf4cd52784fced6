#pragma once

#include "Pixels.h"

#include <cstddef>

// A 24-bit BMP file as gzip keeps it: how the program stores its bitmaps, a tenth of their size. Raises an
// error naming what is wrong with the data.
TBitmap32 DecodeGzippedBmp(const void* data, std::size_t size);
