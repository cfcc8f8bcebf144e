<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QCoreApplication::HelpWindow</name>
    <message>
        <source>The alarm panel&apos;s partition.</source>
        <translation>报警主机的分区。</translation>
    </message>
    <message>
        <source>The zone, or the user, of the event.</source>
        <translation>事件的防区或用户号。</translation>
    </message>
    <message>
        <source>The text the SMS carries.</source>
        <translation>短信所带的文字。</translation>
    </message>
</context>
<context>
    <name>cid::CsvProblem</name>
    <message>
        <source>the quote opened here is never closed</source>
        <translation>此处开始的引号没有闭合</translation>
    </message>
    <message>
        <source>text after the closing quote of a field</source>
        <translation>字段的闭合引号后还有文字</translation>
    </message>
    <message>
        <source>a quote inside a field that does not start with one (a field that holds a quote is quoted, its quotes doubled)</source>
        <translation>不以引号开头的字段中含有引号（含引号的字段须整体加引号，其中的引号写两次）</translation>
    </message>
    <message>
        <source>no header row (entry,partition,zone,text)</source>
        <translation>没有标题行（entry,partition,zone,text）</translation>
    </message>
    <message>
        <source>not UTF-8 text</source>
        <translation>不是 UTF-8 文本</translation>
    </message>
    <message>
        <source>unknown column &apos;%1&apos; (the columns are entry, partition, zone, text)</source>
        <translation>未知的列“%1”（列为 entry、partition、zone、text）</translation>
    </message>
    <message>
        <source>column &apos;%1&apos; given twice</source>
        <translation>列“%1”出现了两次</translation>
    </message>
    <message>
        <source>no column &apos;%1&apos;</source>
        <translation>缺少列“%1”</translation>
    </message>
    <message>
        <source>%1 fields where the header has %2</source>
        <translation>有 %1 个字段，而标题行有 %2 个</translation>
    </message>
    <message>
        <source>entry &apos;%1&apos; is not an entry number (00 to %2)</source>
        <translation>条目“%1”不是条目编号（00 到 %2）</translation>
    </message>
    <message>
        <source>entry %1 is listed twice (also on line %2)</source>
        <translation>条目 %1 出现了两次（另见第 %2 行）</translation>
    </message>
    <message>
        <source>entry %1 partition holds %2, where only 0-9 and B-F are taken</source>
        <translation>条目 %1 的分区含有 %2，只允许 0-9 和 B-F</translation>
    </message>
    <message>
        <source>entry %1 zone holds %2, where only 0-9 and B-F are taken</source>
        <translation>条目 %1 的防区含有 %2，只允许 0-9 和 B-F</translation>
    </message>
    <message>
        <source>entry %1 partition &apos;%2&apos; is longer than %3 characters</source>
        <translation>条目 %1 的分区“%2”超过 %3 个字符</translation>
    </message>
    <message>
        <source>entry %1 zone &apos;%2&apos; is longer than %3 characters</source>
        <translation>条目 %1 的防区“%2”超过 %3 个字符</translation>
    </message>
    <message>
        <source>entry %1 text holds %2, which code page %3 cannot hold</source>
        <translation>条目 %1 的短信内容含有 %2，代码页 %3 无法表示</translation>
    </message>
    <message>
        <source>entry %1 text holds a control character (a line break, a tab) inside it, which would split its request to the device</source>
        <translation>条目 %1 的短信内容中间含有控制字符（换行、制表符），会把发往设备的请求截断</translation>
    </message>
    <message>
        <source>entry %1 is incomplete: it has no partition</source>
        <translation>条目 %1 不完整：缺少分区</translation>
    </message>
    <message>
        <source>entry %1 is incomplete: it has no zone</source>
        <translation>条目 %1 不完整：缺少防区</translation>
    </message>
    <message>
        <source>entry %1 is incomplete: it has no text</source>
        <translation>条目 %1 不完整：缺少短信内容</translation>
    </message>
    <message>
        <source>more rows than the %1 a file may hold</source>
        <translation>行数超过文件允许的上限 %1 行</translation>
    </message>
    <message>
        <source>not UTF-16 text, which its byte order mark says it is</source>
        <translation>不是 UTF-16 文本，而文件开头的字节顺序标记表明它是</translation>
    </message>
    <message>
        <source>neither UTF-8 nor %1 text</source>
        <translation>既不是 UTF-8 文本，也不是 %1 文本</translation>
    </message>
    <message>
        <source>a zero byte, which text does not hold (UTF-16 is read only with its byte order mark)</source>
        <translation>含有零字节，文本中不应出现（UTF-16 文件须带字节顺序标记才能读取）</translation>
    </message>
    <message>
        <source>%1 read as %2, semicolon-separated</source>
        <translation>%1 按 %2 读取，字段以分号分隔</translation>
    </message>
    <message>
        <source>%1 read as %2, tab-separated</source>
        <translation>%1 按 %2 读取，字段以制表符分隔</translation>
    </message>
    <message>
        <source>%1 read as %2, comma-separated</source>
        <translation>%1 按 %2 读取，字段以逗号分隔</translation>
    </message>
</context>
<context>
    <name>cid::Describe</name>
    <message>
        <source>only its GPRS debug lines came</source>
        <translation>只收到了设备的 GPRS 调试信息</translation>
    </message>
    <message>
        <source>the line sent the requests straight back (a loopback plug or the wrong cable?)</source>
        <translation>线路把请求原样送回（接了环回插头，还是接错了线缆？）</translation>
    </message>
    <message>
        <source>requests were answered only after they went out again (an answer later than the 500 ms wait, or a request or answer lost on the line), and the resends ran out</source>
        <translation>请求在重发之后才得到应答（应答晚于 500 毫秒的等待，或请求、应答在线路上丢失），重发次数已用完</translation>
    </message>
    <message>
        <source>it answered with its version reply whatever was asked; nothing it sent was taken</source>
        <translation>无论询问什么，设备都以版本信息应答；其发送的内容均未采用</translation>
    </message>
    <message>
        <source>its answers began but never came whole; nothing it sent was taken</source>
        <translation>设备的应答只收到开头，始终不完整；其发送的内容均未采用</translation>
    </message>
    <message>
        <source>its answers came late or twice and ran into each other, so none could be taken for the right request; nothing it sent was taken</source>
        <translation>设备的应答来得太晚或重复，彼此混在一起，无法对应到正确的请求；其发送的内容均未采用</translation>
    </message>
    <message>
        <source>the line never went quiet long enough to send the next request; nothing it sent was taken</source>
        <translation>线路一直不够空闲，无法发送下一个请求；其发送的内容均未采用</translation>
    </message>
    <message>
        <source>the line hung up</source>
        <translation>线路已断开</translation>
    </message>
    <message>
        <source>completed</source>
        <translation>已完成</translation>
    </message>
    <message>
        <source>no response</source>
        <translation>无响应</translation>
    </message>
    <message>
        <source>the port is not open</source>
        <translation>串口未打开</translation>
    </message>
    <message>
        <source>refused; nothing was sent</source>
        <translation>已拒绝；未发送任何内容</translation>
    </message>
    <message>
        <source>stopped for the next command</source>
        <translation>已为下一条命令停止</translation>
    </message>
    <message>
        <source>not confirmed</source>
        <translation>未确认</translation>
    </message>
    <message>
        <source>the unit answered with something other than its confirmation</source>
        <translation>设备的应答不是确认信息</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>a wrong answer</source>
        <translation>错误的回答</translation>
    </message>
    <message>
        <source>the unit&apos;s answer cannot be the one asked for (noise, a wrong length, or another request&apos;s answer); nothing of it was taken</source>
        <translation>设备的回答不可能是所请求的内容（噪声、长度不对，或是别的请求的回答）；其内容未被采用</translation>
    </message>
    <message>
        <source>written, but not stored</source>
        <translation>已写入，但未保存</translation>
    </message>
    <message>
        <source>the unit confirmed the write, but reading it back shows other values</source>
        <translation>设备确认了写入，但读回的值不同</translation>
    </message>
    <message>
        <source>an earlier command had used %1 of the shared resends</source>
        <translation>之前的命令已用掉共享重发次数中的 %1 次</translation>
    </message>
    <message>
        <source>a GPRS debug line came inside the text of SMS entry %1. A text holding &quot;SendGprs=&quot; or &quot;RecGprs=&quot;, a length and a colon cannot be told from such a line, so what was read of it may be cut: check it</source>
        <translation>短信条目 %1 的文本中夹有一条 GPRS 调试行。含有“SendGprs=”或“RecGprs=”、长度和冒号的文本无法与调试行区分，因此读到的文本可能被截断：请核对</translation>
    </message>
    <message>
        <source>a GPRS debug line came inside the text of SMS entries %1. A text holding &quot;SendGprs=&quot; or &quot;RecGprs=&quot;, a length and a colon cannot be told from such a line, so what was read of them may be cut: check them</source>
        <translation>短信条目 %1 的文本中夹有 GPRS 调试行。含有“SendGprs=”或“RecGprs=”、长度和冒号的文本无法与调试行区分，因此读到的文本可能被截断：请核对</translation>
    </message>
</context>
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
    <message>
        <source>The unit&apos;s answer was not the one asked for</source>
        <translation>设备的回答不是所请求的内容</translation>
    </message>
    <message>
        <source>Written, but the unit holds something else</source>
        <translation>已写入，但设备保存的内容不同</translation>
    </message>
    <message>
        <source>SMS entry %1: the partition holds a control character; delete it</source>
        <translation>短信条目%1：分区含有控制字符，请删除</translation>
    </message>
    <message>
        <source>SMS entry %1: the zone holds a control character; delete it</source>
        <translation>短信条目%1：防区含有控制字符，请删除</translation>
    </message>
    <message>
        <source>SMS entry %1: the SMS text message holds a control character; delete it</source>
        <translation>短信条目%1：短信内容含有控制字符，请删除</translation>
    </message>
    <message>
        <source>SMS entry %1: the partition is missing</source>
        <translation>短信条目%1：缺少分区</translation>
    </message>
    <message>
        <source>SMS entry %1: the zone is missing</source>
        <translation>短信条目%1：缺少防区</translation>
    </message>
    <message>
        <source>SMS entry %1: the SMS text message is missing</source>
        <translation>短信条目%1：缺少短信内容</translation>
    </message>
</context>
<context>
    <name>cid::Files</name>
    <message>
        <source>%1 is a named pipe (FIFO), not a regular file; nothing was read</source>
        <translation>%1 是命名管道（FIFO），不是普通文件；未读取任何内容</translation>
    </message>
    <message>
        <source>%1 is a device, not a regular file; nothing was read</source>
        <translation>%1 是设备，不是普通文件；未读取任何内容</translation>
    </message>
    <message>
        <source>%1 is a folder, not a regular file; nothing was read</source>
        <translation>%1 是文件夹，不是普通文件；未读取任何内容</translation>
    </message>
    <message>
        <source>%1 is not a regular file; nothing was read</source>
        <translation>%1 不是普通文件；未读取任何内容</translation>
    </message>
    <message>
        <source>%1 is larger than %2; nothing was read</source>
        <translation>%1 大于 %2；未读取任何内容</translation>
    </message>
    <message>
        <source>%1 is not a regular file; it was left as it is</source>
        <translation>%1 不是普通文件；未作任何改动</translation>
    </message>
    <message>
        <source>%1 is a named pipe (FIFO), not a regular file; nothing was written</source>
        <translation>%1 是命名管道（FIFO），不是普通文件；未写入任何内容</translation>
    </message>
    <message>
        <source>%1 is a device, not a regular file; nothing was written</source>
        <translation>%1 是设备，不是普通文件；未写入任何内容</translation>
    </message>
    <message>
        <source>%1 is a folder, not a regular file; nothing was written</source>
        <translation>%1 是文件夹，不是普通文件；未写入任何内容</translation>
    </message>
    <message>
        <source>%1 is a link to %2, which is not there; nothing was written</source>
        <translation>%1 是指向 %2 的链接，而 %2 不存在；未写入任何内容</translation>
    </message>
    <message>
        <source>read-only: %1; nothing was written</source>
        <translation>只读：%1；未写入任何内容</translation>
    </message>
    <message>
        <source>%1 is a link that another user put in a folder everyone may write; it was not followed and nothing was written</source>
        <translation>%1 是其他用户放在人人可写的文件夹中的链接；未跟随该链接，也未写入任何内容</translation>
    </message>
</context>
<context>
    <name>cid::InputRules</name>
    <message>
        <source>Nexo Password</source>
        <translation>Nexo 密码</translation>
    </message>
    <message>
        <source>Simcard PIN Code</source>
        <translation>SIM 卡 PIN 码</translation>
    </message>
    <message>
        <source>Newpin</source>
        <translation>新 PIN 码</translation>
    </message>
    <message>
        <source>CMS Server 1 IP/DNS</source>
        <translation>接警中心服务器 1 IP/域名</translation>
    </message>
    <message>
        <source>CMS Server 1 Port</source>
        <translation>接警中心服务器 1 端口</translation>
    </message>
    <message>
        <source>CMS Server 2 IP/DNS</source>
        <translation>接警中心服务器 2 IP/域名</translation>
    </message>
    <message>
        <source>CMS Server 2 Port</source>
        <translation>接警中心服务器 2 端口</translation>
    </message>
    <message>
        <source>APN</source>
        <translation>接入点（APN）</translation>
    </message>
    <message>
        <source>User Name</source>
        <translation>用户名</translation>
    </message>
    <message>
        <source>User Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Tel No.%1</source>
        <translation>电话 %1</translation>
    </message>
    <message>
        <source>Output Name 1</source>
        <translation>输出名称 1</translation>
    </message>
    <message>
        <source>Output Name 2</source>
        <translation>输出名称 2</translation>
    </message>
    <message>
        <source>Account Number</source>
        <translation>用户编号</translation>
    </message>
    <message>
        <source>at most %1 bytes (a Chinese character counts 2), no control characters</source>
        <translation>最多 %1 字节（一个汉字计 2 字节），不含控制字符</translation>
    </message>
    <message>
        <source>exactly 4 digits</source>
        <translation>正好 4 位数字</translation>
    </message>
    <message>
        <source>empty, or 4 to 6 digits</source>
        <translation>留空，或 4 到 6 位数字</translation>
    </message>
    <message>
        <source>empty, or at most 22 characters: digits, and &quot;+&quot; in front</source>
        <translation>留空，或最多 22 个字符：数字，开头可加“+”</translation>
    </message>
    <message>
        <source>empty, or an IP address or host name of at most 32 characters: letters, digits, &quot;-&quot; and &quot;.&quot;</source>
        <translation>留空，或最多 32 个字符的 IP 地址或主机名：字母、数字、“-”和“.”</translation>
    </message>
    <message>
        <source>a whole number from 1 to 65535</source>
        <translation>1 到 65535 之间的整数</translation>
    </message>
    <message>
        <source>empty (the panel&apos;s own account number), or 1 to 4 of 0-9, B-F</source>
        <translation>留空（沿用报警主机自身的用户编号），或 1 到 4 个 0-9、B-F 字符</translation>
    </message>
    <message>
        <source>1 or 2 of 0-9, B-F</source>
        <translation>1 或 2 个 0-9、B-F 字符</translation>
    </message>
    <message>
        <source>1 to 3 of 0-9, B-F</source>
        <translation>1 到 3 个 0-9、B-F 字符</translation>
    </message>
    <message>
        <source>at most 72 bytes (a Chinese character counts 2; 59 characters advised), no control characters</source>
        <translation>最多 72 字节（一个汉字计 2 字节；建议不超过 59 个字符），不含控制字符</translation>
    </message>
    <message>
        <source>SMS entry %1, Partition</source>
        <translation>短信条目 %1，分区</translation>
    </message>
    <message>
        <source>SMS entry %1, Zone</source>
        <translation>短信条目 %1，防区</translation>
    </message>
    <message>
        <source>SMS entry %1, SMS Text Message</source>
        <translation>短信条目 %1，短信内容</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>nothing that reads as one of the unit&apos;s GPRS debug lines (RecGprs= or SendGprs=, a length and a colon): its answer could not be told from them</source>
        <translation>不能含有像设备 GPRS 调试行的内容（RecGprs= 或 SendGprs=，后跟长度和冒号）：否则无法把它的回答与调试行区分开</translation>
    </message>
</context>
<context>
    <name>cid::LineTrouble</name>
    <message>
        <source>%1 framing error</source>
        <translation>%1 个帧错误</translation>
    </message>
    <message>
        <source>%1 framing errors</source>
        <translation>%1 个帧错误</translation>
    </message>
    <message>
        <source>%1 parity error</source>
        <translation>%1 个校验错误</translation>
    </message>
    <message>
        <source>%1 parity errors</source>
        <translation>%1 个校验错误</translation>
    </message>
    <message>
        <source>%1 overrun</source>
        <translation>%1 次溢出</translation>
    </message>
    <message>
        <source>%1 overruns</source>
        <translation>%1 次溢出</translation>
    </message>
    <message>
        <source>%1 break</source>
        <translation>%1 次中断信号</translation>
    </message>
    <message>
        <source>%1 breaks</source>
        <translation>%1 次中断信号</translation>
    </message>
    <message>
        <source>CTS changed %1 time</source>
        <translation>CTS 变化 %1 次</translation>
    </message>
    <message>
        <source>CTS changed %1 times</source>
        <translation>CTS 变化 %1 次</translation>
    </message>
    <message>
        <source>DSR changed %1 time</source>
        <translation>DSR 变化 %1 次</translation>
    </message>
    <message>
        <source>DSR changed %1 times</source>
        <translation>DSR 变化 %1 次</translation>
    </message>
    <message>
        <source>DCD changed %1 time</source>
        <translation>DCD 变化 %1 次</translation>
    </message>
    <message>
        <source>DCD changed %1 times</source>
        <translation>DCD 变化 %1 次</translation>
    </message>
    <message>
        <source>RI changed %1 time</source>
        <translation>RI 变化 %1 次</translation>
    </message>
    <message>
        <source>RI changed %1 times</source>
        <translation>RI 变化 %1 次</translation>
    </message>
    <message>
        <source>%1: wrong speed or a noisy cable?</source>
        <translation>%1：波特率不对，还是线缆有干扰？</translation>
    </message>
    <message>
        <source>%1: bytes came faster than this computer took them</source>
        <translation>%1：数据来得比本机读取得快</translation>
    </message>
    <message>
        <source>%1: was the cable pulled or the unit restarted?</source>
        <translation>%1：线缆被拔出了，还是设备重启了？</translation>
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
    <message>
        <source>Writing to %1 failed: %2</source>
        <translation>写入 %1 失败：%2</translation>
    </message>
    <message>
        <source>Unsupported line speed: %1 bit/s</source>
        <translation>不支持的波特率：%1 bit/s</translation>
    </message>
    <message>
        <source>speed %1 bit/s, the port has %2</source>
        <translation>波特率 %1 bit/s，端口实际为 %2</translation>
    </message>
    <message>
        <source>input speed %1 bit/s, the port has %2</source>
        <translation>输入波特率 %1 bit/s，端口实际为 %2</translation>
    </message>
    <message>
        <source>%1 data bits, the port has %2</source>
        <translation>%1 个数据位，端口实际为 %2</translation>
    </message>
    <message>
        <source>parity %1, the port has %2</source>
        <translation>校验 %1，端口实际为 %2</translation>
    </message>
    <message>
        <source>%1 stop bits, the port has %2</source>
        <translation>%1 个停止位，端口实际为 %2</translation>
    </message>
    <message>
        <source>Cannot set up the line of %1: %2</source>
        <translation>无法设置 %1 的串口参数：%2</translation>
    </message>
    <message>
        <source>Cannot read back the line of %1: %2</source>
        <translation>无法读回 %1 的串口参数：%2</translation>
    </message>
    <message>
        <source>%1 did not take the line settings: %2</source>
        <translation>%1 未接受串口参数：%2</translation>
    </message>
</context>
<context>
    <name>cid::PortTrouble</name>
    <message>
        <source>Permission denied: %1 is closed to you. Ask the administrator for read and write access.</source>
        <translation>权限不足：%1 不对您开放。请向管理员申请读写权限。</translation>
    </message>
    <message>
        <source>Permission denied: %1 belongs to the group %2. Add yourself with sudo usermod -aG %2 $USER, then log in again.</source>
        <translation>权限不足：%1 属于用户组 %2。请用 sudo usermod -aG %2 $USER 把自己加入该组，然后重新登录。</translation>
    </message>
    <message>
        <source>%1 is in use by another program, which cannot be told (it may run as another user). Close it and try again.</source>
        <translation>%1 正被另一个程序占用，但无法查明是哪个程序（它可能以其他用户身份运行）。请关闭它后重试。</translation>
    </message>
    <message>
        <source>%1 (pid %2)</source>
        <translation>%1（进程号 %2）</translation>
    </message>
    <message>
        <source>%1 is in use by %2. Close that program and try again.</source>
        <translation>%1 正被 %2 占用。请关闭该程序后重试。</translation>
    </message>
    <message>
        <source>%1 is not there: the adapter is unplugged or the name is wrong. Plug it in and choose the port again.</source>
        <translation>找不到 %1：适配器未插好或端口名称有误。请插好适配器后重新选择端口。</translation>
    </message>
    <message>
        <source>%1 is not a serial port. Choose the port of the adapter.</source>
        <translation>%1 不是串口。请选择适配器的端口。</translation>
    </message>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>无法打开 %1：%2</translation>
    </message>
</context>
<context>
    <name>cid::SettingsFile</name>
    <message>
        <source>%1 is damaged: it is not text</source>
        <translation>%1 已损坏：它不是文本</translation>
    </message>
    <message>
        <source>%1 is damaged</source>
        <translation>%1 已损坏</translation>
    </message>
    <message>
        <source>The settings cannot be read (%1). The window starts with its defaults and leaves the file as it is.</source>
        <translation>无法读取设置（%1）。窗口以默认值启动，该文件保持不变。</translation>
    </message>
    <message>
        <source>%1 cannot be written</source>
        <translation>无法写入 %1</translation>
    </message>
    <message>
        <source>The settings cannot be saved (%1). What the window remembers is lost when it closes.</source>
        <translation>无法保存设置（%1）。窗口关闭时，记住的内容将会丢失。</translation>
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
    <message>
        <source>The line is gone: the adapter was unplugged or the unit lost power. Plug it in and press Open Com.</source>
        <translation>线路已断开：适配器已拔出或设备已断电。请重新插好后按“打开串口”。</translation>
    </message>
    <message>
        <source>Line: %1</source>
        <translation>线路：%1</translation>
    </message>
    <message>
        <source>Reading settings</source>
        <translation>正在读取设置</translation>
    </message>
    <message>
        <source>Writing settings</source>
        <translation>正在写入设置</translation>
    </message>
    <message>
        <source>Clearing SMS table    %1</source>
        <translation>正在清除短信表    %1</translation>
    </message>
    <message>
        <source>Writing SMS table    %1</source>
        <translation>正在写入短信表    %1</translation>
    </message>
    <message>
        <source>Restoring factory defaults</source>
        <translation>正在恢复出厂设置</translation>
    </message>
</context>
<context>
    <name>cid::UnitHolds</name>
    <message>
        <source>SMS table unchanged</source>
        <translation>短信表未改变</translation>
    </message>
    <message>
        <source>%1 cleared</source>
        <translation>%1 已清除</translation>
    </message>
    <message>
        <source>%1 written</source>
        <translation>%1 已写入</translation>
    </message>
    <message>
        <source>%1 not confirmed</source>
        <translation>%1 未确认</translation>
    </message>
    <message>
        <source>%1 unchanged</source>
        <translation>%1 未改变</translation>
    </message>
    <message>
        <source>SMS entries %1</source>
        <translation>短信条目 %1</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1，%2</translation>
    </message>
    <message>
        <source>SMS entries %1 did not come</source>
        <translation>短信条目 %1 未收到</translation>
    </message>
    <message>
        <source>SMS entries %1 were read; %2 did not come</source>
        <translation>短信条目 %1 已读取；%2 未收到</translation>
    </message>
    <message>
        <source>the settings as sent or as before (the record went out without its acknowledgement)</source>
        <translation>已发送的设置或原来的设置（设置已发出，但未收到确认）</translation>
    </message>
    <message>
        <source>the settings written</source>
        <translation>已写入的设置</translation>
    </message>
    <message>
        <source>the unit now holds: %1</source>
        <translation>设备现在保存的是：%1</translation>
    </message>
    <message>
        <source>%1; %2</source>
        <translation>%1；%2</translation>
    </message>
    <message>
        <source>The version read</source>
        <translation>读取版本信息</translation>
    </message>
    <message>
        <source>The settings read</source>
        <translation>读取设置</translation>
    </message>
    <message>
        <source>The settings write</source>
        <translation>保存设置</translation>
    </message>
    <message>
        <source>The SMS table read</source>
        <translation>读取短信表</translation>
    </message>
    <message>
        <source>The SMS table write</source>
        <translation>保存短信表</translation>
    </message>
    <message>
        <source>The SMS table delete</source>
        <translation>删除短信表</translation>
    </message>
    <message>
        <source>The factory reset</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>The command</source>
        <translation>该命令</translation>
    </message>
    <message>
        <source>the settings did not come</source>
        <translation>未收到设置</translation>
    </message>
    <message>
        <source>the settings as before</source>
        <translation>原来的设置</translation>
    </message>
    <message>
        <source>its factory defaults or what it held before (the reset went out without its confirmation)</source>
        <translation>出厂设置或原来的内容（恢复命令已发出，但未收到确认）</translation>
    </message>
    <message>
        <source>%1 was stopped.</source>
        <translation>%1已停止。</translation>
    </message>
    <message>
        <source>%1 was stopped for the next command.</source>
        <translation>%1已停止，以执行下一个命令。</translation>
    </message>
    <message>
        <source>%1 ended: the line is gone; the adapter was unplugged or the unit lost power.</source>
        <translation>%1已中断：线路已断开，适配器已拔出或设备已断电。</translation>
    </message>
    <message>
        <source>%1 ended without a response from the unit.</source>
        <translation>%1已中断：设备无响应。</translation>
    </message>
    <message>
        <source>%1 ended: the port was closed.</source>
        <translation>%1已中断：串口已关闭。</translation>
    </message>
    <message>
        <source>%1 ended: the unit answered with something other than its confirmation.</source>
        <translation>%1已中断：设备的应答不是确认。</translation>
    </message>
    <message>
        <source>%1 ended: the unit&apos;s answer was not the one asked for.</source>
        <translation>%1已结束：设备的回答不是所请求的内容。</translation>
    </message>
    <message>
        <source>%1 ended without a response from the unit: %2.</source>
        <translation>%1已中断：设备无响应：%2。</translation>
    </message>
</context>
<context>
    <name>cid::ui::CommandGate</name>
    <message>
        <source>close the port</source>
        <translation>关闭串口</translation>
    </message>
    <message>
        <source>read the version</source>
        <translation>读取版本信息</translation>
    </message>
    <message>
        <source>read the settings</source>
        <translation>读取设置</translation>
    </message>
    <message>
        <source>The character &quot;%1&quot; in %2 is not in the code page %3: nothing was sent.</source>
        <translation>%2中的字符“%1”不在代码页 %3 中：未发送任何内容。</translation>
    </message>
    <message>
        <source>write the settings</source>
        <translation>保存设置</translation>
    </message>
    <message>
        <source>read the SMS table</source>
        <translation>读取短信表</translation>
    </message>
    <message>
        <source>write the SMS table</source>
        <translation>保存短信表</translation>
    </message>
    <message>
        <source>Delete the unit&apos;s SMS table? All 64 entries are emptied, on the unit and on this page.</source>
        <translation>删除设备的短信表？设备上和本页中的全部 64 个条目都将被清空。</translation>
    </message>
    <message>
        <source>delete the SMS table</source>
        <translation>删除短信表</translation>
    </message>
    <message>
        <source>Restore the unit&apos;s factory defaults? Its whole configuration and its SMS table are erased.</source>
        <translation>恢复设备的出厂设置？设备的全部配置和短信表都将被清除。</translation>
    </message>
    <message>
        <source>restore the factory defaults</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>Load a profile anyway?</source>
        <translation>仍要载入配置文件吗？</translation>
    </message>
    <message>
        <source>Compare the unit with a profile anyway?</source>
        <translation>仍要将设备与配置文件比较吗？</translation>
    </message>
    <message>
        <source>%1 is running (entry %2 of %3).</source>
        <translation>正在%1（第 %2 条，共 %3 条）。</translation>
    </message>
    <message>
        <source>%1 is running.</source>
        <translation>正在%1。</translation>
    </message>
    <message>
        <source>%1 Stop it and %2?</source>
        <translation>%1要停止它并%2吗？</translation>
    </message>
    <message>
        <source>%1 It will be stopped.</source>
        <translation>%1它将被停止。</translation>
    </message>
    <message>
        <source>The changes on the Basic Information and SMS Message pages are neither written to the unit nor saved to a profile, and will be lost.</source>
        <translation>“基本信息”和“短信内容”页上的修改既未写入设备，也未保存到配置文件，将会丢失。</translation>
    </message>
    <message>
        <source>The changes on the Basic Information page are neither written to the unit nor saved to a profile, and will be lost.</source>
        <translation>“基本信息”页上的修改既未写入设备，也未保存到配置文件，将会丢失。</translation>
    </message>
    <message>
        <source>The changes on the SMS Message page are neither written to the unit nor saved to a profile, and will be lost.</source>
        <translation>“短信内容”页上的修改既未写入设备，也未保存到配置文件，将会丢失。</translation>
    </message>
    <message>
        <source>Exit anyway?</source>
        <translation>仍要退出吗？</translation>
    </message>
</context>
<context>
    <name>cid::ui::Configurator</name>
    <message>
        <source>XML (*.xml);;ALL (*)</source>
        <translation>XML 文件 (*.xml);;所有文件 (*)</translation>
    </message>
    <message>
        <source>save complete</source>
        <translation>配置文件已保存</translation>
    </message>
    <message>
        <source>load complete</source>
        <translation>配置文件已载入</translation>
    </message>
    <message>
        <source>The character &quot;%1&quot; in %2 is not in the code page %3: the profile was not saved.</source>
        <translation>%2中的字符“%1”不在代码页 %3 中：配置文件未保存。</translation>
    </message>
    <message>
        <source>CSV (*.csv);;ALL (*)</source>
        <translation>CSV 文件 (*.csv);;所有文件 (*)</translation>
    </message>
    <message>
        <source>export complete</source>
        <translation>短信表已导出</translation>
    </message>
    <message>
        <source>%1 was not imported: line %2: %3. The SMS table was left as it was.</source>
        <translation>%1 未导入：第 %2 行：%3。短信表保持不变。</translation>
    </message>
    <message>
        <source>%1 was not imported: %2. The SMS table was left as it was.</source>
        <translation>%1 未导入：%2。短信表保持不变。</translation>
    </message>
    <message>
        <source>import complete: &quot;%1&quot; on the SMS page sends the table to the device.</source>
        <translation>短信表已导入：在“短信内容”页按“%1”将其发送到设备。</translation>
    </message>
    <message>
        <source>Text (*.txt *.log);;ALL (*)</source>
        <translation>文本文件 (*.txt *.log);;所有文件 (*)</translation>
    </message>
    <message>
        <source>missing: %1</source>
        <translation>缺少：%1</translation>
    </message>
    <message>
        <source>out of range: %1</source>
        <translation>超出范围：%1</translation>
    </message>
    <message>
        <source>breaking their rule: %1</source>
        <translation>不符合规则：%1</translation>
    </message>
    <message>
        <source>Profile loaded</source>
        <translation>配置文件已载入</translation>
    </message>
    <message>
        <source>Loaded with %1</source>
        <translation>已载入，%1</translation>
    </message>
    <message>
        <source>%1 already exists. Replace it?</source>
        <translation>%1 已存在。要替换它吗？</translation>
    </message>
    <message>
        <source>%1 is read-only. Append the trace to it anyway?</source>
        <translation>%1 是只读文件。仍要把通信跟踪追加到该文件吗？</translation>
    </message>
    <message>
        <source>%1 is read-only. Replace it anyway?</source>
        <translation>%1 是只读文件。仍要替换它吗？</translation>
    </message>
    <message>
        <source>Demo: simulated unit</source>
        <translation>演示：模拟设备</translation>
    </message>
    <message>
        <source>The unit on %1 is simulated by this program</source>
        <translation>%1 上的设备由本程序模拟</translation>
    </message>
    <message>
        <source>Serial Console</source>
        <translation>串口控制台</translation>
    </message>
    <message>
        <source>%1 is no longer there: it was taken off the recent profiles.</source>
        <translation>%1 已不存在：已将其从最近的配置文件中移除。</translation>
    </message>
    <message>
        <source>Journal…</source>
        <translation>日志…</translation>
    </message>
    <message>
        <source>The journal could not record this command: %1</source>
        <translation>日志无法记录此命令：%1</translation>
    </message>
    <message>
        <source>Journal exported</source>
        <translation>日志已导出</translation>
    </message>
</context>
<context>
    <name>cid::ui::DebugPage</name>
    <message>
        <source>Clear Received Data</source>
        <translation>清除接收数据</translation>
    </message>
    <message>
        <source>Clear Sent Data</source>
        <translation>清除发送数据</translation>
    </message>
    <message>
        <source>Stop Debug</source>
        <translation>停止调试</translation>
    </message>
    <message>
        <source>Start Debug</source>
        <translation>开始调试</translation>
    </message>
    <message>
        <source>*This windows is for engineer debuging the communication between the GSM Converter and CMS Server. The GSM Converter will create
 connection to Server and send blank data to server, if the Server has not response, both of the windows will not display anything. once
 the Server response, the sent and receiced data will display.</source>
        <translation>*本页供工程师调试 GSM 转换器与接警中心（CMS）服务器之间的通信。转换器会连接服务器并发送空数据；
 服务器未响应时，两个窗口均不显示内容；
 服务器一旦响应，即显示发送和接收的数据。</translation>
    </message>
    <message>
        <source>GPRS Received Data:</source>
        <translation>GPRS 接收数据：</translation>
    </message>
    <message>
        <source>GPRS Sent Out Data:</source>
        <translation>GPRS 发送数据：</translation>
    </message>
</context>
<context>
    <name>cid::ui::HelpWindow</name>
    <message>
        <source>The access point name of the SIM card&apos;s GPRS service, from the GSM operator.</source>
        <translation>SIM 卡 GPRS 业务的接入点名称（APN），由 GSM 运营商提供。</translation>
    </message>
    <message>
        <source>The GPRS login, where the operator asks for one.</source>
        <translation>GPRS 登录信息，运营商要求时填写。</translation>
    </message>
    <message>
        <source>A telephone number that gets an SMS for each kind of event ticked in its row.</source>
        <translation>接收短信的电话号码：其所在行勾选的每类事件都会发短信到该号码。</translation>
    </message>
    <message>
        <source>The unit&apos;s password.</source>
        <translation>设备密码。</translation>
    </message>
    <message>
        <source>Replaces the alarm panel&apos;s account number in what the unit passes on; empty keeps the panel&apos;s own.</source>
        <translation>替换设备转发的报警主机用户号；留空则沿用报警主机自己的用户号。</translation>
    </message>
    <message>
        <source>The SIM card&apos;s PIN; empty when the SIM card asks for none.</source>
        <translation>SIM 卡的 PIN 码；SIM 卡未启用 PIN 时留空。</translation>
    </message>
    <message>
        <source>The name of one of the unit&apos;s two outputs, such as Arm/Disarm.</source>
        <translation>设备两路输出之一的名称，例如布防/撤防。</translation>
    </message>
    <message>
        <source>The address of a monitoring station (CMS); with both set, every event goes to both.</source>
        <translation>接警中心（CMS）的地址；两个都设置时，每个事件都发往两个中心。</translation>
    </message>
    <message>
        <source>The port the monitoring station listens on.</source>
        <translation>接警中心监听的端口。</translation>
    </message>
    <message>
        <source>Box</source>
        <translation>输入框</translation>
    </message>
    <message>
        <source>What it is</source>
        <translation>含义</translation>
    </message>
    <message>
        <source>What the unit takes</source>
        <translation>设备接受的内容</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>The page holds the unit&apos;s settings. %1 reads them from the unit, %2 writes the page to it. A box whose text the unit cannot take is marked, and its tooltip says why; nothing is written until every box can be taken as it stands.</source>
        <translation>本页为设备的设置。%1 从设备读取设置，%2 把本页写入设备。设备无法接受其内容的输入框会被标出，其提示说明原因；每个输入框都能按原样写入之前，不会写入任何内容。</translation>
    </message>
    <message>
        <source>The ticks of a telephone number choose the kinds of event it gets an SMS for. %1 and %2 keep the settings and the SMS table in a file; %3 reads the unit and lists what differs from a file.</source>
        <translation>电话号码所在行的勾选决定该号码接收哪些类别事件的短信。%1 和 %2 把设置和短信表保存在文件中；%3 读取设备并列出与文件不同之处。</translation>
    </message>
    <message>
        <source>The unit holds 64 SMS entries, 00 to 63. An entry sends its text when the alarm panel reports an event of its partition and zone. %1 reads the whole table from the unit and %2 writes it; %3 empties the unit&apos;s table, %4 only the grid. An entry is written when its partition, zone and text are all filled in.</source>
        <translation>设备保存 64 条短信，编号 00 至 63。报警主机报告某分区和防区的事件时，对应条目发送其文字。%1 从设备读取整张表，%2 写入整张表；%3 清空设备中的表，%4 只清空表格显示。分区、防区和文字都填写后，该条目才会写入。</translation>
    </message>
    <message>
        <source>%1 and %2 keep the table in a file a spreadsheet opens: the columns entry, partition, zone and text.</source>
        <translation>%1 和 %2 把短信表保存为电子表格可打开的文件：列为条目、分区、防区和文字。</translation>
    </message>
    <message>
        <source>While a port is open, the unit reports what it sends to the monitoring station over GPRS and what the station answers; the page shows each line as it comes, received on the left, sent on the right. Nothing is sent to the unit for this. %1 stops showing the lines, %2 shows them again; %3 and %4 empty the lists.</source>
        <translation>端口打开时，设备会报告它通过 GPRS 发往接警中心的数据和中心的应答；本页逐行显示，左边为接收，右边为发送。为此不会向设备发送任何内容。%1 停止显示，%2 恢复显示；%3 和 %4 清空列表。</translation>
    </message>
    <message>
        <source>%1 saves both lists to a file; %2 records every byte the window and the unit exchange, for support. The unit&apos;s passwords and PINs are masked in both.</source>
        <translation>%1 把两个列表保存到文件；%2 记录窗口与设备交换的每个字节，供技术支持使用。两者中设备的密码和 PIN 码都以星号遮盖。</translation>
    </message>
    <message>
        <source>F5 reads the page in view from the unit and Ctrl+W writes it to the unit; Ctrl+O loads a profile and Ctrl+S saves one; Ctrl+Q quits. Alt and a button&apos;s or menu&apos;s underlined letter press it.</source>
        <translation>F5 从设备读取当前页，Ctrl+W 将当前页写入设备；Ctrl+O 载入配置文件，Ctrl+S 保存配置文件；Ctrl+Q 退出。按 Alt 加按钮或菜单上带下划线的字母即可按下它。</translation>
    </message>
    <message>
        <source>In the grid, Tab goes to the next cell and passes over the entry numbers, which the table keeps; a full partition or zone moves on by itself. Delete empties the selected cells; Ctrl+C and Ctrl+V copy and paste cells as tab-separated text, so a block from a spreadsheet pastes, whole or not at all; Ctrl+Z undoes the last edits.</source>
        <translation>在表格中，Tab 移到下一格并跳过序号（序号由表格保持）；分区或防区填满后会自动移到下一格。Delete 清空所选的格；Ctrl+C 和 Ctrl+V 以制表符分隔的文本复制和粘贴单元格，因此可以粘贴电子表格中的整块内容，要么全部粘贴，要么一格也不粘贴；Ctrl+Z 撤销最近的编辑。</translation>
    </message>
</context>
<context>
    <name>cid::ui::JournalWindow</name>
    <message>
        <source>Journal</source>
        <translation>日志</translation>
    </message>
    <message>
        <source>IMEI:</source>
        <translation>IMEI：</translation>
    </message>
    <message>
        <source>every unit</source>
        <translation>所有设备</translation>
    </message>
    <message>
        <source>Failed only</source>
        <translation>仅失败</translation>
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
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>IMEI</source>
        <translation>IMEI</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>命令</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出码</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>User@Station</source>
        <translation>用户@工作站</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>账号</translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>秒</translation>
    </message>
    <message>
        <source>%1: no unit recorded yet</source>
        <translation>%1：尚未记录任何设备</translation>
    </message>
    <message>
        <source>%1: runs shown: %2</source>
        <translation>%1：显示的记录：%2</translation>
    </message>
</context>
<context>
    <name>cid::ui::MainWindow</name>
    <message>
        <source>GSM GPRS CID Converter Configurator---NexoV1.2</source>
        <translation>GSM GPRS CID 转换器配置工具 - Nexo V1.2</translation>
    </message>
    <message>
        <source>Basic Information</source>
        <translation>基本信息</translation>
    </message>
    <message>
        <source>SMS Message</source>
        <translation>短信内容</translation>
    </message>
    <message>
        <source>GPRS Debug</source>
        <translation>GPRS 调试</translation>
    </message>
    <message>
        <source>Model:</source>
        <translation>型号：</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>版本：</translation>
    </message>
    <message>
        <source>Module IMEI:</source>
        <translation>模块 IMEI：</translation>
    </message>
    <message>
        <source>Read Version Info</source>
        <translation>读取版本信息</translation>
    </message>
    <message>
        <source>Com Port:</source>
        <translation>串口：</translation>
    </message>
    <message>
        <source>Open Com</source>
        <translation>打开串口</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>状态：</translation>
    </message>
    <message>
        <source>Loading Profile</source>
        <translation>载入配置</translation>
    </message>
    <message>
        <source>Save Profile</source>
        <translation>保存配置</translation>
    </message>
    <message>
        <source>Recovery Factory Default</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>cidconf %1
Configurator for the GSM/GPRS Contact-ID converter</source>
        <translation>cidconf %1
GSM/GPRS Contact-ID 报警转换器配置工具</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>工具</translation>
    </message>
    <message>
        <source>Export SMS Table to CSV…</source>
        <translation>导出短信表到 CSV…</translation>
    </message>
    <message>
        <source>Import SMS Table from CSV…</source>
        <translation>从 CSV 导入短信表…</translation>
    </message>
    <message>
        <source>Compare with Profile…</source>
        <translation>与配置文件比较…</translation>
    </message>
    <message>
        <source>Trace to File…</source>
        <translation>通信跟踪到文件…</translation>
    </message>
    <message>
        <source>Save Debug Log…</source>
        <translation>保存调试日志…</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>%1 (gone)</source>
        <translation>%1（已断开）</translation>
    </message>
    <message>
        <source>Fast Answers</source>
        <translation>快速应答</translation>
    </message>
    <message>
        <source>Take each answer the moment it is whole rather than 100 ms after its first byte</source>
        <translation>回答一完整就立即采用，而不是在第一个字节后等待 100 毫秒</translation>
    </message>
    <message>
        <source>Check What Was Written</source>
        <translation>检查写入内容</translation>
    </message>
    <message>
        <source>After the SMS table is written, read it back and compare it with what was written</source>
        <translation>写入短信表后将其读回，并与写入的内容比较</translation>
    </message>
    <message>
        <source>Add a Byte Order Mark to Exported CSV (for Excel)</source>
        <translation>导出的 CSV 加字节顺序标记（供 Excel 使用）</translation>
    </message>
    <message>
        <source>Recent Profiles</source>
        <translation>最近的配置文件</translation>
    </message>
    <message>
        <source>Show a Box When a Command Completes</source>
        <translation>命令完成时显示提示框</translation>
    </message>
    <message>
        <source>Off, a command that completes says so in the status bar alone; a failure always shows its box</source>
        <translation>关闭时，完成的命令只在状态栏中提示；失败时总会显示提示框</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Help for This Page</source>
        <translation>本页帮助</translation>
    </message>
    <message>
        <source>Read This Page</source>
        <translation>读取本页</translation>
    </message>
    <message>
        <source>Write This Page</source>
        <translation>写入本页</translation>
    </message>
</context>
<context>
    <name>cid::ui::ProfileComparison</name>
    <message>
        <source>The unit matches the profile.</source>
        <translation>设备与配置文件一致。</translation>
    </message>
    <message>
        <source>Compare with Profile</source>
        <translation>与配置文件比较</translation>
    </message>
    <message>
        <source>The unit differs from the profile in these fields:</source>
        <translation>设备与配置文件在以下项目中不同：</translation>
    </message>
    <message>
        <source>Differences</source>
        <translation>不同之处</translation>
    </message>
    <message>
        <source>%1: unit &quot;%2&quot;, profile &quot;%3&quot;</source>
        <translation>%1：设备 &quot;%2&quot;，配置文件 &quot;%3&quot;</translation>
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
        <translation>接入点（APN）：</translation>
    </message>
    <message>
        <source>User Name:</source>
        <translation>用户名：</translation>
    </message>
    <message>
        <source>User Password:</source>
        <translation>密码：</translation>
    </message>
    <message>
        <source>CMS Server 1:</source>
        <translation>接警中心服务器 1：</translation>
    </message>
    <message>
        <source>Server IP/DNS :</source>
        <translation>服务器 IP/域名：</translation>
    </message>
    <message>
        <source>CMS Server 2:</source>
        <translation>接警中心服务器 2：</translation>
    </message>
    <message>
        <source>Server IP/DNS:</source>
        <translation>服务器 IP/域名：</translation>
    </message>
    <message>
        <source>Read Settings</source>
        <translation>读取设置</translation>
    </message>
    <message>
        <source>Save Settings</source>
        <translation>保存设置</translation>
    </message>
    <message>
        <source>*Please Contact you GSM Operator to
 get the GPRS Parameters</source>
        <translation>*GPRS 参数请向
 移动运营商咨询</translation>
    </message>
    <message>
        <source>Alarm Numbers</source>
        <translation>报警号码</translation>
    </message>
    <message>
        <source>Alarm</source>
        <translation>报警</translation>
    </message>
    <message>
        <source>Supervision</source>
        <translation>监控</translation>
    </message>
    <message>
        <source>Trouble</source>
        <translation>故障</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>撤防</translation>
    </message>
    <message>
        <source>Bypass</source>
        <translation>旁路</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>测试</translation>
    </message>
    <message>
        <source>GPRS Fail</source>
        <translation>GPRS 故障</translation>
    </message>
    <message>
        <source>DC Loss</source>
        <translation>直流掉电</translation>
    </message>
    <message>
        <source>Tel No.%1:</source>
        <translation>电话 %1：</translation>
    </message>
    <message>
        <source>*Tick it stands for will send SMS to you once the event occurrence</source>
        <translation>*勾选后，事件发生时将向该号码发送短信</translation>
    </message>
    <message>
        <source>Nexo Password:</source>
        <translation>Nexo 密码：</translation>
    </message>
    <message>
        <source>*4 digits only,Default is 5820</source>
        <translation>*仅限 4 位数字，默认为 5820</translation>
    </message>
    <message>
        <source>Account Number:</source>
        <translation>用户编号：</translation>
    </message>
    <message>
        <source>*Must be set to 4 bits,if set to replace the alarm host Account Number,
if not set,continue to use the alarm host Account Number</source>
        <translation>*须为 4 位；设置后将替换报警主机的用户编号，
不设置则继续使用报警主机的用户编号</translation>
    </message>
    <message>
        <source>Simcard PIN Code:</source>
        <translation>SIM 卡 PIN 码：</translation>
    </message>
    <message>
        <source>*if disabled PIN Code,then no need to enter digits</source>
        <translation>*如已关闭 PIN 码，则无需填写</translation>
    </message>
    <message>
        <source>Newpin:</source>
        <translation>新 PIN 码：</translation>
    </message>
    <message>
        <source>Output Name,e.g:Arm/Disarm.</source>
        <translation>输出名称，例如：布防/撤防。</translation>
    </message>
    <message>
        <source>Output Name 1:</source>
        <translation>输出名称 1：</translation>
    </message>
    <message>
        <source>Output Name 2:</source>
        <translation>输出名称 2：</translation>
    </message>
    <message>
        <source>Protocol Type: </source>
        <translation>协议类型：</translation>
    </message>
    <message>
        <source>SIA standard DC – 05 to SIA DC-07/09</source>
        <translation>SIA 标准 DC-05 转 SIA DC-07/09</translation>
    </message>
    <message>
        <source>Reserved</source>
        <translation>保留</translation>
    </message>
    <message>
        <source>*Default is:
Alarm Host PSTN Protocol: SIA DC-05;
GPRS Protocol:SIA DC-09-2007 or 
                               SIA DC-09-2012</source>
        <translation>*默认：
报警主机 PSTN 协议：SIA DC-05；
GPRS 协议：SIA DC-09-2007 或
                               SIA DC-09-2012</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>端口：</translation>
    </message>
    <message>
        <source>*if setup both of Servers,then it will transmit data 
 to both CMS centers.</source>
        <translation>*同时设置两个服务器时，
 数据将发送到两个接警中心。</translation>
    </message>
    <message>
        <source>the box &quot;%1&quot;</source>
        <translation>输入框“%1”</translation>
    </message>
    <message>
        <source>The profile has no &lt;%1&gt;.</source>
        <translation>配置文件中没有 &lt;%1&gt;。</translation>
    </message>
    <message>
        <source>The profile&apos;s &lt;%1&gt; is out of range.</source>
        <translation>配置文件中的 &lt;%1&gt; 超出范围。</translation>
    </message>
    <message>
        <source>The profile&apos;s value breaks this box&apos;s rule.</source>
        <translation>配置文件中的值不符合此输入框的规则。</translation>
    </message>
    <message>
        <source>Tel No.%1 — %2</source>
        <translation>电话 %1 — %2</translation>
    </message>
    <message>
        <source>%1: an SMS goes to this number for such events</source>
        <translation>%1：发生此类事件时向该号码发送短信</translation>
    </message>
    <message>
        <source>%1 — Server IP/DNS</source>
        <translation>%1 — 服务器IP/域名</translation>
    </message>
    <message>
        <source>%1 — Port</source>
        <translation>%1 — 端口</translation>
    </message>
</context>
<context>
    <name>cid::ui::SmsPage</name>
    <message>
        <source>1. Partition and Zone Number must corresponding to Alarm Panel;</source>
        <translation>1. 分区和防区号必须与报警主机一致；</translation>
    </message>
    <message>
        <source>2. If you ticked Alarm to send SMS to alarm numbers in the Basic Information page, please rename the SMS Text Message, this message will send</source>
        <translation>2. 如在“基本信息”页勾选了报警时向报警号码发送短信，请填写短信内容，报警发生时</translation>
    </message>
    <message>
        <source> to alarm numbers while alarm occurrence, if you don&apos;t rename it, will send default CID Code via SMS to alarm numbers.</source>
        <translation> 将把该内容发送到报警号码；如不填写，则以短信发送默认的 CID 代码。</translation>
    </message>
    <message>
        <source>SN</source>
        <translation>序号</translation>
    </message>
    <message>
        <source>Partition</source>
        <translation>分区</translation>
    </message>
    <message>
        <source>Zone</source>
        <translation>防区</translation>
    </message>
    <message>
        <source>SMS Text Message(max.59)</source>
        <translation>短信内容（最多 59）</translation>
    </message>
    <message>
        <source>Read Settings</source>
        <translation>读取设置</translation>
    </message>
    <message>
        <source>Save Settings</source>
        <translation>保存设置</translation>
    </message>
    <message>
        <source>Delete Settings</source>
        <translation>删除设置</translation>
    </message>
    <message>
        <source>Clear Display</source>
        <translation>清除显示</translation>
    </message>
    <message>
        <source>illegal input</source>
        <translation>输入无效</translation>
    </message>
    <message>
        <source>SMS entry %1 (%2)</source>
        <translation>短信条目 %1（%2）</translation>
    </message>
    <message>
        <source>%1, entries %2 to %3</source>
        <translation>%1，第%2至%3条</translation>
    </message>
    <message>
        <source>row %1 (%2), which holds no SMS entry</source>
        <translation>第%1行（%2），该行没有短信条目</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; would replace the entry number &quot;%3&quot;</source>
        <translation>%1：“%2”会替换序号“%3”</translation>
    </message>
    <message>
        <source>%1: the character &quot;%2&quot; is not in the code page %3</source>
        <translation>%1：字符“%2”不在代码页 %3 中</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; breaks the cell&apos;s rule: %3</source>
        <translation>%1：“%2”不符合该格的规则：%3</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is longer than the %3 characters the unit takes</source>
        <translation>%1：“%2”超过了设备可接受的 %3 个字符</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; holds &quot;%3&quot;, and the cell takes %4</source>
        <translation>%1：“%2”含有“%3”，而该格只接受%4</translation>
    </message>
    <message>
        <source>Nothing was pasted. %1</source>
        <translation>未粘贴任何内容。%1</translation>
    </message>
    <message>
        <source>%1: the block of %2 x %3 cells pasted there runs past the grid&apos;s edge</source>
        <translation>%1：从此处粘贴的 %2 行 × %3 列内容超出了表格边界</translation>
    </message>
</context>
<context>
    <name>cid::ui::WatchWindow</name>
    <message>
        <source>串口接收观察</source>
        <translation>串口接收观察</translation>
    </message>
    <message>
        <source>copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>hex_format</source>
        <translation>十六进制格式</translation>
    </message>
    <message>
        <source>opencom</source>
        <translation>打开串口</translation>
    </message>
    <message>
        <source>clear_mmo1</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>hex_display</source>
        <translation>十六进制显示</translation>
    </message>
</context>
<context>
    <name>cid::ui::WrittenCheck</name>
    <message>
        <source>Checked: the unit holds the SMS table as written.</source>
        <translation>已检查：设备保存的短信表与写入的一致。</translation>
    </message>
    <message>
        <source>Written, but the unit holds other values in SMS entries %1. The grid shows what was written.</source>
        <translation>已写入，但设备在短信条目 %1 中保存的值不同。表格显示的是写入的内容。</translation>
    </message>
</context>
</TS>
