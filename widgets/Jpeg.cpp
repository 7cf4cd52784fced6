#include "Picture.h"

#include <csetjmp>
#include <cstdio>
#include <stdexcept>

#include <jpeglib.h>

namespace {

struct ErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Return;
    char Message[JMSG_LENGTH_MAX];
};

// libjpeg's default ends the process; this returns to the decoder, which raises the error in C++.
void OnError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    errors->Base.format_message(info, errors->Message);
    std::longjmp(errors->Return, 1);
}

void IgnoreMessage(j_common_ptr) {}

// Only plain C data lives here, so that the jump back skips no destructor. The decoder's defaults only:
// libjpeg is built without output scaling, colour quantization, the fast and floating-point DCTs and
// merged upsampling (cmake/LibJpegOptions.cmake).
bool Decode(const unsigned char* data, unsigned long size, TBitmap32& output, ErrorManager& errors) {
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&errors.Base);
    errors.Base.error_exit = OnError;
    errors.Base.output_message = IgnoreMessage;
    if (setjmp(errors.Return)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    output.Width = static_cast<int>(info.output_width);
    output.Height = static_cast<int>(info.output_height);
    output.Pixels.resize(static_cast<std::size_t>(output.Width) * output.Height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(
            &output.Pixels[static_cast<std::size_t>(info.output_scanline) * output.Width]);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

TBitmap32 DecodeJpeg(const void* data, std::size_t size) {
    TBitmap32 output;
    ErrorManager errors{};
    if (!Decode(static_cast<const unsigned char*>(data), static_cast<unsigned long>(size), output, errors))
        throw std::runtime_error(std::string("JPEG error: ") + errors.Message);
    return output;
}
