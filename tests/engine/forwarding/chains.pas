// Arithmetic chains where each step reads the result of the one before:
// every operation of 32 and 64 bits with a register or an immediate, the
// result as left and as right operand, conditional jumps on it, and loops
// whose condition is reached by a jump (where no earlier result may be used),
// and loop steps fused with the test that follows them.
var
  a, b, c: Integer;
  x, y, z: Int64;
  flag: Boolean;
  bytes: array of Byte;

function Twice(v: Integer): Integer;
begin
  Result := v * 2;
end;

// Locals, so that the loop conditions test registers the body has just written.
procedure Loops;
var
  j, k, n, lim, step: Integer;
begin
  // conditions reached by a jump as well as from the body
  j := 100; k := 5;
  while j > 50 do begin k := k + 1; j := j - 7; end;
  WriteLn(IntToStr(j) + ' ' + IntToStr(k));
  n := 0;
  repeat n := n + 3 until n * 2 >= 40;
  WriteLn(IntToStr(n));
  k := 0;
  for j := 1 to 10 do
    if j mod 3 = 0 then k := k + j * j;
  WriteLn(IntToStr(k));
  // a step by a register or by one, then the test against a limit in a register
  lim := 20; step := 3; j := 0; n := 0;
  while j <= lim do begin n := n + j; j := j + step; end;
  WriteLn(IntToStr(j) + ' ' + IntToStr(n));
  j := 0; n := 0;
  while j < lim do begin n := n + 1; j := step + j; end;
  WriteLn(IntToStr(j) + ' ' + IntToStr(n));
  j := 5; n := 0;
  while j < lim do begin n := n + j; j := j + 1; end;
  WriteLn(IntToStr(j) + ' ' + IntToStr(n));
  // the limit moving inside the body, and continue landing on the step
  j := 0; n := 0; lim := 10;
  while j <= lim do begin n := n + 1; lim := lim - 1; j := j + 1; end;
  WriteLn(IntToStr(j) + ' ' + IntToStr(n) + ' ' + IntToStr(lim));
  j := 0; n := 0; lim := 30;
  while j < lim do
  begin
    j := j + 1;
    if j mod 2 = 0 then Continue;
    n := n + j;
  end;
  WriteLn(IntToStr(j) + ' ' + IntToStr(n));
  // a step that leaves the range of the limit at once
  j := -10; n := 0; lim := -5; step := 2147483647;
  while j <= lim do begin n := n + 1; j := j + step; end;
  WriteLn(IntToStr(j) + ' ' + IntToStr(n));
end;

begin
  a := 1234567; b := -98765;
  c := ((a * 7 + 3) div 5 mod 1013) and 255 or 16 xor 5;
  WriteLn(IntToStr(c));
  c := (a shl 3) shr 2 - b;
  WriteLn(IntToStr(c));
  c := b - (a and 15);
  WriteLn(IntToStr(c));
  c := b + (a * 3);
  WriteLn(IntToStr(c));
  c := (a - b) * (b - a);
  WriteLn(IntToStr(c));
  c := (a xor b) - (a or b) + (a and b);
  WriteLn(IntToStr(c));
  c := -(a + b) + (a mod -7) + (b div -3);
  WriteLn(IntToStr(c));
  x := 9000000000; y := -123456789012;
  z := ((x * 3 + 11) div 7 mod 100003) and $FFFF or 7 xor 2;
  WriteLn(IntToStr(z));
  z := y - (x and 255);
  WriteLn(IntToStr(z));
  z := (x shl 4) shr 3 + (y * x) - (x - y);
  WriteLn(IntToStr(z));
  z := y + x * 5;
  WriteLn(IntToStr(z));
  // jumps on a result just made, with the result on either side
  if a * 3 < b then WriteLn('lt') else WriteLn('not lt');
  if b < a * 3 then WriteLn('lt') else WriteLn('not lt');
  if (a and 1) = 1 then WriteLn('odd') else WriteLn('even');
  if a - 1234567 <> 0 then WriteLn('nonzero') else WriteLn('zero');
  if b + 98765 >= 0 then WriteLn('ge') else WriteLn('not ge');
  if b * 2 > b then WriteLn('gt') else WriteLn('not gt');
  flag := a > b;
  if not flag then WriteLn('false') else WriteLn('true');
  if x * 2 = 18000000000 then WriteLn('eq') else WriteLn('not eq');
  Loops;
  // results that cross a call, an array store and an element read
  c := Twice(a mod 1000) + 1;
  WriteLn(IntToStr(c));
  SetLength(bytes, 4);
  bytes[a mod 4] := (a * 3) and 255;
  c := bytes[3] + bytes[a mod 4] * 2;
  WriteLn(IntToStr(c));
end.
// expect: 221
// expect: 2567899
// expect: -98772
// expect: 3604936
// expect: 342238320
// expect: 0
// expect: -1102876
// expect: 27149
// expect: -123456789012
// expect: -4306456799883692052
// expect: -78456789012
// expect: not lt
// expect: lt
// expect: odd
// expect: zero
// expect: ge
// expect: not gt
// expect: true
// expect: eq
// expect: 44 13
// expect: 21
// expect: 126
// expect: 21 63
// expect: 21 7
// expect: 20 180
// expect: 6 6 4
// expect: 30 225
// expect: 2147483637 1
// expect: 1135
// expect: 447
