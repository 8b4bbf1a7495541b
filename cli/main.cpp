// dravolt: the drive from the command line.

#include "cli/Commands.h"
#include "core/link/PortChoice.h"
#include "core/settings/Settings.h"
#include "core/text/Catalogue.h"
#include "core/text/OptionTable.h"
#include "core/text/TerminalText.h"
#include "core/text/Translated.h"
#include "platform/ProcessText.h"
#include "platform/StandardStreams.h"
#include "platform/Terminal.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using namespace dravolt;
using namespace dravolt::cli;

namespace {

// One row of kCommands. checkCommand finds the row by name and tests its limits, main calls its
// handler, and the help, the manual page and the bash completion are built from the same rows, so
// a command added there appears in them too.
struct Command {
    const char* name;
    const char* usage;  // arguments after the name
    const char* help;
    const char* helpChinese;
    // The limits count the words after the command's name, without options. For params the verb is
    // one of them: "params diff A B" has three.
    int minArgs;
    int maxArgs;
    // When false, checkCommand lets the command start without a port. The params rows have false
    // because showing a file or comparing two files needs no drive.
    bool needsPort;  // talks to the drive: --port must be given
    // Gets the words after the command's name; what it returns becomes the exit code of the
    // program.
    int (*run)(CliContext&, const CommandArgs&);
    // Options of this command only (its help describes them), or null.
    const OptionTable* options = nullptr;
};

// A row of a command's own table: the command's help describes it.
OptionRow own(CommandOption id, const char* name, const char* argument = "", bool file = false) {
    // The second and fourth fields stay empty: a command's option has no second spelling, as -v is
    // for --verbose, and no help text of its own. The id is stored as a plain int, so applyOption
    // has to know the row's table before it casts the id back.
    return {name, "", argument, "", static_cast<int>(id), file};
}

// Shared by read and ports, which take no other option.
const OptionTable kFormatOptions = {own(CommandOption::Format, "--format", "text|json")};
const OptionTable kStatusOptions = {own(CommandOption::Watch, "--watch", "SECONDS"),
                                    own(CommandOption::Format, "--format", "text|json")};
// The union of what get, put, show and diff take, because checkCommand tests the options against
// the command and not against its verb. An option that does not suit the verb therefore gets as
// far as cmdParams.
const OptionTable kParamsOptions = {own(CommandOption::Output, "-o", "FILE", true),
                                    own(CommandOption::Format, "--format", "table|csv|json"),
                                    own(CommandOption::Drive, "--drive"),
                                    own(CommandOption::Verify, "--verify"),
                                    own(CommandOption::Defaults, "--defaults"),
                                    own(CommandOption::Force, "--force"),
                                    own(CommandOption::DryRun, "--dry-run")};
const OptionTable kProfileOptions = {own(CommandOption::Speed, "--speed", "V"),
                                     own(CommandOption::Acc, "--acc", "A"),
                                     own(CommandOption::Dec, "--dec", "D"),
                                     own(CommandOption::Ppr, "--ppr", "N"),
                                     own(CommandOption::Distance, "--distance", "P"),
                                     own(CommandOption::SpeedUnit, "--speed-unit", "rps|rpm"),
                                     own(CommandOption::AccUnit, "--acc-unit", "rps2|rpm-per-s"),
                                     own(CommandOption::DecUnit, "--dec-unit", "rps2|rpm-per-s"),
                                     own(CommandOption::Format, "--format", "text|json")};
// An option that occurs in several commands' tables, as --key-file does here and in kKeyOptions,
// must carry the same CommandOption id in each. commandTakes compares ids, so it then does not
// matter which table the parser found the name in.
const OptionTable kFlashOptions = {own(CommandOption::Kind, "--kind", "hex|ehex"),
                                   own(CommandOption::BootBaud, "--boot-baud", "B"),
                                   own(CommandOption::Loader, "--loader", "PATH", true),
                                   own(CommandOption::KeyFile, "--key-file", "PATH", true),
                                   own(CommandOption::ProtectionRetries, "--protection-retries", "N"),
                                   own(CommandOption::Report, "--report", "FILE", true),
                                   own(CommandOption::Recover, "--recover")};
const OptionTable kStationOptions = {own(CommandOption::Once, "--once"), own(CommandOption::AskSerial, "--ask-serial"),
                                     own(CommandOption::Records, "--records", "FILE|URL", true),
                                     own(CommandOption::SkipFlashIfCurrent, "--skip-flash-if-current"),
                                     own(CommandOption::Operator, "--operator", "NAME")};
const OptionTable kKeyOptions = {own(CommandOption::KeyFile, "--key-file", "PATH", true)};
// The argument texts in these tables are for display. The values reach the handler as strings,
// through options.commandOptions, without having been checked here.
const OptionTable kScanOptions = {own(CommandOption::Bauds, "--bauds", "B,B,..."),
                                  own(CommandOption::Slaves, "--slaves", "FIRST-LAST"),
                                  own(CommandOption::Format, "--format", "text|json"),
                                  own(CommandOption::All, "--all")};
const OptionTable kRecordsOptions = {own(CommandOption::Records, "--records", "FILE|URL", true),
                                     own(CommandOption::Since, "--since", "DATE"),
                                     own(CommandOption::Serial, "--serial", "TEXT"),
                                     own(CommandOption::Failed, "--failed"),
                                     own(CommandOption::Waiting, "--waiting"),
                                     own(CommandOption::Format, "--format", "table|csv|json")};

// Every command of dravolt: one row here, the handler in its own file.
const Command kCommands[] = {
    {"read", "START [COUNT] [--format text|json]",
     "read COUNT (default 1, at most 125) registers from START; prints \"ADDRESS VALUE\" lines, or with --format json "
     "one document {\"registers\": [{\"address\": A, \"value\": V}, ...]}",
     "从 START 起读取 COUNT 个寄存器（默认 1 个，最多 125 个）；打印“ADDRESS VALUE”行，或用 --format json 打印一个文档 "
     "{\"registers\": [{\"address\": A, \"value\": V}, ...]}",
     1, 2, true, cmdRead, &kFormatOptions},
    {"write", "REG VALUE", "write one register; VALUE decimal or 0x hex, negative as 16-bit two's complement",
     "写一个寄存器；VALUE 为十进制或 0x 开头的十六进制，负数按 16 位二进制补码写入", 2, 2, true, cmdWrite},
    {"status", "[--watch SECONDS] [--format text|json]",
     "one poll of registers 0-25, decoded: bus voltage, speed, counters, inputs, output, alarms; "
     "--watch repeats it every SECONDS until a poll fails or the program is stopped; --format json: one document "
     "per poll, on one line each",
     "读取一次 0-25 号寄存器并解码：母线电压、速度、计数器、输入、输出、报警；--watch 每 SECONDS "
     "秒重复一次，直到一次读取失败或程序被停止；--format json：每次读取输出一个文档，各占一行",
     0, 0, true, cmdStatus, &kStatusOptions},
    {"profile",
     "--speed V --acc A --dec D --ppr N --distance P [--speed-unit rps|rpm] [--acc-unit rps2|rpm-per-s] "
     "[--dec-unit rps2|rpm-per-s] [--format text|json]",
     "the move profile offline: ta, td, T, peak speed (r/s), Sa, Sd and the five plot points",
     "离线计算运动曲线：ta、td、T、峰值速度（r/s）、Sa、Sd 和曲线的五个点", 0, 0, false, cmdProfile, &kProfileOptions},
    {"params", "get [-o FILE] [--format table|csv|json]",
     "read all 200 parameter registers; write them to the parameter file FILE, or print one row per parameter "
     "(also with -o when --format is given)",
     "读取全部 200 个参数寄存器；写入参数文件 FILE，或每个参数打印一行（给出 --format 时，带 -o 也打印）", 1, 3, false,
     cmdParams, &kParamsOptions},
    {"params", "put FILE [--verify] [--force] [--dry-run]",
     "write a parameter file (the 200 registers, or the CSV or JSON that get and show write) to the drive, after "
     "checking it whole: a file that is no parameter set is refused, values outside their ranges need --force; the "
     "drive is read first (a CSV or JSON file changes only the registers it holds); --dry-run: print the registers "
     "that would change and write nothing, exit 0 when none, 1 when some; --verify: read them all back and print "
     "\"REG NAME wrote X read Y\" for each writable register that did not take its value, exit 1 when any",
     "把参数文件（200 个寄存器，或 get 和 show 写出的 CSV 或 "
     "JSON）写入驱动器，写之前先整体检查：不是参数集的文件被拒绝，超出范围的值需要 --force；先读取驱动器（CSV 或 JSON "
     "文件只改它所含的寄存器）；--dry-run：打印将会改变的寄存器而什么也不写，没有改变时退出码为 0，有改变时为 "
     "1；--verify：全部读回，对每个没有取得所写值的可写寄存器打印“REG NAME wrote X read Y”，有这样的寄存器时退出码为 1",
     1, 3, false, cmdParams, &kParamsOptions},
    {"params", "show FILE [--format table|csv|json]", "print the parameters of a parameter file",
     "打印参数文件中的参数", 1, 3, false, cmdParams, &kParamsOptions},
    {"params", "diff A [B | --drive] [--format table|csv|json]",
     "compare parameter file A with file B or with the drive's registers as the comparison window does; prints the "
     "rows that differ; exit 0 equal, 1 different, 5 the drive failed",
     "像比较窗口那样，把参数文件 A 与文件 B 或驱动器的寄存器比较；打印不同的行；退出码 0 相同，1 不同，5 驱动器出错", 1,
     3, false, cmdParams, &kParamsOptions},
    {"params", "diff A --defaults | diff --drive --defaults [--format table|csv|json]",
     "the parameters of file A (or of the drive) whose value differs from the register map's default, those the "
     "parameter window shows in bold; exit 0 none, 1 some, 5 the drive failed",
     "文件 A（或驱动器）中值与寄存器表默认值不同的参数，即参数窗口中以粗体显示的那些；退出码 0 没有，1 有，5 "
     "驱动器出错",
     1, 3, false, cmdParams, &kParamsOptions},
    {"save-eeprom", "", "make the drive save its parameters to EEPROM, then read them back",
     "让驱动器把参数保存到 EEPROM，然后读回", 0, 0, true, cmdSaveEeprom},
    {"restore-defaults", "", "make the drive restore its default parameters, then read them back",
     "让驱动器恢复默认参数，然后读回", 0, 0, true, cmdRestoreDefaults},
    {"flash",
     "FIRMWARE [--kind hex|ehex] [--boot-baud B] [--loader PATH] [--key-file PATH] [--recover] "
     "[--protection-retries N] [--report FILE]",
     "program FIRMWARE through the chip's bootstrap loader as the updater does (--baud: the drive's rate, "
     "--boot-baud: the bootstrap loader's, default the same; --kind: default ehex for a .ehex name, else hex; "
     "--loader: default XMC1300/XMC1x_ASCLoader.hex; --recover: the drive already waits in its bootstrap loader, "
     "left there by an earlier failed run: start with the handshake at --boot-baud; --protection-retries: give up "
     "after N repeats of \"Protection error\", default 20); console lines on stdout, progress on stderr; "
     "--port given several times: all drives at once, each line led by \"[PORT] \", then \"PORT ok\" or "
     "\"PORT failed: TEXT\" for each (exit 0 only when all succeeded); --report FILE: append one JSON line per "
     "drive (port, firmware name and SHA-256, start, seconds, code, step reached, result)",
     "像升级程序那样，通过芯片的引导加载程序烧写 "
     "FIRMWARE（--baud：驱动器的波特率，--boot-baud：引导加载程序的波特率，默认相同；--kind：文件名以 .ehex 结尾时默认 "
     "ehex，否则 hex；--loader：默认 "
     "XMC1300/XMC1x_ASCLoader.hex；--recover：驱动器因之前一次失败的运行已停在引导加载程序中：直接以 --boot-baud "
     "开始握手；--protection-retries：“Protection error”重复 N 次后放弃，默认 20）；控制台信息输出到 "
     "stdout，进度输出到 stderr；多次给出 --port：同时烧写所有驱动器，每行以“[PORT] ”开头，最后每个驱动器一行“PORT "
     "ok”或“PORT failed: 原因”（全部成功时退出码才为 0）；--report FILE：每个驱动器追加一行 JSON（端口、固件名及其 "
     "SHA-256、开始时间、秒数、代码、到达的步骤、结果）",
     1, 1, true, cmdFlash, &kFlashOptions},
    {"scan", "[--bauds B,B,...] [--slaves FIRST-LAST] [--all] [--format text|json]",
     "find a drive: for each baud rate (default 38400,19200,9600,57600,115200), each slave address (default 1-247), "
     "one read of register 94 with 50 ms of silence as the time-out; prints \"BAUD SLAVE VERSION\" for each drive "
     "that answers (--format json: one document {\"drives\": [{\"baud\", \"slave\", \"version\"}, ...]} at the "
     "end); stops at the first unless --all; progress on stderr when it is a terminal; exit 0 found, 1 none",
     "查找驱动器：对每个波特率（默认 38400,19200,9600,57600,115200）和每个从站地址（默认 1-247）读一次 94 号寄存器，以 "
     "50 ms 的静默为超时；对每个应答的驱动器打印“BAUD SLAVE VERSION”（--format json：最后打印一个文档 {\"drives\": "
     "[{\"baud\", \"slave\", \"version\"}, ...]}）；除非给出 --all，找到第一个即停止；stderr "
     "为终端时在其上显示进度；退出码 0 找到，1 没有找到",
     0, 0, true, cmdScan, &kScanOptions},
    {"ehex-encrypt", "IN.hex OUT.ehex [--key-file PATH]", "encrypt a HEX file into an EHEX file with the EHEX key",
     "用 EHEX 密钥把 HEX 文件加密为 EHEX 文件", 2, 2, false, cmdEhexEncrypt, &kKeyOptions},
    {"station", "RECIPE [--once] [--ask-serial] [--records FILE|URL] [--skip-flash-if-current] [--operator NAME]",
     "the end-of-line station: on each --port (several: all at once, each on its own), unit after unit: wait for a "
     "drive (\"PORT: waiting for a drive\", word 94 read every 0.5 s), run the recipe's steps (flash, identity, "
     "download, verify, eeprom, motion; each with its line and time), end with \"PORT PASS unit N\" or \"PORT FAIL "
     "unit N: STEP: REASON\" and a record (--records: an SQLite file, default dravolt-records.sqlite, or a "
     "postgresql:// URL), then wait until the drive is unplugged; --once: one unit per port, exit 0 all passed, 1 "
     "not; --ask-serial: read each unit's serial number from stdin first; --skip-flash-if-current: no flash for a "
     "drive that reports the recipe's version; --operator: the operator's name, kept in each unit's record; units are "
     "numbered on from the highest number the records place holds for this PC; Ctrl-C or SIGTERM ends the current "
     "step, records the unit as "
     "stopped and exits; a bad recipe: one line naming its line, exit 2, before any drive is touched",
     "生产线末端工作站：在每个 --port 上（多个时同时进行，各自独立）一台接一台地：等待驱动器（“PORT: 等待驱动器”，每 "
     "0.5 s 读一次 94 "
     "号字），执行配方的步骤（flash、identity、download、verify、eeprom、motion；每步一行并带用时），以“PORT PASS unit "
     "N”或“PORT FAIL unit N: STEP: 原因”结束并写一条记录（--records：SQLite 文件，默认 dravolt-records.sqlite，或 "
     "postgresql:// URL），然后等待拔下驱动器；--once：每个端口只做一台，全部通过时退出码为 0，否则为 "
     "1；--ask-serial：先从 stdin "
     "读入每台的序列号；--skip-flash-if-current：驱动器报告的已是配方的版本时不烧写；--"
     "operator：操作员的名字，保存在每台的记录中；编号接着记录处为本机保存的最大编号往后排；Ctrl-C 或 SIGTERM "
     "结束当前步骤，把这台记为已停止并退出；配方有误：输出一行指出出错的行，退出码为 2，不碰任何驱动器",
     1, 1, true, cmdStation, &kStationOptions},
    {"ports", "[--format text|json]",
     "list the serial ports: number, device, the stable /dev/serial/by-id and by-path names, and for a USB adapter "
     "its vendor and product (ids and names) and serial number; any of them serves as --port. On Windows: the COM "
     "ports with the names Windows gives them",
     "列出串口：编号、设备、稳定的 /dev/serial/by-id 和 by-path 名称，USB 适配器还列出其厂商和产品（ID "
     "与名称）及序列号；其中任何一个都可用作 --port。在 Windows 上：列出 COM 端口及 Windows 给它们的名称",
     0, 0, false, cmdPorts, &kFormatOptions},
    {"records", "[--records FILE|URL] [--since DATE] [--serial TEXT] [--failed] [--waiting] [--format table|csv|json]",
     "list the end-of-line station's records, oldest first, from the SQLite file FILE (default "
     "dravolt-records.sqlite in the working folder) or the PostgreSQL database of a postgresql:// URL; --since: the "
     "units started at or after DATE (2026-12-31, or a UTC time 2026-12-31T08:00); --serial: whose serial number "
     "contains TEXT; --failed: the units that did not pass (failed or stopped); --waiting: the records of the local "
     "file (FILE, or dravolt-records.sqlite beside a URL) not yet in their PostgreSQL database: the ones that wait "
     "to be sent and the ones it refused, with its reason; --format csv or json: every field (uuid: the unit's "
     "identifier) and the steps with their seconds",
     "列出生产线末端工作站的记录，按时间先后，来自 SQLite 文件 FILE（默认为工作文件夹中的 dravolt-records.sqlite）或 "
     "postgresql:// URL 所指的 PostgreSQL 数据库；--since：在 DATE（2026-12-31，或 UTC 时间 "
     "2026-12-31T08:00）或之后开始的设备；--serial：序列号包含 TEXT "
     "的设备；--failed：没有通过（失败或已停止）的设备；--waiting：本地文件（FILE，或给出 URL 时工作文件夹中的 "
     "dravolt-records.sqlite）中尚未进入其 PostgreSQL 数据库的记录：等待发送的和被数据库拒绝的，并附拒绝原因；--format "
     "csv 或 json：所有字段（uuid：设备的标识符）以及各步骤及其秒数",
     0, 0, false, cmdRecords, &kRecordsOptions},
};

// This and kDescription go into the manual page alone, which is in English, so they have no
// Chinese counterpart.
constexpr const char* kSummary = "the Dravolt drive from the command line";
constexpr const char* kDescription =
    "dravolt reads and writes a Dravolt drive's registers over Modbus RTU, saves and compares its parameters, "
    "programs its flash through the chip's bootstrap loader, finds drives on a line, and computes move profiles "
    "offline.";
// Used by both the help and the manual page's EXIT STATUS section. A change here needs the same
// change in kExitTextChinese, which the Chinese help prints instead.
constexpr const char* kExitText =
    "0 success, 1 the drive failed (its error text on stderr),\n"
    "2 usage error, 3 the port could not be opened, 4 a parameter file (or the\n"
    "--log file, the records, or flash's firmware or loader file) could not be\n"
    "read or written; params diff: 0\n"
    "the sets are equal, 1 they differ,\n"
    "5 the drive failed.\n";
// Used by the help and by the manual page's EHEX KEY section; kKeyTextChinese must say the same.
constexpr const char* kKeyText =
    "The EHEX key is never part of dravolt: it is read from a file of 32 hex digits,\n"
    "--key-file PATH, else the file named by DRAVOLT_EHEX_KEY_FILE, else ehex.key in\n"
    "dravolt's folder, and never printed.\n";

constexpr const char* kExitTextChinese =
    "0 成功，1 驱动器出错（错误信息在 stderr 上），2 用法错误，3 无法打开端口，4 无法读取或写入参数文件（或 --log "
    "文件、记录、flash 的固件文件或加载程序文件）；params diff：0 两组参数相同，1 不同，5 驱动器出错。";
constexpr const char* kKeyTextChinese =
    "EHEX 密钥从不包含在 dravolt 中：它从一个含 32 个十六进制数字的文件读入，依次为 --key-file PATH、"
    "DRAVOLT_EHEX_KEY_FILE 所指的文件、dravolt 所在文件夹中的 ehex.key，并且从不打印。";

bool commandTakes(const Command& command, CommandOption id) {
    // A command without a table takes no options of its own, so the answer is false for any id.
    if (command.options)
        for (const auto& row : *command.options)
            if (row.id == static_cast<int>(id))
                return true;
    return false;
}

// What each option before the command is, to act on it.
enum GlobalOption : int {
    // These values start at 0 and mean something only for rows of kOptions. A command's own row
    // may carry the same number with another meaning, which is why isGlobal is asked before a cast
    // to GlobalOption.
    kPort,
    kBaud,
    kParity,
    kStop,
    kTimeout,
    kSlave,
    kEcho,
    kRetries,
    kVerbose,
    kLog,
    kHelp,
    kVersion,
    kMan,
    kBashCompletion,
};
// The options known to every command, in the order the help and the manual page list them. A new
// row needs an enumerator above, a case in applyOption or answers, and a text in chineseHelp. The
// rows are recognised by their address (see isGlobal), so code that works on a copy of this table
// must not pass the copy's rows there.
const OptionTable kOptions = {
    {"--port", "", "N|PATH|serial:TEXT|tcp:HOST:PORT|rfc2217:HOST:PORT",
     "serial port: a number (DRAVOLT_COM<N>, else /dev/ttyS, ttyUSB, ttyACM), a device path (also "
     "/dev/serial/by-id/...), the one USB adapter whose serial number contains TEXT (see dravolt ports), or a "
     "serial server on the network: tcp:HOST:PORT passes the frames at the server's own line settings (no baud "
     "change, so no flash unless the server's rate is the drive's and --boot-baud's), rfc2217:HOST:PORT sets the "
     "baud rate and format through RFC 2217 (everything, flash included); an IPv6 address in brackets "
     "(rfc2217:[::1]:7000)",
     kPort},
    {"--baud", "", "B", "baud rate (default 38400)", kBaud},
    {"--parity", "", "P", "none|odd|even|mark|space (default none)", kParity},
    {"--stop", "", "S", "stop bits, 1 or 2 (default 1)", kStop},
    {"--timeout", "", "MS", "reply time-out in milliseconds (default 100)", kTimeout},
    {"--slave", "", "A", "Modbus slave address (default 1)", kSlave},
    {"--echo", "", "", "the adapter echoes what it sends (two-wire RS-485): read the echo back before each reply",
     kEcho},
    {"--retries", "", "N",
     "send a read or a parameter write again up to N times after a time-out, a corrupt or a "
     "mismatched reply (default 0; drive and motion commands and flash never)",
     kRetries},
    {"--verbose", "-v", "", "write the traffic log (TX/RX lines) to stderr", kVerbose},
    {"--log", "", "FILE", "append the traffic log (TX/RX lines, oldest first) to FILE", kLog, true},
    {"--help", "-h", "", "this text", kHelp},
    {"--version", "", "", "print the version", kVersion},
    {"--man", "", "", "print this manual page in roff (the build makes dravolt.1 from it)", kMan},
    {"--bash-completion", "", "", "print the bash completion of dravolt (the build installs it)", kBashCompletion},
};

// A global option's help in Chinese.
const char* chineseHelp(GlobalOption option) {
    // There is no default case, so a compiler that warns about unhandled enumerators points at an
    // option added without a Chinese text.
    switch (option) {
    case kPort:
        return "串口：一个编号（DRAVOLT_COM<N>，否则 /dev/ttyS、ttyUSB、ttyACM），一个设备路径（也可以是 "
               "/dev/serial/by-id/...），序列号包含 TEXT 的那一个 USB 适配器（见 dravolt ports），或网络上的串口"
               "服务器：tcp:HOST:PORT 按服务器自己的线路设置传送帧（不改波特率，所以只有服务器的波特率正是驱动器和 "
               "--boot-baud 的波特率时才能烧写），rfc2217:HOST:PORT 通过 RFC 2217 设置波特率和格式（一切可用，包括"
               "烧写）；IPv6 地址写在方括号中（rfc2217:[::1]:7000）";
    case kBaud: return "波特率（默认 38400）";
    case kParity: return "校验：none|odd|even|mark|space（默认 none）";
    case kStop: return "停止位，1 或 2（默认 1）";
    case kTimeout: return "应答超时，单位毫秒（默认 100）";
    case kSlave: return "Modbus 从站地址（默认 1）";
    case kEcho: return "适配器会回显它发送的内容（两线 RS-485）：每次应答前先读回回显";
    case kRetries:
        return "超时、应答损坏或不匹配后，把读取或参数写入最多重发 N 次（默认 0；驱动器命令、运动命令和烧写从不重发）";
    case kVerbose: return "把通信记录（TX/RX 行）写到 stderr";
    case kLog: return "把通信记录（TX/RX 行，按时间先后）追加到 FILE";
    case kHelp: return "本说明";
    case kVersion: return "打印版本";
    case kMan: return "以 roff 格式打印本手册页（构建时由它生成 dravolt.1）";
    case kBashCompletion: return "打印 dravolt 的 bash 补全脚本（构建时安装它）";
    }
    // Reached only for a value that is no GlobalOption; the option would then be listed with an
    // empty help text.
    return "";
}

// The help in the run's language; the manual page and the completion stay
// English, whatever the language of the build machine.
void printHelp(std::FILE* stream) {
    // The language must be set before this runs, which main does ahead of parsing the command
    // line.
    const bool chinese = textLanguage() == Language::Chinese;
    const auto spoken = [chinese](const char* english, const char* inChinese) { return chinese ? inChinese : english; };
    // The width depends on the stream the help goes to, so the terminal is asked about that stream
    // and not about stdout as such.
    const std::size_t columns = helpColumns(terminalColumns(stream));
    // The same 24 is written out in the %-24s formats below; change them together, or the help
    // texts no longer line up with their wrapped lines.
    constexpr std::size_t kHead = 24;
    std::fprintf(stream, "%sdravolt --port PORT [OPTIONS] COMMAND [ARGS]\n\n%s\n", spoken("Usage: ", "用法："),
                 spoken("Commands:", "命令："));
    for (const auto& command : kCommands) {
        std::string head = std::string(command.name) + " " + command.usage;
        // Continuation lines are indented by 27: two leading spaces, the 24 columns of the head
        // and one space after it, which is where the first line of the help text starts.
        const std::string help = wrapWords(spoken(command.help, command.helpChinese), 2 + kHead + 1, columns);
        // A head that does not fit gets lines of its own, with the help starting on the next line
        // beside an empty head. "write REG VALUE" has 15 characters and shares its line; "read
        // START [COUNT] [--format text|json]" has 39 and does not.
        if (head.size() > kHead)
            std::fprintf(stream, "  %s\n  %-24s %s\n", wrapWords(head, 4, columns).c_str(), "", help.c_str());
        else
            std::fprintf(stream, "  %-24s %s\n", head.c_str(), help.c_str());
    }
    // A copy, because the help texts are replaced in it for Chinese while kOptions stays as it is
    // for the manual page.
    OptionTable options = kOptions;
    if (chinese)
        for (OptionRow& row : options)
            row.help = chineseHelp(static_cast<GlobalOption>(row.id));
    std::fprintf(stream, "\n%s\n%s", spoken("Options:", "选项："), optionHelp(options, kHead, columns).c_str());
    // One operand is made a std::string because both choices are plain char pointers, which cannot
    // be joined with +. The heading is joined before wrapping so that its length counts towards
    // the first line.
    std::fprintf(stream, "\n%s\n\n%s\n",
                 wrapWords(spoken("Exit codes: ", "退出码：") + std::string(spoken(kExitText, kExitTextChinese)), 0,
                           columns)
                     .c_str(),
                 wrapWords(spoken(kKeyText, kKeyTextChinese), 0, columns).c_str());
}

// Collects the page's contents for renderManPage. Everything is taken from the English texts
// directly, without asking textLanguage, so the page is the same on any build machine.
ManPage manPage() {
    ManPage page{"dravolt",
                 kSummary,
                 DRAVOLT_VERSION,
                 {"--port N|PATH|serial:TEXT|tcp:HOST:PORT|rfc2217:HOST:PORT [OPTIONS] COMMAND [ARGS]"},
                 kDescription,
                 {}};
    // This section is filled from kCommands, with one entry per row, so each form of params has
    // its own entry with its own usage.
    ManSection commands{"COMMANDS", "", {}};
    for (const auto& command : kCommands)
        commands.entries.push_back({std::string(command.name) + " " + command.usage, command.help});
    // The order here is the order of the sections in the page's data. OPTIONS comes from kOptions;
    // a command's own options are described in its COMMANDS entry.
    page.sections = {commands,
                     {"OPTIONS", "", optionManEntries(kOptions)},
                     {"EXIT STATUS", kExitText, {}},
                     {"EHEX KEY", kKeyText, {}}};
    return page;
}

// The completion for bash: commands, global options, each command's own
// options, after --port the ports that `dravolt ports` lists and the
// network servers' prefixes, and after
// params its verbs.
std::string completion() {
    // The two shell fragments rely on the variables cur, prev and command, which the script around
    // them has to set. The first takes its words from the output of "ports": the number and device
    // of lines starting with a digit, and the name on by-id: and by-path: lines. Changing that
    // layout in cmdPorts breaks the completion of --port without any error, because its stderr is
    // discarded.
    BashCompletion completion{"dravolt",
                              &kOptions,
                              {},
                              R"sh(    --port)
        COMPREPLY=($(compgen -W "$("$1" ports 2>/dev/null |
            awk '/^[0-9]/ {print $1; print $2} $1 == "by-id:" || $1 == "by-path:" {print $2}') tcp: rfc2217:" -- "$cur"))
        return ;;
)sh",
                              R"sh(    elif [[ $command == params && $prev == params ]]; then
        COMPREPLY=($(compgen -W "get put show diff" -- "$cur"))
)sh"};
    // Goes by rows, so params is added five times, each time with the same option table.
    for (const auto& command : kCommands)
        completion.commands.emplace_back(command.name, command.options);
    return bashCompletion(completion);
}

// Writes one line to stderr, which keeps stdout free for a command's own output, and returns the
// exit code, so that callers can end with "return usage(...)".
int usage(const std::string& text) {
    // The line is translated whole, with its prefix and its hint, and only then made ready for the
    // terminal. A catalogue lookup therefore sees the complete sentence, not the bare problem
    // text.
    std::fprintf(stderr, "%s\n", terminalText(translated("dravolt: " + text + " (see dravolt --help)")).c_str());
    return ExitUsage;
}

bool isGlobal(const OptionRow& row) {
    // Compares addresses, since ids of the global and the command options may coincide. This needs
    // use.row to point into the very tables parseCommandLine passed to the parser, not to copies
    // of their rows.
    for (const auto& global : kOptions)
        if (&global == &row)
            return true;
    return false;
}

// Sets one option before the command from its value, or keeps a command's
// own for its handler; ExitOk, else the exit code of the usage error, its
// line written.
int applyOption(const OptionUse& use, CliOptions& options) {
    const std::string value = use.value();
    if (!isGlobal(*use.row)) {
        // Which command is meant is not settled yet, so the option is only stored here, with its
        // name for the error text. checkCommand later refuses it if the command does not take it.
        // The cast is sound because own() made the id from a CommandOption.
        options.commandOptions.push_back({static_cast<CommandOption>(use.row->id), use.row->name, value});
        return ExitOk;
    }
    // Filled by use.number: the value when it succeeds, the text for the usage line when it fails.
    // An option is changed only after its value has passed the check.
    long number = 0;
    std::string problem;
    switch (static_cast<GlobalOption>(use.row->id)) {
    case kPort:
        // port holds the last one given and ports all of them in order. checkCommand relies on the
        // two being set together.
        options.port = value;
        options.ports.push_back(value);
        break;
    case kBaud:
        // The bounds keep the number well inside an int, so the cast below loses nothing; the same
        // holds for the other numeric options.
        if (!use.number(1, 10000000, "a positive number", number, problem))
            return usage(problem);
        options.baud = static_cast<int>(number);
        break;
    case kParity: {
        // The position in this list is the code stored in options.parity: "none" gives 0, "even"
        // gives 2, "space" gives 4. Reordering the names changes the meaning of the stored codes.
        static const char* const kParities[] = {"none", "odd", "even", "mark", "space"};
        for (int code = 0; code < 5; ++code)
            if (value == kParities[code]) {
                // Returns at once, since a break would leave the loop and not the switch, and run
                // into the usage error below.
                options.parity = code;
                return ExitOk;
            }
        return usage("--parity is none, odd, even, mark or space, not " + value);
    }
    case kStop:
        if (value != "1" && value != "2")
            return usage("--stop is 1 or 2, not " + value);
        // The check above leaves just "1" and "2", so subtracting '0' gives 1 or 2.
        options.stopBits = value[0] - '0';
        break;
    case kTimeout:
        if (!use.number(1, 600000, "milliseconds 1..600000", number, problem))
            return usage(problem);
        options.timeoutMs = static_cast<int>(number);
        break;
    case kSlave:
        if (!use.number(0, 255, "an address 0..255", number, problem))
            return usage(problem);
        options.slave = static_cast<int>(number);
        break;
    case kEcho: options.echo = true; break;
    case kRetries:
        // 0 is allowed here, unlike for --baud and --timeout, and stands for no repeats.
        if (!use.number(0, 100, "a count 0..100", number, problem))
            return usage(problem);
        options.retries = static_cast<int>(number);
        break;
    case kVerbose: options.verbose = true; break;
    case kLog:
        // An empty value can be given on purpose or by an unset shell variable, as in --log "$F".
        // Without this check the name would be stored empty, as if no log had been asked for.
        if (value.empty())
            return usage("--log needs a file name");
        options.logFile = value;
        break;
    // parseCommandLine asks answers first and ends the program there, so these cases do nothing.
    // They are listed so that the switch names every GlobalOption.
    case kHelp:
    case kVersion:
    case kMan:
    case kBashCompletion: break;  // answered before any option is applied
    }
    return ExitOk;
}

// --help, --version, --man and --bash-completion print their text; false for
// any other option.
bool answers(const OptionRow& row) {
    // Must come before the cast: a command's option whose id happened to equal kHelp would
    // otherwise print the help.
    if (!isGlobal(row))
        return false;
    // The texts asked for go to stdout, so they can be piped or redirected, as the build does with
    // the manual page and the completion. They need no port and no command.
    switch (static_cast<GlobalOption>(row.id)) {
    case kHelp: printHelp(stdout); return true;
    case kVersion: std::printf("dravolt %s\n", DRAVOLT_VERSION); return true;
    case kMan: std::fputs(renderManPage(manPage()).c_str(), stdout); return true;
    case kBashCompletion: std::fputs(completion().c_str(), stdout); return true;
    default: return false;
    }
}

// The command line into `options` and the command's words; the exit code
// when the program ends here (--help and the like, or a usage error).
std::optional<int> parseCommandLine(const std::vector<std::string>& arguments, CliOptions& options,
                                    std::vector<std::string>& words) {
    // The command is known only after the words have been separated from the options, and that
    // needs to be known of every option whether it takes a value. So all tables are given at once,
    // and whether an option suits the command is checked later, in checkCommand.
    std::vector<const OptionTable*> tables{&kOptions};
    for (const auto& command : kCommands)
        if (command.options)
            tables.push_back(command.options);
    // Parsing does not stop the run by itself: a problem is kept in the result while the options
    // found before it are still looked at.
    const ParsedOptions parsed = parseOptions(arguments, tables, {.attachedValues = true});
    // In the order given: an option before a faulty one still counts.
    for (const auto& use : parsed.options) {
        // Goes before applyOption, option by option. "--help --baud 0" prints the help and ends
        // with success, while "--baud 0 --help" ends with the usage error about the rate.
        if (answers(*use.row))
            return ExitOk;
        if (const int exit = applyOption(use, options); exit != ExitOk)
            return exit;
    }
    // Comes after the loop so that --help given ahead of a faulty option is still answered.
    if (parsed.problem != OptionProblem::None)
        return usage(optionProblemText(parsed));
    words = parsed.words;
    // No value means that the program goes on; ExitOk would end it with success, so the two must
    // not be mixed up.
    return std::nullopt;
}

// A port named by serial number becomes its device here: an ambiguous name
// is the user's to fix (exit 2), none found is a port not opened. A serial
// server's form without host or port is the user's to fix too.
int resolveSerialPort(std::string& port) {
    // The argument is read and, for a port named by serial number, replaced. On a failure it is
    // left as it was and the error line has already been written.
    PortChoice choice = parsePortChoice(port);
    // Tested before the search below, so that an incomplete server address is reported as a usage
    // error.
    if (const std::string form = serverFormProblem(choice); !form.empty())
        return usage(form);
    std::string problem;
    switch (resolvePortSerial(choice, problem)) {
    case SerialMatch::Ambiguous: return usage(problem);
    case SerialMatch::None: std::fprintf(stderr, "%s\n", terminalText(translated(problem)).c_str()); return ExitPort;
    case SerialMatch::Found: break;
    }
    // A port given as a number, a path or a server address has no serial text and stays exactly as
    // typed.
    if (!choice.serial.empty())
        port = choice.device;
    return ExitOk;
}

// The command the words name, its options and arguments checked, its ports
// resolved; ExitOk, else the exit code.
int checkCommand(const std::vector<std::string>& words, CliOptions& options, const Command*& command) {
    // The caller must pass command as null: the search below takes a row only while it is null,
    // and that is also how an unknown command is noticed.
    if (words.empty())
        return usage("no command given");
    // A command with several rows (params get, put, show, diff) has them for
    // --help only: the first row stands for all of them here, so each of its
    // rows carries the argument counts and options of all its forms, and the
    // handler tells the forms apart.
    for (const auto& candidate : kCommands)
        if (words[0] == candidate.name && !command)
            command = &candidate;
    if (!command)
        return usage("unknown command " + words[0]);
    // The tables of all commands were parsed together, so an option of another command arrives
    // here without an error. "read --watch 1" is refused at this point, because the table of read
    // holds --format alone.
    for (const CommandOptionUse& use : options.commandOptions)
        if (!commandTakes(*command, use.id))
            return usage("unknown option " + use.name);
    // The first word is the command's own name and does not count: "params diff A B" has four
    // words and three arguments.
    const int argCount = static_cast<int>(words.size()) - 1;
    // For a command with several rows the usage shown is that of the first one, so "params" alone
    // prints the form with get.
    if (argCount < command->minArgs || argCount > command->maxArgs)
        return usage(std::string("usage: dravolt ") + command->name + " " + command->usage);
    // Comes before the ports are resolved, and an empty --port value counts as none given.
    if (command->needsPort && options.port.empty())
        return usage("--port is needed");
    // Other commands are refused rather than run on the last port, which options.port would name.
    if (options.ports.size() > 1 && std::string(command->name) != "flash" && std::string(command->name) != "station")
        return usage("only flash and station take more than one --port");
    // By reference, so the device names found replace the serial numbers in options.ports. The
    // first port that fails ends the check, and the later ones are not looked at.
    for (auto& port : options.ports)
        if (int failed = resolveSerialPort(port); failed != ExitOk)
            return failed;
    // options.port still holds the text as typed, for example serial:TEXT. It was set from the
    // last --port, so the last resolved entry is its device.
    if (!options.ports.empty())
        options.port = options.ports.back();
    return ExitOk;
}

}  // namespace

// Sets up the process and the language, parses, checks, and then runs one command. The steps
// before the handler each end the program with their own exit code, so a handler starts with a
// known command, a permitted number of arguments and resolved ports.
int main(int argc, char** argv) {
    // This and the console's encoding come first, before anything can be printed.
    dravolt::keepRunningWithoutOutput();
    dravolt::writeUtf8ToConsole();
    // The configurator's language where its settings file is, else the system's.
    dravolt::setTextLanguage(dravolt::savedLanguage(dravolt::kSettingsFileName, &dravolt::installationLanguage));
    CliOptions options;
    std::vector<std::string> words;  // the command and its arguments
    // The value may be ExitOk, for --help and the like, so the test is whether there is one and
    // not whether it is nonzero.
    if (auto exit = parseCommandLine(dravolt::programArguments(argc, argv), options, words))
        return *exit;
    // Has to start as null, see checkCommand, which sets it whenever it returns ExitOk.
    const Command* command = nullptr;
    if (int exit = checkCommand(words, options, command); exit != ExitOk)
        return exit;

    // Both consoles are declared before the context that is given them, so they are destroyed
    // after it.
    StreamConsole out(stdout);
    StreamConsole err(stderr);
    CliContext context(options, out, err);
    // The log is opened after all checks of the command line, so a usage error or a port that was
    // not found ends the program before the log is touched.
    if (!context.openTrafficLog())
        return ExitFile;
    // begin() + 1 leaves out the command's name. It is valid because checkCommand has refused an
    // empty list of words.
    const int exit = command->run(context, CommandArgs(words.begin() + 1, words.end()));
    // Called after the handler whether it succeeded or failed; the exit code was stored first and
    // is not changed by it.
    context.sayRepeats();
    return exit;
}
