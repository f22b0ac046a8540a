<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>DupListModel</name>
    <message>
        <source>文件名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>路径</source>
        <translation>Path</translation>
    </message>
    <message>
        <source>参考文件夹中的文件, 从不标记</source>
        <translation>In a reference folder, never marked</translation>
    </message>
    <message>
        <source>组</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>修改时间</source>
        <translation>Modified</translation>
    </message>
</context>
<context>
    <name>TDeleteForm</name>
    <message>
        <source>移除重复文件</source>
        <translation>Remove Duplicate Files</translation>
    </message>
    <message>
        <source>不备份直接删除文件</source>
        <translation>Delete files permanently, without a backup</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>替换为指向保留文件的链接</source>
        <translation>Replace with links to the kept copy</translation>
    </message>
    <message>
        <source>克隆</source>
        <translation>Clone</translation>
    </message>
    <message>
        <source>共享磁盘空间, 仍是两个独立的文件</source>
        <translation>Shares the disk blocks; still two separate files</translation>
    </message>
    <message>
        <source>硬链接</source>
        <translation>Hard link</translation>
    </message>
    <message>
        <source>同一文件的两个名称: 改动任一处, 两处同变</source>
        <translation>One file under two names: a change through either changes both</translation>
    </message>
    <message>
        <source>符号链接</source>
        <translation>Symbolic link</translation>
    </message>
    <message>
        <source>指向保留文件路径的快捷名称</source>
        <translation>A name that points to the kept copy's path</translation>
    </message>
</context>
<context>
    <name>TEditMaskForm</name>
    <message>
        <source>描述:</source>
        <translation>Description:</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TExportForm</name>
    <message>
        <source>导出重复文件列表</source>
        <translation>Export Duplicate File List</translation>
    </message>
    <message>
        <source>导出文件列表到 HTML或TXT文档</source>
        <translation>Export the file list to an HTML or TXT document</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>注意: 分类命令影响输出列表</source>
        <translation>Note: the export keeps the sort order of the list</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>保存重复文件列表到文件:</source>
        <translation>Save Duplicate File List As</translation>
    </message>
</context>
<context>
    <name>TFilePropertiesDialog</name>
    <message>
        <source>文件属性</source>
        <translation>File Properties</translation>
    </message>
    <message>
        <source>名称:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>文件夹:</source>
        <translation>Folder:</translation>
    </message>
    <message>
        <source>大小:</source>
        <translation>Size:</translation>
    </message>
    <message>
        <source>修改时间:</source>
        <translation>Modified:</translation>
    </message>
    <message>
        <source>权限:</source>
        <translation>Permissions:</translation>
    </message>
    <message>
        <source>所有者:</source>
        <translation>Owner:</translation>
    </message>
    <message>
        <source>组:</source>
        <translation>Group:</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>仍然删除</source>
        <translation>Delete anyway</translation>
    </message>
    <message>
        <source>跳过这些组</source>
        <translation>Skip these groups</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>正在处理第 %1 个文件，共 %2 个</source>
        <translation>Handling file %1 of %2</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>我的电脑 (My Computer)</source>
        <translation>My Computer</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>移除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>搜索目录 (Folders to search)</source>
        <translation>Folders to search</translation>
    </message>
    <message>
        <source>搜索文件:</source>
        <translation>File masks:</translation>
    </message>
    <message>
        <source>自定义选择</source>
        <translation>Choose...</translation>
    </message>
    <message>
        <source>文件至少</source>
        <translation>Minimum size</translation>
    </message>
    <message>
        <source>文件至少 (B, KB, MB)</source>
        <translation>Minimum size (B, KB, MB)</translation>
    </message>
    <message>
        <source>最大文件</source>
        <translation>Maximum size</translation>
    </message>
    <message>
        <source>最大文件 (B, KB, MB)</source>
        <translation>Maximum size (B, KB, MB)</translation>
    </message>
    <message>
        <source>跳过0字节文件</source>
        <translation>Skip zero-byte files</translation>
    </message>
    <message>
        <source>保护系统文件夹</source>
        <translation>Protect system folders</translation>
    </message>
    <message>
        <source>保护其他系统文件 (*.sys;*.ocx;*.drv;*.dll)</source>
        <translation>Protect *.sys;*.ocx;*.drv;*.dll files</translation>
    </message>
    <message>
        <source>进度 (Progress)</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>筛选列表 (Filter the list)</source>
        <translation>Filter the list</translation>
    </message>
    <message>
        <source>筛选: 文件名或文件夹包含...</source>
        <translation>Filter: name or folder contains...</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>注意! 这个列表包含原始和重复文件. 请阅读 &quot;帮助&quot; 查看详情.   </source>
        <translation>Note! This list includes original files and duplicates. Read &quot;Help&quot; for details.   </translation>
    </message>
    <message>
        <source>已扫描文件:</source>
        <translation>Files scanned:</translation>
    </message>
    <message>
        <source>原始文件 + 重复文件:</source>
        <translation>Originals + duplicates:</translation>
    </message>
    <message>
        <source>已选定:</source>
        <translation>Selected:</translation>
    </message>
    <message>
        <source>占用磁盘空间:</source>
        <translation>Disk space used:</translation>
    </message>
    <message>
        <source>导出列表到文件</source>
        <translation>Export list to file...</translation>
    </message>
    <message>
        <source>选择所有副本</source>
        <translation>Select duplicates</translation>
    </message>
    <message>
        <source>全部取消</source>
        <translation>Deselect all</translation>
    </message>
    <message>
        <source>重命名选定</source>
        <translation>Rename selected...</translation>
    </message>
    <message>
        <source>移动到文件夹</source>
        <translation>Move selected...</translation>
    </message>
    <message>
        <source>删除选定</source>
        <translation>Delete selected</translation>
    </message>
    <message>
        <source>第 1 步:</source>
        <translation>Step 1:</translation>
    </message>
    <message>
        <source>  选择目录. 设置选项.</source>
        <translation>  Choose folders. Set options.</translation>
    </message>
    <message>
        <source>第 2 步:</source>
        <translation>Step 2:</translation>
    </message>
    <message>
        <source>  搜索重复文件:</source>
        <translation>  Search for duplicate files:</translation>
    </message>
    <message>
        <source>第 3 步:</source>
        <translation>Step 3:</translation>
    </message>
    <message>
        <source> 怎么处理重复文件?</source>
        <translation> What to do with the duplicates?</translation>
    </message>
    <message>
        <source>搜索重复文件:</source>
        <translation>Duplicate files found:</translation>
    </message>
    <message>
        <source>版本 (Version)</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>用时 (Elapsed time)</source>
        <translation>Elapsed time</translation>
    </message>
    <message>
        <source>状态 (Status)</source>
        <translation>Status</translation>
    </message>
    <message>
        <source> 版本: %1</source>
        <translation> Version: %1</translation>
    </message>
    <message>
        <source> 状态： 等待</source>
        <translation> Status: Waiting</translation>
    </message>
    <message>
        <source>文件属性</source>
        <translation>File properties</translation>
    </message>
    <message>
        <source>用关联程序打开文件</source>
        <translation>Open with associated program</translation>
    </message>
    <message>
        <source>打开包含此文件的文件夹</source>
        <translation>Open containing folder</translation>
    </message>
    <message>
        <source>删除文件</source>
        <translation>Delete file</translation>
    </message>
    <message>
        <source>撤销上一个操作</source>
        <translation>Undo last action</translation>
    </message>
    <message>
        <source>参考文件夹: 从不标记其中的文件</source>
        <translation>Reference folder: never mark its files</translation>
    </message>
    <message>
        <source>选择这个文件夹中的全部重复文件</source>
        <translation>Select all duplicates in this folder</translation>
    </message>
    <message>
        <source>选择在补充的分支全部重复文件</source>
        <translation>Select all duplicates in this folder and its subfolders</translation>
    </message>
    <message>
        <source>留下每组程序中的旧版本文件</source>
        <translation>Leave only the oldest version in each group</translation>
    </message>
    <message>
        <source>留下每组程序中的新版本文件</source>
        <translation>Leave only the newest version in each group</translation>
    </message>
    <message>
        <source>清除列表选中文件</source>
        <translation>Remove deleted files from the list</translation>
    </message>
    <message>
        <source>文件夹路径:</source>
        <translation>Folder path:</translation>
    </message>
    <message>
        <source>输入文件夹路径, 按回车添加</source>
        <translation>Type a folder path, then press Enter</translation>
    </message>
</context>
<context>
    <name>TMaskForm</name>
    <message>
        <source>添加类型</source>
        <translation>Add mask...</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit...</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TMoveForm</name>
    <message>
        <source>移动重复文件到指定文件夹</source>
        <translation>Move Duplicate Files to a Folder</translation>
    </message>
    <message>
        <source>选择目录:</source>
        <translation>Choose a folder:</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>注意! Undo last action can move your files back until the program closes.</source>
        <translation>Note! Undo last action can move your files back until the program closes.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TRenameForm</name>
    <message>
        <source>重命名重复文件</source>
        <translation>Rename Duplicate Files</translation>
    </message>
    <message>
        <source>添加前缀重命名文件:</source>
        <translation>Rename Files with a Prefix:</translation>
    </message>
    <message>
        <source>添加前缀到文件名</source>
        <translation>Add a prefix to the file name</translation>
    </message>
    <message>
        <source>添加后缀到文件名</source>
        <translation>Add a postfix to the file name</translation>
    </message>
    <message>
        <source>示例:</source>
        <translation>Sample:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>放弃</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TSettingsForm</name>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>退出时保存所有设置 / 开始时恢复所有设置</source>
        <translation>Save all settings on exit / restore them at start</translation>
    </message>
    <message>
        <source>CRC32 检测 + FileSize</source>
        <translation>CRC32 check + FileSize</translation>
    </message>
    <message>
        <source>字节和字节比较</source>
        <translation>Byte-by-byte comparison</translation>
    </message>
    <message>
        <source>在两次搜索之间记住校验和</source>
        <translation>Remember checksums between searches</translation>
    </message>
    <message>
        <source>缓存上限:</source>
        <translation>Cache limit:</translation>
    </message>
    <message>
        <source>清除缓存</source>
        <translation>Clear cache</translation>
    </message>
    <message>
        <source>界面语言:</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>跟随系统语言</source>
        <translation>System language</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>  不搜索的文件夹 (名称或路径):</source>
        <translation>  Folders never searched (names or paths):</translation>
    </message>
    <message>
        <source>node_modules, .git, *.cache, /路径/文件夹</source>
        <translation>node_modules, .git, *.cache, /path/folder</translation>
    </message>
    <message>
        <source>不搜索的文件夹 (名称或路径)</source>
        <translation>Folder never searched (name or path)</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>不搜索的文件夹列表</source>
        <translation>List of folders never searched</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>选择不搜索的文件夹</source>
        <translation>Choose a folder never to search</translation>
    </message>
</context>
</TS>
