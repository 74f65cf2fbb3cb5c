var i, n: Integer; s: string;
begin
  s := '';
  for i := 1 to 5 do s := s + IntToStr(i);
  Write(s);
  s := '';
  for i := 5 downto 1 do s := s + IntToStr(i);
  Write(s);
  n := 0;
  while n < 10 do begin
    n := n + 3;
    if n = 6 then continue;
  end;
  Write(IntToStr(n));
  n := 0;
  repeat
    Inc(n);
    if n = 4 then break;
  until n >= 10;
  Write(IntToStr(n));
  s := '';
  for i := 1 to 10 do begin
    if i mod 2 = 0 then continue;
    if i > 7 then break;
    s := s + IntToStr(i);
  end;
  Write(s);
  for i := 3 to 1 do Write('never');
end.
// expect: 12345
// expect: 54321
// expect: 12
// expect: 4
// expect: 1357
