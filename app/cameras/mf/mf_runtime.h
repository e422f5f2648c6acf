#pragma once
// Media Foundation's set-up: COM (multithreaded) on every thread that touches it, and the
// platform started for as long as a camera backend lives. Failures become CameraFailure with
// the HRESULT as its code.

#include <windows.h>

#include <atomic>
#include <string>

namespace lumetra {

// Initialises COM for the calling thread once (multithreaded apartment); later calls on the
// same thread do nothing. Raises CameraFailure when COM cannot start.
void useComOnThisThread();

// Raises CameraFailure(hr, what + the code) when hr is a failure.
void check(HRESULT hr, const std::string& what);

// MFStartup for its lifetime, MFShutdown after.
class MediaFoundationRuntime {
public:
    MediaFoundationRuntime();
    ~MediaFoundationRuntime();
    MediaFoundationRuntime(const MediaFoundationRuntime&) = delete;
    MediaFoundationRuntime& operator=(const MediaFoundationRuntime&) = delete;

    // A source reader was made: shutting down then waits for its threads to finish.
    void noteReaderMade() { readerMade_ = true; }

private:
    std::atomic<bool> readerMade_{false};
};

// UTF-8 of a wide string.
std::string utf8(const wchar_t* text);
std::wstring wide(const std::string& utf8Text);

}  // namespace lumetra
