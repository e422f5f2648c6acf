#include "app/photo/photo_paths.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <string>

namespace lumetra {

namespace fs = std::filesystem;

namespace {

bool equalIgnoringAsciiCase(const std::string& text, std::string_view lowerCase) {
    return std::equal(text.begin(), text.end(), lowerCase.begin(), lowerCase.end(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

QString comparablePath(const fs::path& path) {
    std::error_code error;
    fs::path full = fs::absolute(path, error);
    if (error) full = path;
    return QFile::decodeName(QByteArray::fromStdString(full.lexically_normal().native()));
}

}  // namespace

PhotoFormat photoFormatForExtension(const fs::path& path) {
    const std::string extension = path.extension().string();
    if (equalIgnoringAsciiCase(extension, ".png")) return PhotoFormat::png;
    if (equalIgnoringAsciiCase(extension, ".jpg") || equalIgnoringAsciiCase(extension, ".jpeg")) {
        return PhotoFormat::jpeg;
    }
    return PhotoFormat::none;
}

bool isSourcePhoto(const fs::path& source, const fs::path& destination) {
    if (QString::compare(comparablePath(source), comparablePath(destination), Qt::CaseInsensitive) == 0) {
        return true;
    }
    std::error_code error;
    const bool same = fs::equivalent(source, destination, error);
    return !error && same;
}

}  // namespace lumetra
