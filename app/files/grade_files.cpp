#include "app/files/grade_files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "app/files/ascii_case.h"
#include "app/files/file_error.h"
#include "app/files/replacement_file.h"
#include "app/files/text_encoding.h"
#include "app/files/write_all.h"
#include "engine/style/style_format.h"

namespace lumetra {

namespace fs = std::filesystem;

GradeFileError::GradeFileError(std::int32_t errorKind, std::string errorDetail)
    : std::runtime_error(errorDetail.empty() ? "grade file error " + std::to_string(errorKind) : errorDetail),
      kind(errorKind),
      detail(std::move(errorDetail)) {}

namespace {

// Only a bare file name with the .cube extension is looked up: a reference must never
// lead the loader out of the style's folder.
bool isLookupName(const std::string& file) {
    const std::u16string wide = wideText(file);
    if (wide.empty() || wide.find(u'\0') != std::u16string::npos) return false;
    if (wide.find(u'/') != std::u16string::npos || wide.find(u'\\') != std::u16string::npos) return false;
    if (const fs::path name = pathFromUtf8(file); name.filename() != name) return false;
    return endsWithIgnoringAsciiCase(file, ".cube");
}

bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// A reader's message with the file it is about in front, when there is one.
std::string inFileIfNamed(const fs::path& file, const std::string& message) {
    return file.empty() ? message : inFile(file, message);
}

std::shared_ptr<const plab::lut::CubeLut> parseLutOf(std::string_view text, const fs::path& file) {
    try {
        return parseLut(text);
    } catch (const GradeFileError& error) {
        throw GradeFileError(error.kind, inFileIfNamed(file, error.detail));
    }
}

}  // namespace

std::shared_ptr<const plab::lut::CubeLut> parseLut(std::string_view text) {
    if (text.size() > 2 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    plab::lut::CubeLoadResult result = plab::lut::parseCube(text);
    if (!result.lut) throw GradeFileError(GradeFileError::invalidLut, result.error);
    return std::make_shared<const plab::lut::CubeLut>(std::move(*result.lut));
}

LoadedStyle parseGrade(std::string_view text, const fs::path& styleDirectory, const fs::path& styleFile) {
    plab::style::StyleLoadResult result = plab::style::parseStyle(text);
    if (!result.document) throw GradeFileError(GradeFileError::invalidStyle, inFileIfNamed(styleFile, result.error));
    LoadedStyle loaded{std::move(*result.document), nullptr, std::move(result.warnings)};
    std::optional<plab::style::StyleLut>& lut = loaded.document.style.lut;
    if (!lut) return loaded;

    if (!lut->data.empty()) {
        loaded.lut = parseLutOf(lut->data, styleFile);
        return loaded;
    }
    if (styleDirectory.empty() || !isLookupName(lut->file)) return loaded;
    const fs::path name = pathFromUtf8(lut->file);
    for (const fs::path& candidate : {styleDirectory / name, styleDirectory / "LUTs" / name}) {
        if (!isRegularFile(candidate)) continue;
        lut->data = readGradeFile(candidate);
        loaded.lut = parseLutOf(lut->data, candidate);
        break;
    }
    return loaded;
}

LoadedStyle loadStyleFile(const fs::path& path) {
    // A bare file name lives in the current folder, which is still a folder to look in.
    return parseGrade(readGradeFile(path), folderOf(path), path);
}

LoadedLut loadLutFile(const fs::path& path) {
    LoadedLut loaded;
    loaded.reference.data = readGradeFile(path);
    loaded.lut = parseLutOf(loaded.reference.data, path);
    loaded.reference.file = utf8FromPath(path.filename());
    loaded.reference.amount = 100;
    return loaded;
}

void writeGradeFile(const fs::path& path, std::string_view text) {
    try {
        ReplacementFile file = ReplacementFile::create(path);
        if (!writeAll(file.fd(), text)) throw FileError(path, systemReason());
        file.commit(ReplacementFile::Replace::allowed);
    } catch (const FileError& error) {
        throw GradeFileError(GradeFileError::writeFailed, error.what());
    }
}

}  // namespace lumetra
