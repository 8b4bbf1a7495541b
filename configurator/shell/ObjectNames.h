#pragma once
// Object names by which the configurator's shell finds controls in windows
// written elsewhere: the parameter window's drive-command buttons (dimmed
// while the link is closed, tooltips) and file buttons, the drive-information
// window's alarm indicators (tooltips). Give your controls these names in the
// window's .ui form.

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
