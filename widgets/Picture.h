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

    // A bitmap or JPEG resource of this program, with an optional twice-the-size version (0 for none).
    static TPicture FromBitmapResource(int id, int largeId = 0);
    static TPicture FromJpegResource(int id, int largeId = 0);

    bool Empty() const { return !data_; }
    int Width() const;
    int Height() const;

    // The picture at a size in device pixels, smoothed; cached for the next caller.
    const TBitmap32& Rendered(int width, int height, bool transparent) const;

  private:
    struct Data;
    static TPicture FromBitmaps(TBitmap32 normal, TBitmap32 large);
    std::shared_ptr<Data> data_;
};

// The whole of a JPEG image; raises an error naming what is wrong with it.
TBitmap32 DecodeJpeg(const void* data, std::size_t size);
