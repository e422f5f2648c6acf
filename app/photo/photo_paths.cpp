#include "app/photo/photo_paths.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace lumetra {

namespace fs = std::filesystem;

namespace {

QString comparablePath(const fs::path& path) {
    std::error_code error;
    fs::path full = fs::absolute(path, error);
    if (error) full = path;
    return QFile::decodeName(QByteArray::fromStdString(full.lexically_normal().native()));
}

}  // namespace

bool isSourcePhoto(const fs::path& source, const fs::path& destination) {
    if (QString::compare(comparablePath(source), comparablePath(destination), Qt::CaseInsensitive) == 0) {
        return true;
    }
    std::error_code error;
    const bool same = fs::equivalent(source, destination, error);
    return !error && same;
}

}  // namespace lumetra
