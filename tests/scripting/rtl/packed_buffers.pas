// Packed arrays as untyped buffers: a whole array, an element standing for
// the array from there on, a var parameter standing for its element; and
// elements given to a host routine's var parameter are written back.
var
  M: TMemoryStream; L: TStringList;
  bo: array of Boolean; by: array of Byte; si: array of ShortInt; wo: array of Word;
  sm: array of SmallInt; it: array of Integer; ca: array of Cardinal; sg: array of Single;
  found: Boolean;

function Bytes: string;
var old: Int64; x: Byte;
begin
  Result := '';
  old := M.Position;
  M.Position := 0;
  while M.Read(x, 1) = 1 do Result := Result + IntToHex(x, 2);
  M.Position := old;
end;

procedure Restart;
begin
  M.Clear;
end;

procedure WriteOne(var x: Word);
begin
  M.Write(x, SizeOf(x));
end;

procedure ReadOne(var x: SmallInt);
begin
  M.Position := 0;
  M.Read(x, SizeOf(x));
end;

begin
  M := TMemoryStream.Create;
  SetLength(bo, 2); SetLength(by, 3); SetLength(si, 2); SetLength(wo, 2); SetLength(sm, 2);
  SetLength(it, 2); SetLength(ca, 1); SetLength(sg, 1);
  bo[1] := True; by[0] := 1; by[1] := 2; by[2] := 3; si[0] := -1; si[1] := 5;
  wo[0] := $1234; wo[1] := $ABCD; sm[0] := -2; it[0] := -2; it[1] := $01020304; ca[0] := $FFFFFFFE; sg[0] := 1.5;
  M.Write(bo[0], 2); M.Write(by[0], 3); M.Write(si[0], 2); M.Write(wo[0], 4); M.Write(sm[0], 2);
  M.Write(it[0], 8); M.Write(ca[0], 4); M.Write(sg[0], 4);
  Write('elements ' + IntToStr(M.Size) + ' ' + Bytes);
  Restart;
  M.Write(by[1], 2);
  Write('from by[1] ' + Bytes);
  try
    M.Write(by[1], 3);
  except
    on E: Exception do Write('beyond: ' + E.ClassName + ': ' + E.Message);
  end;
  Restart;
  WriteOne(wo[1]);
  Write('var element ' + Bytes);
  Restart;
  M.Write(sm[0], 2);
  ReadOne(sm[1]);
  Write('read into sm[1] ' + IntToStr(sm[0]) + ' ' + IntToStr(sm[1]));
  // reading into an element changes that element and those after it only
  Restart;
  M.Write(it[1], 4);
  M.Position := 0;
  SetLength(by, 6);
  M.Read(by[2], 4);
  Write('read into by[2] ' + IntToStr(by[0]) + ' ' + IntToStr(by[1]) + ' ' + IntToStr(by[2]) + ' ' + IntToStr(by[5]));
  Write('SizeOf ' + IntToStr(SizeOf(by[0])) + ' ' + IntToStr(SizeOf(wo[0])) + ' ' + IntToStr(SizeOf(it[0])));

  L := TStringList.Create;
  L.Sorted := True;
  L.Add('a'); L.Add('c'); L.Add('e');
  it[0] := -7; it[1] := -8;
  found := L.Find('e', it[1]);
  Write('Find ' + IntToStr(it[0]) + ' ' + IntToStr(it[1]) + ' ' + IntToStr(Ord(found)));
  L.Free;
  M.Free;
end.
// expect: elements 29 0001010203FF053412CDABFEFFFEFFFFFF04030201FEFFFFFF0000C03F
// expect: from by[1] 0203
// expect: beyond: ERangeError: Buffer too small: 3 bytes for a variable of 2
// expect: var element CDAB
// expect: read into sm[1] -2 -2
// expect: read into by[2] 1 2 4 1
// expect: SizeOf 1 2 4
// expect: Find -7 2 1
