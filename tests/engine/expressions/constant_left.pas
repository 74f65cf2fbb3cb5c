// A constant on the left of +, *, and, or, xor: the same results as on the
// right, for Integer, Cardinal and Int64 operands, wrapping alike.
var
  i: Integer; c: Cardinal; x: Int64; b: Byte;
begin
  i := -7; c := 4000000000; x := -5000000000; b := 200;
  WriteLn(IntToStr(65 + i) + ' ' + IntToStr(3 * i) + ' ' + IntToStr(255 and i) + ' ' + IntToStr(16 or i) + ' ' + IntToStr(5 xor i));
  WriteLn(IntToStr(2147483647 + (i + 8)) + ' ' + IntToStr(100000 * (i + 70000)));
  WriteLn(IntToStr(294967295 + c) + ' ' + IntToStr(2 * c) + ' ' + IntToStr($FF and c) + ' ' + IntToStr(1 or c));
  WriteLn(IntToStr(10 + x) + ' ' + IntToStr(-3 * x) + ' ' + IntToStr($FFFF and x) + ' ' + IntToStr(1 xor x));
  WriteLn(IntToStr(100 + b) + ' ' + IntToStr(2 * b) + ' ' + IntToStr(15 and b));
end.
// expect: 58 -21 249 -7 -4
// expect: -2147483648 -1590634592
// expect: 4294967295 3705032704 0 4000000001
// expect: -4999999990 15000000000 3584 -4999999999
// expect: 300 400 8
