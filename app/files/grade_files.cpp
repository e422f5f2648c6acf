#include "app/files/grade_files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "app/files/replacement_file.h"
#include "app/files/system_error.h"
#include "app/files/text_encoding.h"
#include "engine/style/style_format.h"

namespace lumetra {

namespace fs = std::filesystem;

GradeFileError::GradeFileError(std::int32_t errorKind, std::string errorDetail)
    : std::runtime_error(errorDetail.empty() ? "grade file error " + std::to_string(errorKind) : errorDetail),
      kind(errorKind),
      detail(std::move(errorDetail)) {}

namespace {

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool endsWithCubeExtension(std::u16string_view name) {
    constexpr std::u16string_view extension = u".cube";
    if (name.size() < extension.size()) return false;
    const std::u16string_view tail = name.substr(name.size() - extension.size());
    return std::equal(tail.begin(), tail.end(), extension.begin(), [](char16_t a, char16_t b) {
        return (a >= u'A' && a <= u'Z' ? static_cast<char16_t>(a - u'A' + u'a') : a) == b;
    });
}

// Only a bare file name with the .cube extension is looked up: a reference must never
// lead the loader out of the style's folder.
bool isLookupName(const std::string& file) {
    const std::u16string wide = wideText(file);
    if (wide.empty() || wide.find(u'\0') != std::u16string::npos) return false;
    if (wide.find(u'/') != std::u16string::npos || wide.find(u'\\') != std::u16string::npos) return false;
    if (fs::path(file).filename() != fs::path(file)) return false;
    return endsWithCubeExtension(wide);
}

bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

}  // namespace

std::shared_ptr<const plab::lut::CubeLut> parseLut(std::string_view text) {
    if (text.size() > 2 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    plab::lut::CubeLoadResult result = plab::lut::parseCube(text);
    if (!result.lut) throw GradeFileError(GradeFileError::invalidLut, result.error);
    return std::make_shared<const plab::lut::CubeLut>(std::move(*result.lut));
}

LoadedStyle parseGrade(std::string_view text, const fs::path& styleDirectory) {
    plab::style::StyleLoadResult result = plab::style::parseStyle(text);
    if (!result.document) throw GradeFileError(GradeFileError::invalidStyle, result.error);
    LoadedStyle loaded{std::move(*result.document), nullptr, std::move(result.warnings)};
    std::optional<plab::style::StyleLut>& lut = loaded.document.style.lut;
    if (!lut) return loaded;

    if (!lut->data.empty()) {
        loaded.lut = parseLut(lut->data);
        return loaded;
    }
    if (styleDirectory.empty() || !isLookupName(lut->file)) return loaded;
    const fs::path name = pathFromUtf8(lut->file);
    for (const fs::path& candidate : {styleDirectory / name, styleDirectory / "LUTs" / name}) {
        if (!isRegularFile(candidate)) continue;
        lut->data = readGradeFile(candidate);
        loaded.lut = parseLut(lut->data);
        break;
    }
    return loaded;
}

LoadedStyle loadStyleFile(const fs::path& path) {
    // A bare file name lives in the current folder, which is still a folder to look in.
    return parseGrade(readGradeFile(path), folderOf(path));
}

LoadedLut loadLutFile(const fs::path& path) {
    LoadedLut loaded;
    loaded.reference.data = readGradeFile(path);
    loaded.lut = parseLut(loaded.reference.data);
    loaded.reference.file = path.filename().string();
    loaded.reference.amount = 100;
    return loaded;
}

void writeGradeFile(const fs::path& path, std::string_view text) {
    std::optional<ReplacementFile> file = ReplacementFile::createIn(folderOf(path));
    if (!file) throw GradeFileError(GradeFileError::writeFailed, systemError("cannot create a file in", folderOf(path)));
    if (!writeAll(file->fd(), text) || !file->finish()) {
        throw GradeFileError(GradeFileError::writeFailed, systemError("cannot write", path));
    }
    if (!file->commit(path, ReplacementFile::Replace::allowed)) {
        throw GradeFileError(GradeFileError::writeFailed, systemError("cannot replace", path));
    }
}

}  // namespace lumetra
