/*
 * Checks an image object that holds PNG bytes: its Base64 text, its lazily found size, its copies
 * and its binary form in a stream. Real PNGs come from lodepng through a helper, so sizes are
 * compared with known dimensions and bytes with the encoder's own output. The stream test writes
 * to an output stream, moves the bytes across by hand and reads them back in the order they were
 * written.
 */
#include <gtest/gtest.h>

#include <lodepng.h>

#include <memory>
#include <string>
#include <vector>

#include "NImagePNG.h"
#include "NInputStream.h"
#include "NIntParam.h"
#include "NOutputStream.h"

using NUtils::NImagePNG;

namespace
{
std::vector<unsigned char> EncodedPng(unsigned width, unsigned height)
{
    // Four bytes per pixel, the encoder's default RGBA layout; the cast makes the product use
    // size_t rather than unsigned.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7);
    std::vector<unsigned char> png;
    EXPECT_EQ(lodepng::encode(png, pixels, width, height), 0u);
    return png;
}

std::vector<unsigned char> Bytes(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

// What a transport does: the written bytes arrive in the peer's input stream.
std::shared_ptr<NUtils::NInputStream> Transfer(NUtils::NOutputStream& out)
{
    // Drains the source: afterwards the output stream is empty and the new input stream holds its
    // bytes in the same order.
    auto in = std::make_shared<NUtils::NInputStream>();
    while (!out.IsEmpty())
    {
        in->Write(out.Front());
        out.PopFront();
    }
    return in;
}
} // namespace

TEST(ImagePngTest, Base64UsesTheStandardAlphabetAndPadding)
{
    // The last two rows reach '+' and '/', the alphabet's final characters. The row with a zero
    // byte passes its length, since the literal would otherwise end there.
    const struct
    {
        std::string bytes, text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\xfd\0\x3e\x3f", 6), "//79AD4/"},
        {std::string("\xfb\xef", 2), "++8="},
    };
    for (const auto& c : cases)
    {
        NImagePNG image;
        std::vector<unsigned char> bytes = Bytes(c.bytes);
        image.Set(bytes);
        EXPECT_EQ(image.Base64Encode(), c.text) << c.text;
    }
}

TEST(ImagePngTest, ImageSizeComesFromTheDecoderAndSetForgetsIt)
{
    NImagePNG image;
    EXPECT_EQ(image.GetImageSize(), 0);

    std::vector<unsigned char> png = EncodedPng(640, 480);
    image.Set(png);
    EXPECT_EQ(image.GetWidth(), 0u);
    EXPECT_EQ(image.GetHeight(), 0u);
    // This call fills in width and height, which are still 0 after Set, so the order of these
    // checks matters.
    EXPECT_EQ(image.GetImageSize(), 640 * 480);
    EXPECT_EQ(image.GetWidth(), 640u);
    EXPECT_EQ(image.GetHeight(), 480u);
    EXPECT_EQ(image.GetBytes(), png);

    // Setting the image's own bytes keeps them and forgets the size.
    image.Set(image.GetBytes());
    EXPECT_EQ(image.GetBytes(), png);
    EXPECT_EQ(image.GetWidth(), 0u);

    NImagePNG copy;
    copy = image;
    copy = copy;
    EXPECT_EQ(copy.GetBytes(), png);
    EXPECT_EQ(copy.GetImageSize(), 640 * 480);
}

TEST(ImagePngTest, DamagedBytesGiveNoCrash)
{
    std::vector<unsigned char> png = EncodedPng(4, 3);
    // The cut at 40 bytes keeps the 8-byte signature and the 25-byte header chunk, then stops 7
    // bytes into the next chunk.
    for (const std::vector<unsigned char>& bytes :
         {Bytes("not a png at all"), std::vector<unsigned char>(png.begin(), png.begin() + 40)})
    {
        NImagePNG image;
        image.Set(bytes);
        image.GetImageSize();
        EXPECT_EQ(image.GetBytes(), bytes);
    }
}

TEST(ImagePngTest, BinaryFormIsTheRawBytesAfterTheOtherObjects)
{
    NIntParam before;
    before.Init(5, 0, 10, "N");
    NImagePNG image;
    std::vector<unsigned char> png = EncodedPng(3, 2);
    image.Set(png);

    auto out = std::make_shared<NUtils::NOutputStream>();
    before.WriteObject(out);
    // The image must add exactly its PNG bytes, with no length prefix, so a reader takes the whole
    // rest and the image has to come last.
    const std::size_t headerSize = out->GetSize();
    image.WriteObject(out);
    ASSERT_EQ(out->GetSize(), headerSize + png.size());
    auto in = Transfer(*out);

    NIntParam after;
    after.Init(0, 0, 10, "other");
    after.ReadObject(in);
    NImagePNG read;
    read.ReadObject(in);
    EXPECT_EQ(after.GetValue(), 5);
    EXPECT_EQ(read.GetBytes(), png);
    // Unlike Set, ReadObject leaves the size known without a GetImageSize call.
    EXPECT_EQ(read.GetWidth(), 3u);
    EXPECT_EQ(read.GetHeight(), 2u);
    EXPECT_TRUE(in->IsEmpty());

    // An empty rest gives an empty image, also over one that held bytes.
    read.ReadObject(in);
    EXPECT_TRUE(read.GetBytes().empty());
    EXPECT_EQ(read.GetWidth(), 0u);
    EXPECT_EQ(read.GetImageSize(), 0);
}
