// arithmetic with a constant right operand
var a: Integer; b: Int64; u: Cardinal;
begin
  a := -7;
  Write(IntToStr(a div 2) + ' ' + IntToStr(a mod 2) + ' ' + IntToStr(a div -1) + ' ' + IntToStr(a mod -3));
  Write(IntToStr(a * 3) + ' ' + IntToStr(a and 255) + ' ' + IntToStr(a or 1) + ' ' + IntToStr(a xor -1));
  Write(IntToStr(a shl 2) + ' ' + IntToStr(a shr 28));
  a := 65536;
  Write(IntToStr(a * 65536));
  b := 65536;
  Write(IntToStr(b * 65536) + ' ' + IntToStr(b shl 20) + ' ' + IntToStr(-b shr 60));
  u := 4000000000;
  Write(IntToStr(u * 2) + ' ' + IntToStr(u div 3));
  try
    a := a div 0;
  except
    on E: EDivByZero do Write('zero');
  end;
end.
// expect: -3 -1 7 -1
// expect: -21 249 -7 6
// expect: -28 15
// expect: 0
// expect: 4294967296 68719476736 15
// expect: 3705032704 1333333333
// expect: zero
