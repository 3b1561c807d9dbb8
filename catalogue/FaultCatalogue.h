#pragma once

#include <cstdint>

// The meaning of each of the 128 fault flags the block reports. The row index
// is the fault index: bit (index mod 8) of fault byte (index div 8) in the read
// faults reply, and the number sent back to clear that one fault. Rows without
// a fault have code 0 and empty texts. Texts are single-byte Windows-1251
// strings, kept letter for letter, misspellings included.
struct TFaultDef {
    int32_t Code;       // shown in decimal before the name; 0 where there is none
    const char* Name;   // short name, a blank and a description in brackets
    const char* Reason; // probable reason of the malfunction; may be empty
};

// One row per fault flag of the block's read faults reply.
constexpr int FaultCount = 128;

extern const TFaultDef FaultCatalogue[FaultCount];
