/*
 * Exercises the camera wrapper on a machine without a camera, along two paths. One opens it, sees
 * the opening fail with 1 and then makes the later calls, which must neither throw nor deliver a
 * frame or a geometry. The other skips the opening: it maps frame buffers backed by ordinary files
 * and compares the bytes found through PlaneData with what was written.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <libcamera/base/shared_fd.h>
#include <libcamera/framebuffer.h>

#include "LibCamera.h"
#include "MachineTestSupport.h"

using namespace vqxtest;

namespace
{
class LibCameraTest : public testing::Test
{
protected:
    // The last argument 0 keeps a log level already set in the environment, so a run can still ask
    // for more output.
    LibCameraTest() { setenv("LIBCAMERA_LOG_LEVELS", "*:ERROR", 0); }

    // A file standing in for the memory of a frame buffer.
    int BufferFile(const std::string& name, const std::string& content)
    {
        const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        return fd;
    }

    static libcamera::FrameBuffer::Plane Plane(const libcamera::SharedFD& fd, unsigned int offset, unsigned int length)
    {
        libcamera::FrameBuffer::Plane plane;
        plane.fd = fd;
        plane.offset = offset;
        plane.length = length;
        return plane;
    }

    // A null pointer becomes a marker text, so a plane without a mapping cannot be mistaken for
    // one of zero length.
    static std::string Read(const std::pair<const std::uint8_t*, std::size_t>& data)
    {
        return data.first == nullptr ? std::string("<none>")
                                     : std::string(reinterpret_cast<const char*>(data.first), data.second);
    }
};

TEST_F(LibCameraTest, WithoutACameraTheOpeningReportsItMissing)
{
    LibCamera camera;
    EXPECT_EQ(camera.Open(1536, 836), 1);
    int width = 0, height = 0, stride = 0;
    EXPECT_FALSE(camera.GetStreamGeometry(width, height, stride));
    camera.ConfigureAndStart();
    LibCameraFrame frame;
    EXPECT_FALSE(camera.TakeFrame(frame));
    // Never started, never acquired: stopping and closing only free.
    EXPECT_NO_THROW(camera.stopCamera());
    EXPECT_NO_THROW(camera.closeCamera());
    // A second wrapper may open once the first has closed its manager.
    LibCamera again;
    EXPECT_EQ(again.Open(0, 0), 1);
}

TEST_F(LibCameraTest, PlanesSharingADescriptorShareOneMapping)
{
    const libcamera::SharedFD shared(BufferFile("shared", std::string(1000, 'y') + std::string(500, 'u')));
    const libcamera::SharedFD own(BufferFile("own", "only plane"));
    const libcamera::SharedFD unmapped(BufferFile("unmapped", "never mapped"));
    const libcamera::FrameBuffer twoPlanes({Plane(shared, 0, 1000), Plane(shared, 1000, 500)});
    const libcamera::FrameBuffer onePlane({Plane(own, 0, 10)});

    LibCamera camera;
    camera.MapBuffer(twoPlanes);
    camera.MapBuffer(onePlane);
    EXPECT_EQ(Read(camera.PlaneData(twoPlanes.planes()[0])), std::string(1000, 'y'));
    EXPECT_EQ(Read(camera.PlaneData(twoPlanes.planes()[1])), std::string(500, 'u'));
    // The contents alone would also match with two separate mappings; the second plane starting
    // exactly 1000 bytes after the first, its offset, shows the common one.
    EXPECT_EQ(camera.PlaneData(twoPlanes.planes()[0]).first + 1000, camera.PlaneData(twoPlanes.planes()[1]).first);
    EXPECT_EQ(Read(camera.PlaneData(onePlane.planes()[0])), "only plane");
    EXPECT_EQ(Read(camera.PlaneData(Plane(unmapped, 0, 12))), "<none>");
    // The mapping holds 10 bytes, so offset 5 leaves 5 of the 100 asked for.
    EXPECT_EQ(Read(camera.PlaneData(Plane(own, 5, 100))), "plane") << "never beyond the mapping";

    camera.stopCamera();
    // stopCamera drops the mappings even when the camera was never started.
    EXPECT_EQ(Read(camera.PlaneData(onePlane.planes()[0])), "<none>");
}

} // namespace
