// TStream on the simplest stream: untyped buffers of every kind of variable,
// the constants, and the errors every stream shares.
type TPair = record Tag: Byte; Value: Word; end;
var M: TMemoryStream; S: TStream; i: Integer; w: Word; b: array [0..3] of Byte; d: array of Byte;
  r: TPair; t: string;

procedure Fails(const what: string; E: Exception);
begin
  Write(what + ': ' + E.ClassName + ': ' + E.Message);
end;

begin
  Write(IntToStr(soFromBeginning) + ' ' + IntToStr(soFromCurrent) + ' ' + IntToStr(soFromEnd) + ' '
    + IntToStr(soBeginning) + ' ' + IntToStr(soCurrent) + ' ' + IntToStr(soEnd));
  Write(IntToHex(fmCreate, 4) + ' ' + IntToStr(fmOpenRead) + ' ' + IntToStr(fmOpenWrite) + ' '
    + IntToStr(fmOpenReadWrite) + ' ' + IntToHex(fmShareCompat, 2) + ' ' + IntToHex(fmShareExclusive, 2) + ' '
    + IntToHex(fmShareDenyWrite, 2) + ' ' + IntToHex(fmShareDenyRead, 2) + ' ' + IntToHex(fmShareDenyNone, 2));

  M := TMemoryStream.Create;
  try
    // each kind of variable goes in as its packed bytes, little endian
    i := $04030201; M.WriteBuffer(i, 4);
    w := $0605; M.WriteBuffer(w, 2);
    b[0] := 7; b[1] := 8; M.WriteBuffer(b, 2);
    SetLength(d, 2); d[0] := 9; d[1] := 10; M.WriteBuffer(d, 2);
    r.Tag := 11; r.Value := $0D0C; M.WriteBuffer(r, 3);
    t := 'xyz'; Write(IntToStr(M.Write(t, Length(t))));
    M.WriteString('!'#0'end');
    Write(IntToStr(M.Size) + ' ' + IntToStr(M.Position));

    M.Position := 0;
    t := StringOfChar('.', 8);
    Write(IntToStr(M.Read(t, 8)));
    for i := 1 to 8 do Write(IntToStr(Ord(t[i])));
    i := 0; M.ReadBuffer(i, 2); Write(IntToHex(i, 8));   // the upper bytes keep their value
    M.ReadBuffer(r, 3); Write(IntToStr(r.Tag) + ' ' + IntToHex(r.Value, 4));
    Write(M.ReadString(3) + ' ' + IntToStr(Length(M.ReadString(100))) + ' [' + M.ReadString(5) + ']');

    // a read at the end gives nothing and leaves the variable as it was
    t := 'keep';
    Write(IntToStr(M.Read(t, 4)) + ' ' + t);
    Write(IntToStr(M.Read(t, 0)) + ' ' + IntToStr(M.Write(t, 0)) + ' ' + IntToStr(M.Read(t, -1)) + ' '
      + IntToStr(M.Write(t, -5)) + ' ' + t + ' ' + IntToStr(M.Size));
    M.ReadBuffer(t, 0);
    M.WriteBuffer(t, 0);
    Write('empty buffers: ' + IntToStr(M.Size));

    try M.ReadBuffer(i, 4); except on E: Exception do Fails('read past the end', E); end;
    try M.ReadBuffer(t, -1); except on E: Exception do Fails('read -1', E); end;
    try M.WriteBuffer(t, -1); except on E: Exception do Fails('write -1', E); end;
    try M.Read(w, 4); except on E: Exception do Fails('word of 4', E); end;
    try M.Write(t, 5); except on E: Exception do Fails('string of 5', E); end;
    try M.Read(t, MaxInt); except on E: Exception do Fails('MaxInt', E); end;
    try M.Seek(0, 3); except on E: Exception do Fails('origin 3', E); end;
    try M.Seek(-1, soFromBeginning); except on E: Exception do Fails('before the start', E); end;
    try M.Position := -1; except on E: Exception do Fails('position -1', E); end;
    try M.Size := -1; except on E: Exception do Fails('size -1', E); end;
    try M.CopyFrom(nil, 1); except on E: Exception do Fails('copy from nil', E); end;
    Write(IntToStr(M.Position) + ' ' + IntToStr(M.Size));
  finally
    M.Free;
  end;

  // TStream itself is of no kind: creating one works, using it does not
  S := TStream.Create;
  try
    try S.Read(i, 4); except on E: Exception do Fails('abstract read', E); end;
    try S.WriteBuffer(i, 4); except on E: Exception do Fails('abstract write', E); end;
    try Write(IntToStr(S.Size)); except on E: Exception do Fails('abstract size', E); end;
    if S is TStream then Write(S.ClassName + ' is a TStream');
  finally
    S.Free;
  end;

  // a stream of any kind is a TStream
  S := TMemoryStream.Create;
  S.WriteString('abc');
  S.Seek(-2, soFromEnd);
  Write(S.ClassName + ' ' + S.ReadString(2) + ' ' + IntToStr(S.Seek(0, soFromCurrent)));
  S.Free;
  try
    S.Position := 0;
  except
    on E: Exception do Fails('after Free', E);
  end;
end.
// expect: 0 1 2 0 1 2
// expect: FF00 0 1 2 00 10 20 30 40
// expect: 3
// expect: 21 21
// expect: 8
// expect: 1
// expect: 2
// expect: 3
// expect: 4
// expect: 5
// expect: 6
// expect: 7
// expect: 8
// expect: 00000A09
// expect: 11 0D0C
// expect: xyz 5 []
// expect: 0 keep
// expect: 0 0 0 0 keep 21
// expect: empty buffers: 21
// expect: read past the end: EReadError: Stream read error
// expect: read -1: EReadError: Stream read error
// expect: write -1: EWriteError: Stream write error
// expect: word of 4: ERangeError: Buffer too small: 4 bytes for a variable of 2
// expect: string of 5: ERangeError: Buffer too small: 5 bytes for a variable of 4
// expect: MaxInt: ERangeError: Buffer too small: 2147483647 bytes for a variable of 4
// expect: origin 3: EStreamError: Invalid seek origin (3)
// expect: before the start: EStreamError: Invalid stream position
// expect: position -1: EStreamError: Invalid stream position
// expect: size -1: EStreamError: Invalid stream size
// expect: copy from nil: EAccessViolation: Access to a nil object
// expect: 21 21
// expect: abstract read: EAbstractError: Abstract error
// expect: abstract write: EAbstractError: Abstract error
// expect: abstract size: EAbstractError: Abstract error
// expect: TStream is a TStream
// expect: TMemoryStream bc 3
// expect: after Free: EAccessViolation: Access to a freed object
