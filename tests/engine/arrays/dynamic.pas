type TInts = array of Integer;
var a, b: TInts; i: Integer; s: array of string;
function Sum(const v: array of Integer): Integer;
var k: Integer;
begin
  Result := 0;
  for k := 0 to High(v) do Result := Result + v[k];
end;
begin
  SetLength(a, 5);
  for i := 0 to 4 do a[i] := i + 1;
  Write(IntToStr(Length(a)) + ' ' + IntToStr(Sum(a)));
  b := a;
  b[0] := 100;
  Write(IntToStr(a[0]));
  SetLength(a, 7);
  Write(IntToStr(a[6]) + ' ' + IntToStr(a[4]));
  Write(IntToStr(Sum([1, 2, 3])));
  SetLength(s, 2);
  s[0] := 'x'; s[1] := s[0] + 'y';
  Write(s[1]);
  SetLength(s, 0);
  Write(IntToStr(Length(s)));
end.
// expect: 5 15
// expect: 100
// expect: 0 5
// expect: 6
// expect: xy
// expect: 0
