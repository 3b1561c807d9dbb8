#pragma once

#include <cstdint>

// The 50 engine quantities whose live values the block can report. The row
// index is stored in the settings file, so the order of rows is part of that
// file's format. Texts are single-byte Windows-1251 strings.
struct TParameterDef {
    int32_t Address;  // 16-bit word address in the block's memory
    float Divisor;    // shown value = raw (after the sign rule) / Divisor
    const char* Name; // full name
    const char* ShortName;
    const char* Unit;
    uint8_t IsSigned; // 1: raw word is a signed quantity
};

constexpr int ParameterCount = 50;

extern const TParameterDef ParameterCatalogue[ParameterCount];

// Address of the block's operation time counter, bound to measurement slot 0.
constexpr int32_t OperationTimeAddress = 0xF6B0;
