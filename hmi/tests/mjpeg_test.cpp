// The MJPEG streamer, read by Python's http.client, a raw socket and headless
// Chromium.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include <opencv2/imgcodecs.hpp>

#include "HmiTestSupport.h"
#include "MJPEGStreamer.h"
#include "MjpegPeers.h"
#include "Publisher.h"

using hmitest::FetchMjpeg;
using hmitest::RawClient;
using tessvan::MJPEGStreamer;

namespace
{
// OpenCV orders the channels blue, green, red, so red is the last number here and index 2 of a
// pixel read back.
const cv::Scalar kRed(0, 0, 255);
const cv::Scalar kBlue(255, 0, 0);
// The head of a part up to its length, 66 bytes. The tests append the number, a blank line and the
// payload to get the whole part.
const std::string kPart = "--tessvanmjpegstreamer\r\nContent-Type: image/jpeg\r\nContent-Length: ";

// Publishes one payload under a path every few milliseconds while it lives, as a
// page's image loop does.
class Feeder
{
public:
    // The thread starts in the initialiser list and holds the streamer by reference, so the
    // streamer has to be declared before its Feeder. Path and payload are copied into the thread.
    Feeder(MJPEGStreamer& streamer, std::string path, std::string payload)
        : mThread([this, &streamer, path, payload] {
              while (!mStop)
              {
                  // publish throws when the streamer is not running. An exception leaving the
                  // thread would end the whole test program, so the loop drops it and tries again.
                  try
                  {
                      streamer.publish(path, payload);
                  }
                  catch (const std::runtime_error&)
                  {
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }

    // After the join nothing is published any more, so a block around a Feeder bounds the time in
    // which frames are sent.
    ~Feeder()
    {
        mStop = true;
        mThread.join();
    }

private:
    // Declared before mThread because members are initialised in this order and the thread reads
    // the flag as soon as it starts.
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

class MjpegTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's final name over the X's, so this has to be a writable array
        // rather than a pointer to a literal.
        char folder[] = "/tmp/vqx-mjpeg.XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        mFolder = folder;
        mPort = hmitest::FreePort();
    }

    void TearDown() override { std::filesystem::remove_all(mFolder); }

    // The bytes after the response head.
    static std::string Body(const std::string& received)
    {
        // Empty as long as the head is incomplete, so that the ReadUntil conditions can call this
        // on whatever has arrived so far.
        const size_t head = received.find("\r\n\r\n");
        return head == std::string::npos ? std::string() : received.substr(head + 4);
    }

    std::string mFolder;
    int mPort = 0;
};

TEST_F(MjpegTest, PublishedPathStreamsDecodableFramesWithTheStreamHeaders)
{
    MJPEGStreamer streamer;
    streamer.start(mPort, 2);
    // Has to come before the Feeder: a path that was neither opened nor published is answered with
    // 404.
    const auto early = FetchMjpeg(mPort, "/bgr", 1, mFolder);
    EXPECT_EQ(early.status, 404);
    EXPECT_EQ(early.reason, "Not Found");

    Feeder feeder(streamer, "/bgr", hmitest::SolidJpeg(64, 48, kRed));
    const auto reply = FetchMjpeg(mPort, "/bgr", 3, mFolder);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.error, "");
    const std::map<std::string, std::string> headers = {
        {"Connection", "close"},
        {"Cache-Control", "no-cache, no-store, must-revalidate, pre-check=0, post-check=0, max-age=0"},
        {"Pragma", "no-cache"},
        {"Content-Type", "multipart/x-mixed-replace; boundary=tessvanmjpegstreamer"}};
    // The whole map is compared, so an additional header fails the test just as a missing one
    // does.
    EXPECT_EQ(reply.headers, headers);
    ASSERT_EQ(reply.frames.size(), 3u);
    for (const std::string& file : reply.frames)
    {
        const cv::Mat frame = cv::imread(file);
        ASSERT_FALSE(frame.empty()) << file;
        EXPECT_EQ(frame.cols, 64);
        // at() takes the row first, so (24, 32) is the centre of the 64 by 48 picture. JPEG does
        // not keep colours exactly, hence limits instead of equal values.
        const cv::Vec3b centre = frame.at<cv::Vec3b>(24, 32);
        EXPECT_GT(centre[2], 200);
        EXPECT_LT(centre[0], 60);
    }
    EXPECT_EQ(FetchMjpeg(mPort, "/bgr", 1, mFolder, "POST").status, 405);
}

TEST_F(MjpegTest, AnOpenedPathStreamsBeforeItsFirstFrameAndCountsItsViewers)
{
    MJPEGStreamer streamer;
    streamer.start(mPort, 2);
    EXPECT_EQ(streamer.viewers("/bgr"), 0u);
    streamer.open("/bgr");
    {
        // The block closes the viewer's connection at its end, which is what brings the count back
        // to 0 below.
        RawClient viewer(mPort);
        viewer.Send("GET /bgr HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(
            viewer.ReadUntil([](const std::string& text) { return text.find("\r\n\r\n") != std::string::npos; }));
        EXPECT_EQ(viewer.Received().substr(0, 17), "HTTP/1.1 200 OK\r\n");
        ASSERT_TRUE(hmitest::WaitUntil([&] { return streamer.viewers("/bgr") == 1u; }));
        EXPECT_EQ(Body(viewer.Received()), "");
        // The owner publishes now that someone watches: the frame follows the headers.
        streamer.publish("/bgr", "first");
        EXPECT_TRUE(viewer.ReadUntil([](const std::string& text) { return Body(text) == kPart + "5\r\n\r\nfirst"; }));
    }
    EXPECT_TRUE(hmitest::WaitUntil([&] { return streamer.viewers("/bgr") == 0u; }));
    EXPECT_EQ(FetchMjpeg(mPort, "/other", 1, mFolder).status, 404);
}

TEST_F(MjpegTest, PartsCarryTheirLengthAndNothingAfterThePayload)
{
    MJPEGStreamer streamer;
    streamer.start(mPort, 1);
    const std::string payload(100, 'x');
    // Makes the path known before the request; otherwise the client would get a 404 instead of a
    // stream.
    streamer.publish("/bgr", payload);
    const auto bodyHolds = [](size_t bytes) {
        return [bytes](const std::string& received) { return Body(received).size() >= bytes; };
    };
    RawClient client(mPort);
    client.Send("GET /bgr HTTP/1.1\r\nHost: here\r\n\r\n");
    {
        Feeder feeder(streamer, "/bgr", payload);
        // A part is 173 bytes here: 66 for kPart, 3 for "100", 4 for the line ends and 100 of
        // payload. Waiting for two of them makes the start of the second available.
        ASSERT_TRUE(client.ReadUntil(bodyHolds(2 * 173)));
    }
    const std::string body = Body(client.Received());
    EXPECT_EQ(body.substr(0, 173), kPart + "100\r\n\r\n" + payload);
    // The next boundary begins at byte 173, directly after the payload, with no line end between
    // them.
    EXPECT_EQ(body.compare(173, kPart.size(), kPart), 0);

    streamer.publish("/empty", "");
    RawClient empty(mPort);
    empty.Send("GET /empty HTTP/1.1\r\n\r\n");
    const std::string emptyPart = kPart + "0\r\n\r\n";
    {
        Feeder feeder(streamer, "/empty", "");
        ASSERT_TRUE(empty.ReadUntil(bodyHolds(2 * emptyPart.size())));
    }
    EXPECT_EQ(Body(empty.Received()).substr(0, 2 * emptyPart.size()), emptyPart + emptyPart);
}

TEST_F(MjpegTest, ShutdownFromThisMachineStopsTheStreamUntilItStartsAgain)
{
    MJPEGStreamer streamer;
    streamer.start(mPort, 1);
    streamer.publish("/bgr", "x");
    // A connection to the machine's outside address does not come from loopback, so its shutdown
    // request is refused and the streamer keeps running. Without such an address this step is left
    // out.
    if (const auto outside = hmitest::OutsideAddress())
    {
        RawClient stranger(mPort, *outside);
        ASSERT_TRUE(stranger.Connected());
        stranger.Send("GET /shutdown HTTP/1.1\r\n\r\n");
        EXPECT_EQ(stranger.ReadToEnd().substr(0, 24), "HTTP/1.1 403 Forbidden\r\n");
        EXPECT_TRUE(streamer.isRunning());
    }
    RawClient local(mPort);
    local.Send("GET /shutdown HTTP/1.1\r\n\r\n");
    EXPECT_EQ(local.ReadToEnd().substr(0, 17), "HTTP/1.1 200 OK\r\n");
    // The client may have its answer before the streamer has stopped, so the state is waited for.
    // The same object then starts again on the same port.
    EXPECT_TRUE(hmitest::WaitUntil([&] { return !streamer.isRunning(); }));

    streamer.start(mPort, 1);
    Feeder feeder(streamer, "/bgr", hmitest::SolidJpeg(16, 16, kBlue));
    EXPECT_EQ(FetchMjpeg(mPort, "/bgr", 1, mFolder).frames.size(), 1u);
}

TEST_F(MjpegTest, RequestsAreAssembledAcrossReadsAndBounded)
{
    MJPEGStreamer streamer;
    streamer.start(mPort, 1);
    streamer.publish("/bgr", "x");
    RawClient split(mPort);
    split.Send("GET /bg");
    // Gives the listener a chance to read the first half on its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    split.Send("r HTTP/1.1\r\nHost: h\r\n\r\n");
    // Only the status line is read, since a stream that was accepted stays open and reading to its
    // end would not return.
    EXPECT_EQ(split.ReadAtLeast(17).substr(0, 17), "HTTP/1.1 200 OK\r\n");

    RawClient endless(mPort);
    // 9000 bytes without a blank line are more than the 8192 a request may hold, so the refusal
    // comes before any request is complete.
    endless.Send(std::string(9000, 'G'));
    EXPECT_EQ(endless.ReadToEnd().substr(0, 42), "HTTP/1.1 431 Request Header Fields Too Lar");
    EXPECT_TRUE(endless.Closed());

    RawClient garbage(mPort);
    // The blank line makes this a complete request head, but its first line has no path or
    // version, hence 400 and not a timeout.
    garbage.Send("HELLO\r\n\r\n");
    EXPECT_EQ(garbage.ReadToEnd().substr(0, 24), "HTTP/1.1 400 Bad Request");

    // A request that never ends is cut off at its deadline.
    hmitest::TraceTap errors(STDERR_FILENO);
    RawClient open(mPort);
    // Ends after a header line, without the blank line that would complete the request, so the
    // server keeps waiting until its deadline.
    open.Send("GET /bgr HTTP/1.1\r\nHost: h\r\n");
    EXPECT_EQ(open.ReadToEnd().substr(0, 28), "HTTP/1.1 408 Request Timeout");
    EXPECT_TRUE(open.Closed());
    EXPECT_TRUE(errors.WaitFor(" cut off: no whole request within 5000 ms"));
    EXPECT_TRUE(streamer.isRunning());
}

// Clients that flood the listener, before and after their request was answered:
// each is cut off once it has sent more than a request may hold, and a viewer
// connecting meanwhile gets its frames.
TEST_F(MjpegTest, AClientThatFloodsIsCutOffAndAnotherViewerKeepsGettingFrames)
{
    MJPEGStreamer streamer;
    streamer.start(mPort, 2);
    // Known before its first frame, so that no request of the test finds it missing.
    streamer.open("/bgr");
    Feeder feeder(streamer, "/bgr", "frame");
    hmitest::TraceTap errors(STDERR_FILENO);
    // With the empty head the flood itself stands where the request should be; with the other it
    // follows a request that is already being answered.
    for (const std::string head : {"", "GET /bgr HTTP/1.1\r\n\r\n"})
    {
        RawClient flooder(mPort);
        flooder.Send(head);
        std::atomic<bool> stop{false};
        std::atomic<bool> cutOff{false};
        std::atomic<size_t> flooded{0};
        std::thread flood([&] {
            const std::string chunk(1 << 20, 'G');
            while (!stop && flooder.Send(chunk))
                flooded += chunk.size();
            // Set only if sending failed by itself. When the test stops the flood, cutOff stays
            // false and the check below fails.
            cutOff = !stop;
        });
        RawClient viewer(mPort);
        viewer.Send("GET /bgr HTTP/1.1\r\n\r\n");
        const std::string frames = kPart + "5\r\n\r\nframe" + kPart;
        // A part of this stream is 76 bytes, and frames adds the 66 of the next kPart, 142 in all.
        // Three times that is 426 bytes, so the viewer has received five whole parts during the
        // flood.
        EXPECT_TRUE(viewer.ReadUntil([&](const std::string& text) { return Body(text).size() >= 3 * frames.size(); }))
            << "flood after \"" << head << "\"";
        // Ends at whichever comes first, the cut-off or 64 MiB sent. The limit is far above 8192
        // because the system's socket buffers also accept bytes that the server never reads.
        EXPECT_TRUE(hmitest::WaitUntil([&] { return flooded >= (64u << 20) || cutOff; }));
        stop = true;
        flood.join();
        EXPECT_TRUE(cutOff) << "flood after \"" << head << "\"";
        EXPECT_LT(flooded, 64u << 20) << "flood after \"" << head << "\"";
    }
    EXPECT_TRUE(errors.WaitFor("cut off: it sent more than the 8192 bytes a request may hold"));
}

TEST_F(MjpegTest, BindsOnlyTheAddressItIsGiven)
{
    const auto outside = hmitest::OutsideAddress();
    if (!outside)
        GTEST_SKIP() << "this machine has no address besides loopback";
    MJPEGStreamer streamer;
    streamer.start(mPort, 1, "127.0.0.1");
    EXPECT_FALSE(RawClient(mPort, *outside).Connected());
    EXPECT_TRUE(RawClient(mPort).Connected());
}

TEST_F(MjpegTest, PortInUseFailsTheStartAndEveryPublish)
{
    // The port the holder gets from the kernel: a free port chosen beforehand
    // may be taken by another program before the holder binds it.
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which lets the kernel choose a free one at bind; getsockname then tells
    // which one it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
    mPort = ntohs(address.sin_port);

    MJPEGStreamer streamer;
    {
        hmitest::TraceTap errors(STDERR_FILENO);
        // The inner try checks the message and throws the error on, so that EXPECT_THROW still
        // sees it and checks its type.
        EXPECT_THROW(
            {
                try
                {
                    streamer.start(mPort, 1);
                }
                catch (const std::runtime_error& e)
                {
                    EXPECT_STREQ(e.what(), "took > 5 seconds to start jpeg stream");
                    throw;
                }
            },
            std::runtime_error);
        // 98 is Linux's EADDRINUSE, so this ties the failed start to the occupied port and not to
        // some other cause.
        EXPECT_TRUE(errors.WaitFor("bindSocket() failed - Error Code: 98"));
    }
    EXPECT_THROW(streamer.publish("/bgr", "x"), std::runtime_error);
    close(holder);
}

TEST_F(MjpegTest, SlowClientGetsWholeFramesAfterPartialSends)
{
    MJPEGStreamer streamer;
    streamer.start(mPort, 2);
    streamer.publish("/big", "x");
    // A small receive window and no reading for a while: the server's sends of
    // 1 MB frames are taken in part.
    RawClient slow(mPort, "127.0.0.1", 4096);
    slow.Send("GET /big HTTP/1.1\r\n\r\n");
    // Waits for the start of the answer, so that the connection is being served before the large
    // frames begin.
    slow.ReadAtLeast(1);
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        // Each frame is filled with a single letter and the next one uses another, so bytes of two
        // frames mixed into one part would show.
        for (char fill = 'a'; !stop; fill = fill == 'z' ? 'a' : static_cast<char>(fill + 1))
        {
            streamer.publish("/big", std::string(1000000, fill));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // Every part read afterwards is whole: header, length, one fill throughout.
    std::string& received = slow.Received();
    size_t at = received.find("\r\n\r\n") + 4;
    for (int part = 0; part < 24; ++part)
    {
        // 16 bytes beyond kPart are enough for the length's 7 digits and the 4 bytes of line ends;
        // the rest already belongs to the payload.
        slow.ReadAtLeast(at + kPart.size() + 16);
        ASSERT_EQ(received.compare(at, kPart.size(), kPart), 0) << "part " << part;
        const size_t lengthEnd = received.find("\r\n\r\n", at);
        ASSERT_EQ(received.substr(at + kPart.size(), lengthEnd - at - kPart.size()), "1000000");
        const size_t payload = lengthEnd + 4;
        slow.ReadAtLeast(payload + 1000000, std::chrono::seconds(30));
        ASSERT_GE(received.size(), payload + 1000000);
        // The reader may have caught up with the server and stopped right at the
        // frame's end, so look only inside the frame.
        const std::string_view frame(received.data() + payload, 1000000);
        EXPECT_EQ(frame.find_first_not_of(frame.front()), std::string_view::npos) << "part " << part;
        at = payload + 1000000;
    }
    stop = true;
    feeder.join();
}

TEST(PublisherTest, QueuedFramesOfAClosedConnectionNeverReachTheNextOneOnItsNumber)
{
    tessvan::net::Publisher publisher;
    publisher.start(0); // no workers yet: what is queued stays queued
    int first[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, first), 0);
    publisher.publish("/a", "A0");
    // The connection is added between the two frames, so "A1" is the one queued for it, and with
    // no worker running it is still unsent when the connection is removed.
    publisher.add(first[0], "/a");
    publisher.publish("/a", "A1");
    publisher.remove(first[0]);
    close(first[1]);

    int second[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, second), 0);
    // dup2 closes the old socket and puts the new one on its number in one step, so no other
    // descriptor can take that number in between.
    ASSERT_EQ(dup2(second[0], first[0]), first[0]); // the new connection gets the old number
    close(second[0]);
    publisher.publish("/b", "B0");
    publisher.add(first[0], "/b");
    // Sending begins only now, when the number already belongs to the new connection. A leftover
    // "A1" would therefore arrive at second[1].
    std::thread worker([&] { publisher.worker(); });
    publisher.publish("/b", "B1");

    std::string got;
    char chunk[256];
    // Reads until the part is whole: 4 bytes of line ends and the 2 of "B1" make 6 from where the
    // blank line was found.
    while (got.find("\r\n\r\n") == std::string::npos || got.size() < got.find("\r\n\r\n") + 6)
    {
        const ssize_t n = read(second[1], chunk, sizeof chunk);
        ASSERT_GT(n, 0);
        got.append(chunk, static_cast<size_t>(n));
    }
    EXPECT_EQ(got.substr(0, kPart.size() + 7), kPart + "2\r\n\r\nB1");
    EXPECT_EQ(got.find("A1"), std::string::npos);
    // Has to come before the join, since worker() runs until the publisher is stopped.
    publisher.stop();
    worker.join();
    close(first[0]);
    close(second[1]);
}

TEST_F(MjpegTest, ChromiumShowsTheStreamInAnImage)
{
    if (access("/usr/bin/chromium", X_OK) != 0)
        GTEST_SKIP() << "/usr/bin/chromium is missing (Debian package chromium)";
    MJPEGStreamer streamer;
    streamer.start(mPort, 2);
    Feeder feeder(streamer, "/bgr", hmitest::SolidJpeg(160, 120, kRed));
    const std::string page = mFolder + "/page.html";
    // The temporary stream is closed at the end of this statement, so the page is completely
    // written before Chromium opens it.
    std::ofstream(page) << "<html><body style=\"margin:0;background:#fff\"><img src=\"http://127.0.0.1:" << mPort
                        << "/bgr\" style=\"width:160px;height:120px\"></body></html>";
    const std::string shot = mFolder + "/shot.png";
    ASSERT_TRUE(hmitest::ChromiumScreenshot(page, shot, mFolder + "/profile", 320, 240));
    const cv::Mat image = cv::imread(shot);
    ASSERT_FALSE(image.empty());
    // The image covers the top left 160 by 120 pixels of a 320 by 240 window. Row 60, column 80 is
    // its centre, and row 200, column 280 lies well outside it.
    const cv::Vec3b inside = image.at<cv::Vec3b>(60, 80);
    const cv::Vec3b outside = image.at<cv::Vec3b>(200, 280);
    EXPECT_GT(inside[2], 200);
    // White has a high red value too, so only the low green one shows that this is the picture and
    // not the empty page.
    EXPECT_LT(inside[1], 60);
    EXPECT_GT(outside[1], 200); // the white page around it
}
} // namespace
