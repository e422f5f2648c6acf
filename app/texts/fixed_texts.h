#pragma once
// Texts that are the same in every language: names, units, separators and file names.
// Char arrays rather than pointers, so that their length is known at compile time too.

namespace lumetra::fixed_texts {

// Main window title and the caption of the start-up failure, OBS failure and file error boxes.
inline constexpr char kAppName[] = "Lumetra";
inline constexpr char kObsHelpCaption[] = "Lumetra · OBS";  // How to connect message box
inline constexpr char kObsHeading[] = "OBS";                // Frame page
inline constexpr char kLutHeading[] = "LUT";                // Styles page
inline constexpr char kHslBadge[] = "HSL";                  // inside the HSL tool button's circle

// Camera selector when the current camera is not listed, or the list is empty while not searching.
inline constexpr char kNoCamera[] = "—";

// Between values on a tool button, and between the missing-file text and the LUT file name.
inline constexpr char kSeparator[] = " · ";
// Between width and height in a camera mode name and in the photo size.
inline constexpr char kTimes[] = " × ";

// Frame rate part of a camera mode name: whole rates, and rates with a fraction.
inline constexpr char kWholeFpsFormat[] = " · %.0f FPS";
inline constexpr char kFractionalFpsFormat[] = " · %.2f FPS";
inline constexpr char kFpsSuffix[] = " FPS";  // after the measured preview rate

// Suffix of a camera failure status. %lX takes an unsigned long, which is 64 bits on Linux:
// pass the code as static_cast<unsigned long>(static_cast<std::uint32_t>(code)) so that a
// negative HRESULT-style int32 still prints as exactly eight digits.
inline constexpr char kErrorCodeFormat[] = "  [0x%08lX]";

inline constexpr char kPlusSign[] = "+";  // before positive values on tool buttons

inline constexpr char kInitialSliderValue[] = "0";  // slider number fields at creation
inline constexpr char kInitialStrength[] = "100";   // strength field at creation

inline constexpr char kDefaultStyleFileName[] = "Lumetra style.json";
inline constexpr char kDefaultLookFileName[] = "Lumetra look.cube";
inline constexpr char kStyleExtension[] = "json";  // default extension of the style dialogs
inline constexpr char kLutExtension[] = "cube";    // default extension of the LUT dialogs

inline constexpr char kPhotoExportSuffix[] = "-Lumetra";  // appended to the photo's stem
inline constexpr char kPngExtension[] = ".png";
inline constexpr char kJpgExtension[] = ".jpg";
inline constexpr char kJpegExtension[] = ".jpeg";

}  // namespace lumetra::fixed_texts
