// Dynamic arrays of every element width: values at the edges of each type
// survive a store and a load, neighbours stay untouched, copies share nothing.
var
  bo: array of Boolean; by: array of Byte; si: array of ShortInt; ch: array of Char;
  wo: array of Word; sm: array of SmallInt; it: array of Integer; ca: array of Cardinal;
  lw: array of LongWord; sg: array of Single; i64: array of Int64;
  c2: array of Integer; k: Integer; s: string;
begin
  SetLength(bo, 3); SetLength(by, 3); SetLength(si, 3); SetLength(ch, 3); SetLength(wo, 3);
  SetLength(sm, 3); SetLength(it, 3); SetLength(ca, 3); SetLength(lw, 3); SetLength(sg, 3); SetLength(i64, 3);
  bo[1] := True; by[1] := 255; si[1] := -128; ch[1] := 'z'; wo[1] := 65535; sm[1] := -32768;
  it[1] := -2147483648; ca[1] := 4294967295; lw[1] := 4000000000; sg[1] := 1.5; i64[1] := -9000000000;
  si[2] := 127; sm[2] := 32767; it[2] := 2147483647;
  Write(IntToStr(Ord(bo[0])) + ' ' + IntToStr(Ord(bo[1])) + ' ' + IntToStr(Ord(bo[2])));
  Write(IntToStr(by[0]) + ' ' + IntToStr(by[1]) + ' ' + IntToStr(by[2]));
  Write(IntToStr(si[0]) + ' ' + IntToStr(si[1]) + ' ' + IntToStr(si[2]));
  Write(IntToStr(Ord(ch[0])) + ' ' + ch[1] + ' ' + IntToStr(Ord(ch[2])));
  Write(IntToStr(wo[1]) + ' ' + IntToStr(sm[1]) + ' ' + IntToStr(sm[2]));
  Write(IntToStr(it[0]) + ' ' + IntToStr(it[1]) + ' ' + IntToStr(it[2]));
  Write(IntToStr(ca[1]) + ' ' + IntToStr(lw[1]) + ' ' + FloatToStr(sg[1]) + ' ' + IntToStr(i64[1]));
  // arithmetic wraps to the element's type before the store
  by[0] := by[1] + 1; wo[0] := wo[1] + 2; si[0] := si[1] - 1;
  Write(IntToStr(by[0]) + ' ' + IntToStr(wo[0]) + ' ' + IntToStr(si[0]));
  // Inc and Dec on elements
  Inc(by[2], 300); Dec(sm[0]); Inc(it[2]); Inc(ca[0], 7);
  Write(IntToStr(by[2]) + ' ' + IntToStr(sm[0]) + ' ' + IntToStr(it[2]) + ' ' + IntToStr(ca[0]));
  // copy on write: Copy, SetLength, assignment
  c2 := Copy(it, 1, 2);
  c2[0] := 5;
  Write(IntToStr(Length(c2)) + ' ' + IntToStr(c2[0]) + ' ' + IntToStr(c2[1]) + ' ' + IntToStr(it[1]));
  c2 := it;
  SetLength(c2, 5);
  c2[0] := 9;
  Write(IntToStr(Length(c2)) + ' ' + IntToStr(c2[0]) + ' ' + IntToStr(c2[1]) + ' ' + IntToStr(c2[4]) + ' ' + IntToStr(it[0]));
  SetLength(by, 1000);
  s := '';
  for k := 0 to 2 do s := s + IntToStr(by[k]) + ',';
  Write(s + IntToStr(by[999]));
  SetLength(sg, 2);
  sg[0] := 0.1;
  Write(FloatToStr(sg[0] * 1) + ' ' + FloatToStr(sg[1]));
  Write(IntToStr(SizeOf(by[0])) + IntToStr(SizeOf(si[0])) + IntToStr(SizeOf(wo[0])) + IntToStr(SizeOf(sm[0])) +
        IntToStr(SizeOf(it[0])) + IntToStr(SizeOf(ca[0])) + IntToStr(SizeOf(sg[0])) + IntToStr(SizeOf(bo[0])) +
        IntToStr(SizeOf(ch[0])) + IntToStr(SizeOf(i64[0])));
end.
// expect: 0 1 0
// expect: 0 255 0
// expect: 0 -128 127
// expect: 0 z 0
// expect: 65535 -32768 32767
// expect: 0 -2147483648 2147483647
// expect: 4294967295 4000000000 1.5 -9000000000
// expect: 0 1 127
// expect: 44 -1 -2147483648 7
// expect: 2 5 -2147483648 -2147483648
// expect: 5 9 -2147483648 0 0
// expect: 0,255,44,0
// expect: 0.100000001490116 1.5
// expect: 1122444118
