#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "NSerializable.h"

namespace NUtils
{
// The bytes of one PNG file, handed to the panel as Base64 text. Pixels are
// decoded only to learn the width and height.
//
// Binary form: the bytes themselves without any length, so an image is always
// the last object of the form that holds it.
class NImagePNG : public NSerializable
{
public:
    NImagePNG();
    NImagePNG(const NImagePNG& other);
    ~NImagePNG() override;

    // Copies bytes, width and height.
    NImagePNG& operator=(const NImagePNG& other);

    // The bytes become a copy of the given ones; width and height become 0.
    void Set(const std::vector<unsigned char>& bytes);
    const std::vector<unsigned char>& GetBytes() const;

    // Decodes the bytes to set width and height and gives width x height; 0
    // without bytes (width and height then stay as they are). A decoding error
    // is not reported: the sizes are those the decoder left.
    int GetImageSize();
    unsigned int GetWidth() const;
    unsigned int GetHeight() const;

    // Standard Base64 (RFC 4648) with "=" padding and no line breaks.
    std::string Base64Encode() const;

    // Appends the bytes. The caller holds the stream's lock.
    void WriteObject(std::shared_ptr<NOutputStream> stream) override;
    // Takes every byte left in the stream as the image and reads its size.
    // The caller holds the stream's lock.
    void ReadObject(std::shared_ptr<NInputStream> stream) override;

private:
    std::vector<unsigned char> mBytes;
    uint32_t mWidth;
    uint32_t mHeight;
};
} // namespace NUtils
