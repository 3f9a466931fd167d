#pragma once

// The picture a panel image value carries: "png64." and the PNG file in standard
// Base64, decoded here apart from the program's own coder.

#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

namespace hmitest
{
inline std::vector<unsigned char> Base64Decode(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<unsigned char> out;
    unsigned value = 0; // only the low bits matter: older ones shift out
    int bits = -8;
    for (char c : text)
    {
        const size_t index = alphabet.find(c);
        if (index == std::string::npos)
            break;
        value = (value << 6) + static_cast<unsigned>(index);
        bits += 6;
        if (bits >= 0)
        {
            out.push_back(static_cast<unsigned char>((value >> bits) & 0xFF));
            bits -= 8;
        }
    }
    return out;
}

// The picture as it came, channels and all; empty for any other text.
inline cv::Mat Shown(const std::string& imageString)
{
    if (imageString.rfind("png64.", 0) != 0)
        return cv::Mat();
    return cv::imdecode(Base64Decode(imageString.substr(6)), cv::IMREAD_UNCHANGED);
}
} // namespace hmitest
