// Saves a rectangle of the screen as a 24-bit BMP file: the tour's pictures,
// taken by the program that walks the demo (scripts/run.sh converts them).
#pragma once

#include <windows.h>

#include <string>

// FALSE when the screen cannot be read or the file cannot be written.
bool SaveScreenArea(const RECT& area, const std::string& bmpPath);
