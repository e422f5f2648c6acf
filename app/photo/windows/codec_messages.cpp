#include "app/photo/codec_messages.h"

namespace lumetra {

// The Windows Imaging Component reports through its return values only.
void hideCodecChatter() {}

}  // namespace lumetra
