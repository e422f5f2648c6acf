#pragma once
// Saving without ever leaving a half-written file: the new content goes into a temporary
// file in the destination's folder, is flushed to disk, and only then takes the
// destination's name. Every failure leaves the destination as it was and removes the
// temporary file.

#include <filesystem>
#include <optional>
#include <string>

#include "app/files/unique_fd.h"

namespace lumetra {

class ReplacementFile {
public:
    enum class Replace { allowed, refused };

    // A new file named "lmt" plus six random characters in folder, with the permissions of
    // any new document (0666 less the umask). Empty when it cannot be created.
    static std::optional<ReplacementFile> createIn(const std::filesystem::path& folder);

    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();  // removes the temporary file unless it was committed

    int fd() const { return fd_.get(); }
    const std::string& name() const { return name_; }

    // Flushes the content to disk and closes the file; false on any error.
    bool finish();

    // Gives the finished file the destination's name. With Replace::refused an existing
    // destination is never replaced, atomically where the file system allows it. The folder
    // is flushed too, so the new name itself survives a crash. False on failure.
    bool commit(const std::filesystem::path& destination, Replace replace);

private:
    ReplacementFile(std::string name, UniqueFd fd) : name_(std::move(name)), fd_(std::move(fd)) {}

    std::string name_;
    UniqueFd fd_;
    bool committed_ = false;
};

// The folder a file is saved in: its parent, or the current folder for a bare name.
std::filesystem::path folderOf(const std::filesystem::path& file);

}  // namespace lumetra
