#pragma once
// What the image codecs print by themselves.

namespace lumetra {

// Keeps the codecs' own chatter ("libpng warning: iCCP: ...") off the program's standard
// error; real failures reach the user as the photo layer's error texts. Call once at start-up.
void hideCodecChatter();

}  // namespace lumetra
