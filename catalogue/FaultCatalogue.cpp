#include "catalogue/FaultCatalogue.h"

// clang-format off
const TFaultDef FaultCatalogue[FaultCount] = {
    {21, "LoEct (ECT sensor, value too low)", "Sensor B16 short circuit, plug, C-60114, A5-9"}, // 0
    {17, "LoAct (ACT sensor, value too low)", "Sensor B17 short circuit, plug, C-60115, A5-27"}, // 1
    {31, "LoLPS (Low pressure oil in greasing system)", ""}, // 2
    {13, "LoMap (MAP sensor, value too low)", "Sensor B12-1 short circuit, C-60110, A5-28"}, // 3
    {23, "LoPed1 (Pedal#1, value too low)", "Sensor B13-1 short circuit or  B13-3 open, C-60111, A5-12"}, // 4
    {33, "LoPed2 (Pedal#2, value too low)", "Sensor B13-6 short circuit"}, // 5
    {35, "LoRPos (FMS position, value too low)", "Sensor B14-B short circuit, B14-C open, C-60112"}, // 6
    {37, "LoUgol (Timing injection too low)", "Sensor B99-B short circuit, B99-C open,"}, // 7
    {25, "LoVPWR (Battery voltage too low)", ""}, // 8
    {27, "LoVREF (Reference voltage too low)", "internal failure or short circuit A5-3, C-15100"}, // 9
    {188, "LoFMSc (FMS current too low)", "Actuatorcoil Y20, C-15012,31409, A5-17,3"}, // 10
    {172, "LoEGVc (EGR walve current too low)", "Walve coil Y22, C-31411,15012, A5-4 "}, // 11
    {175, "LoEGTc ()", ""}, // 12
    {162, "LoVTGc ()", ""}, // 13
    {0, "", ""}, // 14
    {0, "", ""}, // 15
    {22, "HiEct (ECT sensor value too high)", "Sensor B16 open: plug C-60114, A5-9"}, // 16
    {18, "HiACT (ACT sensor value too high)", "Sensor B17 open: plug C-60115, A5-27"}, // 17
    {32, "HiLPS (Low pressure oil in greasing system)", ""}, // 18
    {14, "HiMap (MAP sensor value too high)", "Sensor B12-2 open, C-31100, A5-20"}, // 19
    {24, "HiPed1 (Pedal#1 value too high )", "Sensor B13-5 short circuit"}, // 20
    {34, "HiPed2 (Pedal#2 value too high)", "Sensor B13-4 short circuit or open, B13-6, C-60116, A5-30"}, // 21
    {36, "HiRpos (FMS position value too high)", "Sensor B14-B open, B14-A open "}, // 22
    {38, "HiUgol (Timing injection too high)", "Sensor B99-B open, B99-A open "}, // 23
    {26, "HiVPWR (Battery voltage too high )", ""}, // 24
    {28, "HiVREF (Reference voltage too high)", ""}, // 25
    {187, "HiFMS\xF1" " (FMS current too high)", "Actuator coil Y20, C-15012, 31409 short circuit"}, // 26
    {171, "HiEGVc (FMS current too high)", "Walve coil Y22, C-15012, 31411 short circuit"}, // 27
    {174, "HiEGTc ()", ""}, // 28
    {161, "HiVTGc ()", ""}, // 29
    {0, "", ""}, // 30
    {0, "", ""}, // 31
    {54, "BadSta (No signal from starter)", "Connection from starter to the ECU broken"}, // 32
    {53, "N_RFI (Engine speed sensor interference)", "Possible EMC interference or bad connector"}, // 33
    {55, "NoPuls (No speed signel during crank)", "Engine speed sensor B15, connector"}, // 34
    {186, "BadPos (FMS position control fault)", "Position feedback or FMS rack jammed"}, // 35
    {56, "SRpos (Invalid calibration)", "Calibration prcedure not done or out of limits"}, // 36
    {57, "Rack0 (Zero position out of limits)", "Too big tolerance of lower stop"}, // 37
    {29, "PedS (Pedal sensor not valid)", "One channel of pedal sensor failed or blocked"}, // 38
    {0, "", ""}, // 39
    {0, "", ""}, // 40
    {0, "", ""}, // 41
    {0, "", ""}, // 42
    {0, "", ""}, // 43
    {0, "", ""}, // 44
    {0, "", ""}, // 45
    {0, "", ""}, // 46
    {0, "", ""}, // 47
    {0, "", ""}, // 48
    {0, "", ""}, // 49
    {0, "", ""}, // 50
    {0, "", ""}, // 51
    {0, "", ""}, // 52
    {0, "", ""}, // 53
    {0, "", ""}, // 54
    {0, "", ""}, // 55
    {0, "", ""}, // 56
    {0, "", ""}, // 57
    {0, "", ""}, // 58
    {0, "", ""}, // 59
    {0, "", ""}, // 60
    {0, "", ""}, // 61
    {0, "", ""}, // 62
    {0, "", ""}, // 63
    {0, "", ""}, // 64
    {0, "", ""}, // 65
    {0, "", ""}, // 66
    {0, "", ""}, // 67
    {0, "", ""}, // 68
    {0, "", ""}, // 69
    {0, "", ""}, // 70
    {0, "", ""}, // 71
    {0, "", ""}, // 72
    {0, "", ""}, // 73
    {0, "", ""}, // 74
    {0, "", ""}, // 75
    {0, "", ""}, // 76
    {0, "", ""}, // 77
    {0, "", ""}, // 78
    {0, "", ""}, // 79
    {0, "", ""}, // 80
    {0, "", ""}, // 81
    {0, "", ""}, // 82
    {0, "", ""}, // 83
    {0, "", ""}, // 84
    {0, "", ""}, // 85
    {0, "", ""}, // 86
    {0, "", ""}, // 87
    {0, "", ""}, // 88
    {0, "", ""}, // 89
    {0, "", ""}, // 90
    {0, "", ""}, // 91
    {0, "", ""}, // 92
    {0, "", ""}, // 93
    {0, "", ""}, // 94
    {0, "", ""}, // 95
    {99, "FMSpwn (Failure in FMS circuit)", "Main relay or ECU fault"}, // 96
    {192, "EGTpwn ()", ""}, // 97
    {191, "EGVpwn (Failure im EGV circuit)", "Open or shorted connection C-31411-01"}, // 98
    {193, "VTGpwn ()", ""}, // 99
    {0, "", ""}, // 100
    {0, "", ""}, // 101
    {0, "", ""}, // 102
    {0, "", ""}, // 103
    {0, "", ""}, // 104
    {0, "", ""}, // 105
    {0, "", ""}, // 106
    {0, "", ""}, // 107
    {0, "", ""}, // 108
    {0, "", ""}, // 109
    {0, "", ""}, // 110
    {0, "", ""}, // 111
    {182, "GlowLo (Breakage in circuits of a control lamp)", "C-31615-01 open or blown lamp"}, // 112
    {165, "CELo ()", ""}, // 113
    {178, "MR_o (Main relay not operating)", "C-31558-01 open or relay coil / plug"}, // 114
    {168, "FPR_o (Fuel pump relay not operating)", "C-31554-01 open or relay coil / plug"}, // 115
    {195, "GPR_o (Glow plug relay not operating)", "C-31555-01 open or relay coil / plug "}, // 116
    {185, "EDFo ()", ""}, // 117
    {40, "UgPl_o (Increase of timig injection not operating)", ""}, // 118
    {42, "UgMn_o (Decrease of timig injection not operating)", ""}, // 119
    {181, "GlowLs (Glow lamp - overload current )", "C-31615-01 short circuit to Vpwr"}, // 120
    {164, "CELs ()", ""}, // 121
    {177, "MR_s (Main relais - overload current)", "C-31558-01 short circuit to Vpwr"}, // 122
    {167, "FPR_s (Fuel pump relay, overload curren)", "C-31554-01 short circuit to Vpwr "}, // 123
    {194, "GPR_s (Glow plug relay, overload current)", "C-31555-01 short circuit to Vpwr"}, // 124
    {184, "EDFs ()", ""}, // 125
    {0, "UgPl_s (Increase of timig injection, overload current)", ""}, // 126
    {0, "UgMn_s (Decrease of timig injection, overload current)", ""}, // 127
};
// clang-format on
