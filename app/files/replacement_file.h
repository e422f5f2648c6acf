#pragma once
// Saving without ever leaving a half-written file: the new content goes into a temporary
// file in the destination's folder, is flushed to disk, and only then takes the
// destination's name. Every failure leaves the destination as it was and removes the
// temporary file.
//
// Saving keeps what is not the program's to change. A symbolic link is followed to the file
// it finally names, and that file is replaced; the link stays. A replaced file keeps its
// permission bits, and its owner and group where the system allows. A file whose
// permissions forbid writing is refused rather than replaced behind its owner's back.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "app/files/unique_fd.h"

namespace lumetra {

class ReplacementFile {
public:
    enum class Replace { allowed, refused };

    // Prepares a save to destination: a new file "lmt" plus six random characters in the
    // folder of the file the save replaces, with that file's permissions, or with those of
    // any new document (0666 less the umask). Throws FileError naming the destination and
    // the reason (a read-only file, a folder or device in the way, a folder that cannot be
    // written).
    static ReplacementFile create(const std::filesystem::path& destination);

    ReplacementFile(ReplacementFile&& other) noexcept
        : destination_(std::move(other.destination_)),
          target_(std::move(other.target_)),
          name_(std::move(other.name_)),
          fd_(std::move(other.fd_)),
          committed_(std::exchange(other.committed_, true)) {}
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();  // removes the temporary file unless it was committed

    int fd() const { return fd_.get(); }
    const std::string& name() const { return name_; }
    // The destination with its symbolic links followed: the file that is replaced.
    const std::filesystem::path& target() const { return target_; }

    // Flushes the content to disk and closes the file. Throws FileError.
    void finish();

    // Gives the finished file the target's name. With Replace::refused an existing file is
    // never replaced, atomically where the file system allows it. The folder is flushed too,
    // so the new name itself survives a crash. Throws FileError.
    void commit(Replace replace);

private:
    ReplacementFile(std::filesystem::path destination, std::filesystem::path target, std::string name, UniqueFd fd)
        : destination_(std::move(destination)),
          target_(std::move(target)),
          name_(std::move(name)),
          fd_(std::move(fd)) {}

    std::filesystem::path destination_;  // as the caller named it, for messages
    std::filesystem::path target_;
    std::string name_;
    UniqueFd fd_;
    bool committed_ = false;
};

// The folder a file is saved in: its parent, or the current folder for a bare name.
inline std::filesystem::path folderOf(const std::filesystem::path& file) {
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

}  // namespace lumetra
