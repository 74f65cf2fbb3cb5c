// Appending to local strings in place: chars and strings, several parts in
// one statement, a string shared with another variable or a constant (the
// append copies it first), growth past the first allocation, and a var
// parameter and a global appended to through their address.
var g: string;

procedure AddTo(var x: string; c: Char);
begin
  x := x + c + c;
end;

procedure Run;
var
  s, t, u: string;
  i: Integer;
begin
  s := '';
  for i := 1 to 5 do s := s + Chr(64 + i);
  t := s;
  s := s + 'x' + t + '!';
  WriteLn(s + ' ' + t);
  u := 'const';
  u := u + '?';
  WriteLn(u);
  for i := 1 to 20 do u := u + 'ab';
  WriteLn(IntToStr(Length(u)) + ' ' + Copy(u, Length(u) - 3, 4));
  t := '';
  for i := 1 to 1000 do t := t + Chr(48 + i mod 10);
  WriteLn(IntToStr(Length(t)) + ' ' + Copy(t, 995, 6));
  AddTo(s, '#');
  WriteLn(s);
  g := 'g';
  for i := 1 to 3 do g := g + 'h';
  WriteLn(g);
end;

begin
  Run;
end.
// expect: ABCDExABCDE! ABCDE
// expect: const?
// expect: 46 abab
// expect: 1000 567890
// expect: ABCDExABCDE!##
// expect: ghhh
