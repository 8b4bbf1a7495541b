<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>CommSetup</name>
    <message>
        <source>通讯设置</source>
        <translation>Communication Setup</translation>
    </message>
    <message>
        <source>串口设置</source>
        <translation>Serial Port</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>无校验</source>
        <translation>None</translation>
    </message>
    <message>
        <source>奇校验</source>
        <translation>Odd</translation>
    </message>
    <message>
        <source>偶校验</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>标记校验</source>
        <translation>Mark</translation>
    </message>
    <message>
        <source>空格校验</source>
        <translation>Space</translation>
    </message>
    <message>
        <source>超时</source>
        <translation>Time-out</translation>
    </message>
    <message>
        <source>重试次数</source>
        <translation>Retries</translation>
    </message>
    <message>
        <source>读取或参数写入失败后重发的次数（驱动器命令和运动命令从不重发）</source>
        <translation>How often a failed read or parameter write is sent again (drive and motion commands never are)</translation>
    </message>
    <message>
        <source>适配器回送发送的数据</source>
        <translation>Adapter echoes what it sends</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>清除信息</source>
        <translation>Clear messages</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>断开</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>在所选端口上以各波特率和地址查找驱动器</source>
        <translation>Search the chosen port for a drive at every baud rate and address</translation>
    </message>
    <message>
        <source>查找驱动器</source>
        <translation>Find drive</translation>
    </message>
    <message>
        <source>停止查找</source>
        <translation>Stop search</translation>
    </message>
    <message>
        <source>查找已停止。</source>
        <translation>Search stopped.</translation>
    </message>
    <message>
        <source>正在查找：%1 波特，地址 %2（%3/%4）</source>
        <translation>Searching: %1 baud, address %2 (%3/%4)</translation>
    </message>
    <message>
        <source>找到驱动器：%1 波特，地址 %2，版本 %3</source>
        <translation>Drive found: %1 baud, address %2, version %3</translation>
    </message>
    <message>
        <source>未找到驱动器。</source>
        <translation>No drive found.</translation>
    </message>
    <message>
        <source>端口号，或网络端口 tcp:主机:端口（RTU over TCP）或 rfc2217:主机:端口</source>
        <translation>A port number, or a serial server&apos;s network port: tcp:HOST:PORT (RTU over TCP) or rfc2217:HOST:PORT</translation>
    </message>
    <message>
        <source>端口类型</source>
        <translation>Port kind</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Serial port</translation>
    </message>
</context>
<context>
    <name>DriveInfoWindow</name>
    <message>
        <source>状态监控</source>
        <translation>Drive information</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>母线电压 (V)</source>
        <translation>Bus voltage (V)</translation>
    </message>
    <message>
        <source>速度 (RPM)</source>
        <translation>Speed (RPM)</translation>
    </message>
    <message>
        <source>指令脉冲</source>
        <translation>Command pulses</translation>
    </message>
    <message>
        <source>外部脉冲</source>
        <translation>External pulses</translation>
    </message>
    <message>
        <source>细分</source>
        <translation>Microstep</translation>
    </message>
    <message>
        <source>寄存器 25</source>
        <translation>Register 25</translation>
    </message>
    <message>
        <source>报警</source>
        <translation>Alarms</translation>
    </message>
    <message>
        <source>内部电压错误</source>
        <translation>Inner voltage error</translation>
    </message>
    <message>
        <source>过流</source>
        <translation>Over current</translation>
    </message>
    <message>
        <source>过压</source>
        <translation>Over voltage</translation>
    </message>
    <message>
        <source>EEPROM 错误</source>
        <translation>EEPROM error</translation>
    </message>
    <message>
        <source>电机相位错误</source>
        <translation>Motor phase error</translation>
    </message>
    <message>
        <source>输入/输出</source>
        <translation>Inputs and output</translation>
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
    <message>
        <source>驱动器状态</source>
        <translation>Drive status</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>曲线</source>
        <translation>Plot</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>通讯设置</source>
        <translation>Communication</translation>
    </message>
    <message>
        <source>参数设置</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>运动测试</source>
        <translation>Motion test</translation>
    </message>
    <message>
        <source>运动曲线计算</source>
        <translation>Profile calc</translation>
    </message>
    <message>
        <source>状态监控</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>读寄存器测试</source>
        <translation>Read register</translation>
    </message>
    <message>
        <source>写寄存器测试</source>
        <translation>Write register</translation>
    </message>
    <message>
        <source>从站地址</source>
        <translation>Slave address</translation>
    </message>
    <message>
        <source>清除信息</source>
        <translation>Clear messages</translation>
    </message>
    <message>
        <source>固件版本</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>工具</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>固件升级</source>
        <translation>Firmware update</translation>
    </message>
    <message>
        <source>计算器</source>
        <translation>Calculator</translation>
    </message>
    <message>
        <source>用户手册</source>
        <translation>User manual</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>暂停时信息照常记录，继续后显示</source>
        <translation>While paused, messages are kept and shown on resume</translation>
    </message>
    <message>
        <source>隐藏状态轮询的报文</source>
        <translation>Hide the status poll's frames</translation>
    </message>
    <message>
        <source>保存日志...</source>
        <translation>Save log...</translation>
    </message>
    <message>
        <source>曲线</source>
        <translation>Plot</translation>
    </message>
    <message>
        <source>保存日志</source>
        <translation>Save log</translation>
    </message>
</context>
<context>
    <name>MotionTestWindow</name>
    <message>
        <source>运动测试</source>
        <translation>Motion test</translation>
    </message>
    <message>
        <source>定位运动</source>
        <translation>Positioning</translation>
    </message>
    <message>
        <source>加速度 (r/s²)</source>
        <translation>Acceleration (r/s²)</translation>
    </message>
    <message>
        <source>速度 (RPM)</source>
        <translation>Speed (RPM)</translation>
    </message>
    <message>
        <source>脉冲数</source>
        <translation>Pulses</translation>
    </message>
    <message>
        <source>◀ 定位</source>
        <translation>◀ Move</translation>
    </message>
    <message>
        <source>定位 ▶</source>
        <translation>Move ▶</translation>
    </message>
    <message>
        <source>点动</source>
        <translation>Jog</translation>
    </message>
    <message>
        <source>减速度 (r/s²)</source>
        <translation>Deceleration (r/s²)</translation>
    </message>
    <message>
        <source>◀ 点动</source>
        <translation>◀ Jog</translation>
    </message>
    <message>
        <source>按住时运行，松开停止</source>
        <translation>Runs while held down, stops when released</translation>
    </message>
    <message>
        <source>点动 ▶</source>
        <translation>Jog ▶</translation>
    </message>
    <message>
        <source>输入/输出配置</source>
        <translation>Input/output configuration</translation>
    </message>
    <message>
        <source>功能</source>
        <translation>Function</translation>
    </message>
    <message>
        <source>极性</source>
        <translation>Polarity</translation>
    </message>
    <message>
        <source>寄存器值</source>
        <translation>Word</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>清除脉冲计数</source>
        <translation>Clear pulse counter</translation>
    </message>
    <message>
        <source>向寄存器 85 写 1</source>
        <translation>Writes 1 to register 85</translation>
    </message>
    <message>
        <source>清除 (寄存器 16)</source>
        <translation>Clear (register 16)</translation>
    </message>
    <message>
        <source>向寄存器 16 写 1</source>
        <translation>Writes 1 to register 16</translation>
    </message>
</context>
<context>
    <name>ParaPanel</name>
    <message>
        <source>参数设置</source>
        <translation>Parameters setup</translation>
    </message>
    <message>
        <source>上传</source>
        <translation>Upload</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>保存到驱动器</source>
        <translation>Save to driver</translation>
    </message>
    <message>
        <source>恢复默认值</source>
        <translation>Restore to default</translation>
    </message>
    <message>
        <source>参数比较...</source>
        <translation>Compare...</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>参数组</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>全部参数</source>
        <translation>All parameters</translation>
    </message>
    <message>
        <source>寄存器 0 - 99</source>
        <translation>Registers 0 - 99</translation>
    </message>
    <message>
        <source>寄存器 100 - 199</source>
        <translation>Registers 100 - 199</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>默认值</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>单位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>最小值</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>最大值</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>读写</source>
        <translation>Access</translation>
    </message>
    <message>
        <source>保存到文件</source>
        <translation>Save to disk</translation>
    </message>
    <message>
        <source>选择文件...</source>
        <translation>Choose file...</translation>
    </message>
    <message>
        <source>从文件读取</source>
        <translation>Read from disk</translation>
    </message>
    <message>
        <source>默认值：%1</source>
        <translation>Default: %1</translation>
    </message>
</context>
<context>
    <name>PlotWindow</name>
    <message>
        <source>曲线</source>
        <translation>Plot</translation>
    </message>
    <message>
        <source>速度 (RPM)</source>
        <translation>Speed (RPM)</translation>
    </message>
    <message>
        <source>母线电压 (V)</source>
        <translation>Bus voltage (V)</translation>
    </message>
    <message>
        <source>指令脉冲</source>
        <translation>Command pulses</translation>
    </message>
    <message>
        <source>外部脉冲</source>
        <translation>External pulses</translation>
    </message>
    <message>
        <source>时间范围</source>
        <translation>Time span</translation>
    </message>
    <message>
        <source>显示最近的秒数（10 秒到 10 分钟）</source>
        <translation>Seconds shown, the newest (10 s to 10 min)</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>导出 CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>报警</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>时间 (s)</source>
        <translation>Time (s)</translation>
    </message>
    <message>
        <source>脉冲</source>
        <translation>Pulses</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>已导出 %1 行</source>
        <translation>Exported %1 rows</translation>
    </message>
    <message>
        <source>导出失败：%1</source>
        <translation>Export failed: %1</translation>
    </message>
</context>
<context>
    <name>ProfileWindow</name>
    <message>
        <source>运动曲线计算</source>
        <translation>Motion profile calculator</translation>
    </message>
    <message>
        <source>运动参数</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>加速度</source>
        <translation>Acceleration</translation>
    </message>
    <message>
        <source>减速度</source>
        <translation>Deceleration</translation>
    </message>
    <message>
        <source>每转脉冲数</source>
        <translation>Pulses/rev</translation>
    </message>
    <message>
        <source>距离</source>
        <translation>Distance</translation>
    </message>
    <message>
        <source>脉冲</source>
        <translation>pulses</translation>
    </message>
    <message>
        <source>计算结果</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>加速时间 ta (s)</source>
        <translation>Acc. time ta (s)</translation>
    </message>
    <message>
        <source>减速时间 td (s)</source>
        <translation>Dec. time td (s)</translation>
    </message>
    <message>
        <source>总时间 T (s)</source>
        <translation>Total time T (s)</translation>
    </message>
    <message>
        <source>最高速度 (r/s)</source>
        <translation>Peak speed (r/s)</translation>
    </message>
    <message>
        <source>加速距离 Sa (脉冲)</source>
        <translation>Acc. distance Sa (pulses)</translation>
    </message>
    <message>
        <source>减速距离 Sd (脉冲)</source>
        <translation>Dec. distance Sd (pulses)</translation>
    </message>
    <message>
        <source>计算</source>
        <translation>Calculate</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>单击或拖动以移动游标；右键单击恢复坐标轴</source>
        <translation>Click or drag to move the cursor; right-click to reset the axes</translation>
    </message>
    <message>
        <source>游标时间 (s)</source>
        <translation>Cursor time (s)</translation>
    </message>
    <message>
        <source>速度 (r/s)</source>
        <translation>Speed (r/s)</translation>
    </message>
    <message>
        <source>%1 到 %2；零或负值无法得出运动曲线</source>
        <translation>From %1 to %2; zero or a negative value gives no profile</translation>
    </message>
    <message>
        <source>%1 到 %2 脉冲每转</source>
        <translation>From %1 to %2 pulses per revolution</translation>
    </message>
    <message>
        <source>脉冲数；负值表示反向运动</source>
        <translation>Pulses; a negative distance is a move the other way</translation>
    </message>
    <message>
        <source>时间 (s)</source>
        <translation>Time (s)</translation>
    </message>
    <message>
        <source>%1必须大于 0：零或负值无法得出运动曲线。输入的“%2”未被接受，该栏保留原值。</source>
        <translation>%1 must be greater than 0: zero or a negative value gives no profile. “%2” was not accepted; the field keeps its last value.</translation>
    </message>
    <message>
        <source>%1必须在 %3 到 %4 之间。输入的“%2”未被接受，该栏保留原值。</source>
        <translation>%1 must be from %3 to %4. “%2” was not accepted; the field keeps its last value.</translation>
    </message>
</context>
<context>
    <name>dravolt::CommSetupWindow</name>
    <message>
        <source>还需至多 %1</source>
        <translation>At most %1 left</translation>
    </message>
    <message>
        <source>%1 秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 分 %2 秒</source>
        <translation>%1 min %2 s</translation>
    </message>
</context>
<context>
    <name>RegReadTestWindow</name>
    <message>
        <source>寄存器 %1：%2（%3）</source>
        <translation>Register %1: %2 (%3)</translation>
    </message>
    <message>
        <source>寄存器 %1（%2）：%3（%4）</source>
        <translation>Register %1 (%2): %3 (%4)</translation>
    </message>
</context>
</TS>
