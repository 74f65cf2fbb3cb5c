// Comparison and trimming; Beep rings the bell only on a terminal.

// control characters as #n
function Shown(const s: string): string;
var i: Integer;
begin
  Result := '';
  for i := 1 to Length(s) do
    if s[i] < ' ' then Result := Result + '#' + IntToStr(Ord(s[i]))
    else Result := Result + s[i];
end;

procedure Cmp(const a, b: string);
begin
  Write(Shown(a) + '|' + Shown(b) + ': ' + IntToStr(CompareText(a, b)) + ' ' + IntToStr(CompareStr(a, b)));
end;

procedure Trims(const s: string);
begin
  Write('[' + Shown(TrimLeft(s)) + '] [' + Shown(TrimRight(s)) + ']');
end;

begin
  Cmp('abc', 'abc');
  Cmp('abc', 'ABC');
  Cmp('abc', 'abd');
  Cmp('ABD', 'abc');
  Cmp('ab', 'abc');
  Cmp('abc', 'ab');
  Cmp('', '');
  Cmp('', 'a');
  Cmp('Zeta', 'alpha');
  Cmp('a_', 'A_');
  Cmp('a', '_');
  Cmp('x'#0'b', 'x'#0'c');
  Cmp('é', 'e');
  Trims('  a b  ');
  Trims(#9#10' x'#13#0);
  Trims('');
  Trims('   ');
  Trims('é ');
  Write(IntToStr(comparetext('Same', 'SAME')) + TRIMLEFT(' ok') + trimright('! '));
  Beep;
  Write('after beep');
end.
// expect: abc|abc: 0 0
// expect: abc|ABC: 0 1
// expect: abc|abd: -1 -1
// expect: ABD|abc: 1 -1
// expect: ab|abc: -1 -1
// expect: abc|ab: 1 1
// expect: |: 0 0
// expect: |a: -1 -1
// expect: Zeta|alpha: 1 -1
// expect: a_|A_: 0 1
// expect: a|_: -1 1
// expect: x#0b|x#0c: -1 -1
// expect: é|e: 1 1
// expect: [a b  ] [  a b]
// expect: [x#13#0] [#9#10 x]
// expect: [] []
// expect: [] []
// expect: [é ] [é]
// expect: 0ok!
// expect: after beep
