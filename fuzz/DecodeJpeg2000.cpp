// The JPEG 2000 decoder (JP2 file or raw codestream) of the image kit, fed from memory.
#include "fuzz/DecodeImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::DecodeAndRead(data, size, imagekit::FormatJpeg2000);
    return 0;
}
