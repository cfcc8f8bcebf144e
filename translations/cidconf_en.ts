<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>cid::Engine</name>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>&apos;%1&apos; is not a valid integer value</translation>
    </message>
    <message>
        <source>not open</source>
        <translation>The port is not open</translation>
    </message>
    <message>
        <source>No Response</source>
        <translation>No response</translation>
    </message>
    <message>
        <source>sysinf read receive completes</source>
        <translation>Settings read</translation>
    </message>
    <message>
        <source>sysinf write completes</source>
        <translation>Settings written</translation>
    </message>
    <message>
        <source>versioninf receive completes</source>
        <translation>Version read</translation>
    </message>
    <message>
        <source>areainf read receive completes</source>
        <translation>SMS table read</translation>
    </message>
    <message>
        <source>areainf write receive completes</source>
        <translation>SMS table written</translation>
    </message>
    <message>
        <source>防区%1未填写完，请填写完:%2</source>
        <translation>SMS entry %1 is incomplete, please fill it in: %2</translation>
    </message>
    <message>
        <source>恢復出廠設置成功</source>
        <translation>Factory defaults restored</translation>
    </message>
    <message>
        <source>Start Debug</source>
        <translation>Start Debug</translation>
    </message>
    <message>
        <source>Stop Debug</source>
        <translation>Stop Debug</translation>
    </message>
</context>
<context>
    <name>cid::Link</name>
    <message>
        <source>open com</source>
        <translation>Open Com</translation>
    </message>
    <message>
        <source>no find com</source>
        <translation>No port chosen</translation>
    </message>
    <message>
        <source>Open Com</source>
        <translation>Open Com</translation>
    </message>
    <message>
        <source>Close Com</source>
        <translation>Close Com</translation>
    </message>
    <message>
        <source>No Device！</source>
        <translation>No device!</translation>
    </message>
    <message>
        <source>not open</source>
        <translation>The port is not open</translation>
    </message>
    <message>
        <source>hex text too long: at most %1 bytes can be sent at once; nothing was sent</source>
        <translation>Hex text too long: at most %1 bytes can be sent at once; nothing was sent</translation>
    </message>
    <message>
        <source>no open</source>
        <translation>The port is not open</translation>
    </message>
</context>
<context>
    <name>cid::StatusBar</name>
    <message>
        <source>Reading Area    Current Area：%1    Missing：%2</source>
        <translation>Reading SMS table    Entry: %1    Missing: %2</translation>
    </message>
    <message>
        <source>Reading Version</source>
        <translation>Reading version</translation>
    </message>
</context>
</TS>
