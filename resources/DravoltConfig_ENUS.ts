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
</context>
<context>
    <name>ProfileWindow</name>
    <message>
        <source>Motion profile calculator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Speed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>r/s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>r/min</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acceleration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>r/s²</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>r/min/s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deceleration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pulses/rev</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Distance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pulses</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acc. time ta (s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dec. time td (s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total time T (s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Peak speed (r/s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acc. distance Sa (pulses)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dec. distance Sd (pulses)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calculate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click or drag to move the cursor; right-click to reset the axes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cursor time (s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Speed (r/s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From %1 to %2; zero or negative gives no profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From %1 to %2 pulses per revolution</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pulses; a negative distance is a move the other way</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time (s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is outside its limits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; refused: %2. The field keeps its last value.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
