#pragma once
// Object names of the configurator's windows and of the controls the tests
// drive by name. The windows' .ui forms give the controls these names; the
// program itself reaches them through typed calls.

namespace dravolt::names {

// Windows.
inline constexpr char kMainWindow[] = "MainPanel";
inline constexpr char kComSetupPanel[] = "ComSetupPanel";
inline constexpr char kRegWritePanel[] = "RegWritePanel";
inline constexpr char kRegReadPanel[] = "RegReadPanel";
inline constexpr char kMotionTestPanel[] = "MotionTestPanel";
inline constexpr char kProfilePanel[] = "ProfilePanel";
inline constexpr char kParaPanel[] = "ParaPanel";
inline constexpr char kPaComPanel[] = "PaComPanel";
inline constexpr char kDrvInfoPanel[] = "DrvInfoPanel";
inline constexpr char kPlotPanel[] = "PlotPanel";

// Parameter window: the four drive commands, then the two file buttons.
inline constexpr char kParaUpload[] = "ParaUpload";
inline constexpr char kParaDownload[] = "ParaDownload";
inline constexpr char kParaSaveToDriver[] = "ParaSaveToDriver";
inline constexpr char kParaRestoreDefault[] = "ParaRestoreDefault";
inline constexpr char kParaSaveToDisk[] = "ParaSaveToDisk";
inline constexpr char kParaReadFromDisk[] = "ParaReadFromDisk";

// Drive-information window: the five alarm indicators.
inline constexpr char kDrvAlarm1[] = "DrvAlarm1";  // "Inner voltage error"
inline constexpr char kDrvAlarm2[] = "DrvAlarm2";  // "Over current"
inline constexpr char kDrvAlarm3[] = "DrvAlarm3";  // "Over voltage"
inline constexpr char kDrvAlarm4[] = "DrvAlarm4";  // "EEPROM error"
inline constexpr char kDrvAlarm5[] = "DrvAlarm5";  // "Motor phase error"

}  // namespace dravolt::names
