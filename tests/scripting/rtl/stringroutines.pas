// UpCase, StringReplace, SameText, BoolToStr, QuotedStr and FormatFloat.

procedure Replace(const s, old, new: string; flags: TReplaceFlags);
begin
  Write('[' + StringReplace(s, old, new, flags) + ']');
end;

procedure Float(const format: string; value: Double);
begin
  Write(format + ' -> [' + FormatFloat(format, value) + ']');
end;

var c: Char; s: string;
begin
  s := '';
  for c := '_' to 'b' do s := s + UpCase(c);
  Write(s + UpCase('z') + UpCase('1') + '#' + IntToStr(Ord(UpCase(#233))) + '#' + IntToStr(Ord(UpCase(#0))));

  Replace('a-b-c', '-', '+', []);
  Replace('a-b-c', '-', '+', [rfReplaceAll]);
  Replace('aXbxc', 'x', '', [rfReplaceAll]);
  Replace('aXbxc', 'x', '..', [rfReplaceAll, rfIgnoreCase]);
  Replace('Hello', 'HELLO', 'bye', [rfIgnoreCase]);
  Replace('aaaa', 'aa', 'a', [rfReplaceAll]);
  Replace('abc', '', 'x', [rfReplaceAll]);
  Replace('', 'a', 'b', [rfReplaceAll]);

  if SameText('Trelvano', 'tRELVANO') then Write('same');
  if not SameText('ab', 'abc') then Write('longer differs');
  if not SameText('é', 'É') then Write('letters beyond ASCII are compared as they are');
  if SameText('', '') then Write('empty same');

  Write(BoolToStr(True) + ' ' + BoolToStr(False) + ' ' + BoolToStr(True, True) + ' ' + BoolToStr(1 > 2, True));
  Write(QuotedStr('plain') + ' ' + QuotedStr('it''s') + ' ' + QuotedStr('') + ' ' + QuotedStr(''''));

  Float('0.00', 3.14159);
  Float('#,##0.00', 1234567.891);
  Float('#,##0', 999999.5);
  Float('0.###', 1.5);
  Float('0.###', 2);
  Float('#.##', 0.5);
  Float('#', 0);
  Float('000', 7);
  Float('0', 2.5);
  Float('0', -2.5);
  Float('0', -0.4);
  Float('0.00E+00', 12345);
  Float('0.0E-0', 0.00012);
  Float('0.000E+00', 12345);
  Float('0.0E+0', -99.96);
  Float('0.0e+000', 0);
  Float('0.00;(0.00)', -5.5);
  Float('0.00;(0.00)', 5.5);
  Float('0.0;-0.0;"zero"', 0);
  Float('0.0;-0.0;"zero"', 0.01);
  Float('0.0;-0.0;"zero"', -0.06);
  Float('"Total: "0.0" V"', 2);
  Float('''pre''0 x', 12);
  Float('', 1.5);
  Float('0.00', 1e20);
end.
// expect: _`ABZ1#233#0
// expect: [a+b-c]
// expect: [a+b+c]
// expect: [aXbc]
// expect: [a..b..c]
// expect: [bye]
// expect: [aa]
// expect: [abc]
// expect: []
// expect: same
// expect: longer differs
// expect: letters beyond ASCII are compared as they are
// expect: empty same
// expect: -1 0 True False
// expect: 'plain' 'it''s' '' ''''
// expect: 0.00 -> [3.14]
// expect: #,##0.00 -> [1,234,567.89]
// expect: #,##0 -> [1,000,000]
// expect: 0.### -> [1.5]
// expect: 0.### -> [2]
// expect: #.## -> [.5]
// expect: # -> []
// expect: 000 -> [007]
// expect: 0 -> [3]
// expect: 0 -> [-3]
// expect: 0 -> [0]
// expect: 0.00E+00 -> [1.23E+04]
// expect: 0.0E-0 -> [1.2E-4]
// expect: 0.000E+00 -> [1.235E+04]
// expect: 0.0E+0 -> [-1.0E+2]
// expect: 0.0e+000 -> [0.0e+000]
// expect: 0.00;(0.00) -> [(5.50)]
// expect: 0.00;(0.00) -> [5.50]
// expect: 0.0;-0.0;"zero" -> [zero]
// expect: 0.0;-0.0;"zero" -> [zero]
// expect: 0.0;-0.0;"zero" -> [-0.1]
// expect: "Total: "0.0" V" -> [Total: 2.0 V]
// expect: 'pre'0 x -> [pre12 x]
// expect:  -> [1.5]
// expect: 0.00 -> [1E20]
