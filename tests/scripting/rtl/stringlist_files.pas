// String lists in files and streams: the text written as it is, read back
// with any line break, a UTF-8 byte order mark skipped, and the errors of
// files that cannot be opened or created.
// given file: empty.txt
// given folder: folder
var L, M: TStringList; S: TMemoryStream; F: TFileStream; text: string;

// control characters as #n
function Shown(const s: string): string;
var i: Integer;
begin
  Result := '';
  for i := 1 to Length(s) do
    if s[i] < ' ' then Result := Result + '#' + IntToStr(Ord(s[i]))
    else Result := Result + s[i];
end;

function FileText(const name: string): string;
begin
  F := TFileStream.Create(name, fmOpenRead);
  try
    Result := Shown(F.ReadString(F.Size));
  finally
    F.Free;
  end;
end;

procedure WriteFile(const name, content: string);
begin
  F := TFileStream.Create(name, fmCreate);
  try
    F.WriteString(content);
  finally
    F.Free;
  end;
end;

procedure Fails(const what: string; Action: Integer);
begin
  try
    case Action of
      0: L.LoadFromFile('missing.txt');
      1: L.LoadFromFile('folder');
      2: L.SaveToFile('nofolder/x.txt');
      3: L.SaveToFile('folder');
      4: L.LoadFromFile('');
      5: L.LoadFromStream(nil);
    end;
    Write(what + ': no error');
  except
    on E: EStreamError do Write(what + ': ' + E.ClassName + ' ' + E.Message);
    on E: Exception do Write(what + ': ' + E.ClassName + ' ' + E.Message);
  end;
end;

begin
  L := TStringList.Create;
  L.CommaText := 'one,"two words",,last';
  L.SaveToFile('list.txt');
  Write(FileText('list.txt'));
  M := TStringList.Create;
  M.Add('replaced');
  M.LoadFromFile('list.txt');
  Write(IntToStr(M.Count) + ' ' + M.CommaText);
  M.LoadFromFile('empty.txt');
  Write(IntToStr(M.Count));

  // any line break, a byte order mark, a missing last line break
  WriteFile('dos.txt', #$EF#$BB#$BF'first'#13#10'second'#13'third'#10'fourth');
  M.LoadFromFile('dos.txt');
  Write(IntToStr(M.Count) + ' ' + M.CommaText);
  M.Sorted := True;
  M.LoadFromFile('dos.txt');
  Write(M.CommaText);
  M.SaveToFile('dos.txt');
  Write(FileText('dos.txt'));
  M.LineBreak := #13#10;
  M.TrailingLineBreak := False;
  M.SaveToFile('crlf.txt');
  Write(FileText('crlf.txt'));

  Fails('missing', 0);
  Fails('folder', 1);
  Fails('create in a missing folder', 2);
  Fails('create over a folder', 3);
  Fails('empty name', 4);
  Fails('nil stream', 5);
  Write(L.CommaText);

  // streams: written at the position, read from the position to the end
  S := TMemoryStream.Create;
  S.WriteString('head:');
  L.SaveToStream(S);
  Write(IntToStr(S.Position) + ' ' + IntToStr(S.Size));
  S.Position := 5;
  M.Free;
  M := TStringList.Create;
  M.LoadFromStream(S);
  Write(M.CommaText + ' ' + IntToStr(S.Position));
  S.Position := 0;
  M.LoadFromStream(S);
  Write(M.CommaText);
  M.LoadFromStream(S);
  Write(IntToStr(M.Count));
  S.Free;
  M.Free;
  L.Free;
end.
// expect: one#10two words#10#10last#10
// expect: 4 one,"two words",,last
// expect: 0
// expect: 4 first,second,third,fourth
// expect: first,fourth,second,third
// expect: first#10fourth#10second#10third#10
// expect: first#13#10fourth#13#10second#13#10third
// expect: missing: EFOpenError Cannot open file "missing.txt". No such file or directory
// expect: folder: EFOpenError Cannot open file "folder". Is a directory
// expect: create in a missing folder: EFCreateError Cannot create file "nofolder/x.txt". No such file or directory
// expect: create over a folder: EFCreateError Cannot create file "folder". Is a directory
// expect: empty name: EFOpenError Cannot open file "". No such file or directory
// expect: nil stream: EAccessViolation Access to a nil object
// expect: one,"two words",,last
// expect: 25 25
// expect: one,"two words",,last 25
// expect: head:one,"two words",,last
// expect: 0
