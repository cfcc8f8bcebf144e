<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>QCoreApplication::HelpWindow</name>
    <message>
        <source>The alarm panel&apos;s partition.</source>
        <translation>The alarm panel&apos;s partition.</translation>
    </message>
    <message>
        <source>The zone, or the user, of the event.</source>
        <translation>The zone, or the user, of the event.</translation>
    </message>
    <message>
        <source>The text the SMS carries.</source>
        <translation>The text the SMS carries.</translation>
    </message>
</context>
<context>
    <name>cid::CsvProblem</name>
    <message>
        <source>the quote opened here is never closed</source>
        <translation>the quote opened here is never closed</translation>
    </message>
    <message>
        <source>text after the closing quote of a field</source>
        <translation>text after the closing quote of a field</translation>
    </message>
    <message>
        <source>a quote inside a field that does not start with one (a field that holds a quote is quoted, its quotes doubled)</source>
        <translation>a quote inside a field that does not start with one (a field that holds a quote is quoted, its quotes doubled)</translation>
    </message>
    <message>
        <source>no header row (entry,partition,zone,text)</source>
        <translation>no header row (entry,partition,zone,text)</translation>
    </message>
    <message>
        <source>not UTF-8 text</source>
        <translation>not UTF-8 text</translation>
    </message>
    <message>
        <source>unknown column &apos;%1&apos; (the columns are entry, partition, zone, text)</source>
        <translation>unknown column &apos;%1&apos; (the columns are entry, partition, zone, text)</translation>
    </message>
    <message>
        <source>column &apos;%1&apos; given twice</source>
        <translation>column &apos;%1&apos; given twice</translation>
    </message>
    <message>
        <source>no column &apos;%1&apos;</source>
        <translation>no column &apos;%1&apos;</translation>
    </message>
    <message>
        <source>%1 fields where the header has %2</source>
        <translation>%1 fields where the header has %2</translation>
    </message>
    <message>
        <source>entry &apos;%1&apos; is not an entry number (00 to %2)</source>
        <translation>entry &apos;%1&apos; is not an entry number (00 to %2)</translation>
    </message>
    <message>
        <source>entry %1 is listed twice (also on line %2)</source>
        <translation>entry %1 is listed twice (also on line %2)</translation>
    </message>
    <message>
        <source>entry %1 partition holds %2, where only 0-9 and B-F are taken</source>
        <translation>entry %1 partition holds %2, where only 0-9 and B-F are taken</translation>
    </message>
    <message>
        <source>entry %1 zone holds %2, where only 0-9 and B-F are taken</source>
        <translation>entry %1 zone holds %2, where only 0-9 and B-F are taken</translation>
    </message>
    <message>
        <source>entry %1 partition &apos;%2&apos; is longer than %3 characters</source>
        <translation>entry %1 partition &apos;%2&apos; is longer than %3 characters</translation>
    </message>
    <message>
        <source>entry %1 zone &apos;%2&apos; is longer than %3 characters</source>
        <translation>entry %1 zone &apos;%2&apos; is longer than %3 characters</translation>
    </message>
    <message>
        <source>entry %1 text holds %2, which code page %3 cannot hold</source>
        <translation>entry %1 text holds %2, which code page %3 cannot hold</translation>
    </message>
    <message>
        <source>entry %1 text holds a control character (a line break, a tab) inside it, which would split its request to the device</source>
        <translation>entry %1 text holds a control character (a line break, a tab) inside it, which would split its request to the device</translation>
    </message>
    <message>
        <source>entry %1 is incomplete: it has no partition</source>
        <translation>entry %1 is incomplete: it has no partition</translation>
    </message>
    <message>
        <source>entry %1 is incomplete: it has no zone</source>
        <translation>entry %1 is incomplete: it has no zone</translation>
    </message>
    <message>
        <source>entry %1 is incomplete: it has no text</source>
        <translation>entry %1 is incomplete: it has no text</translation>
    </message>
    <message>
        <source>more rows than the %1 a file may hold</source>
        <translation>more rows than the %1 a file may hold</translation>
    </message>
    <message>
        <source>not UTF-16 text, which its byte order mark says it is</source>
        <translation>not UTF-16 text, which its byte order mark says it is</translation>
    </message>
    <message>
        <source>neither UTF-8 nor %1 text</source>
        <translation>neither UTF-8 nor %1 text</translation>
    </message>
    <message>
        <source>a zero byte, which text does not hold (UTF-16 is read only with its byte order mark)</source>
        <translation>a zero byte, which text does not hold (UTF-16 is read only with its byte order mark)</translation>
    </message>
    <message>
        <source>%1 read as %2, semicolon-separated</source>
        <translation>%1 read as %2, semicolon-separated</translation>
    </message>
    <message>
        <source>%1 read as %2, tab-separated</source>
        <translation>%1 read as %2, tab-separated</translation>
    </message>
    <message>
        <source>%1 read as %2, comma-separated</source>
        <translation>%1 read as %2, comma-separated</translation>
    </message>
</context>
<context>
    <name>cid::Describe</name>
    <message>
        <source>only its GPRS debug lines came</source>
        <translation>only its GPRS debug lines came</translation>
    </message>
    <message>
        <source>the line sent the requests straight back (a loopback plug or the wrong cable?)</source>
        <translation>the line sent the requests straight back (a loopback plug or the wrong cable?)</translation>
    </message>
    <message>
        <source>requests were answered only after they went out again (an answer later than the 500 ms wait, or a request or answer lost on the line), and the resends ran out</source>
        <translation>requests were answered only after they went out again (an answer later than the 500 ms wait, or a request or answer lost on the line), and the resends ran out</translation>
    </message>
    <message>
        <source>it answered with its version reply whatever was asked; nothing it sent was taken</source>
        <translation>it answered with its version reply whatever was asked; nothing it sent was taken</translation>
    </message>
    <message>
        <source>its answers began but never came whole; nothing it sent was taken</source>
        <translation>its answers began but never came whole; nothing it sent was taken</translation>
    </message>
    <message>
        <source>its answers came late or twice and ran into each other, so none could be taken for the right request; nothing it sent was taken</source>
        <translation>its answers came late or twice and ran into each other, so none could be taken for the right request; nothing it sent was taken</translation>
    </message>
    <message>
        <source>the line never went quiet long enough to send the next request; nothing it sent was taken</source>
        <translation>the line never went quiet long enough to send the next request; nothing it sent was taken</translation>
    </message>
    <message>
        <source>the line hung up</source>
        <translation>the line hung up</translation>
    </message>
    <message>
        <source>completed</source>
        <translation>completed</translation>
    </message>
    <message>
        <source>no response</source>
        <translation>no response</translation>
    </message>
    <message>
        <source>the port is not open</source>
        <translation>the port is not open</translation>
    </message>
    <message>
        <source>refused; nothing was sent</source>
        <translation>refused; nothing was sent</translation>
    </message>
    <message>
        <source>stopped for the next command</source>
        <translation>stopped for the next command</translation>
    </message>
    <message>
        <source>not confirmed</source>
        <translation>not confirmed</translation>
    </message>
    <message>
        <source>the unit answered with something other than its confirmation</source>
        <translation>the unit answered with something other than its confirmation</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>a wrong answer</source>
        <translation>a wrong answer</translation>
    </message>
    <message>
        <source>the unit&apos;s answer cannot be the one asked for (noise, a wrong length, or another request&apos;s answer); nothing of it was taken</source>
        <translation>the unit&apos;s answer cannot be the one asked for (noise, a wrong length, or another request&apos;s answer); nothing of it was taken</translation>
    </message>
    <message>
        <source>written, but not stored</source>
        <translation>written, but not stored</translation>
    </message>
    <message>
        <source>the unit confirmed the write, but reading it back shows other values</source>
        <translation>the unit confirmed the write, but reading it back shows other values</translation>
    </message>
    <message>
        <source>an earlier command had used %1 of the shared resends</source>
        <translation>an earlier command had used %1 of the shared resends</translation>
    </message>
    <message>
        <source>a GPRS debug line came inside the text of SMS entry %1. A text holding &quot;SendGprs=&quot; or &quot;RecGprs=&quot;, a length and a colon cannot be told from such a line, so what was read of it may be cut: check it</source>
        <translation>a GPRS debug line came inside the text of SMS entry %1. A text holding &quot;SendGprs=&quot; or &quot;RecGprs=&quot;, a length and a colon cannot be told from such a line, so what was read of it may be cut: check it</translation>
    </message>
    <message>
        <source>a GPRS debug line came inside the text of SMS entries %1. A text holding &quot;SendGprs=&quot; or &quot;RecGprs=&quot;, a length and a colon cannot be told from such a line, so what was read of them may be cut: check them</source>
        <translation>a GPRS debug line came inside the text of SMS entries %1. A text holding &quot;SendGprs=&quot; or &quot;RecGprs=&quot;, a length and a colon cannot be told from such a line, so what was read of them may be cut: check them</translation>
    </message>
</context>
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
    <message>
        <source>The unit&apos;s answer was not the one asked for</source>
        <translation>The unit&apos;s answer was not the one asked for</translation>
    </message>
    <message>
        <source>Written, but the unit holds something else</source>
        <translation>Written, but the unit holds something else</translation>
    </message>
    <message>
        <source>SMS entry %1: the partition holds a control character; delete it</source>
        <translation>SMS entry %1: the partition holds a control character; delete it</translation>
    </message>
    <message>
        <source>SMS entry %1: the zone holds a control character; delete it</source>
        <translation>SMS entry %1: the zone holds a control character; delete it</translation>
    </message>
    <message>
        <source>SMS entry %1: the SMS text message holds a control character; delete it</source>
        <translation>SMS entry %1: the SMS text message holds a control character; delete it</translation>
    </message>
    <message>
        <source>SMS entry %1: the partition is missing</source>
        <translation>SMS entry %1: the partition is missing</translation>
    </message>
    <message>
        <source>SMS entry %1: the zone is missing</source>
        <translation>SMS entry %1: the zone is missing</translation>
    </message>
    <message>
        <source>SMS entry %1: the SMS text message is missing</source>
        <translation>SMS entry %1: the SMS text message is missing</translation>
    </message>
</context>
<context>
    <name>cid::Files</name>
    <message>
        <source>%1 is a named pipe (FIFO), not a regular file; nothing was read</source>
        <translation>%1 is a named pipe (FIFO), not a regular file; nothing was read</translation>
    </message>
    <message>
        <source>%1 is a device, not a regular file; nothing was read</source>
        <translation>%1 is a device, not a regular file; nothing was read</translation>
    </message>
    <message>
        <source>%1 is a folder, not a regular file; nothing was read</source>
        <translation>%1 is a folder, not a regular file; nothing was read</translation>
    </message>
    <message>
        <source>%1 is not a regular file; nothing was read</source>
        <translation>%1 is not a regular file; nothing was read</translation>
    </message>
    <message>
        <source>%1 is larger than %2; nothing was read</source>
        <translation>%1 is larger than %2; nothing was read</translation>
    </message>
    <message>
        <source>%1 is not a regular file; it was left as it is</source>
        <translation>%1 is not a regular file; it was left as it is</translation>
    </message>
    <message>
        <source>%1 is a named pipe (FIFO), not a regular file; nothing was written</source>
        <translation>%1 is a named pipe (FIFO), not a regular file; nothing was written</translation>
    </message>
    <message>
        <source>%1 is a device, not a regular file; nothing was written</source>
        <translation>%1 is a device, not a regular file; nothing was written</translation>
    </message>
    <message>
        <source>%1 is a folder, not a regular file; nothing was written</source>
        <translation>%1 is a folder, not a regular file; nothing was written</translation>
    </message>
    <message>
        <source>%1 is a link to %2, which is not there; nothing was written</source>
        <translation>%1 is a link to %2, which is not there; nothing was written</translation>
    </message>
    <message>
        <source>read-only: %1; nothing was written</source>
        <translation>read-only: %1; nothing was written</translation>
    </message>
    <message>
        <source>%1 is a link that another user put in a folder everyone may write; it was not followed and nothing was written</source>
        <translation>%1 is a link that another user put in a folder everyone may write; it was not followed and nothing was written</translation>
    </message>
</context>
<context>
    <name>cid::InputRules</name>
    <message>
        <source>Nexo Password</source>
        <translation>Nexo Password</translation>
    </message>
    <message>
        <source>Simcard PIN Code</source>
        <translation>Simcard PIN Code</translation>
    </message>
    <message>
        <source>Newpin</source>
        <translation>Newpin</translation>
    </message>
    <message>
        <source>CMS Server 1 IP/DNS</source>
        <translation>CMS Server 1 IP/DNS</translation>
    </message>
    <message>
        <source>CMS Server 1 Port</source>
        <translation>CMS Server 1 Port</translation>
    </message>
    <message>
        <source>CMS Server 2 IP/DNS</source>
        <translation>CMS Server 2 IP/DNS</translation>
    </message>
    <message>
        <source>CMS Server 2 Port</source>
        <translation>CMS Server 2 Port</translation>
    </message>
    <message>
        <source>APN</source>
        <translation>APN</translation>
    </message>
    <message>
        <source>User Name</source>
        <translation>User Name</translation>
    </message>
    <message>
        <source>User Password</source>
        <translation>User Password</translation>
    </message>
    <message>
        <source>Tel No.%1</source>
        <translation>Tel No.%1</translation>
    </message>
    <message>
        <source>Output Name 1</source>
        <translation>Output Name 1</translation>
    </message>
    <message>
        <source>Output Name 2</source>
        <translation>Output Name 2</translation>
    </message>
    <message>
        <source>Account Number</source>
        <translation>Account Number</translation>
    </message>
    <message>
        <source>at most %1 bytes (a Chinese character counts 2), no control characters</source>
        <translation>at most %1 bytes (a Chinese character counts 2), no control characters</translation>
    </message>
    <message>
        <source>exactly 4 digits</source>
        <translation>exactly 4 digits</translation>
    </message>
    <message>
        <source>empty, or 4 to 6 digits</source>
        <translation>empty, or 4 to 6 digits</translation>
    </message>
    <message>
        <source>empty, or at most 22 characters: digits, and &quot;+&quot; in front</source>
        <translation>empty, or at most 22 characters: digits, and &quot;+&quot; in front</translation>
    </message>
    <message>
        <source>empty, or an IP address or host name of at most 32 characters: letters, digits, &quot;-&quot; and &quot;.&quot;</source>
        <translation>empty, or an IP address or host name of at most 32 characters: letters, digits, &quot;-&quot; and &quot;.&quot;</translation>
    </message>
    <message>
        <source>a whole number from 1 to 65535</source>
        <translation>a whole number from 1 to 65535</translation>
    </message>
    <message>
        <source>empty (the panel&apos;s own account number), or 1 to 4 of 0-9, B-F</source>
        <translation>empty (the panel&apos;s own account number), or 1 to 4 of 0-9, B-F</translation>
    </message>
    <message>
        <source>1 or 2 of 0-9, B-F</source>
        <translation>1 or 2 of 0-9, B-F</translation>
    </message>
    <message>
        <source>1 to 3 of 0-9, B-F</source>
        <translation>1 to 3 of 0-9, B-F</translation>
    </message>
    <message>
        <source>at most 72 bytes (a Chinese character counts 2; 59 characters advised), no control characters</source>
        <translation>at most 72 bytes (a Chinese character counts 2; 59 characters advised), no control characters</translation>
    </message>
    <message>
        <source>SMS entry %1, Partition</source>
        <translation>SMS entry %1, Partition</translation>
    </message>
    <message>
        <source>SMS entry %1, Zone</source>
        <translation>SMS entry %1, Zone</translation>
    </message>
    <message>
        <source>SMS entry %1, SMS Text Message</source>
        <translation>SMS entry %1, SMS Text Message</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>nothing that reads as one of the unit&apos;s GPRS debug lines (RecGprs= or SendGprs=, a length and a colon): its answer could not be told from them</source>
        <translation>nothing that reads as one of the unit&apos;s GPRS debug lines (RecGprs= or SendGprs=, a length and a colon): its answer could not be told from them</translation>
    </message>
</context>
<context>
    <name>cid::LineTrouble</name>
    <message>
        <source>%1 framing error</source>
        <translation>%1 framing error</translation>
    </message>
    <message>
        <source>%1 framing errors</source>
        <translation>%1 framing errors</translation>
    </message>
    <message>
        <source>%1 parity error</source>
        <translation>%1 parity error</translation>
    </message>
    <message>
        <source>%1 parity errors</source>
        <translation>%1 parity errors</translation>
    </message>
    <message>
        <source>%1 overrun</source>
        <translation>%1 overrun</translation>
    </message>
    <message>
        <source>%1 overruns</source>
        <translation>%1 overruns</translation>
    </message>
    <message>
        <source>%1 break</source>
        <translation>%1 break</translation>
    </message>
    <message>
        <source>%1 breaks</source>
        <translation>%1 breaks</translation>
    </message>
    <message>
        <source>CTS changed %1 time</source>
        <translation>CTS changed %1 time</translation>
    </message>
    <message>
        <source>CTS changed %1 times</source>
        <translation>CTS changed %1 times</translation>
    </message>
    <message>
        <source>DSR changed %1 time</source>
        <translation>DSR changed %1 time</translation>
    </message>
    <message>
        <source>DSR changed %1 times</source>
        <translation>DSR changed %1 times</translation>
    </message>
    <message>
        <source>DCD changed %1 time</source>
        <translation>DCD changed %1 time</translation>
    </message>
    <message>
        <source>DCD changed %1 times</source>
        <translation>DCD changed %1 times</translation>
    </message>
    <message>
        <source>RI changed %1 time</source>
        <translation>RI changed %1 time</translation>
    </message>
    <message>
        <source>RI changed %1 times</source>
        <translation>RI changed %1 times</translation>
    </message>
    <message>
        <source>%1: wrong speed or a noisy cable?</source>
        <translation>%1: wrong speed or a noisy cable?</translation>
    </message>
    <message>
        <source>%1: bytes came faster than this computer took them</source>
        <translation>%1: bytes came faster than this computer took them</translation>
    </message>
    <message>
        <source>%1: was the cable pulled or the unit restarted?</source>
        <translation>%1: was the cable pulled or the unit restarted?</translation>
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
    <message>
        <source>Writing to %1 failed: %2</source>
        <translation>Writing to %1 failed: %2</translation>
    </message>
    <message>
        <source>Unsupported line speed: %1 bit/s</source>
        <translation>Unsupported line speed: %1 bit/s</translation>
    </message>
    <message>
        <source>speed %1 bit/s, the port has %2</source>
        <translation>speed %1 bit/s, the port has %2</translation>
    </message>
    <message>
        <source>input speed %1 bit/s, the port has %2</source>
        <translation>input speed %1 bit/s, the port has %2</translation>
    </message>
    <message>
        <source>%1 data bits, the port has %2</source>
        <translation>%1 data bits, the port has %2</translation>
    </message>
    <message>
        <source>parity %1, the port has %2</source>
        <translation>parity %1, the port has %2</translation>
    </message>
    <message>
        <source>%1 stop bits, the port has %2</source>
        <translation>%1 stop bits, the port has %2</translation>
    </message>
    <message>
        <source>Cannot set up the line of %1: %2</source>
        <translation>Cannot set up the line of %1: %2</translation>
    </message>
    <message>
        <source>Cannot read back the line of %1: %2</source>
        <translation>Cannot read back the line of %1: %2</translation>
    </message>
    <message>
        <source>%1 did not take the line settings: %2</source>
        <translation>%1 did not take the line settings: %2</translation>
    </message>
</context>
<context>
    <name>cid::PortTrouble</name>
    <message>
        <source>Permission denied: %1 is closed to you. Ask the administrator for read and write access.</source>
        <translation>Permission denied: %1 is closed to you. Ask the administrator for read and write access.</translation>
    </message>
    <message>
        <source>Permission denied: %1 belongs to the group %2. Add yourself with sudo usermod -aG %2 $USER, then log in again.</source>
        <translation>Permission denied: %1 belongs to the group %2. Add yourself with sudo usermod -aG %2 $USER, then log in again.</translation>
    </message>
    <message>
        <source>%1 is in use by another program, which cannot be told (it may run as another user). Close it and try again.</source>
        <translation>%1 is in use by another program, which cannot be told (it may run as another user). Close it and try again.</translation>
    </message>
    <message>
        <source>%1 (pid %2)</source>
        <translation>%1 (pid %2)</translation>
    </message>
    <message>
        <source>%1 is in use by %2. Close that program and try again.</source>
        <translation>%1 is in use by %2. Close that program and try again.</translation>
    </message>
    <message>
        <source>%1 is not there: the adapter is unplugged or the name is wrong. Plug it in and choose the port again.</source>
        <translation>%1 is not there: the adapter is unplugged or the name is wrong. Plug it in and choose the port again.</translation>
    </message>
    <message>
        <source>%1 is not a serial port. Choose the port of the adapter.</source>
        <translation>%1 is not a serial port. Choose the port of the adapter.</translation>
    </message>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
</context>
<context>
    <name>cid::SettingsFile</name>
    <message>
        <source>%1 is damaged: it is not text</source>
        <translation>%1 is damaged: it is not text</translation>
    </message>
    <message>
        <source>%1 is damaged</source>
        <translation>%1 is damaged</translation>
    </message>
    <message>
        <source>The settings cannot be read (%1). The window starts with its defaults and leaves the file as it is.</source>
        <translation>The settings cannot be read (%1). The window starts with its defaults and leaves the file as it is.</translation>
    </message>
    <message>
        <source>%1 cannot be written</source>
        <translation>%1 cannot be written</translation>
    </message>
    <message>
        <source>The settings cannot be saved (%1). What the window remembers is lost when it closes.</source>
        <translation>The settings cannot be saved (%1). What the window remembers is lost when it closes.</translation>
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
    <message>
        <source>The line is gone: the adapter was unplugged or the unit lost power. Plug it in and press Open Com.</source>
        <translation>The line is gone: the adapter was unplugged or the unit lost power. Plug it in and press Open Com.</translation>
    </message>
    <message>
        <source>Line: %1</source>
        <translation>Line: %1</translation>
    </message>
    <message>
        <source>Reading settings</source>
        <translation>Reading settings</translation>
    </message>
    <message>
        <source>Writing settings</source>
        <translation>Writing settings</translation>
    </message>
    <message>
        <source>Clearing SMS table    %1</source>
        <translation>Clearing SMS table    %1</translation>
    </message>
    <message>
        <source>Writing SMS table    %1</source>
        <translation>Writing SMS table    %1</translation>
    </message>
    <message>
        <source>Restoring factory defaults</source>
        <translation>Restoring factory defaults</translation>
    </message>
</context>
<context>
    <name>cid::UnitHolds</name>
    <message>
        <source>SMS table unchanged</source>
        <translation>SMS table unchanged</translation>
    </message>
    <message>
        <source>%1 cleared</source>
        <translation>%1 cleared</translation>
    </message>
    <message>
        <source>%1 written</source>
        <translation>%1 written</translation>
    </message>
    <message>
        <source>%1 not confirmed</source>
        <translation>%1 not confirmed</translation>
    </message>
    <message>
        <source>%1 unchanged</source>
        <translation>%1 unchanged</translation>
    </message>
    <message>
        <source>SMS entries %1</source>
        <translation>SMS entries %1</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>SMS entries %1 did not come</source>
        <translation>SMS entries %1 did not come</translation>
    </message>
    <message>
        <source>SMS entries %1 were read; %2 did not come</source>
        <translation>SMS entries %1 were read; %2 did not come</translation>
    </message>
    <message>
        <source>the settings as sent or as before (the record went out without its acknowledgement)</source>
        <translation>the settings as sent or as before (the record went out without its acknowledgement)</translation>
    </message>
    <message>
        <source>the settings written</source>
        <translation>the settings written</translation>
    </message>
    <message>
        <source>the unit now holds: %1</source>
        <translation>the unit now holds: %1</translation>
    </message>
    <message>
        <source>%1; %2</source>
        <translation>%1; %2</translation>
    </message>
    <message>
        <source>The version read</source>
        <translation>The version read</translation>
    </message>
    <message>
        <source>The settings read</source>
        <translation>The settings read</translation>
    </message>
    <message>
        <source>The settings write</source>
        <translation>The settings write</translation>
    </message>
    <message>
        <source>The SMS table read</source>
        <translation>The SMS table read</translation>
    </message>
    <message>
        <source>The SMS table write</source>
        <translation>The SMS table write</translation>
    </message>
    <message>
        <source>The SMS table delete</source>
        <translation>The SMS table delete</translation>
    </message>
    <message>
        <source>The factory reset</source>
        <translation>The factory reset</translation>
    </message>
    <message>
        <source>The command</source>
        <translation>The command</translation>
    </message>
    <message>
        <source>the settings did not come</source>
        <translation>the settings did not come</translation>
    </message>
    <message>
        <source>the settings as before</source>
        <translation>the settings as before</translation>
    </message>
    <message>
        <source>its factory defaults or what it held before (the reset went out without its confirmation)</source>
        <translation>its factory defaults or what it held before (the reset went out without its confirmation)</translation>
    </message>
    <message>
        <source>%1 was stopped.</source>
        <translation>%1 was stopped.</translation>
    </message>
    <message>
        <source>%1 was stopped for the next command.</source>
        <translation>%1 was stopped for the next command.</translation>
    </message>
    <message>
        <source>%1 ended: the line is gone; the adapter was unplugged or the unit lost power.</source>
        <translation>%1 ended: the line is gone; the adapter was unplugged or the unit lost power.</translation>
    </message>
    <message>
        <source>%1 ended without a response from the unit.</source>
        <translation>%1 ended without a response from the unit.</translation>
    </message>
    <message>
        <source>%1 ended: the port was closed.</source>
        <translation>%1 ended: the port was closed.</translation>
    </message>
    <message>
        <source>%1 ended: the unit answered with something other than its confirmation.</source>
        <translation>%1 ended: the unit answered with something other than its confirmation.</translation>
    </message>
    <message>
        <source>%1 ended: the unit&apos;s answer was not the one asked for.</source>
        <translation>%1 ended: the unit&apos;s answer was not the one asked for.</translation>
    </message>
    <message>
        <source>%1 ended without a response from the unit: %2.</source>
        <translation>%1 ended without a response from the unit: %2.</translation>
    </message>
</context>
<context>
    <name>cid::ui::CommandGate</name>
    <message>
        <source>close the port</source>
        <translation>close the port</translation>
    </message>
    <message>
        <source>read the version</source>
        <translation>read the version</translation>
    </message>
    <message>
        <source>read the settings</source>
        <translation>read the settings</translation>
    </message>
    <message>
        <source>The character &quot;%1&quot; in %2 is not in the code page %3: nothing was sent.</source>
        <translation>The character &quot;%1&quot; in %2 is not in the code page %3: nothing was sent.</translation>
    </message>
    <message>
        <source>write the settings</source>
        <translation>write the settings</translation>
    </message>
    <message>
        <source>read the SMS table</source>
        <translation>read the SMS table</translation>
    </message>
    <message>
        <source>write the SMS table</source>
        <translation>write the SMS table</translation>
    </message>
    <message>
        <source>Delete the unit&apos;s SMS table? All 64 entries are emptied, on the unit and on this page.</source>
        <translation>Delete the unit&apos;s SMS table? All 64 entries are emptied, on the unit and on this page.</translation>
    </message>
    <message>
        <source>delete the SMS table</source>
        <translation>delete the SMS table</translation>
    </message>
    <message>
        <source>Restore the unit&apos;s factory defaults? Its whole configuration and its SMS table are erased.</source>
        <translation>Restore the unit&apos;s factory defaults? Its whole configuration and its SMS table are erased.</translation>
    </message>
    <message>
        <source>restore the factory defaults</source>
        <translation>restore the factory defaults</translation>
    </message>
    <message>
        <source>Load a profile anyway?</source>
        <translation>Load a profile anyway?</translation>
    </message>
    <message>
        <source>Compare the unit with a profile anyway?</source>
        <translation>Compare the unit with a profile anyway?</translation>
    </message>
    <message>
        <source>%1 is running (entry %2 of %3).</source>
        <translation>%1 is running (entry %2 of %3).</translation>
    </message>
    <message>
        <source>%1 is running.</source>
        <translation>%1 is running.</translation>
    </message>
    <message>
        <source>%1 Stop it and %2?</source>
        <translation>%1 Stop it and %2?</translation>
    </message>
    <message>
        <source>%1 It will be stopped.</source>
        <translation>%1 It will be stopped.</translation>
    </message>
    <message>
        <source>The changes on the Basic Information and SMS Message pages are neither written to the unit nor saved to a profile, and will be lost.</source>
        <translation>The changes on the Basic Information and SMS Message pages are neither written to the unit nor saved to a profile, and will be lost.</translation>
    </message>
    <message>
        <source>The changes on the Basic Information page are neither written to the unit nor saved to a profile, and will be lost.</source>
        <translation>The changes on the Basic Information page are neither written to the unit nor saved to a profile, and will be lost.</translation>
    </message>
    <message>
        <source>The changes on the SMS Message page are neither written to the unit nor saved to a profile, and will be lost.</source>
        <translation>The changes on the SMS Message page are neither written to the unit nor saved to a profile, and will be lost.</translation>
    </message>
    <message>
        <source>Exit anyway?</source>
        <translation>Exit anyway?</translation>
    </message>
</context>
<context>
    <name>cid::ui::Configurator</name>
    <message>
        <source>XML (*.xml);;ALL (*)</source>
        <translation>XML (*.xml);;All files (*)</translation>
    </message>
    <message>
        <source>save complete</source>
        <translation>Profile saved</translation>
    </message>
    <message>
        <source>load complete</source>
        <translation>Profile loaded</translation>
    </message>
    <message>
        <source>The character &quot;%1&quot; in %2 is not in the code page %3: the profile was not saved.</source>
        <translation>The character &quot;%1&quot; in %2 is not in the code page %3: the profile was not saved.</translation>
    </message>
    <message>
        <source>CSV (*.csv);;ALL (*)</source>
        <translation>CSV (*.csv);;ALL (*)</translation>
    </message>
    <message>
        <source>export complete</source>
        <translation>SMS table exported</translation>
    </message>
    <message>
        <source>%1 was not imported: line %2: %3. The SMS table was left as it was.</source>
        <translation>%1 was not imported: line %2: %3. The SMS table was left as it was.</translation>
    </message>
    <message>
        <source>%1 was not imported: %2. The SMS table was left as it was.</source>
        <translation>%1 was not imported: %2. The SMS table was left as it was.</translation>
    </message>
    <message>
        <source>import complete: &quot;%1&quot; on the SMS page sends the table to the device.</source>
        <translation>SMS table imported: &quot;%1&quot; on the SMS page sends the table to the device.</translation>
    </message>
    <message>
        <source>Text (*.txt *.log);;ALL (*)</source>
        <translation>Text files (*.txt *.log);;All files (*)</translation>
    </message>
    <message>
        <source>missing: %1</source>
        <translation>missing: %1</translation>
    </message>
    <message>
        <source>out of range: %1</source>
        <translation>out of range: %1</translation>
    </message>
    <message>
        <source>breaking their rule: %1</source>
        <translation>breaking their rule: %1</translation>
    </message>
    <message>
        <source>Profile loaded</source>
        <translation>Profile loaded</translation>
    </message>
    <message>
        <source>Loaded with %1</source>
        <translation>Loaded with %1</translation>
    </message>
    <message>
        <source>%1 already exists. Replace it?</source>
        <translation>%1 already exists. Replace it?</translation>
    </message>
    <message>
        <source>%1 is read-only. Append the trace to it anyway?</source>
        <translation>%1 is read-only. Append the trace to it anyway?</translation>
    </message>
    <message>
        <source>%1 is read-only. Replace it anyway?</source>
        <translation>%1 is read-only. Replace it anyway?</translation>
    </message>
    <message>
        <source>Demo: simulated unit</source>
        <translation>Demo: simulated unit</translation>
    </message>
    <message>
        <source>The unit on %1 is simulated by this program</source>
        <translation>The unit on %1 is simulated by this program</translation>
    </message>
    <message>
        <source>Serial Console</source>
        <translation>Serial Console</translation>
    </message>
    <message>
        <source>%1 is no longer there: it was taken off the recent profiles.</source>
        <translation>%1 is no longer there: it was taken off the recent profiles.</translation>
    </message>
    <message>
        <source>Journal…</source>
        <translation>Journal…</translation>
    </message>
    <message>
        <source>The journal could not record this command: %1</source>
        <translation>The journal could not record this command: %1</translation>
    </message>
    <message>
        <source>Journal exported</source>
        <translation>Journal exported</translation>
    </message>
</context>
<context>
    <name>cid::ui::DebugPage</name>
    <message>
        <source>Clear Received Data</source>
        <translation>Clear Received Data</translation>
    </message>
    <message>
        <source>Clear Sent Data</source>
        <translation>Clear Sent Data</translation>
    </message>
    <message>
        <source>Stop Debug</source>
        <translation>Stop Debug</translation>
    </message>
    <message>
        <source>Start Debug</source>
        <translation>Start Debug</translation>
    </message>
    <message>
        <source>*This windows is for engineer debuging the communication between the GSM Converter and CMS Server. The GSM Converter will create
 connection to Server and send blank data to server, if the Server has not response, both of the windows will not display anything. once
 the Server response, the sent and receiced data will display.</source>
        <translation>*This page is for engineers debugging the communication between the GSM converter and the CMS server. The converter connects to the
 server and sends it blank data; while the server does not respond, both windows stay empty. Once the server responds, the data sent
 and received is shown here.</translation>
    </message>
    <message>
        <source>GPRS Received Data:</source>
        <translation>GPRS Received Data:</translation>
    </message>
    <message>
        <source>GPRS Sent Out Data:</source>
        <translation>GPRS Sent Data:</translation>
    </message>
</context>
<context>
    <name>cid::ui::HelpWindow</name>
    <message>
        <source>The access point name of the SIM card&apos;s GPRS service, from the GSM operator.</source>
        <translation>The access point name of the SIM card&apos;s GPRS service, from the GSM operator.</translation>
    </message>
    <message>
        <source>The GPRS login, where the operator asks for one.</source>
        <translation>The GPRS login, where the operator asks for one.</translation>
    </message>
    <message>
        <source>A telephone number that gets an SMS for each kind of event ticked in its row.</source>
        <translation>A telephone number that gets an SMS for each kind of event ticked in its row.</translation>
    </message>
    <message>
        <source>The unit&apos;s password.</source>
        <translation>The unit&apos;s password.</translation>
    </message>
    <message>
        <source>Replaces the alarm panel&apos;s account number in what the unit passes on; empty keeps the panel&apos;s own.</source>
        <translation>Replaces the alarm panel&apos;s account number in what the unit passes on; empty keeps the panel&apos;s own.</translation>
    </message>
    <message>
        <source>The SIM card&apos;s PIN; empty when the SIM card asks for none.</source>
        <translation>The SIM card&apos;s PIN; empty when the SIM card asks for none.</translation>
    </message>
    <message>
        <source>The name of one of the unit&apos;s two outputs, such as Arm/Disarm.</source>
        <translation>The name of one of the unit&apos;s two outputs, such as Arm/Disarm.</translation>
    </message>
    <message>
        <source>The address of a monitoring station (CMS); with both set, every event goes to both.</source>
        <translation>The address of a monitoring station (CMS); with both set, every event goes to both.</translation>
    </message>
    <message>
        <source>The port the monitoring station listens on.</source>
        <translation>The port the monitoring station listens on.</translation>
    </message>
    <message>
        <source>Box</source>
        <translation>Box</translation>
    </message>
    <message>
        <source>What it is</source>
        <translation>What it is</translation>
    </message>
    <message>
        <source>What the unit takes</source>
        <translation>What the unit takes</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>The page holds the unit&apos;s settings. %1 reads them from the unit, %2 writes the page to it. A box whose text the unit cannot take is marked, and its tooltip says why; nothing is written until every box can be taken as it stands.</source>
        <translation>The page holds the unit&apos;s settings. %1 reads them from the unit, %2 writes the page to it. A box whose text the unit cannot take is marked, and its tooltip says why; nothing is written until every box can be taken as it stands.</translation>
    </message>
    <message>
        <source>The ticks of a telephone number choose the kinds of event it gets an SMS for. %1 and %2 keep the settings and the SMS table in a file; %3 reads the unit and lists what differs from a file.</source>
        <translation>The ticks of a telephone number choose the kinds of event it gets an SMS for. %1 and %2 keep the settings and the SMS table in a file; %3 reads the unit and lists what differs from a file.</translation>
    </message>
    <message>
        <source>The unit holds 64 SMS entries, 00 to 63. An entry sends its text when the alarm panel reports an event of its partition and zone. %1 reads the whole table from the unit and %2 writes it; %3 empties the unit&apos;s table, %4 only the grid. An entry is written when its partition, zone and text are all filled in.</source>
        <translation>The unit holds 64 SMS entries, 00 to 63. An entry sends its text when the alarm panel reports an event of its partition and zone. %1 reads the whole table from the unit and %2 writes it; %3 empties the unit&apos;s table, %4 only the grid. An entry is written when its partition, zone and text are all filled in.</translation>
    </message>
    <message>
        <source>%1 and %2 keep the table in a file a spreadsheet opens: the columns entry, partition, zone and text.</source>
        <translation>%1 and %2 keep the table in a file a spreadsheet opens: the columns entry, partition, zone and text.</translation>
    </message>
    <message>
        <source>While a port is open, the unit reports what it sends to the monitoring station over GPRS and what the station answers; the page shows each line as it comes, received on the left, sent on the right. Nothing is sent to the unit for this. %1 stops showing the lines, %2 shows them again; %3 and %4 empty the lists.</source>
        <translation>While a port is open, the unit reports what it sends to the monitoring station over GPRS and what the station answers; the page shows each line as it comes, received on the left, sent on the right. Nothing is sent to the unit for this. %1 stops showing the lines, %2 shows them again; %3 and %4 empty the lists.</translation>
    </message>
    <message>
        <source>%1 saves both lists to a file; %2 records every byte the window and the unit exchange, for support. The unit&apos;s passwords and PINs are masked in both.</source>
        <translation>%1 saves both lists to a file; %2 records every byte the window and the unit exchange, for support. The unit&apos;s passwords and PINs are masked in both.</translation>
    </message>
    <message>
        <source>F5 reads the page in view from the unit and Ctrl+W writes it to the unit; Ctrl+O loads a profile and Ctrl+S saves one; Ctrl+Q quits. Alt and a button&apos;s or menu&apos;s underlined letter press it.</source>
        <translation>F5 reads the page in view from the unit and Ctrl+W writes it to the unit; Ctrl+O loads a profile and Ctrl+S saves one; Ctrl+Q quits. Alt and a button&apos;s or menu&apos;s underlined letter press it.</translation>
    </message>
    <message>
        <source>In the grid, Tab goes to the next cell and passes over the entry numbers, which the table keeps; a full partition or zone moves on by itself. Delete empties the selected cells; Ctrl+C and Ctrl+V copy and paste cells as tab-separated text, so a block from a spreadsheet pastes, whole or not at all; Ctrl+Z undoes the last edits.</source>
        <translation>In the grid, Tab goes to the next cell and passes over the entry numbers, which the table keeps; a full partition or zone moves on by itself. Delete empties the selected cells; Ctrl+C and Ctrl+V copy and paste cells as tab-separated text, so a block from a spreadsheet pastes, whole or not at all; Ctrl+Z undoes the last edits.</translation>
    </message>
</context>
<context>
    <name>cid::ui::JournalWindow</name>
    <message>
        <source>Journal</source>
        <translation>Journal</translation>
    </message>
    <message>
        <source>IMEI:</source>
        <translation>IMEI:</translation>
    </message>
    <message>
        <source>every unit</source>
        <translation>every unit</translation>
    </message>
    <message>
        <source>Failed only</source>
        <translation>Failed only</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>Export CSV…</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>IMEI</source>
        <translation>IMEI</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>User@Station</source>
        <translation>User@Station</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>Seconds</translation>
    </message>
    <message>
        <source>%1: no unit recorded yet</source>
        <translation>%1: no unit recorded yet</translation>
    </message>
    <message>
        <source>%1: runs shown: %2</source>
        <translation>%1: runs shown: %2</translation>
    </message>
</context>
<context>
    <name>cid::ui::MainWindow</name>
    <message>
        <source>GSM GPRS CID Converter Configurator---NexoV1.2</source>
        <translation>GSM GPRS CID Converter Configurator - Nexo V1.2</translation>
    </message>
    <message>
        <source>Basic Information</source>
        <translation>Basic Information</translation>
    </message>
    <message>
        <source>SMS Message</source>
        <translation>SMS Messages</translation>
    </message>
    <message>
        <source>GPRS Debug</source>
        <translation>GPRS Debug</translation>
    </message>
    <message>
        <source>Model:</source>
        <translation>Model:</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>Module IMEI:</source>
        <translation>Module IMEI:</translation>
    </message>
    <message>
        <source>Read Version Info</source>
        <translation>Read Version Info</translation>
    </message>
    <message>
        <source>Com Port:</source>
        <translation>Com Port:</translation>
    </message>
    <message>
        <source>Open Com</source>
        <translation>Open Com</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>Loading Profile</source>
        <translation>Load Profile</translation>
    </message>
    <message>
        <source>Save Profile</source>
        <translation>Save Profile</translation>
    </message>
    <message>
        <source>Recovery Factory Default</source>
        <translation>Restore Factory Defaults</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>cidconf %1
Configurator for the GSM/GPRS Contact-ID converter</source>
        <translation>cidconf %1
Configurator for the GSM/GPRS Contact-ID converter</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>Export SMS Table to CSV…</source>
        <translation>Export SMS Table to CSV…</translation>
    </message>
    <message>
        <source>Import SMS Table from CSV…</source>
        <translation>Import SMS Table from CSV…</translation>
    </message>
    <message>
        <source>Compare with Profile…</source>
        <translation>Compare with Profile…</translation>
    </message>
    <message>
        <source>Trace to File…</source>
        <translation>Trace to File…</translation>
    </message>
    <message>
        <source>Save Debug Log…</source>
        <translation>Save Debug Log…</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>%1 (gone)</source>
        <translation>%1 (gone)</translation>
    </message>
    <message>
        <source>Fast Answers</source>
        <translation>Fast Answers</translation>
    </message>
    <message>
        <source>Take each answer the moment it is whole rather than 100 ms after its first byte</source>
        <translation>Take each answer the moment it is whole rather than 100 ms after its first byte</translation>
    </message>
    <message>
        <source>Check What Was Written</source>
        <translation>Check What Was Written</translation>
    </message>
    <message>
        <source>After the SMS table is written, read it back and compare it with what was written</source>
        <translation>After the SMS table is written, read it back and compare it with what was written</translation>
    </message>
    <message>
        <source>Add a Byte Order Mark to Exported CSV (for Excel)</source>
        <translation>Add a Byte Order Mark to Exported CSV (for Excel)</translation>
    </message>
    <message>
        <source>Recent Profiles</source>
        <translation>Recent Profiles</translation>
    </message>
    <message>
        <source>Show a Box When a Command Completes</source>
        <translation>Show a Box When a Command Completes</translation>
    </message>
    <message>
        <source>Off, a command that completes says so in the status bar alone; a failure always shows its box</source>
        <translation>Off, a command that completes says so in the status bar alone; a failure always shows its box</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Help for This Page</source>
        <translation>Help for This Page</translation>
    </message>
    <message>
        <source>Read This Page</source>
        <translation>Read This Page</translation>
    </message>
    <message>
        <source>Write This Page</source>
        <translation>Write This Page</translation>
    </message>
</context>
<context>
    <name>cid::ui::ProfileComparison</name>
    <message>
        <source>The unit matches the profile.</source>
        <translation>The unit matches the profile.</translation>
    </message>
    <message>
        <source>Compare with Profile</source>
        <translation>Compare with Profile</translation>
    </message>
    <message>
        <source>The unit differs from the profile in these fields:</source>
        <translation>The unit differs from the profile in these fields:</translation>
    </message>
    <message>
        <source>Differences</source>
        <translation>Differences</translation>
    </message>
    <message>
        <source>%1: unit &quot;%2&quot;, profile &quot;%3&quot;</source>
        <translation>%1: unit &quot;%2&quot;, profile &quot;%3&quot;</translation>
    </message>
</context>
<context>
    <name>cid::ui::QtMessageBox</name>
    <message>
        <source>cidconf</source>
        <translation>cidconf</translation>
    </message>
</context>
<context>
    <name>cid::ui::SettingsPage</name>
    <message>
        <source>APN:</source>
        <translation>APN:</translation>
    </message>
    <message>
        <source>User Name:</source>
        <translation>User Name:</translation>
    </message>
    <message>
        <source>User Password:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>CMS Server 1:</source>
        <translation>CMS Server 1:</translation>
    </message>
    <message>
        <source>Server IP/DNS :</source>
        <translation>Server IP/DNS:</translation>
    </message>
    <message>
        <source>CMS Server 2:</source>
        <translation>CMS Server 2:</translation>
    </message>
    <message>
        <source>Server IP/DNS:</source>
        <translation>Server IP/DNS:</translation>
    </message>
    <message>
        <source>Read Settings</source>
        <translation>Read Settings</translation>
    </message>
    <message>
        <source>Save Settings</source>
        <translation>Save Settings</translation>
    </message>
    <message>
        <source>*Please Contact you GSM Operator to
 get the GPRS Parameters</source>
        <translation>*Please contact your GSM operator
 for the GPRS parameters</translation>
    </message>
    <message>
        <source>Alarm Numbers</source>
        <translation>Alarm Numbers</translation>
    </message>
    <message>
        <source>Alarm</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>Supervision</source>
        <translation>Supervision</translation>
    </message>
    <message>
        <source>Trouble</source>
        <translation>Trouble</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Bypass</source>
        <translation>Bypass</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>GPRS Fail</source>
        <translation>GPRS Fail</translation>
    </message>
    <message>
        <source>DC Loss</source>
        <translation>DC Loss</translation>
    </message>
    <message>
        <source>Tel No.%1:</source>
        <translation>Tel No.%1:</translation>
    </message>
    <message>
        <source>*Tick it stands for will send SMS to you once the event occurrence</source>
        <translation>*A tick sends an SMS to that number when the event occurs</translation>
    </message>
    <message>
        <source>Nexo Password:</source>
        <translation>Nexo Password:</translation>
    </message>
    <message>
        <source>*4 digits only,Default is 5820</source>
        <translation>*4 digits only, default is 5820</translation>
    </message>
    <message>
        <source>Account Number:</source>
        <translation>Account Number:</translation>
    </message>
    <message>
        <source>*Must be set to 4 bits,if set to replace the alarm host Account Number,
if not set,continue to use the alarm host Account Number</source>
        <translation>*4 characters; when set, it replaces the alarm panel&apos;s account number,
when empty, the alarm panel&apos;s account number is used</translation>
    </message>
    <message>
        <source>Simcard PIN Code:</source>
        <translation>SIM Card PIN:</translation>
    </message>
    <message>
        <source>*if disabled PIN Code,then no need to enter digits</source>
        <translation>*If the PIN is disabled, leave this empty</translation>
    </message>
    <message>
        <source>Newpin:</source>
        <translation>New PIN:</translation>
    </message>
    <message>
        <source>Output Name,e.g:Arm/Disarm.</source>
        <translation>Output names, e.g. Arm/Disarm.</translation>
    </message>
    <message>
        <source>Output Name 1:</source>
        <translation>Output Name 1:</translation>
    </message>
    <message>
        <source>Output Name 2:</source>
        <translation>Output Name 2:</translation>
    </message>
    <message>
        <source>Protocol Type: </source>
        <translation>Protocol Type: </translation>
    </message>
    <message>
        <source>SIA standard DC – 05 to SIA DC-07/09</source>
        <translation>SIA standard DC-05 to SIA DC-07/09</translation>
    </message>
    <message>
        <source>Reserved</source>
        <translation>Reserved</translation>
    </message>
    <message>
        <source>*Default is:
Alarm Host PSTN Protocol: SIA DC-05;
GPRS Protocol:SIA DC-09-2007 or 
                               SIA DC-09-2012</source>
        <translation>*Default:
Alarm panel PSTN protocol: SIA DC-05;
GPRS protocol: SIA DC-09-2007 or
                               SIA DC-09-2012</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>*if setup both of Servers,then it will transmit data 
 to both CMS centers.</source>
        <translation>*When both servers are set, data is sent
 to both CMS centers.</translation>
    </message>
    <message>
        <source>the box &quot;%1&quot;</source>
        <translation>the box &quot;%1&quot;</translation>
    </message>
    <message>
        <source>The profile has no &lt;%1&gt;.</source>
        <translation>The profile has no &lt;%1&gt;.</translation>
    </message>
    <message>
        <source>The profile&apos;s &lt;%1&gt; is out of range.</source>
        <translation>The profile&apos;s &lt;%1&gt; is out of range.</translation>
    </message>
    <message>
        <source>The profile&apos;s value breaks this box&apos;s rule.</source>
        <translation>The profile&apos;s value breaks this box&apos;s rule.</translation>
    </message>
    <message>
        <source>Tel No.%1 — %2</source>
        <translation>Tel No.%1 — %2</translation>
    </message>
    <message>
        <source>%1: an SMS goes to this number for such events</source>
        <translation>%1: an SMS goes to this number for such events</translation>
    </message>
    <message>
        <source>%1 — Server IP/DNS</source>
        <translation>%1 — Server IP/DNS</translation>
    </message>
    <message>
        <source>%1 — Port</source>
        <translation>%1 — Port</translation>
    </message>
</context>
<context>
    <name>cid::ui::SmsPage</name>
    <message>
        <source>1. Partition and Zone Number must corresponding to Alarm Panel;</source>
        <translation>1. Partition and zone numbers must match the alarm panel;</translation>
    </message>
    <message>
        <source>2. If you ticked Alarm to send SMS to alarm numbers in the Basic Information page, please rename the SMS Text Message, this message will send</source>
        <translation>2. If Alarm is ticked on the Basic Information page to send SMS to the alarm numbers, enter an SMS text message: it is sent</translation>
    </message>
    <message>
        <source> to alarm numbers while alarm occurrence, if you don&apos;t rename it, will send default CID Code via SMS to alarm numbers.</source>
        <translation> to the alarm numbers when the alarm occurs. Without one, the default Contact ID code is sent by SMS instead.</translation>
    </message>
    <message>
        <source>SN</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Partition</source>
        <translation>Partition</translation>
    </message>
    <message>
        <source>Zone</source>
        <translation>Zone</translation>
    </message>
    <message>
        <source>SMS Text Message(max.59)</source>
        <translation>SMS Text Message (max. 59)</translation>
    </message>
    <message>
        <source>Read Settings</source>
        <translation>Read Settings</translation>
    </message>
    <message>
        <source>Save Settings</source>
        <translation>Save Settings</translation>
    </message>
    <message>
        <source>Delete Settings</source>
        <translation>Delete Settings</translation>
    </message>
    <message>
        <source>Clear Display</source>
        <translation>Clear Display</translation>
    </message>
    <message>
        <source>illegal input</source>
        <translation>Invalid input</translation>
    </message>
    <message>
        <source>SMS entry %1 (%2)</source>
        <translation>SMS entry %1 (%2)</translation>
    </message>
    <message>
        <source>%1, entries %2 to %3</source>
        <translation>%1, entries %2 to %3</translation>
    </message>
    <message>
        <source>row %1 (%2), which holds no SMS entry</source>
        <translation>row %1 (%2), which holds no SMS entry</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; would replace the entry number &quot;%3&quot;</source>
        <translation>%1: &quot;%2&quot; would replace the entry number &quot;%3&quot;</translation>
    </message>
    <message>
        <source>%1: the character &quot;%2&quot; is not in the code page %3</source>
        <translation>%1: the character &quot;%2&quot; is not in the code page %3</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; breaks the cell&apos;s rule: %3</source>
        <translation>%1: &quot;%2&quot; breaks the cell&apos;s rule: %3</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is longer than the %3 characters the unit takes</source>
        <translation>%1: &quot;%2&quot; is longer than the %3 characters the unit takes</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; holds &quot;%3&quot;, and the cell takes %4</source>
        <translation>%1: &quot;%2&quot; holds &quot;%3&quot;, and the cell takes %4</translation>
    </message>
    <message>
        <source>Nothing was pasted. %1</source>
        <translation>Nothing was pasted. %1</translation>
    </message>
    <message>
        <source>%1: the block of %2 x %3 cells pasted there runs past the grid&apos;s edge</source>
        <translation>%1: the block of %2 x %3 cells pasted there runs past the grid&apos;s edge</translation>
    </message>
</context>
<context>
    <name>cid::ui::WatchWindow</name>
    <message>
        <source>串口接收观察</source>
        <translation>Serial Port Monitor</translation>
    </message>
    <message>
        <source>copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>send</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>hex_format</source>
        <translation>Hex format</translation>
    </message>
    <message>
        <source>opencom</source>
        <translation>Open Com</translation>
    </message>
    <message>
        <source>clear_mmo1</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>hex_display</source>
        <translation>Hex display</translation>
    </message>
</context>
<context>
    <name>cid::ui::WrittenCheck</name>
    <message>
        <source>Checked: the unit holds the SMS table as written.</source>
        <translation>Checked: the unit holds the SMS table as written.</translation>
    </message>
    <message>
        <source>Written, but the unit holds other values in SMS entries %1. The grid shows what was written.</source>
        <translation>Written, but the unit holds other values in SMS entries %1. The grid shows what was written.</translation>
    </message>
</context>
</TS>
