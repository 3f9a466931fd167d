/*
 * Codes a picture as JPEG through libjpeg, with the output landing directly in the caller's
 * string. The constructor ties one compress struct to the error handler and to three output
 * callbacks. For each picture, Encode points the destination at the string, and the library then
 * calls Begin at the start, Grow whenever the room is used up and End when the file is complete.
 * An error inside the library jumps to the most recent setjmp, so the constructor and Encode each
 * set their own target.
 */
#include "NJpegEncoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace
{
// The coder's errors end in a jump back into Encode, not in exit().
struct Errors
{
    jpeg_error_mgr manager; // first: the coder sees only this part
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void Fail(j_common_ptr info)
{
    Errors* errors = reinterpret_cast<Errors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// The file grows in the caller's bytes, which keep their room for the next one.
struct Destination
{
    jpeg_destination_mgr manager; // first, as for the errors
    std::string* bytes;
};

constexpr std::size_t kFirstRoom = 1 << 16;

void Begin(j_compress_ptr info)
{
    Destination* destination = reinterpret_cast<Destination*>(info->dest);
    std::string& bytes = *destination->bytes;
    // The string takes its whole capacity as room, at least 65536 bytes, so a string reused for a
    // picture of similar size seldom needs Grow.
    bytes.resize(std::max(bytes.capacity(), kFirstRoom));
    destination->manager.next_output_byte = reinterpret_cast<JOCTET*>(bytes.data());
    destination->manager.free_in_buffer = bytes.size();
}

boolean Grow(j_compress_ptr info)
{
    // Called when the room is full: all of it holds the file so far.
    Destination* destination = reinterpret_cast<Destination*>(info->dest);
    std::string& bytes = *destination->bytes;
    const std::size_t used = bytes.size();
    // Doubling keeps the copies few: 65536 full bytes become 131072, writing goes on at offset
    // 65536, and 65536 bytes are free again.
    bytes.resize(2 * used);
    destination->manager.next_output_byte = reinterpret_cast<JOCTET*>(bytes.data() + used);
    destination->manager.free_in_buffer = bytes.size() - used;
    return TRUE;
}

void End(j_compress_ptr info)
{
    Destination* destination = reinterpret_cast<Destination*>(info->dest);
    // Cuts off the unused tail: 131072 bytes of room with 31072 still free leave a file of 100000
    // bytes.
    destination->bytes->resize(destination->bytes->size() - destination->manager.free_in_buffer);
}
} // namespace

struct NJpegEncoder::Coder
{
    jpeg_compress_struct info{};
    Errors errors{};
    Destination destination{};
    std::vector<JSAMPROW> rows;
};

NJpegEncoder::NJpegEncoder(int quality) : mQuality(quality), mCoder(std::make_unique<Coder>())
{
    Coder& coder = *mCoder;
    coder.info.err = jpeg_std_error(&coder.errors.manager);
    coder.errors.manager.error_exit = Fail;
    if (setjmp(coder.errors.jump) != 0)
        throw std::runtime_error(std::string("JPEG coder not available: ") + coder.errors.message);
    jpeg_create_compress(&coder.info);
    coder.destination.manager.init_destination = Begin;
    coder.destination.manager.empty_output_buffer = Grow;
    coder.destination.manager.term_destination = End;
    // Set after jpeg_create_compress, which clears the struct except for its error handler and
    // client data.
    coder.info.dest = &coder.destination.manager;
}

NJpegEncoder::~NJpegEncoder()
{
    jpeg_destroy_compress(&mCoder->info);
}

void NJpegEncoder::Encode(const cv::Mat& picture, std::string& bytes)
{
    const int channels = picture.channels();
    if (picture.dims != 2 || picture.empty() || picture.depth() != CV_8U ||
        (channels != 1 && channels != 3 && channels != 4))
        throw std::invalid_argument("JPEG coder takes 8-bit pictures of one, three or four channels");
    Coder& coder = *mCoder;
    jpeg_compress_struct& info = coder.info;
    coder.destination.bytes = &bytes;
    coder.rows.resize(static_cast<std::size_t>(picture.rows));
    for (int y = 0; y < picture.rows; ++y)
        coder.rows[static_cast<std::size_t>(y)] = const_cast<JSAMPROW>(picture.ptr<JSAMPLE>(y));
    // The target must be set anew for every picture, because the constructor's frame is gone. The
    // jump runs no destructors, so keep objects that need one out of the coding steps below.
    if (setjmp(coder.errors.jump) != 0)
    {
        // The coder is ready for the next picture again.
        jpeg_abort_compress(&info);
        throw std::runtime_error(std::string("JPEG coding failed: ") + coder.errors.message);
    }
    info.image_width = static_cast<JDIMENSION>(picture.cols);
    info.image_height = static_cast<JDIMENSION>(picture.rows);
    info.input_components = channels;
    // Must be known before jpeg_set_defaults, which derives the file's colour space from it.
    info.in_color_space = channels == 1 ? JCS_GRAYSCALE : channels == 3 ? JCS_EXT_BGR : JCS_EXT_BGRX;
    // OpenCV's settings: the library's defaults, its quality limited to baseline
    // tables.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, mQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The library may take fewer rows than offered, so the loop goes on from next_scanline.
    while (info.next_scanline < info.image_height)
        jpeg_write_scanlines(&info, coder.rows.data() + info.next_scanline, info.image_height - info.next_scanline);
    jpeg_finish_compress(&info);
}
