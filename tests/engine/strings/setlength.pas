// SetLength grows an empty string (no data yet) and fills with #0; shrinking keeps the start.
var s: string;
begin
  SetLength(s, 3);
  WriteLn(IntToStr(Length(s)) + ' ' + IntToStr(Ord(s[1])) + IntToStr(Ord(s[3])));
  s := 'abcdef';
  SetLength(s, 2);
  WriteLn(s);
  SetLength(s, 0);
  WriteLn('[' + s + ']');
end.
// expect: 3 00
// expect: ab
// expect: []
