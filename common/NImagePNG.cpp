/*
 * Holds one PNG as raw bytes and derives its dimensions and its Base64 text from them. Set drops
 * the dimensions to 0 until GetImageSize decodes the new bytes, while ReadObject decodes as its
 * last step, so width and height describe the current bytes only after a decode.
 */
#include "NImagePNG.h"

#include <lodepng.h>

#include "NBase64.h"
#include "NInputStream.h"
#include "NOutputStream.h"

namespace NUtils
{
NImagePNG::NImagePNG() : mWidth(0), mHeight(0) {}

NImagePNG::NImagePNG(const NImagePNG& other) : mBytes(other.mBytes), mWidth(other.mWidth), mHeight(other.mHeight) {}

NImagePNG::~NImagePNG() = default;

NImagePNG& NImagePNG::operator=(const NImagePNG& other)
{
    if (this != &other)
    {
        mBytes = other.mBytes;
        mWidth = other.mWidth;
        mHeight = other.mHeight;
    }
    return *this;
}

void NImagePNG::Set(const std::vector<unsigned char>& bytes)
{
    if (&bytes != &mBytes)
        mBytes = bytes;
    mWidth = 0;
    mHeight = 0;
}

const std::vector<unsigned char>& NImagePNG::GetBytes() const
{
    return mBytes;
}

int NImagePNG::GetImageSize()
{
    if (mBytes.empty())
        return 0;
    std::vector<unsigned char> pixels;
    unsigned width = 0;
    unsigned height = 0;
    lodepng::decode(pixels, width, height, mBytes);
    mWidth = width;
    mHeight = height;
    // A damaged header may claim sizes whose product does not fit.
    const uint64_t size = static_cast<uint64_t>(mWidth) * mHeight;
    // In 32 bits a claimed 65536 x 65536 would wrap to 0; in 64 bits it is 4294967296, which is
    // capped at 2147483647.
    return size > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(size);
}

unsigned int NImagePNG::GetWidth() const
{
    return mWidth;
}

unsigned int NImagePNG::GetHeight() const
{
    return mHeight;
}

std::string NImagePNG::Base64Encode() const
{
    std::string text;
    text.reserve((mBytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Three bytes make four 6-bit indices: 4D 61 6E gives 19, 22, 5 and 46, the text "TWFu". The
    // test adds 3 to i because size() - 3 would wrap for fewer than three bytes.
    for (; i + 3 <= mBytes.size(); i += 3)
    {
        const uint32_t group =
            (static_cast<uint32_t>(mBytes[i]) << 16) | (static_cast<uint32_t>(mBytes[i + 1]) << 8) | mBytes[i + 2];
        text += base64_chars[(group >> 18) & 0x3F];
        text += base64_chars[(group >> 12) & 0x3F];
        text += base64_chars[(group >> 6) & 0x3F];
        text += base64_chars[group & 0x3F];
    }
    const std::size_t rest = mBytes.size() - i;
    if (rest > 0)
    {
        // One or two bytes are left over, and the absent ones count as zero bits: 4D gives "TQ=="
        // and 4D 61 gives "TWE=".
        uint32_t group = static_cast<uint32_t>(mBytes[i]) << 16;
        if (rest == 2)
            group |= static_cast<uint32_t>(mBytes[i + 1]) << 8;
        text += base64_chars[(group >> 18) & 0x3F];
        text += base64_chars[(group >> 12) & 0x3F];
        text += rest == 2 ? base64_chars[(group >> 6) & 0x3F] : '=';
        text += '=';
    }
    return text;
}

void NImagePNG::WriteObject(std::shared_ptr<NOutputStream> stream)
{
    for (const unsigned char byte : mBytes)
        stream->Write(static_cast<char>(byte));
}

void NImagePNG::ReadObject(std::shared_ptr<NInputStream> stream)
{
    // The sizes are cleared here because GetImageSize leaves them alone when there are no bytes;
    // an empty stream thus ends as 0 x 0.
    mBytes.clear();
    mWidth = 0;
    mHeight = 0;
    mBytes.reserve(stream->GetSize());
    while (!stream->IsEmpty())
    {
        mBytes.push_back(static_cast<unsigned char>(stream->Front()));
        stream->PopFront();
    }
    GetImageSize();
}
} // namespace NUtils
