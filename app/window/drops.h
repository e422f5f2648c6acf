#pragma once
// The local files of a drag and drop, in order.

#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <vector>

namespace lumetra::qtshell {

inline std::vector<std::filesystem::path> droppedFiles(const QMimeData* mime) {
    std::vector<std::filesystem::path> files;
    if (mime == nullptr || !mime->hasUrls()) return files;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
    }
    return files;
}

}  // namespace lumetra::qtshell
