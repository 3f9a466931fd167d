#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include <libcamera/camera.h>
#include <libcamera/camera_manager.h>
#include <libcamera/controls.h>
#include <libcamera/framebuffer.h>
#include <libcamera/framebuffer_allocator.h>
#include <libcamera/request.h>
#include <libcamera/stream.h>

// One completed capture as the frame observer reads it: the pixels in place in
// the wrapper's mapping, and the request that goes back to the camera once they
// have been copied.
struct LibCameraFrame
{
    libcamera::Request* mRequest = nullptr;
    // Null when the buffer's plane has no mapping.
    const std::uint8_t* mData = nullptr;
    // Bytes that may be read from mData.
    std::size_t mLength = 0;
};

// The thin layer over libcamera: camera manager, the one camera in use, its
// still-capture configuration, the frame buffers mapped once for reading in
// place, and the capture requests that cycle between libcamera (which completes
// them on its own thread) and the frame observer. Exactly one thread drives it;
// only requestComplete runs on libcamera's thread.
//
// The frame observer reaches the camera only through the virtual operations, so
// that a stand-in can feed it frames where there is no camera.
class LibCamera
{
public:
    LibCamera();
    // Stops and closes whatever still runs first, so that libcamera never calls
    // into a wrapper that is gone.
    virtual ~LibCamera();

    LibCamera(const LibCamera&) = delete;
    LibCamera& operator=(const LibCamera&) = delete;

    // Starts the manager, acquires the first camera it lists and builds the
    // still-capture configuration of the given size (0 keeps the camera's own).
    // 0 on success, 1 when no camera can be had, else the manager's start error.
    // Throws std::runtime_error for a configuration the camera rejects.
    virtual int Open(unsigned int width, unsigned int height);
    // Configures the camera, connects the completion slot and starts capture with
    // the pending controls. Failures are printed; capture then never runs.
    virtual void ConfigureAndStart();
    // The frame size and line stride of the running stream; false until capture runs.
    virtual bool GetStreamGeometry(int& width, int& height, int& stride) const;
    // Takes the oldest completed request and records what its metadata reports.
    // False when none has completed.
    virtual bool TakeFrame(LibCameraFrame& frame);
    // Gives a taken frame's request back to the camera with the same buffers and
    // the pending controls; the result of queueRequest.
    virtual int ReturnFrame(LibCameraFrame& frame);

    // Replaces the controls that go out with the next queued request.
    void set(libcamera::ControlList controls);
    // -1 while capture is not running; otherwise the request takes the pending
    // controls and the camera's result of queueing it is returned.
    int queueRequest(libcamera::Request* request);
    // Slot of the camera's request-completed signal (libcamera's thread).
    void requestComplete(libcamera::Request* request);
    // Allocates and maps the buffers, creates the requests, starts the camera and
    // queues them. 0, or the first failure's negative result.
    int startCapture();
    // Stops capture and frees buffers, mappings and requests. Throws
    // std::runtime_error "failed to stop camera" when the camera refuses to stop.
    void stopCamera();
    // Releases the camera and ends the manager.
    void closeCamera();

    // Maps every plane of the buffer read-only, once per file descriptor, far
    // enough for all the buffer's planes on that descriptor.
    void MapBuffer(const libcamera::FrameBuffer& buffer);
    // Where a mapped plane's bytes start and how many may be read; null and 0
    // when its descriptor is not mapped or the mapping is too short.
    std::pair<const std::uint8_t*, std::size_t> PlaneData(const libcamera::FrameBuffer::Plane& plane) const;

    // The ExposureTime of the latest completed request that reported one.
    int GetLastExposureTime() const { return mLastExposureTime; }
    // The latest AfState was Focused, respectively Idle.
    bool IsFocused() const { return mFocused; }
    bool IsIdle() const { return mIdle; }
    std::uint64_t GetExposureReportCount() const { return mExposureReportCount; }

protected:
    // Takes over what a completed request reports: ExposureTime and AfState.
    void NoteMetadata(const libcamera::ControlList& metadata);
    // The pending controls, which are empty afterwards.
    libcamera::ControlList TakePendingControls();

private:
    struct Mapping
    {
        void* mAddress;
        std::size_t mLength;
    };

    void UnmapAll();

    std::atomic<int> mLastExposureTime;
    std::atomic<bool> mFocused;
    std::atomic<bool> mIdle;
    std::atomic<std::uint64_t> mExposureReportCount;
    std::unique_ptr<libcamera::CameraManager> mManager;
    std::shared_ptr<libcamera::Camera> mCamera;
    bool mAcquired;
    bool mStarted;
    std::unique_ptr<libcamera::CameraConfiguration> mConfiguration;
    std::unique_ptr<libcamera::FrameBufferAllocator> mAllocator;
    std::vector<std::unique_ptr<libcamera::Request>> mRequests;
    std::map<int, Mapping> mMappedBuffers;
    std::queue<libcamera::Request*> mCompletedRequests;
    libcamera::ControlList mPendingControls;
    std::mutex mControlLock;
    std::mutex mStopLock;
    std::mutex mQueueLock;
    libcamera::Stream* mStream;
    std::string mCameraId;
};
