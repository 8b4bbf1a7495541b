/*
 * Looks up message texts in a constant table whose row index is the identifier's own value, so a
 * lookup needs no search. One language setting for the whole process is read whenever a caller
 * names no language; the overload with arguments fetches its text the same way and then fills in
 * the numbered marks. The plain lookups return pointers to string literals, which stay valid for
 * the whole run, also after the language changes.
 */
#include "core/text/Catalogue.h"

#include <atomic>
#include <iterator>

namespace dravolt {

namespace {

struct Row {
    TextId id;
    bool documentedInChinese;  // which of the two the drive's documentation gives
    const char* english;
    const char* chinese;
};

// In the order of TextId.
constexpr Row kRows[] = {
    {TextId::Initialising, true, "Initialising...", "初始化中..."},
    {TextId::UnknownDrive, true, "Unknown drive model!", "未知型号的驱动器!"},
    {TextId::DriveConnected, true, "Drive connected!", "驱动器连接成功!"},
    {TextId::NewBaudFailed, true, "Setting the new baud rate failed!", "新波特率设置失败！"},
    {TextId::HexCheckFailed, true, "hex file check failed!", "hex 文件校验错误!"},
    {TextId::EhexCheckFailed, true, "Ehex file check failed!", "Ehex 文件校验错误!"},
    {TextId::FileKindWrong, true, "Wrong file kind!", "文件类型错误！"},
    {TextId::ComPortInitFailed, false, "ERROR: COM Port initialization failed!", "错误：串口初始化失败！"},
    {TextId::BslInitOk, false, "ASC BSL initialization OK!", "ASC BSL 初始化成功！"},
    {TextId::SendLengthOk, false, "Send application length OK!", "发送应用程序长度成功！"},
    {TextId::SendingLoader, false, "Sending XMC1x_ASCLoader...", "正在发送 XMC1x_ASCLoader..."},
    {TextId::BootloadSuccess, false, "Bootload success!", "引导加载成功！"},
    {TextId::ErasingSector, false, "Erasing sector %1, This may take a few seconds...",
     "正在擦除扇区 %1，可能需要几秒钟..."},
    {TextId::Done, false, "Done!", "完成！"},
    {TextId::BusBusyTimeout, true, "Bus busy, wait timed out", "总线忙，等待超时"},
    {TextId::ModbusRtuActive, false, "ModBus/RTU Acitve", "ModBus/RTU 已连接"},
    {TextId::ModbusRtuClose, false, "ModBus/RTU Close", "ModBus/RTU 已断开"},
    {TextId::ParametersReadSuccess, false, "Parameters read success.", "参数读取成功。"},
    {TextId::ModbusSuccess, false, "Success", "成功"},
    {TextId::ModbusSendFail, false, "Modbus send fail", "Modbus 发送失败"},
    {TextId::ModbusInvalidDevice, false, "Modbus invail device", "Modbus 设备无效"},
    {TextId::ModbusCrcError, false, "Modbus CRC error", "Modbus CRC 校验错误"},
    {TextId::ModbusMissingData, false, "Modbus Missing data", "Modbus 数据缺失"},
    {TextId::ModbusTimeout, false, "Modbus timeout", "Modbus 超时"},
    {TextId::ModbusOutOfRange, false, "Modbus request out of range (1 to 125 registers, ending at register 499)",
     "Modbus 请求超出范围（1 至 125 个寄存器，最后一个不超过 499 号）"},
    {TextId::ModbusPortError, false, "Modbus port error (serial port closed or unplugged)",
     "Modbus 端口错误（串口已关闭或已拔出）"},
    {TextId::ModbusBadSlave, false,
     "Modbus slave address refused, nothing sent: a drive answers at 1 to 247; 0 (every drive) takes writes only",
     "Modbus 从站地址被拒绝，未发送：驱动器地址为 1 至 247；0（所有驱动器）只能写"},
    {TextId::ModbusUnknown, false, "Modbus unknow", "Modbus 未知错误"},
    {TextId::LanguageNextStartEnglish, false, "The windows will be in English from the next start.",
     "下次启动时界面为英文。"},
    {TextId::LanguageNextStartChinese, false, "The windows will be in Chinese from the next start.",
     "下次启动时界面为中文。"},
};

// Compares each row's identifier with its position at compile time, because text() indexes the
// table without looking at the identifier: two swapped rows would otherwise show each other's
// messages.
constexpr bool rowsInOrder() {
    int i = 0;
    for (const Row& row : kRows)
        if (static_cast<int>(row.id) != i++)
            return false;
    return true;
}
// The size is checked as well, since the order check alone would still pass with rows missing at
// the end.
static_assert(rowsInOrder() && std::size(kRows) == static_cast<std::size_t>(TextId::Count),
              "kRows lists every TextId in its order");

// Atomic so that a thread fetching a text while another sets the language reads either the old or
// the new value.
std::atomic<Language> chosen{Language::Documented};

}  // namespace

void setTextLanguage(Language language) { chosen.store(language); }
Language textLanguage() { return chosen.load(); }

// The identifier must be that of a text, not Count, because it is used as the index unchecked.
const char* text(TextId id, Language language) {
    const Row& row = kRows[static_cast<std::size_t>(id)];
    switch (language) {
    case Language::English: return row.english;
    case Language::Chinese: return row.chinese;
    // Leaves the switch for the return below, where the row's own flag picks the language.
    case Language::Documented: break;
    }
    return row.documentedInChinese ? row.chinese : row.english;
}

const char* text(TextId id) { return text(id, textLanguage()); }

// Works on a copy of the text, replacing the first occurrence of each mark: ErasingSector with the
// argument "3" gives "Erasing sector 3, This may take..." in English. An argument whose mark does
// not occur in the text is dropped without an error.
std::string text(TextId id, std::initializer_list<std::string> args) {
    std::string line = text(id);
    int number = 1;
    for (const std::string& arg : args) {
        const std::string mark = "%" + std::to_string(number++);
        if (const std::size_t at = line.find(mark); at != std::string::npos)
            line.replace(at, mark.size(), arg);
    }
    return line;
}

}  // namespace dravolt
