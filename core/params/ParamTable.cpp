// The register map as data, and the rules that read it.

#include "core/params/ParamTable.h"

namespace dravolt {

namespace {

// clang-format off
// name, start value, default, unit, min, max, access, type, enumerated, visible.
// A 32HI record is marked visible where its low word owns a row; it never
// gets a row of its own.
constexpr std::array<ParamDef, kParamCount> kParamMap{{
    /*   0 */ {"ALM code",                         0,     0, "NULL",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*   1 */ {"DRV status",                       0,     0, "NULL",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*   2 */ {"INPUT Value",                      0,     0, "NULL",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*   3 */ {"OUTPUT Value",                     0,     0, "NULL",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*   4 */ {"Input On triger",                  0,     0, "NULL",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*   5 */ {"Input Off triger",                 0,     0, "NULL",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*   6 */ {"Clear On triger",                  0,     0, "NULL",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*   7 */ {"Clear Off triger",                 0,     0, "NULL",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*   8 */ {"Command Pulse",                    0,     0, "PULSE",          0, 65535, ACCESS_R , PARAM_32LO, 0, 0},
    /*   9 */ {"Command Pulse High",               0,     0, "PULSE",          0, 65535, ACCESS_R , PARAM_32HI, 0, 0},
    /*  10 */ {"Command speed ",                   0,     0, "RPM",            0,  3000, ACCESS_R , PARAM_U16 , 0, 0},
    /*  11 */ {"Bus voltage",                      0,     0, "0.01V",          0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  12 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  13 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  14 */ {"External Command Pulse",           0,     0, "PULSE",          0, 65535, ACCESS_R , PARAM_32LO, 0, 0},
    /*  15 */ {"External Command Pulse High",      0,     0, "PULSE",          0, 65535, ACCESS_R , PARAM_32HI, 0, 0},
    /*  16 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  17 */ {"Pulse source",                     0,     1, "---",            0,     1, ACCESS_RW, PARAM_U16 , 1, 1},
    /*  18 */ {"rsvd",                           220,   200, "---",            1,   380, ACCESS_RW, PARAM_U16 , 0, 0},
    /*  19 */ {"Pulse mode",                       0,     0, "---",            0,     1, ACCESS_RW, PARAM_U16 , 1, 1},
    /*  20 */ {"App",                              0,     2, "---",            0,    20, ACCESS_RW, PARAM_U16 , 1, 1},
    /*  21 */ {"Motor type",                       0,     0, "---",            0,     1, ACCESS_RW, PARAM_U16 , 1, 1},
    /*  22 */ {"rsvd",                             0,     0, "---",            1, 65535, ACCESS_RW, PARAM_U16 , 0, 0},
    /*  23 */ {"Motion direction",                 0,     0, "---",            0,     1, ACCESS_RW, PARAM_U16 , 1, 1},
    /*  24 */ {"Microstep",                        0,  4000, "---",          200, 65535, ACCESS_RW, PARAM_U16 , 0, 0},
    /*  25 */ {"rsvd",                             0,     0, "---",            1, 65535, ACCESS_RW, PARAM_U16 , 0, 0},
    /*  26 */ {"Idle current",                    50,    50, "%",              1,   100, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  27 */ {"Idle time",                      500,   500, "ms",             1, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  28 */ {"Filter time",                    128,   128, "50us",           1,   512, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  29 */ {"rsvd",                          1000,  1000, "0.01mH",         1, 65535, ACCESS_RW, PARAM_U16 , 0, 0},
    /*  30 */ {"Auto PI",                          1,     1, "---",            0,     1, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  31 */ {"rsvd",                             4,     4, "0.01kg.cm",      1,    50, ACCESS_RW, PARAM_U16 , 0, 0},
    /*  32 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  33 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  34 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  35 */ {"rsvd",                             0,     0, "---",            0,     1, ACCESS_RW, PARAM_U16 , 1, 0},
    /*  36 */ {"Current loop Kp",               1000,  1000, "---",          100, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  37 */ {"Current loopKI",                  50,    50, "---",            0,  1000, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  38 */ {"Current loopKC",                 384,   384, "---",            1,  1024, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  39 */ {"rsvd",                         10000, 10000, "Pulse/rev",   1000, 65535, ACCESS_RW, PARAM_U16 , 0, 0},
    /*  40 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  41 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  42 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  43 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  44 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  45 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  46 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  47 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  48 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  49 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  50 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  51 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  52 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  53 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  54 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  55 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  56 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  57 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  58 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  59 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  60 */ {"IN1",                              0,    32, "---",            0, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  61 */ {"IN2",                              0,    33, "---",            0, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  62 */ {"IN3",                              0,    36, "---",            0, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  63 */ {"IN4",                              0,     0, "---",            0, 65535, ACCESS_RW, PARAM_U16 , 0, 0},
    /*  64 */ {"IN5",                              0,     0, "---",            0, 65535, ACCESS_RW, PARAM_U16 , 0, 0},
    /*  65 */ {"IN6",                              0,     0, "---",            0, 65535, ACCESS_RW, PARAM_U16 , 0, 0},
    /*  66 */ {"OUT1",                             0,    17, "---",            0, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  67 */ {"OUT2",                             0,     0, "---",            0, 65535, ACCESS_RW, PARAM_U16 , 0, 0},
    /*  68 */ {"OUTPUTVAL",                        0,     0, "---",            0, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  69 */ {"IN status",                        0,     0, "---",            0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  70 */ {"PP Acc",                           0,     0, "r/s^2",          0, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  71 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  72 */ {"PP Speed",                         0,     0, "RPM",            0,  3000, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  73 */ {"PP Pulse",                         0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32LO, 0, 1},
    /*  74 */ {"PP Pulse H",                       0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32HI, 0, 1},
    /*  75 */ {"JOG Acc",                          0,     0, "r/s^2",          0, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  76 */ {"JOG Dec",                          0,     0, "r/s^2",          0, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  77 */ {"JOG Speed",                        0,     0, "RPM",            0, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  78 */ {"Quick stop Dec",                   0,     0, "RPM",            0, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  79 */ {"Home mode",                        0,     0, "---",            0, 65535, ACCESS_RW, PARAM_U16 , 1, 1},
    /*  80 */ {"Home speed High",                  0,     0, "RPM",            0, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  81 */ {"Home speed Low",                   0,     0, "RPM",            0, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  82 */ {"Home Acc",                         0,     0, "r/s^2",          0, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  83 */ {"Home offset",                      0,     0, "Pulse",     -32768, 32767, ACCESS_RW, PARAM_S16 , 0, 1},
    /*  84 */ {"Motion mode",                      0,     0, "---",            0, 65535, ACCESS_RW, PARAM_U16 , 1, 1},
    /*  85 */ {"Clear pulse counter",              0,     0, "---",            0,     1, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  86 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  87 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  88 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  89 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  90 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  91 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  92 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  93 */ {"Driver ID",                        0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 1},
    /*  94 */ {"Driver Ver",                       0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 1},
    /*  95 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  96 */ {"Microstep",                        0,     0, "PULSE/REV",    200, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /*  97 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  98 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /*  99 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /* 100 */ {"Index set time",                   0,     0, "ms",             1, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 101 */ {"电流阶跃值",                            0,     0, "---",            0,     1, ACCESS_RW, PARAM_U16 , 0, 0},
    /* 102 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /* 103 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /* 104 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /* 105 */ {"Speed table0",                     0,     0, "RPM",            0,  3000, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 106 */ {"Speed table1",                     0,     0, "RPM",            0,  3000, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 107 */ {"Speed table2",                     0,     0, "RPM",            0,  3000, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 108 */ {"Speed table3",                     0,     0, "RPM",            0,  3000, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 109 */ {"Speed table4",                     0,     0, "RPM",            0,  3000, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 110 */ {"Speed table5",                     0,     0, "RPM",            0,  3000, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 111 */ {"Speed table6",                     0,     0, "RPM",            0,  3000, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 112 */ {"Speed table7",                     0,     0, "RPM",            0,  3000, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 113 */ {"Speed table8",                     0,     0, "RPM",            0,  3000, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 114 */ {"Speed table9",                     0,     0, "RPM",            0,  3000, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 115 */ {"Speed table10",                    0,     0, "RPM",            0,  3000, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 116 */ {"Speed table11",                    0,     0, "RPM",            0,  3000, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 117 */ {"Speed table12",                    0,     0, "RPM",            0,  3000, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 118 */ {"Speed table13",                    0,     0, "RPM",            0,  3000, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 119 */ {"Speed table14",                    0,     0, "RPM",            0,  3000, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 120 */ {"Speed table15",                    0,     0, "RPM",            0,  3000, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 121 */ {"realtime index",                   0,     0, "---",            0, 65535, ACCESS_R , PARAM_U16 , 0, 1},
    /* 122 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /* 123 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /* 124 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /* 125 */ {"Position table0",                  0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32LO, 0, 1},
    /* 126 */ {"Position table0H",                 0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32HI, 0, 1},
    /* 127 */ {"Position table1",                  0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32LO, 0, 1},
    /* 128 */ {"Position table1H",                 0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32HI, 0, 1},
    /* 129 */ {"Position table2",                  0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32LO, 0, 1},
    /* 130 */ {"Position table2H",                 0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32HI, 0, 1},
    /* 131 */ {"Position table3",                  0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32LO, 0, 1},
    /* 132 */ {"Position table3H",                 0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32HI, 0, 1},
    /* 133 */ {"Position table4",                  0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32LO, 0, 1},
    /* 134 */ {"Position table4H",                 0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32HI, 0, 1},
    /* 135 */ {"Position table5",                  0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32LO, 0, 1},
    /* 136 */ {"Position table5H",                 0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32HI, 0, 1},
    /* 137 */ {"Position table6",                  0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32LO, 0, 1},
    /* 138 */ {"Position table6H",                 0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32HI, 0, 1},
    /* 139 */ {"Position table7",                  0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32LO, 0, 1},
    /* 140 */ {"Position table7H",                 0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32HI, 0, 1},
    /* 141 */ {"Position table8",                  0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32LO, 0, 1},
    /* 142 */ {"Position table8H",                 0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32HI, 0, 1},
    /* 143 */ {"Position table9",                  0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32LO, 0, 1},
    /* 144 */ {"Position table9H",                 0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32HI, 0, 1},
    /* 145 */ {"Position table10",                 0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32LO, 0, 1},
    /* 146 */ {"Position table10H",                0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32HI, 0, 1},
    /* 147 */ {"Position table11",                 0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32LO, 0, 1},
    /* 148 */ {"Position table11H",                0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32HI, 0, 1},
    /* 149 */ {"Position table12",                 0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32LO, 0, 1},
    /* 150 */ {"Position table12H",                0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32HI, 0, 1},
    /* 151 */ {"Position table13",                 0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32LO, 0, 1},
    /* 152 */ {"Position table13H",                0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32HI, 0, 1},
    /* 153 */ {"Position table14",                 0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32LO, 0, 1},
    /* 154 */ {"Position table14H",                0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32HI, 0, 1},
    /* 155 */ {"Position table15",                 0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32LO, 0, 1},
    /* 156 */ {"Position table15H",                0,     0, "Pulse",          0, 65535, ACCESS_RW, PARAM_32HI, 0, 1},
    /* 157 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /* 158 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /* 159 */ {"rsvd",                             0,     0, "rsvd",           0, 65535, ACCESS_R , PARAM_U16 , 0, 0},
    /* 160 */ {"Current table1",                1400,  1400, "mA",             0,  5600, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 161 */ {"Current table2",                2100,  2100, "mA",             0,  5600, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 162 */ {"Current table3",                2700,  2700, "mA",             0,  5600, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 163 */ {"Current table4",                3200,  3200, "mA",             0,  5600, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 164 */ {"Current table5",                3800,  3800, "mA",             0,  5600, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 165 */ {"Current table6",                4300,  4300, "mA",             0,  5600, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 166 */ {"Current table7",                4900,  4900, "mA",             0,  5600, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 167 */ {"Current table8",                5600,  5600, "mA",             0,  5600, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 168 */ {"Microstep table1",               200,   200, "PUL/REV",      200, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 169 */ {"Microstep table2",               400,   400, "PUL/REV",      200, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 170 */ {"Microstep table3",               800,   800, "PUL/REV",      200, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 171 */ {"Microstep table4",              1600,  1600, "PUL/REV",      200, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 172 */ {"Microstep table5",              3200,  3200, "PUL/REV",      200, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 173 */ {"Microstep table6",              6400,  6400, "PUL/REV",      200, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 174 */ {"Microstep table7",             12800, 12800, "PUL/REV",      200, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 175 */ {"Microstep table8",             25600, 25600, "PUL/REV",      200, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 176 */ {"Microstep table9",              1000,  1000, "PUL/REV",      200, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 177 */ {"Microstep table10",             2000,  2000, "PUL/REV",      200, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 178 */ {"Microstep table11",             4000,  4000, "PUL/REV",      200, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 179 */ {"Microstep table12",             5000,  5000, "PUL/REV",      200, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 180 */ {"Microstep table13",             8000,  8000, "PUL/REV",      200, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 181 */ {"Microstep table14",            10000, 10000, "PUL/REV",      200, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 182 */ {"Microstep table15",            20000, 20000, "PUL/REV",      200, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 183 */ {"Microstep table16",            25000, 25000, "PUL/REV",      200, 65535, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 184 */ {"第一振动点幅值",                          0,     0, "---",            0,  1000, ACCESS_RW, PARAM_U16 , 0, 0},
    /* 185 */ {"第一振动点相位",                          0,     0, "---",            0,  1024, ACCESS_RW, PARAM_U16 , 0, 0},
    /* 186 */ {"第二振动点幅值",                          0,     0, "---",            0,  1000, ACCESS_RW, PARAM_U16 , 0, 0},
    /* 187 */ {"第二振动点相位",                          0,     0, "---",            0,  1024, ACCESS_RW, PARAM_U16 , 0, 0},
    /* 188 */ {"Open phase detect",                1,     1, "---",            0,     1, ACCESS_RW, PARAM_U16 , 0, 1},
    /* 189 */ {"rsvd",                             0,     0, "---",            0,     0, ACCESS_RW, PARAM_U16 , 0, 0},
    /* 190 */ {"rsvd",                             0,     0, "---",            0,     1, ACCESS_RW, PARAM_U16 , 0, 0},
    /* 191 */ {"rsvd",                             0,     0, "---",            0,     0, ACCESS_RW, PARAM_U16 , 0, 0},
    /* 192 */ {"rsvd",                             0,     0, "---",            0,     0, ACCESS_RW, PARAM_U16 , 0, 0},
    /* 193 */ {"rsvd",                             0,     0, "---",            0,     0, ACCESS_RW, PARAM_U16 , 0, 0},
    /* 194 */ {"rsvd",                             0,     0, "---",            0,     0, ACCESS_RW, PARAM_U16 , 0, 0},
    /* 195 */ {"rsvd",                             0,     0, "---",            0,     0, ACCESS_RW, PARAM_U16 , 0, 0},
    /* 196 */ {"rsvd",                             0,     0, "---",            0,     0, ACCESS_RW, PARAM_U16 , 0, 0},
    /* 197 */ {"rsvd",                             0,     0, "---",            0,     0, ACCESS_RW, PARAM_U16 , 0, 0},
    /* 198 */ {"rsvd",                             0,     0, "---",            0,     0, ACCESS_RW, PARAM_U16 , 0, 0},
    /* 199 */ {"rsvd",                             0,     0, "---",            0,     0, ACCESS_RW, PARAM_U16 , 0, 0},
}};
// clang-format on

struct LabelList {
    // Register number that ParamLabels compares with the register it is asked about. Each number
    // should occur in one entry only, because the search stops at the first match and a second
    // entry for the same register would never be reached.
    int reg;
    // The label at position n belongs to register value n, so the order is part of the data. The
    // digits at the front of each text are plain characters that nothing here parses; inserting a
    // label in the middle shifts the meaning of those after it, even if their printed numbers are
    // left alone.
    std::vector<std::string> labels;
};

// Holds the label texts apart from the register map, which carries only the enumerated flag.
// Setting that flag in a record does not create labels: ParamLabels finds them solely through an
// entry here or its own Motion mode case.
const std::vector<LabelList>& labelLists() {
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid and later calls cost no rebuilding. List length and record maximum are
    // independent: register 20 has 17 labels (0 to 16) but a maxValue of 20, so the size of the
    // list, not maxValue, tells whether a value has a label.
    static const std::vector<LabelList> lists{
        {17, {"0-Inner Pulse command", "1-External Pulse command"}},
        {19, {"0-PUL+DIR", "1-CW+CCW"}},
        {20,
         {"0-Communication", "1-Go Home", "2-IO Speed:Start+dir", "3-IO Speed:CW+CCW", "4-Speed tabel",
          "5-Position tabel", "6-JOG Position", "7-USER 1", "8-USER 2", "9-USER 3", "10-USER 4", "11-USER 5",
          "12-USER 6", "13-USER 7", "14-USER 8", "15-USER 9", "16-USER 10"}},
        {21, {"0-Two phase", "1-Three phase"}},
        {23, {"0-Normal", "1-Inver direction"}},
        {79, {"0-Home to CW", "1-Home to CCW "}},
        {84, {"0-Inc", "1-Abs"}},
    };
    return lists;
}

}  // namespace

// Gives other files access to the map, which is private to this one. The reference is to constant
// static storage and stays valid throughout. A record's position is its register number, so
// inserting or removing one renumbers all that follow; the numbers in the margin are only
// comments. With too few records the array would still compile, its tail filled with null names
// and zeros.
const std::array<ParamDef, kParamCount>& ParamMap() { return kParamMap; }

// Seeds the image from startValue, not defaultValue, and the two can differ: register 18 starts at
// 220 with a default of 200, and register 60 starts at 0 with a default of 32. Calling it on an
// image already in use stores the start words over what was there, so it belongs before any
// reading or loading.
void StoreParamStartValues(RegisterImage& image) {
    // Runs over the whole map without looking at visibility, access or type. Hidden, reserved and
    // read-only registers get their start word too, and the two halves of a 32-bit value are
    // stored as separate words.
    for (std::size_t i = 0; i < kParamCount; ++i)
        image.StoreRegValue(i, kParamMap[i].startValue);
}

// Turns a group number into a half-open range that can be handed straight to ParamRows. Groups 1
// and 2 meet at 100 without overlap and together cover group 0. No 32-bit pair lies across
// registers 99 and 100; if one did, its single row would appear in group 1 and its high word would
// be skipped in group 2.
bool ParamGroupRange(int group, int& first, int& end) {
    // Group 0 is the whole map, and its end follows kParamCount, so it grows with the map. The two
    // groups below use the fixed size 100 and would not.
    if (group == 0) {
        first = 0;
        end = static_cast<int>(kParamCount);
        return true;
    }
    // Both numbered groups share one formula. Group 1 gives 100 * 0 = 0 and 100 * 1 = 100, group 2
    // gives 100 * 1 = 100 and 100 * 2 = 200. The end is one past the last register, so group 1
    // stops at register 99.
    if (group == 1 || group == 2) {
        first = 100 * (group - 1);
        end = 100 * group;
        return true;
    }
    // Negative numbers and 3 or more end here with neither output assigned. A caller has to test
    // the result before using first and end, which still hold whatever they held before the call.
    return false;
}

// Answers for one register what ParamRows answers for a range. The two agree as long as every
// visible 32LO record is directly followed by its 32HI record, because ParamRows steps over that
// next register without looking at its type. Keep the pairs adjacent when editing the map.
bool ParamHasRow(int reg) {
    // The range test has to come before the lookup, since the index is converted to an unsigned
    // type and the array access is not checked: -1 would turn into a huge index. Out-of-range
    // numbers simply own no row.
    if (reg < 0 || reg >= static_cast<int>(kParamCount))
        return false;
    const ParamDef& def = kParamMap[static_cast<std::size_t>(reg)];
    // The visible flag alone is not enough, because high words of visible pairs carry it as well.
    // Register 73 (32LO, visible) gives true, register 74 (32HI, visible) gives false, and
    // register 24 (U16, hidden) gives false.
    return def.visible == 1 && def.dataType != PARAM_32HI;
}

// Walks the range once and collects the owning registers in ascending order, so table row n
// (counted from 1) belongs to element n - 1. For 70 to 80 the result is 70, 72, 73, 75, 76, 77,
// 78, 79: 71 is hidden and 74 is covered by the row of 73.
std::vector<int> ParamRows(int first, int end) {
    std::vector<int> rows;
    // Both ends are clamped to the map instead of being rejected, so -5 to 500 gives the same rows
    // as 0 to 200. This also keeps every index in the loop within the array.
    if (first < 0)
        first = 0;
    if (end > static_cast<int>(kParamCount))
        end = static_cast<int>(kParamCount);
    // After clamping, an empty or reversed range, or one wholly outside the map, never enters the
    // loop and yields an empty vector. The index is also advanced inside the body, so one pass may
    // consume two registers.
    for (int reg = first; reg < end; ++reg) {
        const ParamDef& def = kParamMap[static_cast<std::size_t>(reg)];
        // A hidden low word leaves here without skipping its partner, so the high word is then
        // judged by its own flag. It must be hidden as well, as with registers 8 and 9; were it
        // marked visible, the type test below would still keep it from getting a row.
        if (def.visible != 1)
            continue;
        // High words of visible pairs are normally stepped over together with their low word, so
        // with this map the test matters when a range begins on one. Starting at 74, for example,
        // the first row is 75; without the test, half a value would get a row of its own.
        if (def.dataType == PARAM_32HI)
            continue;
        rows.push_back(reg);
        // Together with the loop's own increment this moves on by two, from 73 to 75. If the low
        // word is the last register of the range, the row is still listed although its high word
        // lies past the end: a range of 125 to 126 gives the one row 125, and the index then
        // stands beyond the end, which the loop condition handles.
        if (def.dataType == PARAM_32LO)
            ++reg;  // the high word belongs to this row
    }
    return rows;
}

// The conversion to int16_t reads the same 16 bits as two's complement, and the return then widens
// with the sign kept. Words 0 to 32767 are unchanged, 32768 becomes -32768 and 65534 becomes -2.
// The result covers exactly the -32768 to 32767 that the record of register 83 allows.
int32_t ParamSigned16(uint16_t word) { return static_cast<int16_t>(word); }

// Joins the two register words of a pair; the argument order is low word first, as in the map.
// Swapping them gives no error, only another number: low 1 and high 2 make 131073, while low 2 and
// high 1 make 65538.
int32_t ParamValue32(uint16_t low, uint16_t high) {
    // The high word is widened to uint32_t before the shift because a uint16_t would otherwise be
    // promoted to signed int, and a word of 0x8000 or more would be shifted into its sign bit. The
    // shift binds tighter than the OR, so the low word fills the empty lower half. High 0xFFFF
    // with low 0xFFFE gives 0xFFFFFFFE, which is -2 once made signed.
    return static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | low);
}

// The map supplies the type and the image supplies the words. The result is not held to minValue
// and maxValue or to the 32-bit entry bounds, so it can lie outside what ParamEntryMin and
// ParamEntryMax accept. The register must be within 0 to 199, as it is not checked here;
// ParamHasRow and ParamRows only yield such numbers.
int32_t ParamDecodedValue(const ParamTable& table, int reg) {
    const auto at = static_cast<std::size_t>(reg);
    // This word is the whole value for a 16-bit register and one half of it for a pair. The other
    // half is fetched by a separate read further down, so the image must not change between the
    // two if the halves are to belong together.
    const uint16_t word = table.value(at);
    switch (table[at].dataType) {
    case PARAM_S16: return ParamSigned16(word);
    // Called with the low word's register, this gives the full number. With 34464 in register 73
    // and 1 in register 74 the result is 1 * 65536 + 34464 = 100000. Asking for register 74
    // instead takes the default branch and gives just 1.
    case PARAM_32LO:
        // Guards the read of the following register, which would run past the map if the low word
        // stood in the last record.
        if (reg + 1 < static_cast<int>(kParamCount))
            return ParamValue32(word, table.value(at + 1));
        // Reached only for a low word with no register after it, and then the word is returned
        // unsigned. The present map does not get here, since its last 32LO record is register 155.
        return word;
    // Covers U16 and 32HI, and any type value without a case of its own. The word widens to
    // int32_t without a sign, so 65535 stays 65535.
    default: return word;
    }
}

// Gives the lower bound for a value as a user enters it, not for a single register word. It works
// from the record alone, so it needs neither an image nor a register number.
int32_t ParamEntryMin(const ParamDef& def) {
    // The limits in the 32-bit records, 0 to 65535, describe one word and would rule out negative
    // positions and anything above 65535. Register 73 therefore gets -1073741824, while register
    // 83 keeps its own -32768 and register 24 its 200. Both halves of a pair give the same answer.
    return def.dataType == PARAM_32LO || def.dataType == PARAM_32HI ? kParam32Min : def.minValue;
}

// Counterpart of ParamEntryMin, with the same choice by type. The two must treat the same types as
// 32-bit, or an entry range would mix a word limit at one end with a 32-bit limit at the other.
int32_t ParamEntryMax(const ParamDef& def) {
    // Register 73 gives 1073741823 instead of the 65535 in its record, register 10 gives 3000 and
    // register 167 gives 5600. The 32-bit bound is tighter than what ParamValue32 can return,
    // which spans the full signed 32-bit range.
    return def.dataType == PARAM_32LO || def.dataType == PARAM_32HI ? kParam32Max : def.maxValue;
}

// Returns a copy, so a caller may change its list without touching the shared one. The enumerated
// flag is not consulted, and any register number may be passed, including negative ones, because
// it is only compared and never used as an index.
std::vector<std::string> ParamLabels(int reg, LabelTable table) {
    // This is the only place where the table argument has an effect. It must stand before the
    // search, which would otherwise return the spelling used for the parameter table. The order is
    // the same in both spellings, so value 0 is incremental and value 1 absolute whichever list is
    // shown.
    if (reg == kRegMotionMode && table == LabelTable::Comparison)
        return {"0-INC", "1-ABS"};
    // A linear search is enough for these few entries, and they need not be sorted by register.
    for (const auto& list : labelLists())
        if (list.reg == reg)
            return list.labels;
    // An empty list is the normal answer for a plain numeric register such as 26, not an error.
    // Callers have to allow for it before picking a label by value.
    return {};
}

}  // namespace dravolt
