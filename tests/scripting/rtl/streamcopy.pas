// TStream.CopyFrom between file and memory streams: counts, the whole source
// with a count of 0, copies bigger than one buffer, short sources and targets.
var F, R: TFileStream; M, Big: TMemoryStream; Gone: TStream; n: Int64;

procedure Fails(const what: string; E: Exception);
begin
  Write(what + ': ' + E.ClassName + ': ' + E.Message);
end;

// every byte; the stream is left at its end
function All(S: TStream): string;
begin
  S.Position := 0;
  Result := S.ReadString(S.Size);
end;

begin
  F := TFileStream.Create('digits.txt', fmCreate);
  F.WriteString('0123456789');
  M := TMemoryStream.Create;
  try
    n := M.CopyFrom(F, 0);        // from the beginning, wherever F stands
    Write(IntToStr(n) + ' ' + IntToStr(M.Position) + ' ' + IntToStr(F.Position) + ' ' + All(M));
    F.Position := 2;
    M.Position := 1;
    Write(IntToStr(M.CopyFrom(F, 3)) + ' ' + IntToStr(M.Position) + ' ' + IntToStr(F.Position) + ' ' + All(M));
    Write(IntToStr(M.CopyFrom(F, -1)) + ' ' + All(M));
    F.Position := 8;
    try M.CopyFrom(F, 5); except on E: Exception do Fails('short source', E); end;
    Write(IntToStr(F.Position));

    // memory into a file, and back, in more than one piece
    Big := TMemoryStream.Create;
    while Big.Size < 200000 do Big.WriteString('abcdefghijklmnopqrstuvwxyz' + IntToStr(Big.Size));
    F.Size := 0;
    Write(IntToStr(F.CopyFrom(Big, 0)) + ' ' + IntToStr(F.Size) + ' ' + IntToStr(Big.Size));
    M.Clear;
    Write(IntToStr(M.CopyFrom(F, 0)) + ' ' + IntToStr(M.Size));
    if All(M) = All(Big) then Write('same bytes');
    Big.Free;

    // a stream copied onto its own end
    M.Clear;
    M.WriteString('ab');
    Write(IntToStr(M.CopyFrom(M, 0)) + ' ' + All(M));

    // a target opened for reading only
    R := TFileStream.Create('digits.txt', fmOpenRead);
    try R.CopyFrom(M, 0); except on E: Exception do Fails('read-only target', E); end;
    Gone := TMemoryStream.Create;
    Gone.Free;
    try M.CopyFrom(Gone, 0); except on E: Exception do Fails('freed source', E); end;
    R.Free;
  finally
    M.Free;
    F.Free;
  end;
end.
// expect: 10 10 10 0123456789
// expect: 3 4 5 0234456789
// expect: 10 02344567890123456789
// expect: short source: EReadError: Stream read error
// expect: 10
// expect: 200003 200003 200003
// expect: 200003 200003
// expect: same bytes
// expect: 2 abab
// expect: read-only target: EWriteError: Stream write error
// expect: freed source: EAccessViolation: Access to a freed object
