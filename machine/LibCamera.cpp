/*
 * Runs a camera through libcamera in a fixed order: Open picks and acquires it, ConfigureAndStart
 * allocates the buffers and queues the requests, and stopCamera followed by closeCamera undoes
 * this. A request goes from queueRequest to requestComplete on libcamera's thread, waits in
 * mCompletedRequests for TakeFrame, and goes round again through ReturnFrame. mRequests owns the
 * requests throughout, so the queue and the frames hold borrowed pointers. mQueueLock guards the
 * completed requests, mControlLock the pending controls, and mStopLock keeps queueing and stopping
 * apart; where two are held together, mStopLock is taken first.
 */
#include "LibCamera.h"

#include <sys/mman.h>

#include <algorithm>
#include <iostream>
#include <limits>
#include <stdexcept>

#include <libcamera/control_ids.h>
#include <libcamera/formats.h>
#include <libcamera/transform.h>

namespace
{
const int kOutOfMemory = -12;
} // namespace

LibCamera::LibCamera()
    : mLastExposureTime(0), mFocused(false), mIdle(false), mExposureReportCount(0), mAcquired(false), mStarted(false),
      mStream(nullptr)
{
}

LibCamera::~LibCamera()
{
    // stopCamera throws when the camera refuses to stop, and an exception leaving a destructor
    // would end the process.
    try
    {
        stopCamera();
    }
    catch (const std::exception& e)
    {
        // A camera that refused to stop kept its buffers mapped: nothing reads
        // them once the wrapper goes.
        std::cerr << e.what() << std::endl;
        UnmapAll();
    }
    closeCamera();
}

int LibCamera::Open(unsigned int width, unsigned int height)
{
    // libcamera allows one manager per process: the old one goes first.
    mManager.reset();
    mManager = std::make_unique<libcamera::CameraManager>();
    const int started = mManager->start();
    if (started != 0)
    {
        std::cout << "Failed to start camera manager: " << started << std::endl;
        return started;
    }

    const std::vector<std::shared_ptr<libcamera::Camera>> cameras = mManager->cameras();
    // An empty list gives an empty id and a null camera, which the not-found branch below turns
    // into result 1.
    mCameraId = cameras.empty() ? std::string() : cameras.front()->id();
    mCamera = cameras.empty() ? nullptr : mManager->get(mCameraId);
    int result = 0;
    if (!mCamera)
    {
        std::cerr << "Camera " << mCameraId << " not found" << std::endl;
        result = 1;
    }
    else if (mCamera->acquire() != 0)
    {
        std::cerr << "Failed to acquire camera " << mCameraId << std::endl;
        result = 1;
    }
    else
    {
        // Tells closeCamera that a release is owed; a failed acquire leaves it unset although
        // mCamera is already filled.
        mAcquired = true;
    }
    std::cout << "initcamera returned " << result << std::endl;
    if (result != 0)
        return result;

    std::cout << "Configuring still capture..." << std::endl;
    mConfiguration = mCamera->generateConfiguration({libcamera::StreamRole::StillCapture});
    if (!mConfiguration || mConfiguration->empty())
        throw std::runtime_error("failed to valid stream configurations");
    libcamera::StreamConfiguration& stream = mConfiguration->at(0);
    // Both must be nonzero to count: 640 by 0 keeps the camera's own size in both directions.
    if (width != 0 && height != 0)
        stream.size = libcamera::Size(width, height);
    // Blue, green, red bytes: the channel order of an 8-bit three-channel OpenCV matrix.
    stream.pixelFormat = libcamera::formats::RGB888;
    // A wish that validate may change, so startCapture counts the buffers it was really given.
    stream.bufferCount = 1;

    // This libcamera derives the transform from a rotation; the picture is used
    // as the sensor delivers it, so the transform is only checked.
    bool valid = false;
    const libcamera::Transform transform = libcamera::transformFromRotation(0, &valid);
    if (!valid)
        throw std::runtime_error("illegal rotation value, Please use 0 or 180");
    if (!!(transform & libcamera::Transform::Transpose))
        throw std::runtime_error("transforms requiring transpose not supported");

    // validate corrects the configuration in place. After Adjusted the size may differ from the
    // one asked for, so callers take the real size and stride from GetStreamGeometry.
    switch (mConfiguration->validate())
    {
    case libcamera::CameraConfiguration::Invalid:
        throw std::runtime_error("failed to valid stream configurations");
    case libcamera::CameraConfiguration::Adjusted:
        std::cout << "Stream configuration adjusted" << std::endl;
        break;
    case libcamera::CameraConfiguration::Valid:
        break;
    }
    std::cout << "Still capture setup complete" << std::endl;
    return 0;
}

void LibCamera::ConfigureAndStart()
{
    if (!mCamera || !mConfiguration)
        return;
    if (mCamera->configure(mConfiguration.get()) < 0)
    {
        std::cout << "Failed to configure camera" << std::endl;
        return;
    }
    // Connected before capture starts, so that the first completion is not missed. stopCamera
    // disconnects it again; a second connection would deliver each request twice.
    mCamera->requestCompleted.connect(this, &LibCamera::requestComplete);
    mAllocator.reset();
    mAllocator = std::make_unique<libcamera::FrameBufferAllocator>(mCamera);
    startCapture();
}

bool LibCamera::GetStreamGeometry(int& width, int& height, int& stride) const
{
    // startCapture sets mStream as its last step, so a start that failed halfway still answers
    // false here.
    if (mStream == nullptr)
        return false;
    const libcamera::StreamConfiguration& configuration = mStream->configuration();
    width = static_cast<int>(configuration.size.width);
    height = static_cast<int>(configuration.size.height);
    stride = static_cast<int>(configuration.stride);
    return true;
}

bool LibCamera::TakeFrame(LibCameraFrame& frame)
{
    std::lock_guard<std::mutex> lock(mQueueLock);
    if (mCompletedRequests.empty())
        return false;
    libcamera::Request* request = mCompletedRequests.front();
    mCompletedRequests.pop();
    // Read now because ReturnFrame's reuse clears the request's metadata.
    NoteMetadata(request->metadata());
    frame = LibCameraFrame();
    frame.mRequest = request;
    // The stream delivers one buffer of one plane (RGB888).
    const libcamera::Request::BufferMap& buffers = request->buffers();
    // Without a readable plane the frame keeps null data and the result is still true: the caller
    // must check mData and still return the request, or it drops out of the cycle.
    if (!buffers.empty() && !buffers.begin()->second->planes().empty())
    {
        const auto data = PlaneData(buffers.begin()->second->planes().front());
        frame.mData = data.first;
        frame.mLength = data.second;
    }
    return true;
}

int LibCamera::ReturnFrame(LibCameraFrame& frame)
{
    if (frame.mRequest == nullptr)
        return -1;
    // A completed request must be reset before it can be queued again; ReuseBuffers keeps its
    // buffers attached. The frame has to come back before stopCamera, which destroys the requests.
    frame.mRequest->reuse(libcamera::Request::ReuseBuffers);
    return queueRequest(frame.mRequest);
}

void LibCamera::set(libcamera::ControlList controls)
{
    std::lock_guard<std::mutex> lock(mControlLock);
    // The whole list is replaced: a second call before the next queued request drops the first
    // call's controls, even those the second does not name.
    mPendingControls = std::move(controls);
}

int LibCamera::queueRequest(libcamera::Request* request)
{
    // Held until the camera has the request, so that stopCamera cannot stop it between the check
    // of mStarted and the queueing.
    std::lock_guard<std::mutex> stopLock(mStopLock);
    if (!mStarted)
        return -1;
    {
        std::lock_guard<std::mutex> lock(mControlLock);
        // Set one by one: the request's own list keeps the camera's validator.
        for (const auto& [id, value] : mPendingControls)
            request->controls().set(id, value);
        // Emptied so that the controls go out with one request; they are gone even if the camera
        // then refuses it.
        mPendingControls.clear();
    }
    return mCamera->queueRequest(request);
}

void LibCamera::requestComplete(libcamera::Request* request)
{
    if (request->status() == libcamera::Request::RequestCancelled)
        return;
    // This slot must not take mStopLock: stopCamera holds that lock while the camera's stop waits
    // for the outstanding completions, and the two would block each other.
    std::lock_guard<std::mutex> lock(mQueueLock);
    mCompletedRequests.push(request);
}

int LibCamera::startCapture()
{
    unsigned int count = std::numeric_limits<unsigned int>::max();
    for (const libcamera::StreamConfiguration& configuration : *mConfiguration)
    {
        if (mAllocator->allocate(configuration.stream()) < 0)
        {
            std::cerr << "Can't allocate buffers" << std::endl;
            return kOutOfMemory;
        }
        // Each request needs one buffer from every stream, so the smallest pool decides: pools of
        // 4 and 3 buffers give 3 requests.
        count = std::min<unsigned int>(count, mAllocator->buffers(configuration.stream()).size());
    }

    for (unsigned int i = 0; i < count; ++i)
    {
        std::unique_ptr<libcamera::Request> request = mCamera->createRequest(0);
        if (!request)
        {
            std::cerr << "Can't create request" << std::endl;
            return kOutOfMemory;
        }
        for (const libcamera::StreamConfiguration& configuration : *mConfiguration)
        {
            libcamera::Stream* stream = configuration.stream();
            const std::unique_ptr<libcamera::FrameBuffer>& buffer = mAllocator->buffers(stream)[i];
            // The request borrows the buffer, which stays owned by mAllocator; the allocator must
            // therefore outlive the requests.
            const int added = request->addBuffer(stream, buffer.get());
            if (added < 0)
            {
                std::cerr << "Can't set buffer for request" << std::endl;
                return added;
            }
            MapBuffer(*buffer);
        }
        mRequests.push_back(std::move(request));
    }

    {
        std::lock_guard<std::mutex> lock(mControlLock);
        // The pending controls apply from the start of capture. They are cleared after success, so
        // the first request does not carry them again, and stay pending after a failure.
        const int started = mCamera->start(&mPendingControls);
        if (started != 0)
        {
            std::cout << "Failed to start capture" << std::endl;
            return started;
        }
        mPendingControls.clear();
    }
    {
        std::lock_guard<std::mutex> lock(mStopLock);
        // Set before the queueing below, since queueRequest answers -1 while it is false.
        mStarted = true;
    }
    for (const std::unique_ptr<libcamera::Request>& request : mRequests)
    {
        const int queued = queueRequest(request.get());
        if (queued < 0)
        {
            std::cerr << "Can't queue request" << std::endl;
            std::lock_guard<std::mutex> lock(mStopLock);
            mCamera->stop();
            mStarted = false;
            return queued;
        }
    }
    mStream = mConfiguration->at(0).stream();
    return 0;
}

void LibCamera::stopCamera()
{
    if (mCamera)
    {
        {
            std::lock_guard<std::mutex> lock(mStopLock);
            if (mStarted)
            {
                // libcamera completes the outstanding requests as cancelled before
                // stop returns, on the same thread that runs the slot, so no slot
                // call is under way once it has returned.
                if (mCamera->stop() != 0)
                {
                    // Whatever libcamera still does, it must not reach this wrapper.
                    mCamera->requestCompleted.disconnect(this, &LibCamera::requestComplete);
                    // mStarted stays true, and the buffers, mappings and requests stay in place,
                    // because the camera may still be using them.
                    throw std::runtime_error("failed to stop camera");
                }
                mStarted = false;
            }
        }
        mCamera->requestCompleted.disconnect(this, &LibCamera::requestComplete);
    }
    {
        std::lock_guard<std::mutex> lock(mQueueLock);
        // These pointers lead into mRequests, so they are dropped before the requests are
        // destroyed below.
        mCompletedRequests = std::queue<libcamera::Request*>();
    }
    mStream = nullptr;
    UnmapAll();
    // Requests go before the allocator, whose buffers they point to.
    mRequests.clear();
    mAllocator.reset();
    std::lock_guard<std::mutex> lock(mControlLock);
    mPendingControls.clear();
}

void LibCamera::closeCamera()
{
    if (mAcquired)
        mCamera->release();
    // The camera reference is dropped before the manager, which libcamera expects to outlive its
    // cameras.
    mCamera.reset();
    mAcquired = false;
    mManager.reset();
}

void LibCamera::MapBuffer(const libcamera::FrameBuffer& buffer)
{
    // Planes may share one descriptor at different offsets: one mapping reaches
    // all of them, and no earlier mapping is lost by being replaced.
    std::map<int, std::size_t> extents;
    for (const libcamera::FrameBuffer::Plane& plane : buffer.planes())
    {
        std::size_t& extent = extents[plane.fd.get()];
        // Planes at offset 0 with 1000 bytes and at offset 1000 with 500 bytes on one descriptor
        // need a mapping of 1500 bytes.
        extent = std::max<std::size_t>(extent, static_cast<std::size_t>(plane.offset) + plane.length);
    }
    for (const auto& [fd, length] : extents)
    {
        auto existing = mMappedBuffers.find(fd);
        if (existing != mMappedBuffers.end())
        {
            if (existing->second.mLength >= length)
                continue;
            // Pointers that PlaneData gave into the shorter mapping end here.
            munmap(existing->second.mAddress, existing->second.mLength);
            mMappedBuffers.erase(existing);
        }
        // Mapped from offset 0 because mmap takes page-aligned offsets alone; PlaneData adds the
        // plane's own offset.
        void* address = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
        if (address == MAP_FAILED)
        {
            std::cerr << "Can't map buffer" << std::endl;
            continue;
        }
        mMappedBuffers[fd] = Mapping{address, length};
    }
}

std::pair<const std::uint8_t*, std::size_t> LibCamera::PlaneData(const libcamera::FrameBuffer::Plane& plane) const
{
    const auto mapping = mMappedBuffers.find(plane.fd.get());
    // Also keeps the unsigned subtraction below from wrapping round.
    if (mapping == mMappedBuffers.end() || mapping->second.mLength < plane.offset)
        return {nullptr, 0};
    // Cut to what is mapped: with 1500 bytes mapped, a plane of 600 bytes at offset 1000 has 500
    // readable.
    const std::size_t readable = std::min<std::size_t>(plane.length, mapping->second.mLength - plane.offset);
    return {static_cast<const std::uint8_t*>(mapping->second.mAddress) + plane.offset, readable};
}

void LibCamera::NoteMetadata(const libcamera::ControlList& metadata)
{
    // One value for every run, so that a restart does not repeat the last state.
    static std::atomic<int> lastPrintedAfState{0};
    if (const auto exposure = metadata.get(libcamera::controls::ExposureTime))
    {
        mLastExposureTime = *exposure;
        // Lets a caller tell a new report from an old one even when the exposure time is the same.
        ++mExposureReportCount;
    }
    if (const auto afState = metadata.get(libcamera::controls::AfState))
    {
        // exchange stores the new state and returns the previous one, so a line is printed on a
        // change; a first report of state 0 prints nothing.
        if (lastPrintedAfState.exchange(*afState) != *afState)
            std::cout << "afState is " << *afState << std::endl;
        mFocused = *afState == libcamera::controls::AfStateFocused;
        mIdle = *afState == libcamera::controls::AfStateIdle;
    }
}

libcamera::ControlList LibCamera::TakePendingControls()
{
    std::lock_guard<std::mutex> lock(mControlLock);
    libcamera::ControlList controls = std::move(mPendingControls);
    // A moved-from list has no promised content, so it is emptied explicitly.
    mPendingControls.clear();
    return controls;
}

void LibCamera::UnmapAll()
{
    for (const auto& [fd, mapping] : mMappedBuffers)
        munmap(mapping.mAddress, mapping.mLength);
    // Emptied so that a second call does not unmap the same addresses again.
    mMappedBuffers.clear();
}
