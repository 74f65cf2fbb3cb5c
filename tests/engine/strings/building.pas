var s: string; i: Integer;
procedure Build(var r: string; n: Integer);
var k: Integer;
begin
  for k := 1 to n do r := r + 'x';
end;
begin
  s := '';
  for i := 1 to 1000 do s := s + Chr(65 + i mod 26);
  Write(IntToStr(Length(s)));
  Write(Copy(s, 1, 5));
  s := '';
  Build(s, 300);
  Write(IntToStr(Length(s)));
end.
// expect: 1000
// expect: BCDEF
// expect: 300
