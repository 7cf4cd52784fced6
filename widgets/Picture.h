#pragma once

#include "Pixels.h"

#include <windows.h>
#include <memory>
#include <string>

// A picture, shared by copies as a picture assigned to several images is. It may carry a version at
// twice its size, used whenever it is drawn larger than its own size.
class TPicture {
  public:
    TPicture() = default;
    explicit TPicture(TBitmap32 normal, TBitmap32 large = {});

    bool Empty() const { return !data_; }
    int Width() const;
    int Height() const;

    // The picture at a size in device pixels, smoothed; cached for the next caller.
    const TBitmap32& Rendered(int width, int height, bool transparent) const;

  private:
    struct Data;
    std::shared_ptr<Data> data_;
};

// Pictures among this program's resources, stored as raw data: a bitmap (gzipped, see BmpFile.h) or a JPEG.
TBitmap32 LoadBitmapResource(int id);
TBitmap32 LoadJpegResource(int id);

// The whole of a JPEG image; raises an error naming what is wrong with it.
TBitmap32 DecodeJpeg(const void* data, std::size_t size);
