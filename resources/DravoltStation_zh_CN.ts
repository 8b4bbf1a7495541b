<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>PortTile</name>
    <message>
        <source>Reprogram the drive</source>
        <translation>重新烧录驱动器</translation>
    </message>
    <message>
        <source>The drive waits in its bootstrap loader: power it off and on, then press to have the station reprogram it</source>
        <translation>驱动器停在引导加载程序中：请断电再上电，然后按此按钮，由工位重新烧录</translation>
    </message>
    <message>
        <source>Serial number (scan, then Enter)</source>
        <translation>序列号（扫码后按回车）</translation>
    </message>
    <message>
        <source>Last failures</source>
        <translation>最近的不合格</translation>
    </message>
</context>
<context>
    <name>StationBoard</name>
    <message>
        <source>Dravolt Station</source>
        <translation>Dravolt 生产工位</translation>
    </message>
    <message>
        <source>Recipe</source>
        <translation>配方</translation>
    </message>
    <message>
        <source>Open...</source>
        <translation>打开...</translation>
    </message>
    <message>
        <source>No recipe opened</source>
        <translation>尚未打开配方</translation>
    </message>
    <message>
        <source>Ports</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>Add port</source>
        <translation>添加端口</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Baud rate</source>
        <translation>波特率</translation>
    </message>
    <message>
        <source>Slave address</source>
        <translation>从站地址</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>操作员</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>记录</translation>
    </message>
    <message>
        <source>Scan a serial number for each unit</source>
        <translation>每台都扫描序列号</translation>
    </message>
    <message>
        <source>No flash when the drive has the recipe&apos;s version</source>
        <translation>驱动器已是配方版本时不烧录</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Records view...</source>
        <translation>记录视图...</translation>
    </message>
</context>
<context>
    <name>dravolt::PortTile</name>
    <message>
        <source>Ready</source>
        <translation>就绪</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>Scan the serial number</source>
        <translation>请扫描序列号</translation>
    </message>
    <message>
        <source>The next unit: its serial number, then Enter</source>
        <translation>下一台：扫描序列号后按回车</translation>
    </message>
    <message>
        <source>Waiting for the next drive</source>
        <translation>等待下一台驱动器</translation>
    </message>
    <message>
        <source>Waiting for a drive</source>
        <translation>等待驱动器</translation>
    </message>
    <message>
        <source>Unit %1</source>
        <translation>第 %1 台</translation>
    </message>
    <message>
        <source>Unit %1: the record was not kept: %2</source>
        <translation>第 %1 台：记录未能保存：%2</translation>
    </message>
    <message>
        <source>Unplug the drive</source>
        <translation>请拔下驱动器</translation>
    </message>
    <message>
        <source>Unit %1&apos;s drive waits in its bootstrap loader: power it off and on, then press &quot;Reprogram the drive&quot;</source>
        <translation>第 %1 台的驱动器停在引导加载程序中：请断电再上电，然后按“重新烧录驱动器”</translation>
    </message>
    <message>
        <source>Recovered</source>
        <translation>已恢复</translation>
    </message>
    <message>
        <source>The drive runs its firmware again</source>
        <translation>驱动器已重新运行其固件</translation>
    </message>
    <message>
        <source>Not recovered</source>
        <translation>未恢复</translation>
    </message>
    <message>
        <source>The drive still waits in its bootstrap loader: power it off and on, then press &quot;Reprogram the drive&quot; again</source>
        <translation>驱动器仍停在引导加载程序中：请断电再上电，然后再按一次“重新烧录驱动器”</translation>
    </message>
    <message>
        <source>Passed %1   Failed %2   Yield %3</source>
        <translation>合格 %1   不合格 %2   良率 %3</translation>
    </message>
    <message>
        <source> (serial %1)</source>
        <translation>（序列号 %1）</translation>
    </message>
    <message>
        <source>PASS</source>
        <translation>合格</translation>
    </message>
    <message>
        <source>Unit %1%2</source>
        <translation>第 %1 台%2</translation>
    </message>
    <message>
        <source>STOPPED</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>Unit %1%2: %3: %4</source>
        <translation>第 %1 台%2：%3：%4</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>不合格</translation>
    </message>
    <message>
        <source>Serial number refused: %1; scan it again</source>
        <translation>序列号被拒绝：%1；请重新扫描</translation>
    </message>
    <message>
        <source>Reprogramming</source>
        <translation>正在重新烧录</translation>
    </message>
    <message>
        <source>The station reprograms the drive in its bootstrap loader</source>
        <translation>工位正在通过引导加载程序重新烧录驱动器</translation>
    </message>
</context>
<context>
    <name>dravolt::StationBoard</name>
    <message>
        <source>Serial port</source>
        <translation>串口</translation>
    </message>
    <message>
        <source>No recipe opened</source>
        <translation>尚未打开配方</translation>
    </message>
    <message>
        <source>Open a station recipe</source>
        <translation>打开工位配方</translation>
    </message>
    <message>
        <source>Station recipes (*.ini)</source>
        <translation>工位配方 (*.ini)</translation>
    </message>
    <message>
        <source>Recipe refused: %1</source>
        <translation>配方被拒绝：%1</translation>
    </message>
    <message>
        <source>Files refused: %1</source>
        <translation>文件被拒绝：%1</translation>
    </message>
    <message>
        <source>Files checked: no flash step</source>
        <translation>已检查文件：无烧录步骤</translation>
    </message>
    <message>
        <source>Files checked: firmware, loader%1 and boot rate</source>
        <translation>已检查文件：固件、加载程序%1和引导波特率</translation>
    </message>
    <message>
        <source>, key</source>
        <translation>、密钥</translation>
    </message>
    <message>
        <source>Ports: add a port to start</source>
        <translation>端口：请先添加端口</translation>
    </message>
    <message>
        <source>Ports refused: %1</source>
        <translation>端口被拒绝：%1</translation>
    </message>
    <message>
        <source>Ports refused: %1 and %2 are the same port (%3): one tile per port; remove one</source>
        <translation>端口被拒绝：%1 和 %2 是同一个端口（%3）：每个端口一个面板；请移除其中一个</translation>
    </message>
    <message numerus="yes">
        <source>Ports checked: %n port(s), each named once</source>
        <translation>
            <numerusform>已检查端口：%n 个，每个只选一次</numerusform>
        </translation>
    </message>
    <message>
        <source>Open a recipe first</source>
        <translation>请先打开配方</translation>
    </message>
    <message>
        <source>Port refused: %1</source>
        <translation>端口被拒绝：%1</translation>
    </message>
    <message>
        <source>Cannot keep the records in %1: %2</source>
        <translation>无法在 %1 中保存记录：%2</translation>
    </message>
    <message>
        <source>the tile&apos;s &quot;Reprogram the drive&quot; button</source>
        <translation>面板上的“重新烧录驱动器”按钮</translation>
    </message>
</context>
</TS>
