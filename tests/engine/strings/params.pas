var t, g: string;
procedure M(s: string);
begin
  s[1] := 'X';
  s := s + '!';
  Write(s);
end;
procedure C(const s: string);
begin
  g := 'replaced';
  Write(s);
end;
function Echo(s: string): string;
begin
  Result := s + s;
end;
procedure V(var s: string);
begin
  s := s + '+';
end;
begin
  t := 'abc';
  M(t);
  Write(t);
  g := 'global';
  C(g);
  Write(Echo(Echo('ab')));
  Echo('discarded');
  V(t);
  V(t);
  Write(t);
end.
// expect: Xbc!
// expect: abc
// expect: global
// expect: abababab
// expect: abc++
