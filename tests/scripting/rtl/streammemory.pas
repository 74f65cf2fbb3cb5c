// TMemoryStream and TCustomMemoryStream: growing, seeking beyond the end,
// sizes, files and other streams; absurd sizes are refused, not allocated.
// given folder: folder
var M, N: TMemoryStream; C: TCustomMemoryStream; F: TFileStream; s: string;

procedure Fails(const what: string; E: Exception);
begin
  Write(what + ': ' + E.ClassName + ': ' + E.Message);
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

// every byte of the stream; the position is kept
function All(S: TStream): string;
var at: Int64;
begin
  at := S.Position;
  S.Position := 0;
  Result := Shown(S.ReadString(S.Size));
  S.Position := at;
end;

procedure State(const what: string; S: TStream);
begin
  Write(what + ': ' + IntToStr(S.Position) + '/' + IntToStr(S.Size) + ' [' + All(S) + ']');
end;

begin
  M := TMemoryStream.Create;
  State('new', M);
  M.WriteString('abc');
  State('written', M);
  Write(IntToStr(M.Seek(5, soFromBeginning)) + ' ' + IntToStr(M.Size) + ' ' + IntToStr(M.Read(s, 0))
    + ' [' + M.ReadString(4) + ']');
  M.WriteString('z');
  State('after a gap', M);
  M.Position := 1;
  M.WriteString('BCDEFGH');
  State('overwritten and grown', M);
  M.Size := 2;
  State('shrunk', M);
  M.Position := 1;
  M.SetSize(4);
  State('enlarged', M);
  try M.Size := Int64(1) shl 40; except on E: Exception do Fails('a terabyte', E); end;
  try M.SetSize(Int64(MaxInt) + 1); except on E: Exception do Fails('past MaxInt', E); end;
  M.Seek(Int64(1) shl 40, soFromCurrent);
  try M.WriteString('x'); except on E: Exception do Fails('write far away', E); end;
  try M.Write(s, 0); M.WriteBuffer(s, 0); except on E: Exception do Fails('nothing far away', E); end;
  M.Seek(-1, soFromEnd);
  State('still', M);
  M.Clear;
  State('cleared', M);

  // files and other streams
  M.WriteString('line 1'#13#10'line 2');
  M.SaveToFile('mem.bin');
  N := TMemoryStream.Create;
  N.WriteString('old content, longer than the file');
  N.LoadFromFile('mem.bin');
  State('loaded', N);
  N.Position := 3;
  N.LoadFromFile('mem.bin');
  Write('position kept: ' + IntToStr(N.Position));
  try N.LoadFromFile('missing.bin'); except on E: Exception do Fails('load missing', E); end;
  try N.SaveToFile('folder'); except on E: Exception do Fails('save onto a folder', E); end;
  State('unchanged', N);

  F := TFileStream.Create('mem.bin', fmOpenReadWrite);
  F.Seek(0, soFromEnd);
  N.Clear;
  N.LoadFromStream(F);           // from the beginning, wherever the source stood
  State('from a file', N);
  N.Position := 4;
  N.SaveToStream(F);             // all of it, at the target's position
  State('file', F);
  F.Free;
  M.Clear;
  M.WriteString('12');
  M.SaveToStream(M);
  State('saved into itself', M);
  M.LoadFromStream(M);
  State('loaded from itself', M);
  M.Position := 1;
  N.Seek(0, soFromEnd);
  M.SaveToStream(N);
  State('appended', N);
  try M.LoadFromStream(nil); except on E: Exception do Fails('load from nil', E); end;

  // a custom memory stream only reads
  C := TCustomMemoryStream.Create;
  State('custom', C);
  Write(IntToStr(C.Write(s, 0)) + ' ' + IntToStr(C.Seek(3, soFromBeginning)));
  try C.WriteString('x'); except on E: Exception do Fails('custom write', E); end;
  try C.Size := 1; except on E: Exception do Fails('custom size', E); end;
  C.SaveToStream(M);
  if (M is TCustomMemoryStream) and not (C is TMemoryStream) then Write(M.ClassName + ' is a custom memory stream');
  C.Free;

  M.Free;
  try State('freed', M); except on E: Exception do Fails('after Free', E); end;
  // N is left for the unloading
end.
// expect: new: 0/0 []
// expect: written: 3/3 [abc]
// expect: 5 3 0 []
// expect: after a gap: 6/6 [abc#0#0z]
// expect: overwritten and grown: 8/8 [aBCDEFGH]
// expect: shrunk: 2/2 [aB]
// expect: enlarged: 1/4 [aB#0#0]
// expect: a terabyte: EStreamError: Out of memory while expanding memory stream
// expect: past MaxInt: EStreamError: Out of memory while expanding memory stream
// expect: write far away: EStreamError: Out of memory while expanding memory stream
// expect: still: 3/4 [aB#0#0]
// expect: cleared: 0/0 []
// expect: loaded: 14/14 [line 1#13#10line 2]
// expect: position kept: 3
// expect: load missing: EFOpenError: Cannot open file "missing.bin". No such file or directory
// expect: save onto a folder: EFCreateError: Cannot create file "folder". Is a directory
// expect: unchanged: 3/14 [line 1#13#10line 2]
// expect: from a file: 0/14 [line 1#13#10line 2]
// expect: file: 28/28 [line 1#13#10line 2line 1#13#10line 2]
// expect: saved into itself: 4/4 [1212]
// expect: loaded from itself: 4/4 [1212]
// expect: appended: 18/18 [line 1#13#10line 21212]
// expect: load from nil: EAccessViolation: Access to a nil object
// expect: custom: 0/0 []
// expect: 0 3
// expect: custom write: EWriteError: Stream write error
// expect: custom size: EStreamError: Cannot change the size of a read-only memory stream
// expect: TMemoryStream is a custom memory stream
// expect: after Free: EAccessViolation: Access to a freed object
