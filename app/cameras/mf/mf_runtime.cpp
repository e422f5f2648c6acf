#include "app/cameras/mf/mf_runtime.h"

#include <mfapi.h>
#include <objbase.h>

#include "app/capture_api/capture_codes.h"

namespace lumetra {

namespace {

// COM for one thread, given back when the thread ends.
struct ComOnThread {
    HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ~ComOnThread() {
        if (SUCCEEDED(result)) CoUninitialize();
    }
};

}  // namespace

void useComOnThisThread() {
    thread_local ComOnThread com;
    // RPC_E_CHANGED_MODE: the thread already has COM in another apartment, which serves too.
    if (FAILED(com.result) && com.result != RPC_E_CHANGED_MODE) check(com.result, "starting COM");
}

void check(HRESULT hr, const std::string& what) {
    if (SUCCEEDED(hr)) return;
    const CaptureCode code = static_cast<CaptureCode>(hr);
    throw CameraFailure(code, what + " failed (" + formatCaptureCode(code) + ")");
}

MediaFoundationRuntime::MediaFoundationRuntime() {
    useComOnThisThread();
    check(MFStartup(MF_VERSION, MFSTARTUP_NOSOCKET), "starting Media Foundation");
}

MediaFoundationRuntime::~MediaFoundationRuntime() {
    // A released source reader still finishes work on Media Foundation's threads for a
    // moment; shutting the platform down under it faults inside the reader (seen under Wine).
    if (readerMade_) Sleep(200);
    MFShutdown();
}

std::string utf8(const wchar_t* text) {
    if (text == nullptr) return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return {};
    std::string out(static_cast<std::size_t>(bytes - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
    return out;
}

std::wstring wide(const std::string& utf8Text) {
    const int chars = MultiByteToWideChar(CP_UTF8, 0, utf8Text.c_str(), -1, nullptr, 0);
    if (chars <= 1) return {};
    std::wstring out(static_cast<std::size_t>(chars - 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8Text.c_str(), -1, out.data(), chars);
    return out;
}

}  // namespace lumetra
