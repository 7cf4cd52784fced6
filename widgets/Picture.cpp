#include "Picture.h"

#include "BmpFile.h"

#include <list>
#include <stdexcept>
#include <utility>

struct TPicture::Data {
    TBitmap32 Normal;
    TBitmap32 Large;
    struct Cached {
        int Width, Height;
        bool Transparent;
        TBitmap32 Bitmap;
    };
    // Callers use a rendering at once, so a few are enough: one per size the picture is drawn at.
    std::list<Cached> Cache;
};

namespace {

// A resource of raw data, as the program's pictures are stored.
std::pair<const void*, std::size_t> RawResource(int id) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), RT_RCDATA);
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        throw std::runtime_error("Cannot load picture resource " + std::to_string(id));
    return {data, SizeofResource(module, resource)};
}

} // namespace

TBitmap32 LoadBitmapResource(int id) {
    const auto [data, size] = RawResource(id);
    return DecodeGzippedBmp(data, size);
}

TBitmap32 LoadJpegResource(int id) {
    const auto [data, size] = RawResource(id);
    return DecodeJpeg(data, size);
}

TPicture::TPicture(TBitmap32 normal, TBitmap32 large) : data_(std::make_shared<Data>()) {
    data_->Normal = std::move(normal);
    data_->Large = std::move(large);
}

int TPicture::Width() const {
    return data_ ? data_->Normal.Width : 0;
}

int TPicture::Height() const {
    return data_ ? data_->Normal.Height : 0;
}

const TBitmap32& TPicture::Rendered(int width, int height, bool transparent) const {
    static const TBitmap32 nothing;
    if (!data_)
        return nothing;
    for (const Data::Cached& cached : data_->Cache)
        if (cached.Width == width && cached.Height == height && cached.Transparent == transparent)
            return cached.Bitmap;
    const bool large = !data_->Large.Pixels.empty() && (width > Width() || height > Height());
    TBitmap32 source = large ? data_->Large : data_->Normal;
    // The key colour goes before smoothing, so that edges blend into what lies under the picture.
    if (transparent)
        MakeBottomLeftTransparent(source);
    if (data_->Cache.size() >= 4)
        data_->Cache.pop_front();
    data_->Cache.push_back({width, height, transparent, Resample(source, width, height)});
    return data_->Cache.back().Bitmap;
}
