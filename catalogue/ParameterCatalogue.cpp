#include "catalogue/ParameterCatalogue.h"

// clang-format off
const TParameterDef ParameterCatalogue[ParameterCount] = {
    {0xF6DC, 1.0f, "Routine engine speed", "rpm_x", "1/min", 0}, // 0
    {0xF6D2, 256.0f, "Command", "cmd", "1-5", 0}, // 1
    {0xF6C4, 256.0f, "Injected fuel amount", "beta", "mm3", 0}, // 2
    {0xF6E4, 1.0f, "Manifold absolute pressure", "map", "mBar", 0}, // 3
    {0xF6BE, 1.0f, "Engine coolant temperature", "ect", "\xB0" "C", 1}, // 4
    {0xF6BC, 1.0f, "Air temperature", "act", "\xB0" "C", 1}, // 5
    {0xF6E2, 256.0f, "Supply voltage", "vpwr", "V", 0}, // 6
    {0xF6D0, 1024.0f, "Fuel consumption", "fuel", "l/hr", 0}, // 7
    {0xF6B8, 256.0f, "Rack position", "rpos", "mm", 1}, // 8
    {0xF6BA, 256.0f, "Commanded rack position", "rpcom", "mm", 1}, // 9
    {0xF6C8, 256.0f, "Commanded beta", "betacom", "mm3", 1}, // 10
    {0xF6C6, 256.0f, "Calculated beta from TBGOVT", "betacal", "mm3", 1}, // 11
    {0xF6CA, 256.0f, "Maximum fuel quantity", "betamax", "mm3", 0}, // 12
    {0xF6DA, 1.0f, "Engine speed", "rpm_n", "1/min", 0}, // 13
    {0xF6CC, 256.0f, "Average air pressure", "isc_i", "mm3", 1}, // 14
    {0xF6EA, 256.0f, "Oil pressure", "lps", "Bar", 0}, // 15
    {0xF6DE, 1.0f, "Actual engine speed", "rpm_new", "1/min", 0}, // 16
    {0xF6E0, 2.0f, "Derivative engine speed", "d_rpm", "1/sec", 1}, // 17
    {0xF6D8, 1.0f, "Idle speed", "n_idle", "1/min", 0}, // 18
    {0xF6D4, 16.0f, "Command zero position", "cmd_0", "cnts", 1}, // 19
    {0xF8E8, 1.0f, "Mode of background sequenzer", "mode", "..", 0}, // 20
    {0xF6B2, 1.0f, "Time since start", "tisi_start", "sec", 0}, // 21
    {0xF6AE, 8.0f, "Time since power on", "on_timer", "sec", 0}, // 22
    {0xF698, 16.0f, "Engine hours", "engine_timer", "hr", 0}, // 23
    {0xF6B4, 16.0f, "A/D-input", "irpo", "cnts", 1}, // 24
    {0xF6B6, 16.0f, "Rack zero position", "srpos", "cnts", 1}, // 25
    {0xF89A, 256.0f, "Rack position error", "rperr", "mm", 1}, // 26
    {0xF894, 64.0f, "Rack integrator", "sum", "A", 1}, // 27
    {0xF890, 1.0f, "Rack on cnts", "fms_on", "cnts", 0}, // 28
    {0xF694, 1.0f, "Command of EGR", "egv_on", "cnts", 1}, // 29
    {0xF692, 1.0f, "Drossel position EGT", "reika", "cnts", 0}, // 30
    {0xF696, 1.0f, "var. turbo command", "vtg_on", "cnts", 0}, // 31
    {0xF6EC, 256.0f, "Real fuel angle", "ugpos", "\xB0", 1}, // 32
    {0xF6EE, 256.0f, "Calculated fuel angle", "ugcom", "\xB0", 1}, // 33
    {0xF660, 16.0f, "ADC chanel 0", "ect_ADC", "cnts", 0}, // 34
    {0xF662, 16.0f, "ADC chanel 1", "act_ADC", "cnts", 0}, // 35
    {0xF664, 16.0f, "ADC chanel 2", "lps_ADC", "cnts", 0}, // 36
    {0xF666, 16.0f, "ADC chanel 3", "map_ADC", "cnts", 0}, // 37
    {0xF668, 16.0f, "ADC chanel 4", "ped1_ADC", "cnts", 0}, // 38
    {0xF66A, 16.0f, "ADC chanel 5", "ped2_ADC", "cnts", 0}, // 39
    {0xF66C, 16.0f, "ADC chanel 6", "rpos_ADC", "cnts", 0}, // 40
    {0xF66E, 16.0f, "ADC chanel 7", "ugol_ADC", "cnts", 0}, // 41
    {0xF670, 16.0f, "ADC chanel 8", "vprot_ADC", "cnts", 0}, // 42
    {0xF672, 16.0f, "ADC chanel 9", "vref_ADC", "cnts", 0}, // 43
    {0xF674, 16.0f, "ADC chanel 10", "fmsc_ADC", "cnts", 0}, // 44
    {0xF676, 16.0f, "ADC chanel 11", "egvc_ADC", "cnts", 0}, // 45
    {0xF678, 16.0f, "ADC chanel 12", "egtc_ADC", "cnts", 0}, // 46
    {0xF67A, 16.0f, "ADC chanel 13", "vtgc_ADC", "cnts", 0}, // 47
    {0xF67C, 16.0f, "ADC chanel 14", "ADC14", "cnts", 0}, // 48
    {0xF67E, 16.0f, "ADC chanel 15", "ADC15", "cnts", 0}, // 49
};
// clang-format on
