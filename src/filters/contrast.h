#pragma once

// Contrast steps: every channel byte scaled about black by 1 + K/255 or
// 1 - K/255 through a table; black and pure white stay.

#include "filters/levels.h"

// The step of one increase or decrease.
inline constexpr int ContrastStep = 25;

// Table[0] = 0, Table[255] = 255 and, for I from 1 to 254,
// ClampByte(I + (I * K) div 255), div truncating toward zero.
void BuildIncreaseTable(int K, ToneTable& Table);

// As above with ClampByte(I - (I * K) div 255).
void BuildDecreaseTable(int K, ToneTable& Table);

// One step of ContrastStep on Shown, made true colour first (an 8-bit picture is
// converted through its colour table). False, with nothing done, for a null or
// 1-bit picture.
bool IncreaseContrast(Picture& Shown);
bool DecreaseContrast(Picture& Shown);
