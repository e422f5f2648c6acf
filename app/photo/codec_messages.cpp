#include "app/photo/codec_messages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <QString>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/files/unique_fd.h"

namespace lumetra {

namespace {

// The messages of the codec running on this thread, or null when none listens.
thread_local std::vector<std::string>* listening = nullptr;

QtMessageHandler previousHandler = nullptr;

// Qt's image readers and writers log under qt.gui.imageio; the JPEG plugin uses the
// default category.
bool isCodecCategory(const char* category) {
    return category == nullptr || std::strcmp(category, "default") == 0 ||
           std::strncmp(category, "qt.gui.imageio", 14) == 0;
}

void keepCodecMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (listening != nullptr && isCodecCategory(context.category)) {
        listening->push_back(message.trimmed().toStdString());
        return;
    }
    previousHandler(type, context, message);
}

// One handler for the whole program, chained to whatever was there before it.
void installHandlerOnce() {
    static std::once_flag once;
    std::call_once(once, [] { previousHandler = qInstallMessageHandler(keepCodecMessages); });
}

// Standard error is one per process: one capture at a time.
std::mutex& standardErrorMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    off_t offset = 0;
    while (true) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
    return text;
}

}  // namespace

struct CodecMessages::StandardErrorCapture {
    std::unique_lock<std::mutex> lock{standardErrorMutex()};
    UniqueFd saved;
    UniqueFd buffer;

    StandardErrorCapture() {
        std::fflush(stderr);
        buffer = UniqueFd(::memfd_create("lumetra-codec-messages", MFD_CLOEXEC));
        saved = UniqueFd(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3));
        // Without either, the messages go where they always went.
        if (!buffer.valid() || !saved.valid() || ::dup2(buffer.get(), STDERR_FILENO) < 0) saved.close();
    }

    // Puts standard error back and returns the lines written meanwhile.
    std::vector<std::string> restore() {
        std::vector<std::string> lines;
        if (!saved.valid()) return lines;
        std::fflush(stderr);
        ::dup2(saved.get(), STDERR_FILENO);
        saved.close();
        const std::string text = readAll(buffer.get());
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            start = end + 1;
            if (line.starts_with("libpng")) {
                lines.push_back(line);
            } else if (!line.empty()) {
                // Another thread's output that happened to come meanwhile.
                std::fprintf(stderr, "%s\n", line.c_str());
            }
        }
        return lines;
    }
};

CodecMessages::CodecMessages(std::string_view format) {
    installHandlerOnce();
    if (format == "png") standardError_ = std::make_unique<StandardErrorCapture>();
    listening = &messages_;
}

CodecMessages::~CodecMessages() { stop(); }

void CodecMessages::stop() {
    if (!listening_) return;
    listening_ = false;
    listening = nullptr;
    if (standardError_) {
        for (std::string& line : standardError_->restore()) messages_.push_back(std::move(line));
        standardError_.reset();
    }
}

std::vector<std::string> CodecMessages::take() {
    stop();
    return std::move(messages_);
}

std::string CodecMessages::joined(const std::vector<std::string>& messages, std::string fallback) {
    if (messages.empty()) return fallback;
    std::string text = messages.front();
    for (std::size_t i = 1; i < messages.size(); ++i) text += "; " + messages[i];
    return text;
}

}  // namespace lumetra
