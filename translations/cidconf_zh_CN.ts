<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>cid::Engine</name>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Response</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sysinf read receive completes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sysinf write completes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>versioninf receive completes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>areainf read receive completes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>areainf write receive completes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>防区%1未填写完，请填写完:%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>恢復出廠設置成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Debug</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop Debug</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cid::Link</name>
    <message>
        <source>open com</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no find com</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Com</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close Com</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Device！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hex text too long: at most %1 bytes can be sent at once; nothing was sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no open</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cid::StatusBar</name>
    <message>
        <source>Reading Area    Current Area：%1    Missing：%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading Version</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
