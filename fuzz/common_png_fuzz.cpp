// Image bytes as they come in a binary form from a peer or from a file: read as the
// last object of a stream, sized and encoded for the panel.
#include <cstdint>
#include <memory>

#include "NImagePNG.h"
#include "NInputStream.h"
#include "NStreamTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto stream = std::make_shared<NUtils::NInputStream>();
    NUtils::PutIntoStream(*stream, reinterpret_cast<const char*>(data), size);
    NUtils::NImagePNG image;
    image.ReadObject(stream);
    image.GetImageSize();
    image.Base64Encode();
    return 0;
}
