<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>Configurator</name>
    <message>
        <source>Error allocating memory for Inifile</source>
        <translation>无法为 Inifile 分配内存</translation>
    </message>
    <message>
        <source>Error reading Inifile</source>
        <translation>读取 Inifile 出错</translation>
    </message>
    <message>
        <source>Failed to launch executable!</source>
        <translation>无法启动程序！</translation>
    </message>
    <message>
        <source>Error writing Inifile: %1. The settings of this run are not saved.</source>
        <translation>写入 Inifile 出错：%1。本次运行的设置未保存。</translation>
    </message>
    <message>
        <source>The link on port %1 was closed for the firmware update: Relodex opens the port itself. Connect again when the update has ended.</source>
        <translation>端口 %1 的连接已为固件更新关闭：Relodex 自行打开该端口。更新结束后请重新连接。</translation>
    </message>
    <message>
        <source>The link on port %1 was closed for the firmware update, which did not start. Connect again to go on.</source>
        <translation>端口 %1 的连接已为固件更新关闭，但更新程序没有启动。请重新连接以继续。</translation>
    </message>
    <message>
        <source>No drive answered at slave address %1 on port %2: check the slave address beside the console, the baud rate and the wiring. The status poll is paused and the link stays open: press &quot;%3&quot; to poll again.</source>
        <translation>端口 %2 上从站地址 %1 没有驱动器应答：请检查控制台旁的从站地址、波特率和接线。状态轮询已暂停，连接保持打开：按“%3”重新轮询。</translation>
    </message>
    <message>
        <source>The drive at slave address %1 on port %2 did not answer the status poll as it should (see the line above). The status poll is paused and the link stays open: press &quot;%3&quot; to poll again.</source>
        <translation>端口 %2 上从站地址 %1 的驱动器没有正确应答状态轮询（见上一行）。状态轮询已暂停，连接保持打开：按“%3”重新轮询。</translation>
    </message>
</context>
<context>
    <name>DriveInfoWindow</name>
    <message>
        <source>Inner voltage error</source>
        <translation>内部电压错误</translation>
    </message>
    <message>
        <source>Over current</source>
        <translation>过流</translation>
    </message>
    <message>
        <source>Over voltage</source>
        <translation>过压</translation>
    </message>
    <message>
        <source>EEPROM error</source>
        <translation>EEPROM 错误</translation>
    </message>
    <message>
        <source>Motor phase error</source>
        <translation>电机相位错误</translation>
    </message>
    <message>
        <source>IN1</source>
        <translation>IN1</translation>
    </message>
    <message>
        <source>IN2</source>
        <translation>IN2</translation>
    </message>
    <message>
        <source>IN3</source>
        <translation>IN3</translation>
    </message>
    <message>
        <source>OUT1</source>
        <translation>OUT1</translation>
    </message>
</context>
<context>
    <name>PaComPanel</name>
    <message>
        <source>Parameters compare</source>
        <translation>参数比较</translation>
    </message>
    <message>
        <source>File 1...</source>
        <translation>文件 1...</translation>
    </message>
    <message>
        <source>File 2...</source>
        <translation>文件 2...</translation>
    </message>
    <message>
        <source>Compare file 1 with:</source>
        <translation>文件 1 比较对象：</translation>
    </message>
    <message>
        <source>File 2</source>
        <translation>文件 2</translation>
    </message>
    <message>
        <source>Driver values</source>
        <translation>驱动器值</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>比较</translation>
    </message>
    <message>
        <source>Differences:</source>
        <translation>差异数：</translation>
    </message>
    <message>
        <source>Index:</source>
        <translation>序号：</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>上一个</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一个</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>寄存器</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Parameters file 1</source>
        <translation>参数文件 1</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认值</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>最小值</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>最大值</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Drver value</source>
        <translation>驱动器值</translation>
    </message>
    <message>
        <source>Parameters file 2</source>
        <translation>参数文件 2</translation>
    </message>
    <message>
        <source>File 1</source>
        <translation>文件 1</translation>
    </message>
</context>
<context>
    <name>ParaPanel</name>
    <message>
        <source>Upload</source>
        <translation>上传</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Save to driver</source>
        <translation>保存到驱动器</translation>
    </message>
    <message>
        <source>Restore to default</source>
        <translation>恢复默认值</translation>
    </message>
    <message>
        <source>Save to disk</source>
        <translation>保存到磁盘</translation>
    </message>
    <message>
        <source>Read from disk</source>
        <translation>从磁盘读取</translation>
    </message>
    <message>
        <source>Save parameters to disk</source>
        <translation>保存参数到磁盘</translation>
    </message>
    <message>
        <source>Read parameters from disk</source>
        <translation>从磁盘读取参数</translation>
    </message>
</context>
<context>
    <name>ParamPreviewDialog</name>
    <message>
        <source>Read from disk</source>
        <translation>从磁盘读取</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>寄存器</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Drive value</source>
        <translation>驱动器值</translation>
    </message>
    <message>
        <source>File value</source>
        <translation>文件值</translation>
    </message>
    <message>
        <source>Range</source>
        <translation>范围</translation>
    </message>
    <message>
        <source>Send the values outside their ranges</source>
        <translation>发送超出范围的值</translation>
    </message>
    <message numerus="yes">
        <source>The link is closed: nothing is sent. %1 changes %n register(s) of the values in the window.</source>
        <translation><numerusform>连接已关闭：不发送任何数据。%1 将改变窗口中 %n 个寄存器的值。</numerusform></translation>
    </message>
    <message>
        <source>The drive already holds the values of %1.</source>
        <translation>驱动器已保存 %1 的值。</translation>
    </message>
    <message numerus="yes">
        <source>Downloading %1 changes %n register(s) of the drive:</source>
        <translation><numerusform>下载 %1 将改变驱动器的 %n 个寄存器：</numerusform></translation>
    </message>
    <message>
        <source>Value in the window</source>
        <translation>窗口中的值</translation>
    </message>
    <message>
        <source>out of range</source>
        <translation>超出范围</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>正常</translation>
    </message>
    <message numerus="yes">
        <source>%n value(s) lie outside the range this program knows for the register. A drive with other firmware may allow them; tick the box to send them anyway.</source>
        <translation><numerusform>%n 个值超出本程序已知的寄存器范围。其他固件的驱动器可能允许这些值；勾选此项仍然发送。</numerusform></translation>
    </message>
</context>
<context>
    <name>ProgressWindow</name>
    <message>
        <source>Relodex - Programming</source>
        <translation>Relodex - 编程</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Programmed successfully.</source>
        <translation>编程成功。</translation>
    </message>
    <message>
        <source>Not programmed: see the last line.</source>
        <translation>未编程：见最后一行。</translation>
    </message>
</context>
<context>
    <name>RegReadTestWindow</name>
    <message>
        <source>Single-register read test</source>
        <translation>单寄存器读测试</translation>
    </message>
    <message>
        <source>Slave address</source>
        <translation>从站地址</translation>
    </message>
    <message>
        <source>First register</source>
        <translation>起始寄存器</translation>
    </message>
    <message>
        <source>Count</source>
        <translation>数量</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>RegWriteTestWindow</name>
    <message>
        <source>Single-register write test</source>
        <translation>单寄存器写测试</translation>
    </message>
    <message>
        <source>Slave address</source>
        <translation>从站地址</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>寄存器</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>RegisterTestWindows</name>
    <message>
        <source>0 to 65535; the request carries the low 8 bits</source>
        <translation>0 至 65535；请求只带低 8 位</translation>
    </message>
    <message>
        <source>0 to 65535</source>
        <translation>0 至 65535</translation>
    </message>
    <message>
        <source>1 to %1 registers</source>
        <translation>1 至 %1 个寄存器</translation>
    </message>
</context>
<context>
    <name>RelodexWindow</name>
    <message>
        <source>Serial port</source>
        <translation>串口</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>A port number, a device path such as /dev/ttyUSB0, or a serial server's network port: tcp:HOST:PORT (RTU over TCP) or rfc2217:HOST:PORT</source>
        <translation>端口号、设备路径（如 /dev/ttyUSB0），或串口服务器的网络端口：tcp:HOST:PORT（RTU over TCP）或 rfc2217:HOST:PORT</translation>
    </message>
    <message>
        <source>Port kind</source>
        <translation>端口类型</translation>
    </message>
    <message>
        <source>Drive baud rate</source>
        <translation>驱动器波特率</translation>
    </message>
    <message>
        <source>The baud rate at which the drive's firmware answers Modbus</source>
        <translation>驱动器固件应答 Modbus 的波特率</translation>
    </message>
    <message>
        <source>Bootstrap baud rate</source>
        <translation>引导波特率</translation>
    </message>
    <message>
        <source>The baud rate used once the drive has restarted into its bootstrap loader</source>
        <translation>驱动器重启进入引导加载程序后使用的波特率</translation>
    </message>
    <message>
        <source>Drive is in bootstrap mode</source>
        <translation>驱动器处于引导模式</translation>
    </message>
    <message>
        <source>Check when an earlier failed run left the drive in its bootstrap loader: the run skips the probe and the boot request and starts with the handshake at the bootstrap baud rate.</source>
        <translation>上次运行失败使驱动器停在引导加载程序中时勾选：跳过探测和引导请求，直接以引导波特率握手。</translation>
    </message>
    <message>
        <source>Adapter echoes what it sends</source>
        <translation>适配器回显发送的数据</translation>
    </message>
    <message>
        <source>Check for a two-wire RS-485 adapter that hears its own sending: every request and loader block is read back and compared before the answer is read.</source>
        <translation>用于能听到自身发送的两线 RS-485 适配器：每个请求和加载块在读取应答前先读回并比较。</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>固件</translation>
    </message>
    <message>
        <source>File kind</source>
        <translation>文件类型</translation>
    </message>
    <message>
        <source>HEX file (*.hex)</source>
        <translation>HEX 文件 (*.hex)</translation>
    </message>
    <message>
        <source>EHEX file (*.ehex, encrypted)</source>
        <translation>EHEX 文件（*.ehex，加密）</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>未选择文件</translation>
    </message>
    <message>
        <source>Select file...</source>
        <translation>选择文件...</translation>
    </message>
    <message>
        <source>EHEX key file</source>
        <translation>EHEX 密钥文件</translation>
    </message>
    <message>
        <source>The file holding the EHEX key (32 hex digits). Empty: $DRAVOLT_EHEX_KEY_FILE, else ehex.key beside the program. The key itself is never shown.</source>
        <translation>保存 EHEX 密钥（32 位十六进制数字）的文件。为空时：$DRAVOLT_EHEX_KEY_FILE，否则为程序旁的 ehex.key。密钥本身从不显示。</translation>
    </message>
    <message>
        <source>Successful runs</source>
        <translation>成功次数</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清零</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>default: ehex.key beside the program</source>
        <translation>默认：程序旁的 ehex.key</translation>
    </message>
    <message>
        <source>An RTU over TCP server keeps its own baud rate: the bootstrap loader is reached at the drive baud rate, which must be the server's.</source>
        <translation>RTU over TCP 服务器使用自己的波特率：引导加载程序以驱动器波特率连接，该波特率必须与服务器一致。</translation>
    </message>
    <message>
        <source>A drive left in its bootstrap loader by an earlier failed run is reprogrammed with "%1" checked.</source>
        <translation>上次运行失败而停在引导加载程序中的驱动器，勾选“%1”后重新编程。</translation>
    </message>
    <message>
        <source>the drive waits in its bootstrap loader: power it off and on, then run again with "%1" checked</source>
        <translation>驱动器停在引导加载程序中：断电再上电，然后勾选“%1”再次运行</translation>
    </message>
    <message>
        <source>Select firmware</source>
        <translation>选择固件</translation>
    </message>
    <message>
        <source>No firmware file selected. Choose one with "Select file..." first.</source>
        <translation>未选择固件文件。请先用“选择文件...”选择一个。</translation>
    </message>
    <message>
        <source>The run has begun erasing the drive's flash. Stopped now, the drive may be left without firmware, waiting in its bootstrap loader. Stop the run?</source>
        <translation>已开始擦除驱动器的闪存。现在停止，驱动器可能没有固件，停在引导加载程序中。停止运行？</translation>
    </message>
    <message>
        <source>choose the firmware file again with &quot;%1&quot;</source>
        <translation>请用“%1”重新选择固件文件</translation>
    </message>
    <message>
        <source>Relodex reads the loader from the folder XMC1300 in the folder it was started in: start Relodex from the folder that holds XMC1300 (the installed launcher does), or copy XMC1x_ASCLoader.hex there</source>
        <translation>Relodex 从它启动时所在文件夹中的 XMC1300 文件夹读取加载程序：请从包含 XMC1300 的文件夹启动 Relodex（安装的启动器就是这样做的），或把 XMC1x_ASCLoader.hex 复制到那里</translation>
    </message>
</context>
<context>
    <name>WindowTable</name>
    <message>
        <source>Communication setup</source>
        <translation>通讯设置</translation>
    </message>
    <message>
        <source>Motion profile calc</source>
        <translation>运动曲线计算</translation>
    </message>
    <message>
        <source>Parameters setup</source>
        <translation>参数设置</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Motion test</source>
        <translation>运动测试</translation>
    </message>
</context>
</TS>
