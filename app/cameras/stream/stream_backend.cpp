#include "app/cameras/stream/stream_backend.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/cameras/stream/descriptor_io.h"
#include "app/capture_api/capture_codes.h"

namespace lumetra {

StreamBackend::StreamBackend(std::string source, StreamOptions options)
    : source_(std::move(source)), options_(options) {}

std::vector<CameraDevice> StreamBackend::enumerate() {
    if (source_ == kStandardInputId) return {CameraDevice{source_, "standard input"}};
    std::string name = std::filesystem::path(source_).filename().string();
    return {CameraDevice{source_, name.empty() ? source_ : name}};
}

std::unique_ptr<VideoDevice> StreamBackend::open(const std::string& id) {
    if (id != source_) {
        throw CameraFailure(kEndOfStream, "there is no camera '" + id + "'; the stream camera is '" + source_ + "'");
    }
    if (openedEarly_) return std::move(openedEarly_);
    if (earlyFailure_) {
        const CameraFailure failure = *earlyFailure_;
        earlyFailure_.reset();
        throw failure;
    }
    if (opened_) {
        throw CameraFailure(kEndOfStream, displayName() +
                                              " was already opened as a camera; a stream is read only once, so "
                                              "it cannot start again");
    }
    // Standard input is duplicated so that the device can close its descriptor like any
    // other without closing the process's standard input.
    const bool standardInput = source_ == kStandardInputId;
    int error = 0;
    const int fd = standardInput ? duplicateStandardInput(error) : openForReading(source_, error);
    if (fd < 0) {
        throw CameraFailure(captureCodeForErrno(error), "cannot open " + displayName() + ": " + std::strerror(error));
    }
    // From here on bytes of the stream may be gone, so this was the one open.
    opened_ = true;
    return std::make_unique<StreamDevice>(fd, displayName(), options_, report_);
}

NativeType StreamBackend::openNow() {
    if (!openedEarly_) {
        try {
            openedEarly_ = open(source_);
        } catch (const CameraFailure& failure) {
            earlyFailure_ = failure;
            throw;
        }
    }
    return openedEarly_->currentType();
}

std::string StreamBackend::displayName() const {
    return source_ == kStandardInputId ? std::string("standard input") : "'" + source_ + "'";
}

}  // namespace lumetra
