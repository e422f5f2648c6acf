#pragma once
// The renderer only passes a makeup shape through to the makeup pass, so it needs no more
// than the name of the type.

namespace plsh {

struct MakeupShape;

}  // namespace plsh
