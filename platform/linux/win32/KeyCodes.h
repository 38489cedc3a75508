#pragma once
// How SDL's keys become virtual-key codes and keyboard scan codes.
#include <SDL.h>

namespace platform {

// The virtual-key code of a key, 0 for keys that have none.
int VirtualKeyOf(const SDL_Keysym& key);
// The PC keyboard's set-1 scan code of a key (what a Windows key message carries), 0 if unknown.
int ScanCodeOf(SDL_Scancode scancode);
// Keys that report extended in the key message: the arrows and the navigation block.
bool IsExtendedKey(SDL_Scancode scancode);

} // namespace platform
