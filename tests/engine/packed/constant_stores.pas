// Constants stored into elements of one and two bytes travel in the
// instruction: every such type at its edges, the neighbours untouched, a loop
// of stores, and an index past either end raising as any store does.
var
  bo: array of Boolean; by: array of Byte; si: array of ShortInt; ch: array of Char;
  wo: array of Word; sm: array of SmallInt; k: Integer;

procedure Store(n: Integer);
begin
  try
    case n of
      0: by[3] := 1;
      1: sm[-1] := 2;
      2: bo[5] := True;
    end;
    WriteLn(IntToStr(n) + ' no error');
  except
    on E: Exception do WriteLn(IntToStr(n) + ' ' + E.ClassName + ': ' + E.Message);
  end;
end;

begin
  SetLength(bo, 3); SetLength(by, 3); SetLength(si, 3); SetLength(ch, 3); SetLength(wo, 3); SetLength(sm, 3);
  bo[1] := True; by[1] := 255; si[1] := -128; si[2] := -1; ch[1] := 'A'; ch[2] := #255;
  wo[1] := 65535; wo[2] := 256; sm[1] := -32768; sm[2] := -1;
  WriteLn(IntToStr(Ord(bo[0])) + ' ' + IntToStr(Ord(bo[1])) + ' ' + IntToStr(Ord(bo[2])));
  WriteLn(IntToStr(by[0]) + ' ' + IntToStr(by[1]) + ' ' + IntToStr(by[2]));
  WriteLn(IntToStr(si[0]) + ' ' + IntToStr(si[1]) + ' ' + IntToStr(si[2]));
  WriteLn(IntToStr(Ord(ch[0])) + ' ' + ch[1] + ' ' + IntToStr(Ord(ch[2])));
  WriteLn(IntToStr(wo[0]) + ' ' + IntToStr(wo[1]) + ' ' + IntToStr(wo[2]));
  WriteLn(IntToStr(sm[0]) + ' ' + IntToStr(sm[1]) + ' ' + IntToStr(sm[2]));
  for k := 0 to 2 do
  begin
    by[k] := 7;
    wo[k] := 300;
    bo[k] := False;
  end;
  WriteLn(IntToStr(by[0] + by[1] + by[2]) + ' ' + IntToStr(wo[0] + wo[1] + wo[2]) + ' ' + IntToStr(Ord(bo[1])));
  for k := 0 to 2 do Store(k);
end.
// expect: 0 1 0
// expect: 0 255 0
// expect: 0 -128 -1
// expect: 0 A 255
// expect: 0 65535 256
// expect: 0 -32768 -1
// expect: 21 900 0
// expect: 0 ERangeError: Array index out of range (3)
// expect: 1 ERangeError: Array index out of range (-1)
// expect: 2 ERangeError: Array index out of range (5)
