// Where Debian's font packages put the two faces the tests draw with (fonts-sil-andika for
// reading text, fonts-quicksand for numbers and headings); the game takes its own copies from the
// content pack.
#pragma once

inline constexpr const char* kAndikaRegularPath =
    "/usr/share/fonts/truetype/andika/Andika-Regular.ttf";
inline constexpr const char* kQuicksandBoldPath =
    "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";
