#include "engine/core/ShowMessage.h"

#include "platform/shared/Windows.h"

int ShowMessage(const char* caption, const char* text) {
    return platform::ShowMessageBox(GetForegroundWindow(), text, caption, MB_OK);
}
