#pragma once
// Main window: camera, Frame page, OBS output and camera status texts.
// Slot numbers are shared by both languages; code names a text by its enumerator.

#include "app/texts/text_table.h"

namespace lumetra {

using MainTexts = TextTable<30>;

// The texts of the table by name, in slot order.
enum class MainText : std::size_t {
    cameraLabel,
    modeLabel,
    autoMode,
    previewRate,
    switchedToAuto,
    refresh,
    frameTab,
    resetAll,
    openPhoto,
    openObsOutput,
    closeObsOutput,
    howToConnect,
    howToConnectMessage,
    obsOutputFailed,
    exposure,
    temperature,
    tint,
    contrast,
    saturation,
    sharpness,
    texture,
    highlights,
    lookingForCameras,
    openingCamera,
    livePreview,
    noCameras,
    cameraFailed,
    cameraBlocked,
    cameraStopped,
    startupFailed,
    count
};
static_assert(static_cast<std::size_t>(MainText::count) == std::tuple_size_v<MainTexts>);

inline constexpr MainTexts kEnglish = std::to_array<const char*>({
    "Camera",  //  0 camera label; first word of the mode info line
    "Mode",  //  1 mode label
    "Auto",  //  2 mode selector when no mode is requested; first item of the mode menu
    "Preview",  //  3 second word of the mode info (preview rate line)
    "Camera switched back to Auto.",  //  4 third mode info line
    "Refresh",  //  5 Refresh button
    "Frame",  //  6 Frame tab
    "Reset all",  //  7 Reset all button
    "Open photo…",  //  8 Open photo button
    "Open OBS output",  //  9 OBS toggle while the output window is closed
    "Close OBS output",  // 10 OBS toggle while it is open
    "How to connect",  // 11 How to connect button
    // 12 How to connect message
    "In OBS, add Window Capture and select “Lumetra — OBS Output”. Choose Modern (WGC) if "
    "available, enable Client Area, and turn off Capture Cursor. Set Window Match Priority to "
    "“Window title must match”. Leave the output window open and unminimized.\n\nFor a video "
    "call, start the virtual camera in OBS and select OBS Virtual Camera in the call app.",
    "Could not open the OBS output window.",  // 13 OBS output failure message
    "Exposure",  // 14 frame slider Exposure
    "Temperature",  // 15 frame slider Temperature
    "Tint",  // 16 frame slider Tint
    "Contrast",  // 17 frame slider Contrast
    "Saturation",  // 18 frame slider Saturation
    "Sharpness",  // 19 frame slider Sharpness
    "Texture",  // 20 frame slider Texture
    "Highlights",  // 21 frame slider Highlights
    "Looking for cameras…",  // 22 status 0; initial camera selector text; preview placeholder
    "Opening camera…",  // 23 status 1
    "Live preview",  // 24 status 2
    "No cameras found. Connect a camera and click Refresh.",  // 25 status 3
    // 26 status 4, other errors
    "Cannot start the camera. Check the connection and click Refresh.",
    // 27 status 4, access denied
    "Camera access is blocked. Allow desktop apps to use the camera in Windows Settings.",
    "The camera has stopped sending video. Click Refresh to reconnect.",  // 28 status 4, timeout
    "Could not open Lumetra.",  // 29 start-up failure message
});

inline constexpr MainTexts kRussian = std::to_array<const char*>({
    "Камера",  //  0
    "Режим",  //  1
    "Авто",  //  2
    "Предпросмотр",  //  3
    "Камера вернулась в режим «Авто».",  //  4
    "Обновить",  //  5
    "Кадр",  //  6
    "Сбросить всё",  //  7
    "Открыть фото…",  //  8
    "Открыть окно для OBS",  //  9
    "Закрыть окно для OBS",  // 10
    "Как подключить",  // 11
    // 12
    "В OBS добавьте источник «Захват окна» и выберите «Lumetra — OBS Output». Если доступен "
    "способ «Современный (WGC)», выберите его и включите «Область клиента». Отключите захват "
    "курсора и укажите приоритет «Заголовок окна должен совпадать». Оставьте окно вывода "
    "открытым и не сворачивайте его.\n\nДля видеозвонка запустите виртуальную камеру в OBS и "
    "выберите OBS Virtual Camera в приложении для звонков.",
    "Не удалось открыть окно для OBS.",  // 13
    "Экспозиция",  // 14
    "Температура",  // 15
    "Оттенок",  // 16
    "Контраст",  // 17
    "Насыщенность",  // 18
    "Резкость",  // 19
    "Текстура",  // 20
    "Засветы",  // 21
    "Поиск камер…",  // 22
    "Подключение камеры…",  // 23
    "Живой предпросмотр",  // 24
    "Камеры не найдены. Подключите камеру и нажмите «Обновить».",  // 25
    "Не удалось запустить камеру. Проверьте подключение и нажмите «Обновить».",  // 26
    // 27
    "Доступ к камере заблокирован. Разрешите классическим приложениям доступ в параметрах Windows.",
    "Камера перестала передавать видео. Нажмите «Обновить» для повторного подключения.",  // 28
    "Не удалось открыть Lumetra.",  // 29
});

// The How to connect message of the Linux build: OBS on Linux captures windows with
// "Window Capture (Xcomposite)" on X11 and "Window Capture (PipeWire)" on Wayland, and has no
// client-area option; the virtual camera sentence is the same as in slot 12.
inline constexpr const char* kHowToConnectLinuxEnglish =
    "In OBS, add “Window Capture (Xcomposite)” on X11 or “Window Capture (PipeWire)” on Wayland "
    "and select “Lumetra — OBS Output”. Turn off Capture Cursor. Leave the output window open and "
    "unminimized.\n\nFor a video call, start the virtual camera in OBS and select OBS Virtual "
    "Camera in the call app.";
inline constexpr const char* kHowToConnectLinuxRussian =
    "В OBS добавьте источник «Захват окна (Xcomposite)» в X11 или «Захват окна (PipeWire)» в "
    "Wayland и выберите «Lumetra — OBS Output». Отключите захват курсора. Оставьте окно вывода "
    "открытым и не сворачивайте его.\n\nДля видеозвонка запустите виртуальную камеру в OBS и "
    "выберите OBS Virtual Camera в приложении для звонков.";

// The blocked-camera status of the Linux build (slot 27 points at Windows Settings): on Linux
// access to a camera is a permission of its device node, usually given by the video group.
inline constexpr const char* kCameraBlockedLinuxEnglish =
    "Camera access is blocked. Give your user access to the camera (for example the video group) and click "
    "Refresh.";
inline constexpr const char* kCameraBlockedLinuxRussian =
    "Доступ к камере заблокирован. Дайте своему пользователю доступ к камере (например, группу video) и нажмите "
    "«Обновить».";

// The status when a video stream used as the camera (a pipe, or a file played once) has
// delivered its last frame: not a failure, so it carries no code.
inline constexpr const char* kStreamEndedEnglish = "The video stream ended.";
inline constexpr const char* kStreamEndedRussian = "Видеопоток закончился.";

}  // namespace lumetra
