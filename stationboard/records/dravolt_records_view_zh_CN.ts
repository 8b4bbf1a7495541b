<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>RecordsWindow</name>
    <message>
        <source>Station records</source>
        <translation>工位记录</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>导出 CSV…</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>This shift</source>
        <translation>本班</translation>
    </message>
    <message>
        <source>All units</source>
        <translation>全部产品</translation>
    </message>
    <message>
        <source>Units since</source>
        <translation>自此时起的产品</translation>
    </message>
    <message>
        <source>Serial number contains</source>
        <translation>序列号包含</translation>
    </message>
    <message>
        <source>Only units that did not pass</source>
        <translation>只显示未通过的产品</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>开始时间</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>序号</translation>
    </message>
    <message>
        <source>Serial number</source>
        <translation>序列号</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>Failed step</source>
        <translation>失败步骤</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>原因</translation>
    </message>
</context>
<context>
    <name>dravolt::RecordsWindow</name>
    <message>
        <source>This shift, since %1</source>
        <translation>本班，自 %1 起</translation>
    </message>
    <message>
        <source>all units</source>
        <translation>全部产品</translation>
    </message>
    <message>
        <source>passed</source>
        <translation>通过</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>units</source>
        <translation>产品数</translation>
    </message>
    <message>
        <source>hour</source>
        <translation>小时</translation>
    </message>
    <message>
        <source>failed units</source>
        <translation>失败产品数</translation>
    </message>
    <message>
        <source>cumulative share (%)</source>
        <translation>累计占比 (%)</translation>
    </message>
    <message>
        <source>%1 is no date the records can be listed from.</source>
        <translation>%1 不是可用于列出记录的日期。</translation>
    </message>
    <message>
        <source>The records cannot be read: %1</source>
        <translation>无法读取记录：%1</translation>
    </message>
    <message>
        <source>PASS</source>
        <translation>通过</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>STOPPED</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>%1 units: %2 passed, %3 failed, %4 stopped; yield %5</source>
        <translation>%1 件产品：通过 %2，失败 %3，停止 %4；良率 %5</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>导出 CSV</translation>
    </message>
    <message>
        <source>%1 units exported to %2</source>
        <translation>已导出 %1 件产品到 %2</translation>
    </message>
    <message>
        <source>Nothing was exported: %1</source>
        <translation>未导出任何内容：%1</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Reading the records of %1…</source>
        <translation>正在读取 %1 的记录…</translation>
    </message>
</context>
</TS>
