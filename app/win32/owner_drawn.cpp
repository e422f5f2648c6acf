/*
 * Turns the raw data of two Windows messages into plain values: a button state in units of 1/96
 * inch and a list of paths.
 */
#include "app/win32/owner_drawn.h"

namespace lumetra::win32shell {

ui::ButtonState buttonState(const DRAWITEMSTRUCT& item, unsigned dpi, std::string text) {
    ui::ButtonState state;
    // The double 96.0 keeps fractions: 100 pixels at 144 dpi give 66.67, not 66.
    state.width = (item.rcItem.right - item.rcItem.left) * 96.0 / dpi;
    state.height = (item.rcItem.bottom - item.rcItem.top) * 96.0 / dpi;
    state.text = std::move(text);
    state.enabled = (item.itemState & ODS_DISABLED) == 0;
    state.pressed = (item.itemState & ODS_SELECTED) != 0;
    // The focus shows only once the keyboard was used in the window (ODS_NOFOCUSRECT clear).
    state.focused = (item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0;
    return state;
}

std::vector<std::filesystem::path> droppedFiles(HDROP drop) {
    std::vector<std::filesystem::path> files;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        // The reported length leaves out the terminating NUL, which the second call still writes;
        // hence one more character, cut off afterwards.
        std::wstring name(length + 1, L'\0');
        DragQueryFileW(drop, i, name.data(), length + 1);
        name.resize(length);
        files.emplace_back(name);
    }
    DragFinish(drop);
    return files;
}

}  // namespace lumetra::win32shell
