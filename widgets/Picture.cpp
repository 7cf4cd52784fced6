#include "Picture.h"

#include "Dib.h"
#include "Handles.h"

#include <list>
#include <stdexcept>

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

TBitmap32 LoadBitmapResource(int id) {
    BitmapHandle bitmap(static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                                        IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap.get(), sizeof info, &info))
        throw std::runtime_error("Cannot load bitmap resource " + std::to_string(id));
    TBitmap32 pixels(info.bmWidth, info.bmHeight);
    BITMAPINFO format = TopDown32(info.bmWidth, info.bmHeight);
    ScreenDc screen;
    if (GetDIBits(screen.get(), bitmap.get(), 0, info.bmHeight, pixels.Pixels.data(), &format,
                  DIB_RGB_COLORS) != info.bmHeight)
        throw std::runtime_error("Cannot read bitmap resource " + std::to_string(id));
    for (std::uint32_t& pixel : pixels.Pixels)
        pixel |= 0xFF000000u;
    return pixels;
}

TBitmap32 LoadJpegResource(int id) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), RT_RCDATA);
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        throw std::runtime_error("Cannot load picture resource " + std::to_string(id));
    return DecodeJpeg(data, SizeofResource(module, resource));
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
