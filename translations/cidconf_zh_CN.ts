<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>cid::Engine</name>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>“%1”不是有效的整数值</translation>
    </message>
    <message>
        <source>not open</source>
        <translation>串口未打开</translation>
    </message>
    <message>
        <source>No Response</source>
        <translation>无响应</translation>
    </message>
    <message>
        <source>sysinf read receive completes</source>
        <translation>读取设置完成</translation>
    </message>
    <message>
        <source>sysinf write completes</source>
        <translation>保存设置完成</translation>
    </message>
    <message>
        <source>versioninf receive completes</source>
        <translation>读取版本信息完成</translation>
    </message>
    <message>
        <source>areainf read receive completes</source>
        <translation>读取短信表完成</translation>
    </message>
    <message>
        <source>areainf write receive completes</source>
        <translation>保存短信表完成</translation>
    </message>
    <message>
        <source>防区%1未填写完，请填写完:%2</source>
        <translation>防区%1未填写完，请填写完:%2</translation>
    </message>
    <message>
        <source>恢復出廠設置成功</source>
        <translation>恢复出厂设置成功</translation>
    </message>
    <message>
        <source>Start Debug</source>
        <translation>开始调试</translation>
    </message>
    <message>
        <source>Stop Debug</source>
        <translation>停止调试</translation>
    </message>
</context>
<context>
    <name>cid::Link</name>
    <message>
        <source>open com</source>
        <translation>打开串口</translation>
    </message>
    <message>
        <source>no find com</source>
        <translation>未选择串口</translation>
    </message>
    <message>
        <source>Open Com</source>
        <translation>打开串口</translation>
    </message>
    <message>
        <source>Close Com</source>
        <translation>关闭串口</translation>
    </message>
    <message>
        <source>No Device！</source>
        <translation>无设备！</translation>
    </message>
    <message>
        <source>not open</source>
        <translation>串口未打开</translation>
    </message>
    <message>
        <source>hex text too long: at most %1 bytes can be sent at once; nothing was sent</source>
        <translation>十六进制文本过长：一次最多发送 %1 字节；未发送任何内容</translation>
    </message>
    <message>
        <source>no open</source>
        <translation>串口未打开</translation>
    </message>
</context>
<context>
    <name>cid::StatusBar</name>
    <message>
        <source>Reading Area    Current Area：%1    Missing：%2</source>
        <translation>正在读取短信表    当前条目：%1    缺失：%2</translation>
    </message>
    <message>
        <source>Reading Version</source>
        <translation>正在读取版本信息</translation>
    </message>
</context>
</TS>
