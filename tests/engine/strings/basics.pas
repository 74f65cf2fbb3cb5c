var s, t: string; c: Char; i: Integer;
begin
  s := 'abc';
  t := s;
  t[1] := 'X';
  Write(s + ' ' + t);
  Write(IntToStr(Length(s)));
  c := s[2];
  Write(c);
  s := s + c + 'd';
  Write(s);
  Write('It''s' + #32 + 'fine'#33);
  s := '';
  for i := 1 to 5 do s := s + Chr(Ord('a') + i - 1);
  Write(s);
  if s = 'abcde' then Write('equal');
  if 'abc' < 'abd' then Write('less');
  Write(Copy(s, 2, 3) + ' ' + Copy(s, 4) + '|' + Copy(s, 9, 2) + '|');
  Write(IntToStr(Pos('cd', s)) + ' ' + IntToStr(Pos('x', s)));
  Delete(s, 2, 2);
  Write(s);
  Insert('XY', s, 2);
  Write(s);
  Write(UpperCase('MiXed') + LowerCase('MiXed'));
  Write('[' + Trim('  a b  ') + ']');
  Write(StringOfChar('-', 5));
  SetLength(s, 2);
  Write(s);
end.
// expect: abc Xbc
// expect: 3
// expect: b
// expect: abcbd
// expect: It's fine!
// expect: abcde
// expect: equal
// expect: less
// expect: bcd de||
// expect: 3 0
// expect: ade
// expect: aXYde
// expect: MIXEDmixed
// expect: [a b]
// expect: -----
// expect: aX
