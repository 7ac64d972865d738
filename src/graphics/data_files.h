// The data files the program opens by name: from the current directory, and
// from the data folder the host gives the machine.
#pragma once

constexpr const char* SPRITE_SHEET = "zoq.ep";
constexpr const char* TITLE_PICTURE = "zoq1.pc";
constexpr const char* RESULTS_PICTURE = "zoq2.pc";
constexpr const char* DATA_FILES[] = {SPRITE_SHEET, TITLE_PICTURE, RESULTS_PICTURE};
