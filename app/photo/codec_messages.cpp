#include "app/photo/codec_messages.h"

#include <QLoggingCategory>

namespace lumetra {

void hideCodecChatter() { QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false")); }

}  // namespace lumetra
