// Camera commands: listing the cameras and their modes, and running the live capture
// engine headless, writing every graded frame to a file or a pipe.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

#include "app/cameras/stream/descriptor_io.h"
#include "app/cameras/stream/stream_backend.h"
#include "app/cameras/stream/stream_writer.h"
#include "app/capture/camera_capture.h"
#include "app/capture_api/capture_codes.h"
#include "app/files/file_error.h"
#include "app/files/replacement_file.h"
#include "app/files/text_encoding.h"
#include "cli/camera_status.h"
#include "cli/camera_source.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "app/capture_api/preview_grade.h"

namespace lumetra::cli {

namespace {

std::string modeText(const CameraMode& mode) {
    std::string text = std::to_string(mode.width) + "x" + std::to_string(mode.height) + " @ ";
    if (mode.fpsDenominator == 0) return text + "? fps";
    return text + std::to_string(mode.fpsNumerator) + "/" + std::to_string(mode.fpsDenominator) + " fps";
}

int listCameras(std::vector<std::string> arguments) {
    const CameraSource source = takeCameraSource(arguments);
    if (!arguments.empty()) throw UsageError("usage: camera list [--demo | --input FILE|-]");
    for (const CameraDevice& device : source.backend->enumerate()) {
        std::cout << device.id << '\t' << device.name << (device.standIn ? "\t(built-in demo camera)" : "") << '\n';
        try {
            std::vector<CameraMode> modes;
            for (const NativeType& type : source.backend->open(device.id)->nativeTypes()) {
                if (validFrameSize(type.width, type.height)) modes.push_back(modeOf(type));
            }
            sortAndDeduplicate(modes);
            for (const CameraMode& mode : modes) std::cout << "  " << modeText(mode) << '\n';
        } catch (const CameraFailure& failure) {
            // A camera in use elsewhere, or refused, is still listed; only its modes are unknown.
            std::cerr << "lumetra-cli: " << device.id << ": " << failure.what() << " ("
                      << formatCaptureCode(failure.code()) << ")\n";
        }
    }
    std::cout.flush();
    return kExitOk;
}

// "1280x720@30", "1280x720@30000/1001" or "1280x720".
struct ModeRequest {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::optional<CameraMode> rate;  // only the rate fields are used
};

ModeRequest parseMode(const std::string& text) {
    const auto usage = [&] {
        return UsageError("--mode takes WIDTHxHEIGHT[@RATE] with RATE a whole number or N/D, got \"" + text + "\"");
    };
    ModeRequest request;
    const std::size_t x = text.find('x');
    const std::size_t at = text.find('@');
    if (x == std::string::npos) throw usage();
    const std::string size = text.substr(0, at);
    try {
        std::size_t used = 0;
        request.width = std::stoi(size.substr(0, x), &used);
        if (used != x) throw usage();
        request.height = std::stoi(size.substr(x + 1), &used);
        if (used != size.size() - x - 1) throw usage();
        if (at != std::string::npos) {
            const std::string rate = text.substr(at + 1);
            const std::size_t slash = rate.find('/');
            const long long numerator = std::stoll(rate.substr(0, slash), &used);
            if (used != (slash == std::string::npos ? rate.size() : slash)) throw usage();
            long long denominator = 1;
            if (slash != std::string::npos) {
                denominator = std::stoll(rate.substr(slash + 1), &used);
                if (used != rate.size() - slash - 1) throw usage();
            }
            request.rate = makeCameraMode(0, 0, numerator, denominator);
            if (request.rate->fpsDenominator == 0) throw usage();
        }
    } catch (const std::logic_error&) {  // stoi's invalid_argument and out_of_range
        throw usage();
    }
    if (!validFrameSize(request.width, request.height)) throw usage();
    return request;
}

// The offered mode a request names: the same size and, when a rate is given, a rate within
// 0.05 fps; the fastest such mode otherwise (modes are listed fastest first).
std::optional<CameraMode> findMode(const std::vector<CameraMode>& modes, const ModeRequest& request) {
    for (const CameraMode& mode : modes) {
        if (mode.width != request.width || mode.height != request.height) continue;
        if (!request.rate || (mode.fpsNumerator != 0 && frameRatesAgree(mode, *request.rate))) return mode;
    }
    return std::nullopt;
}

std::string notOffered(const std::string& asked, const std::vector<CameraMode>& modes) {
    std::string offered;
    for (const CameraMode& mode : modes) offered += "\n  " + modeText(mode);
    return "the camera does not offer " + asked + "; it offers:" + offered;
}

// A stream has one mode, its header's, and is read only once: the engine cannot open it
// again in a chosen mode, and the frames it read before the choice would be lost. So the
// request is held against the header, read now, before the engine starts. A header that
// cannot be read is left to the engine's open, which raises the reason again.
void requireStreamMode(StreamBackend& stream, const ModeRequest& request, const std::string& asked) {
    NativeType own;
    try {
        own = stream.openNow();
    } catch (const CameraFailure&) {
        return;
    }
    const std::vector<CameraMode> modes{modeOf(own)};
    if (!findMode(modes, request)) throw InputError(notOffered(asked, modes));
}

// The output file: written under a temporary name and given its name at the end, so an
// existing file is only replaced by a complete run. A named pipe or a device is written in
// place: replacing it would leave its reader waiting and put a file where the pipe was.
class LiveOutput {
public:
    explicit LiveOutput(const std::filesystem::path& path) {
        if (path == "-") {
            fd_ = standardOutput();
            return;
        }
        const std::string name = utf8FromPath(path);
        if (isPipeOrDevice(name)) {
            int error = 0;
            fd_ = openForWriting(name, error);
            if (fd_ < 0) throw InputError("cannot write " + name + ": " + std::strerror(error));
            ownsFd_ = true;
            return;
        }
        try {
            file_.emplace(ReplacementFile::create(path));
        } catch (const FileError& error) {
            throw InputError(std::string("cannot write ") + error.what());
        }
        fd_ = file_->fd();
    }

    int fd() const { return fd_; }

    // A file written under a temporary name (not a pipe, a device or standard output).
    bool replacesAFile() const { return file_.has_value(); }

    // Keeps what was written: the file takes its name.
    void keep() {
        if (!file_) return;
        try {
            file_->commit(ReplacementFile::Replace::allowed);
        } catch (const FileError& error) {
            throw InputError(std::string("could not save ") + error.what());
        }
    }

    ~LiveOutput() {
        if (ownsFd_) closeDescriptor(fd_);
    }
    LiveOutput(const LiveOutput&) = delete;
    LiveOutput& operator=(const LiveOutput&) = delete;

private:
    std::optional<ReplacementFile> file_;
    int fd_ = -1;
    bool ownsFd_ = false;
};

// What the capture thread's frame callback shares with the command's thread.
struct LiveShared {
    std::mutex mutex;
    std::condition_variable changed;
    bool signalled = false;
    bool enough = false;  // the frame limit is reached or writing failed
    std::optional<std::string> writeError;
    bool readerGone = false;  // the program reading the pipe closed it: the normal end of a pipeline
    std::optional<std::string> sizeError;
    std::uint64_t written = 0;

    void wakeUp() {
        std::lock_guard lock(mutex);
        signalled = true;
        changed.notify_all();
    }
};

}  // namespace

int cameraCommand(std::vector<std::string> arguments) {
    if (arguments.empty() || arguments.front() != "list") throw UsageError("usage: camera list [--demo | --input FILE|-]");
    arguments.erase(arguments.begin());
    return listCameras(std::move(arguments));
}

int liveCommand(std::vector<std::string> arguments) {
    const std::filesystem::path output = takeOutput(arguments, true);
    CameraSource source = takeCameraSource(arguments);
    const std::vector<std::string> cameras = takeOptionValues(arguments, "--camera");
    const std::vector<std::string> modes = takeOptionValues(arguments, "--mode");
    const std::vector<std::string> styles = takeOptionValues(arguments, "--style");
    const std::vector<std::string> assignments = takeOptionValues(arguments, "--set");
    const std::vector<std::string> frameCounts = takeOptionValues(arguments, "--frames");
    const std::vector<std::string> seconds = takeOptionValues(arguments, "--seconds");
    const std::vector<std::string> formats = takeOptionValues(arguments, "--format");
    if (!arguments.empty()) throw UsageError("unexpected \"" + arguments.front() + "\" for live");
    for (const auto* option : {&cameras, &modes, &styles, &frameCounts, &seconds, &formats}) {
        if (option->size() > 1) throw UsageError("give each option of live once");
    }
    if (!cameras.empty() && source.stream) throw UsageError("--camera cannot be combined with --input");
    if (!frameCounts.empty() && !seconds.empty()) throw UsageError("give --frames or --seconds, not both");
    std::optional<ModeRequest> modeRequest = modes.empty() ? std::nullopt : std::optional(parseMode(modes.front()));
    const std::uint64_t frameLimit = frameCounts.empty() ? std::numeric_limits<std::uint64_t>::max()
                                                        : static_cast<std::uint64_t>(wholeNumberOption(
                                                              "--frames", frameCounts.front(), 1, 1'000'000'000));
    // Zero: no time limit.
    const std::chrono::seconds timeLimit{seconds.empty() ? 0 : wholeNumberOption("--seconds", seconds.front(), 1, 86'400)};
    OutputFormat format = OutputFormat::y4m;
    if (!formats.empty()) {
        if (formats.front() == "rgb24") {
            format = OutputFormat::rgb24;
        } else if (formats.front() != "y4m") {
            throw UsageError("--format is y4m or rgb24, got \"" + formats.front() + "\"");
        }
    }
    for (const std::string& assignment : assignments) splitAssignment(assignment);  // usage first

    // The look, as the window would send it.
    LoadedStyle loaded = styles.empty() ? LoadedStyle{} : loadStyleReporting(styles.front());
    plab::style::SceneCorrection scene;
    applyAssignments(loaded, scene, assignments, SceneSettings::applied);
    const PreviewGrade grade = makePreviewGrade(loaded.document.style, scene,
                                                loaded.document.style.makeup.value_or(plab::style::StyleMakeup{}),
                                                loaded.lut);

    // Without a camera named, the first real one; the demo camera only when named.
    std::vector<std::string> chosenCameras = cameras;
    if (chosenCameras.empty() && source.machineCameras) {
        for (const CameraDevice& device : source.backend->enumerate()) {
            if (!device.standIn) {
                chosenCameras.push_back(device.id);
                break;
            }
        }
        if (chosenCameras.empty()) {
            std::cerr << "lumetra-cli: " << cameraStatusLine(CaptureStatus::noCameras, 0) << '\n';
            return kExitBadInput;
        }
    }

    // A reader that goes away (a closed pipe) must end the run with a message, not kill it.
    ignoreBrokenPipeSignal();
    LiveOutput out(output);

    if (source.stream && modeRequest) {
        requireStreamMode(*source.stream, *modeRequest, modes.front());
        modeRequest.reset();  // the stream's own mode: there is nothing to switch
    }

    LiveShared shared;
    std::optional<StreamWriter> writer;
    std::optional<CameraMode> wantedMode;  // set once the requested mode has been found
    std::mutex wantedMutex;
    CaptureOptions options;
    options.onFramePublished = [&](const PreviewFrame& frame, const CameraMode& mode) {
        {
            std::lock_guard lock(wantedMutex);
            // Frames from before the requested mode took effect are not part of the result.
            if (modeRequest && (!wantedMode || mode != *wantedMode)) return;
        }
        std::lock_guard lock(shared.mutex);
        if (shared.enough) return;
        try {
            if (!writer) {
                // An unknown rate is written as 30 frames per second, a camera's usual pace.
                const bool known = mode.fpsDenominator != 0;
                writer.emplace(out.fd(), format, frame.width, frame.height, known ? mode.fpsNumerator : 30,
                               known ? mode.fpsDenominator : 1);
            }
            writer->write(frame.pixels);
            ++shared.written;
        } catch (const StreamWriteError& error) {
            if (error.errorNumber() == EPIPE) {
                shared.readerGone = true;
            } else {
                shared.writeError = error.what();
            }
        } catch (const std::invalid_argument&) {
            shared.sizeError = "the camera changed its frame size to " + std::to_string(frame.width) + "x" +
                               std::to_string(frame.height) + "; the output keeps the size it started with";
        }
        if (shared.written >= frameLimit || shared.writeError || shared.readerGone || shared.sizeError) {
            shared.enough = true;
        }
        shared.signalled = true;
        shared.changed.notify_all();
    };

    const auto started = std::chrono::steady_clock::now();
    auto capture = std::make_unique<CameraCapture>([&] { shared.wakeUp(); }, source.backend, std::move(options));
    capture->setGrade(grade);
    if (!chosenCameras.empty()) capture->refresh(chosenCameras.front());

    std::string lastLine;
    // Read every frame into one kept state, and the status line worked out again only when
    // the status changes: a run of hours allocates nothing per frame here.
    CameraState state;
    std::optional<std::pair<CaptureStatus, std::int32_t>> lastStatus;
    int exitCode = kExitOk;
    std::string failure;
    bool modeAsked = false;
    for (;;) {
        {
            std::unique_lock lock(shared.mutex);
            shared.changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return shared.signalled || shared.enough; });
            shared.signalled = false;
            if (shared.enough) break;
        }
        if (timeLimit.count() > 0 && std::chrono::steady_clock::now() - started >= timeLimit) break;
        capture->snapshotInto(state);
        // The end of a stream is the normal end of the run, not a camera failure; a stream that
        // could not be opened or read leaves its reason in the log.
        if (state.status == CaptureStatus::failed && source.stream && state.error == kStreamEnded) {
            break;
        }
        if (!lastStatus || lastStatus->first != state.status || lastStatus->second != state.error) {
            lastStatus.emplace(state.status, state.error);
            std::string line = cameraStatusLine(state.status, state.error);
            if (line != lastLine && !line.empty()) {
                std::cerr << "lumetra-cli: " << line << '\n';
                lastLine = std::move(line);
            }
        }
        if (state.status == CaptureStatus::noCameras) {
            exitCode = kExitBadInput;
            break;
        }
        if (state.status == CaptureStatus::failed) {
            exitCode = kExitBadInput;
            failure = source.failures->last();
            break;
        }
        if (!cameras.empty() && !state.deviceId.empty() && state.deviceId != cameras.front() &&
            state.status != CaptureStatus::searching) {
            throw InputError("no camera \"" + cameras.front() + "\"; \"lumetra-cli camera list\" shows the cameras");
        }
        if (modeRequest && !modeAsked && !state.modes.empty() && (cameras.empty() || state.deviceId == cameras.front())) {
            const std::optional<CameraMode> mode = findMode(state.modes, *modeRequest);
            if (!mode) throw InputError(notOffered(modes.front(), state.modes));
            {
                std::lock_guard lock(wantedMutex);
                wantedMode = *mode;
            }
            capture->selectMode(*mode);
            modeAsked = true;
        }
        if (modeAsked && state.switchedToAuto) {
            exitCode = kExitBadInput;
            failure = "the camera could not keep the requested mode";
            break;
        }
    }
    // Stopping the engine waits for the frame being written.
    capture.reset();
    std::lock_guard lock(shared.mutex);
    if (writer) {
        try {
            writer->finish();
        } catch (const StreamWriteError& error) {
            if (error.errorNumber() == EPIPE) {
                shared.readerGone = true;
            } else if (!shared.writeError) {
                shared.writeError = error.what();
            }
        }
    }
    // A damaged stream ends the run where the damage is; that is a failure of the input,
    // not its normal end, however many whole frames came before it.
    if (source.stream) {
        for (const std::string& problem : source.stream->problems()) {
            std::cerr << "lumetra-cli: the input is damaged: " << problem << '\n';
            exitCode = kExitBadInput;
        }
    }
    if (shared.writeError) {
        std::cerr << "lumetra-cli: writing " << utf8FromPath(output) << " failed: " << *shared.writeError << '\n';
        return kExitBadInput;
    }
    if (shared.readerGone) std::cerr << "lumetra-cli: the program reading the output closed it\n";
    if (shared.sizeError) {
        failure = *shared.sizeError;
        exitCode = kExitBadInput;
    }
    // Without a single frame there is nothing to show for the run (a reader closing the
    // pipe at once is its reader's choice): an existing file is left as it was.
    if (shared.written == 0 && !shared.readerGone && exitCode == kExitOk) {
        exitCode = kExitBadInput;
        // The reason, when the source gave one before the run's time was up (a stream that
        // sent no header).
        const std::string reason = source.failures ? source.failures->last() : std::string();
        failure = !reason.empty()    ? reason
                  : source.stream ? "no whole frame came from the input"
                                  : "no frame came from the camera";
    }
    if (shared.written > 0) out.keep();
    if (!failure.empty()) std::cerr << "lumetra-cli: " << failure << '\n';
    if (exitCode != kExitOk && shared.written > 0) std::cerr << "lumetra-cli: the frames written before stay in the output\n";
    if (shared.written == 0 && out.replacesAFile()) {
        std::cerr << "lumetra-cli: " << utf8FromPath(output)
                  << (std::filesystem::exists(output) ? " is left as it was\n" : " was not made\n");
    }
    std::cerr << "lumetra-cli: " << shared.written << " frame" << (shared.written == 1 ? "" : "s") << " written\n";
    return exitCode;
}

}  // namespace lumetra::cli
