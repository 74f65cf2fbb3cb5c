type TColor = (Red, Green, Blue); TColors = set of TColor;
var c: TColors; ch: Char; digits: set of Char; n: Integer;
begin
  c := [Red, Blue];
  if Green in c then Write('green') else Write('no green');
  Include(c, Green);
  if Green in c then Write('green now');
  Exclude(c, Red);
  if not (Red in c) then Write('no red');
  digits := ['0'..'9'];
  n := 0;
  for ch := 'a' to 'z' do if ch in ['a', 'e', 'i', 'o', 'u'] then Inc(n);
  Write(IntToStr(n));
  if '5' in digits then Write('digit');
  c := [Red] + [Blue];
  if c = [Red, Blue] then Write('union');
  c := c - [Red];
  if c = [Blue] then Write('difference');
  if [Blue] <= c then Write('subset');
  c := c * [Red];
  if c = [] then Write('empty');
end.
// expect: no green
// expect: green now
// expect: no red
// expect: 5
// expect: digit
// expect: union
// expect: difference
// expect: subset
// expect: empty
