#pragma once
// The few system calls of the stream camera and of the live output, on a descriptor: POSIX
// descriptors on Linux, the C runtime's on Windows (with the system's handle underneath
// where the runtime cannot wait). Errors come back as errno values (EPIPE when the reader of
// a pipe has gone, ENOSPC for a full disk, ...), so the callers word them one way.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace lumetra {

enum class ReadOutcome : std::uint8_t {
    data,     // `got` bytes were read
    timeout,  // nothing arrived within the wait
    end,      // the end of the file, or the writer of the pipe has gone
    failed,   // a read error; `error` holds its errno
};

// Waits at most `waitMs` milliseconds (negative: as long as it takes) until the descriptor
// has bytes or has ended, then reads what is there, at most buffer.size() bytes.
ReadOutcome readWithin(int fd, std::span<std::uint8_t> buffer, int waitMs, std::size_t& got, int& error);

// Opens a file or a pipe for reading; -1 with `error` set when it cannot. A named pipe that
// nothing writes to yet is opened at once all the same, so that waiting for its writer is
// waiting in readWithin, which has a time limit.
int openForReading(const std::string& path, int& error);
// A descriptor of its own for standard input, which the caller may close; -1 with `error`.
int duplicateStandardInput(int& error);
// True for a regular file (which can be read again from a position).
bool isRegularFile(int fd);
// Moves a regular file's read position; false when that fails.
bool seekTo(int fd, std::uint64_t offset);
void closeDescriptor(int fd);

// Whether the path names something that is written in place rather than replaced by a new
// file: a named pipe or a device (on Windows a \\.\ name such as \\.\pipe\NAME, or NUL).
bool isPipeOrDevice(const std::string& path);
// Opens a named pipe or device for writing; -1 with `error` set when it cannot.
int openForWriting(const std::string& path, int& error);

// The descriptor of standard output.
int standardOutput();
// A reader of our output pipe that goes away must make writes fail (EPIPE), not end the
// process, as the POSIX signal for it would.
void ignoreBrokenPipeSignal();
// Writes every byte, waiting where the descriptor is not ready; 0, or the errno of the write
// that failed.
int writeAllBytes(int fd, std::span<const std::uint8_t> bytes);

}  // namespace lumetra
