// TFileStream in the test's own folder: files made and read back, each open
// mode and share mode, and the errors of each.
// given file: empty.bin
// given folder: folder
var F, G: TFileStream; s: string; i: Integer;

procedure Fails(const what: string; E: Exception);
begin
  Write(what + ': ' + E.ClassName + ': ' + E.Message);
end;

// A whole file into a string: SetLength to the size, then Read into it.
function Contents(const name: string): string;
var F: TFileStream;
begin
  F := TFileStream.Create(name, fmOpenRead);
  try
    SetLength(Result, F.Size);
    F.Read(Result, Length(Result));
  finally
    F.Free;
  end;
end;

// control characters as #n
function Shown(const s: string): string;
var i: Integer;
begin
  Result := '';
  for i := 1 to Length(s) do
    if s[i] < ' ' then Result := Result + '#' + IntToStr(Ord(s[i]))
    else Result := Result + s[i];
end;

procedure TryOpen(const name: string; mode: Word);
var F: TFileStream;
begin
  try
    F := TFileStream.Create(name, mode);
    Write(name + ' $' + IntToHex(mode, 4) + ': opened');
    F.Free;
  except
    on E: EStreamError do Write(name + ' $' + IntToHex(mode, 4) + ': ' + E.ClassName + ': ' + E.Message);
  end;
end;

begin
  F := TFileStream.Create('data.txt', fmCreate);
  F.WriteString('hello world');
  Write(F.FileName + ' ' + IntToStr(F.Size) + ' ' + IntToStr(F.Position) + ' ' + F.ClassName);
  F.Free;
  Write('[' + Contents('data.txt') + '] [' + Contents('empty.bin') + ']');

  // fmCreate empties a file that is there
  F := TFileStream.Create('data.txt', fmCreate or fmShareExclusive);
  s := 'hi';
  F.WriteBuffer(s, 2);
  F.Free;
  Write('[' + Contents('data.txt') + ']');

  // seeks from each origin; beyond the end, where the gap becomes zeros
  F := TFileStream.Create('data.txt', fmOpenReadWrite);
  try
    Write(IntToStr(F.Seek(0, soFromEnd)) + ' ' + IntToStr(F.Position));
    F.WriteString('!?');
    Write(IntToStr(F.Seek(-3, soFromEnd)) + ' ' + F.ReadString(2) + ' ' + IntToStr(F.Seek(-2, soFromCurrent)));
    Write(IntToStr(F.Seek(6, soFromBeginning)) + ' ' + IntToStr(F.Size) + ' [' + F.ReadString(3) + ']');
    F.WriteString('x');
    Write(IntToStr(F.Size) + ' ' + IntToStr(F.Position));
    F.Size := 3;
    Write(IntToStr(F.Size) + ' ' + IntToStr(F.Position));
    F.SetSize(5);
    Write(IntToStr(F.Size) + ' ' + IntToStr(F.Position));
    try F.Seek(-6, soFromEnd); except on E: Exception do Fails('before the start', E); end;
    Write(IntToStr(F.Position));
  finally
    F.Free;
  end;
  Write(Shown(Contents('data.txt')));

  // a file opened for reading is not written, one opened for writing not read
  F := TFileStream.Create('data.txt', fmOpenRead);
  Write(IntToStr(F.Write(s, 2)) + ' ' + IntToStr(F.Size));
  try F.WriteBuffer(s, 2); except on E: Exception do Fails('write read-only', E); end;
  try F.WriteString('x'); except on E: Exception do Fails('string read-only', E); end;
  try F.Size := 1; except on E: Exception do Fails('size read-only', E); end;
  F.Free;
  F := TFileStream.Create('data.txt', fmOpenWrite);
  Write(IntToStr(F.Read(s, 2)) + ' ' + s + ' [' + F.ReadString(2) + ']');
  try F.ReadBuffer(s, 1); except on E: Exception do Fails('read write-only', E); end;
  F.WriteString('ab');
  F.Free;
  Write(Shown(Contents('data.txt')));

  // the third parameter: permissions of a new file
  F := TFileStream.Create('rights.txt', fmCreate, $1A4);
  F.Free;
  Write(IntToStr(Length(Contents('rights.txt'))));

  TryOpen('missing.txt', fmOpenRead);
  TryOpen('', fmOpenRead);
  TryOpen('missing/new.txt', fmCreate);
  TryOpen('folder', fmOpenRead);
  TryOpen('folder', fmCreate);
  TryOpen('data.txt', 3);
  TryOpen('data.txt', fmOpenRead or $50);
  TryOpen('data.txt', $0100);

  // share modes: advisory locks that every stream honours
  F := TFileStream.Create('data.txt', fmOpenRead or fmShareExclusive);
  TryOpen('data.txt', fmOpenRead);
  TryOpen('data.txt', fmOpenRead or fmShareDenyNone);
  TryOpen('data.txt', fmCreate);
  F.Free;
  TryOpen('data.txt', fmOpenRead or fmShareDenyNone);

  F := TFileStream.Create('data.txt', fmOpenRead or fmShareDenyWrite);
  TryOpen('data.txt', fmOpenRead or fmShareDenyNone);
  TryOpen('data.txt', fmOpenRead or fmShareDenyWrite);
  TryOpen('data.txt', fmOpenReadWrite or fmShareDenyNone);
  TryOpen('data.txt', fmOpenRead or fmShareExclusive);
  TryOpen('data.txt', fmCreate);
  G := TFileStream.Create('data.txt', fmOpenRead or fmShareDenyNone);
  F.Free;
  TryOpen('data.txt', fmOpenWrite or fmShareExclusive);
  G.Free;
  Write('kept: ' + Shown(Contents('data.txt')));

  // Linux cannot deny reading alone: deny-read locks as exclusive
  F := TFileStream.Create('data.txt', fmOpenReadWrite or fmShareDenyRead);
  TryOpen('data.txt', fmOpenRead);
  F.Free;

  // open without a share mode: others may lock it, and it is still written
  F := TFileStream.Create('data.txt', fmOpenReadWrite);
  G := TFileStream.Create('data.txt', fmOpenRead or fmShareExclusive);
  F.WriteString('Z');
  Write(G.ReadString(1));
  G.Free;

  // F stays open and locked at the end: unloading the script closes it
  F.Free;
  F := TFileStream.Create('data.txt', fmOpenReadWrite or fmShareExclusive);
  F.Free;
  try
    F.WriteString('late');
  except
    on E: Exception do Fails('after Free', E);
  end;
  F := TFileStream.Create('data.txt', fmOpenReadWrite or fmShareExclusive);
end.
// expect: data.txt 11 11 TFileStream
// expect: [hello world] []
// expect: [hi]
// expect: 2 2
// expect: 1 i! 1
// expect: 6 4 []
// expect: 7 7
// expect: 3 3
// expect: 5 5
// expect: before the start: EStreamError: Invalid stream position
// expect: 5
// expect: hi!#0#0
// expect: 0 5
// expect: write read-only: EWriteError: Stream write error
// expect: string read-only: EWriteError: Stream write error
// expect: size read-only: EStreamError: Cannot set the stream size. Invalid argument
// expect: 0 hi []
// expect: read write-only: EReadError: Stream read error
// expect: ab!#0#0
// expect: 0
// expect: missing.txt $0000: EFOpenError: Cannot open file "missing.txt". No such file or directory
// expect:  $0000: EFOpenError: Cannot open file "". No such file or directory
// expect: missing/new.txt $FF00: EFCreateError: Cannot create file "missing/new.txt". No such file or directory
// expect: folder $0000: EFOpenError: Cannot open file "folder". Is a directory
// expect: folder $FF00: EFCreateError: Cannot create file "folder". Is a directory
// expect: data.txt $0003: EFOpenError: Cannot open file "data.txt". Invalid file mode
// expect: data.txt $0050: EFOpenError: Cannot open file "data.txt". Invalid file mode
// expect: data.txt $0100: EFOpenError: Cannot open file "data.txt". Invalid file mode
// expect: data.txt $0000: EFOpenError: Cannot open file "data.txt". The file is locked by another open stream or program
// expect: data.txt $0040: EFOpenError: Cannot open file "data.txt". The file is locked by another open stream or program
// expect: data.txt $FF00: EFCreateError: Cannot create file "data.txt". The file is locked by another open stream or program
// expect: data.txt $0040: opened
// expect: data.txt $0040: opened
// expect: data.txt $0020: opened
// expect: data.txt $0042: EFOpenError: Cannot open file "data.txt". The file is locked by another open stream or program
// expect: data.txt $0010: EFOpenError: Cannot open file "data.txt". The file is locked by another open stream or program
// expect: data.txt $FF00: EFCreateError: Cannot create file "data.txt". The file is locked by another open stream or program
// expect: data.txt $0011: opened
// expect: kept: ab!#0#0
// expect: data.txt $0000: EFOpenError: Cannot open file "data.txt". The file is locked by another open stream or program
// expect: Z
// expect: after Free: EAccessViolation: Access to a freed object
