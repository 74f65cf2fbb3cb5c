// File names, and the file system relative to the current directory (a fresh
// temporary folder holding what the "given" lines name).
// given file: data.txt
// given file: sub/inner.log
// given folder: empty
var base: string;

procedure Check(const what: string; ok: Boolean);
begin
  if ok then Write(what + ': yes') else Write(what + ': no');
end;

procedure Parts(const f: string);
begin
  Write(f + ' -> [' + ExtractFilePath(f) + '] [' + ExtractFileDir(f) + '] [' + ExtractFileName(f) + '] ['
    + ExtractFileExt(f) + '] [' + ExtractFileDrive(f) + ']');
end;

begin
  Parts('/home/user/log.2024.txt');
  Parts('notes');
  Parts('/root.cfg');
  Parts('/');
  Parts('dir.d/file');
  Parts('a//b.c');
  Parts('.hidden');
  Parts('dir/');
  Write(ChangeFileExt('/a.b/c.pas', '.trz') + ' ' + ChangeFileExt('/a.b/c', '.trz') + ' '
    + ChangeFileExt('x.tar.gz', '') + ' ' + ChangeFileExt('x.', '.y'));
  Write(ExtractRelativePath('/a/b/c.txt', '/a/d/e.txt'));
  Write(ExtractRelativePath('/a/b/', '/a/b/c/d.txt'));
  Write(ExtractRelativePath('/a/b/x', '/a/b/y'));
  Write(ExtractRelativePath('/a/b/c/x', '/e.txt'));
  Write(ExtractRelativePath('/a/bb/x', '/a/b/y'));
  Write(ExtractRelativePath('/A/x', '/a/y'));
  Write(ExtractRelativePath('rel/x', '/abs/y'));
  Write(ExtractRelativepath('one/two/x', 'one/three/y'));
  Write(ExpandFileName('/x/./y//z/../w') + ' ' + ExpandFileName('/..') + ' ' + ExpandFileName('/a/b/'));

  base := GetCurrentDir;
  Check('current dir absolute', Copy(base, 1, 1) = '/');
  Check('expand relative', ExpandFileName('sub/../data.txt') = base + '/data.txt');
  Check('expand dot', ExpandFileName('.') = base);
  Check('file', FileExists('data.txt'));
  Check('file as folder', DirectoryExists('data.txt'));
  Check('folder as file', FileExists('sub'));
  Check('folder', DirectoryExists('sub') and DirectoryExists(base + '/sub/'));
  Check('missing', FileExists('nothing.txt') or DirectoryExists('nothing'));
  Check('empty name', FileExists('') or DirectoryExists(''));
  Check('rename', RenameFile('data.txt', 'moved.txt'));
  Check('old name', FileExists('data.txt'));
  Check('new name', FileExists('moved.txt'));
  Check('rename onto a file', RenameFile('moved.txt', 'sub/inner.log'));
  Check('both kept', FileExists('moved.txt') and FileExists('sub/inner.log'));
  Check('rename missing', RenameFile('nothing.txt', 'x.txt'));
  Check('create', CreateDir('new'));
  Check('create again', CreateDir('new'));
  Check('create two levels', CreateDir('a/b'));
  Check('remove full folder', RemoveDir('sub'));
  Check('delete', DeleteFile('sub/inner.log'));
  Check('delete again', DeleteFile('sub/inner.log'));
  Check('delete a folder', DeleteFile('empty'));
  Check('remove', RemoveDir('sub'));
  Check('removed', DirectoryExists('sub'));
  Check('change dir', SetCurrentDir('new'));
  Check('moved', GetCurrentDir = base + '/new');
  Check('relative to it', CreateDir('deeper') and DirectoryExists(base + '/new/deeper'));
  Check('change dir up', SetCurrentDir('..') and (GetCurrentDir = base));
  Check('change to missing', SetCurrentDir('missing'));
end.
// expect: /home/user/log.2024.txt -> [/home/user/] [/home/user] [log.2024.txt] [.txt] []
// expect: notes -> [] [] [notes] [] []
// expect: /root.cfg -> [/] [/] [root.cfg] [.cfg] []
// expect: / -> [/] [/] [] [] []
// expect: dir.d/file -> [dir.d/] [dir.d] [file] [] []
// expect: a//b.c -> [a//] [a//] [b.c] [.c] []
// expect: .hidden -> [] [] [.hidden] [.hidden] []
// expect: dir/ -> [dir/] [dir] [] [] []
// expect: /a.b/c.trz /a.b/c.trz x.tar x.y
// expect: ../d/e.txt
// expect: c/d.txt
// expect: y
// expect: ../../../e.txt
// expect: ../b/y
// expect: ../a/y
// expect: /abs/y
// expect: ../three/y
// expect: /x/y/w / /a/b/
// expect: current dir absolute: yes
// expect: expand relative: yes
// expect: expand dot: yes
// expect: file: yes
// expect: file as folder: no
// expect: folder as file: no
// expect: folder: yes
// expect: missing: no
// expect: empty name: no
// expect: rename: yes
// expect: old name: no
// expect: new name: yes
// expect: rename onto a file: no
// expect: both kept: yes
// expect: rename missing: no
// expect: create: yes
// expect: create again: no
// expect: create two levels: no
// expect: remove full folder: no
// expect: delete: yes
// expect: delete again: no
// expect: delete a folder: no
// expect: remove: yes
// expect: removed: no
// expect: change dir: yes
// expect: moved: yes
// expect: relative to it: yes
// expect: change dir up: yes
// expect: change to missing: no
